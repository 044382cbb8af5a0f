#pragma once
// Textures and materials. Both are assets: "Textures/Name" is content/textures/Name.png,
// "Materials/Name" is content/materials/Name.json:
//
//   { "color": [0.4, 0.35, 0.3, 1], "emission": [0, 0, 0], "texture": "Textures/Wood",
//     "tiling": [2, 2], "transparent": false, "additive": false, "doubleSided": false,
//     "unlit": false, "smoothness": 0.2, "keywords": ["_EMISSION"] }
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/LiveCounts.h"
#include "engine/core/Vector.h"

namespace exposure {

class Texture2D {
public:
    Texture2D(int width, int height, std::vector<uint8_t> rgba);
    std::string name;
    int width() const { return _width; }
    int height() const { return _height; }
    const std::vector<uint8_t>& pixels() const { return _rgba; }  // RGBA8, rows top to bottom
    bool linearFilter = true;
    bool repeat = true;
    uint64_t id() const { return _id; }

    // Decodes a PNG (or any image stb reads); nullptr with `error` set when it cannot.
    static std::shared_ptr<Texture2D> LoadFile(const std::string& path, std::string& error);

private:
    int _width, _height;
    std::vector<uint8_t> _rgba;
    uint64_t _id;
    [[no_unique_address]] LiveCounted<LiveKind::Image> _counted;
};

enum class RenderMode { Opaque, Transparent, Additive };

class Material {
public:
    std::string name;
    Color color = Color::white();
    Color emissionColor = Color::black();  // added to the lit colour, not lit itself
    std::shared_ptr<Texture2D> mainTexture;
    Vector2 tiling = Vector2::one();
    RenderMode renderMode = RenderMode::Opaque;
    bool doubleSided = false;
    bool unlit = false;
    float smoothness = 0.2f;  // 0..1: strength and tightness of the highlight
    std::vector<std::string> shaderKeywords;
    [[no_unique_address]] LiveCounted<LiveKind::Material> _counted;

    void EnableKeyword(std::string_view k);
    void DisableKeyword(std::string_view k);
    bool IsKeywordEnabled(std::string_view k) const;
    bool transparent() const { return renderMode != RenderMode::Opaque; }

    // Parses a material file's text; nullptr with `error` set for damaged data.
    static std::shared_ptr<Material> FromJson(const std::string& text, const std::string& label,
                                              std::string& error);
    // The material used where none is given: plain light grey.
    static std::shared_ptr<Material> Default();
};

}  // namespace exposure
