/*
 * Decodes image files into RGBA textures, parses JSON text into materials, and registers a loader
 * for each with Assets. A loader finds the file for an asset path, passes it to
 * Texture2D::LoadFile or Material::FromJson, and renames the result to the asset path. A material
 * that names a texture loads it through Assets during parsing. Failures come back as a null
 * pointer with the reason in the error argument.
 */
#include "Material.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "engine/core/JsonReader.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/SceneLoader.h"

// The decoder comes from the system's shared stb library (libstb), so no module compiles
// its own copy.
#include <stb/stb_image.h>

namespace exposure {

namespace {
std::atomic<uint64_t> g_nextTextureId{1};

// Fills a local array first and writes out only at the end, so a bad element leaves the colour as
// it was. Alpha starts at 1: [0.4, 0.35, 0.3] becomes (0.4, 0.35, 0.3, 1). Values are not clamped.
bool ReadColor(const nlohmann::json& j, Color& out, std::string& error, const char* key) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) {
        error = std::string("'") + key + "' must be an array of 3 or 4 numbers";
        return false;
    }
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            error = std::string("'") + key + "' must be an array of 3 or 4 numbers";
            return false;
        }
        c[i] = j[i].get<float>();
    }
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}
}  // namespace

// Each texture takes the next number from the atomic counter, which starts at 1. The byte count is
// not checked here: callers must pass width * height * 4 bytes.
Texture2D::Texture2D(int width, int height, std::vector<uint8_t> rgba)
    : _width(width), _height(height), _rgba(std::move(rgba)), _id(g_nextTextureId++) {}

std::shared_ptr<Texture2D> Texture2D::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open '" + path + "'";
        return nullptr;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb expand every image to RGBA, whatever the file holds; channels only
    // receives the file's own count.
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        error = "'" + path + "' is not a readable PNG image (" + stbi_failure_reason() + ")";
        return nullptr;
    }
    // Copies the pixels so that stb's buffer can be freed with its own function; a 2 x 2 image
    // gives 16 bytes.
    std::vector<uint8_t> rgba(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    auto t = std::make_shared<Texture2D>(w, h, std::move(rgba));
    t->name = path;
    return t;
}

void Material::EnableKeyword(std::string_view k) {
    if (!IsKeywordEnabled(k)) shaderKeywords.emplace_back(k);
}
void Material::DisableKeyword(std::string_view k) {
    // Removes every copy of the name, which matters because FromJson appends keywords without
    // looking for duplicates.
    shaderKeywords.erase(std::remove(shaderKeywords.begin(), shaderKeywords.end(), k), shaderKeywords.end());
}
bool Material::IsKeywordEnabled(std::string_view k) const {
    return std::find(shaderKeywords.begin(), shaderKeywords.end(), k) != shaderKeywords.end();
}

// Built on the first call and then shared: a change made through the returned pointer shows up for
// everyone who uses the default material.
std::shared_ptr<Material> Material::Default() {
    static std::shared_ptr<Material> m = [] {
        auto d = std::make_shared<Material>();
        d->name = "Default";
        d->color = Color(0.8f, 0.8f, 0.8f, 1);
        return d;
    }();
    return m;
}

// Walks the fields and stops at the first bad or unknown one, dropping the half-filled material.
// Fields that are absent keep the defaults of the class. The label serves as the name and as the
// start of each error text.
std::shared_ptr<Material> Material::FromJson(const std::string& text, const std::string& label, std::string& error) {
    nlohmann::json j;
    if (!JsonReader::TryParse(text, label, j, error)) return nullptr;
    if (j.is_discarded() || !j.is_object()) {
        error = label + ": not a JSON object";
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    m->name = label;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const auto& v = it.value();
        std::string e;
        auto fail = [&](const std::string& what) {
            error = label + ": field '" + key + "': " + what;
            return nullptr;
        };
        if (key == "color") {
            if (!ReadColor(v, m->color, e, "color")) return fail(e);
        } else if (key == "emission") {
            if (!ReadColor(v, m->emissionColor, e, "emission")) return fail(e);
        } else if (key == "texture") {
            if (!v.is_string()) return fail("must be a texture path");
            std::string err;
            // Loading happens here, so a texture that fails to load fails the whole material, with
            // its reason carried along.
            m->mainTexture = Assets::Load<Texture2D>(v.get<std::string>(), &err);
            if (!m->mainTexture) return fail(err);
        } else if (key == "tiling") {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
                return fail("must be two numbers");
            m->tiling = Vector2(v[0].get<float>(), v[1].get<float>());
        } else if (key == "transparent" || key == "additive" || key == "doubleSided" || key == "unlit") {
            if (!v.is_boolean()) return fail("must be true or false");
            bool b = v.get<bool>();
            // Transparent only replaces Opaque, while additive replaces any mode, so additive wins
            // when both are true, in whichever order the fields arrive. A false value changes
            // nothing.
            if (key == "transparent" && b && m->renderMode == RenderMode::Opaque) m->renderMode = RenderMode::Transparent;
            if (key == "additive" && b) m->renderMode = RenderMode::Additive;
            if (key == "doubleSided") m->doubleSided = b;
            if (key == "unlit") m->unlit = b;
        } else if (key == "smoothness") {
            if (!v.is_number()) return fail("must be a number");
            m->smoothness = Mathf::Clamp01(v.get<float>());
        } else if (key == "keywords") {
            if (!v.is_array()) return fail("must be an array of names");
            for (const auto& k : v) {
                if (!k.is_string()) return fail("must be an array of names");
                m->shaderKeywords.push_back(k.get<std::string>());
            }
        } else {
            return fail("unknown field");
        }
    }
    return m;
}

namespace {
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The constant exists so that its initialiser runs the registration during static initialisation,
// before anything asks for a texture by path.
[[maybe_unused]] const bool g_textureLoader = Assets::RegisterLoader<Texture2D>(
    [](const std::string& path, std::string& error) -> std::shared_ptr<Texture2D> {
        auto file = Resources::Locate(path, ".png");
        if (file.empty()) {
            error = "no texture '" + path + "'";
            return nullptr;
        }
        auto t = Texture2D::LoadFile(file.string(), error);
        if (t) t->name = path;
        return t;
    });

[[maybe_unused]] const bool g_materialLoader = Assets::RegisterLoader<Material>(
    [](const std::string& path, std::string& error) -> std::shared_ptr<Material> {
        auto file = Resources::Locate(path, ".json");
        if (file.empty()) {
            error = "no material '" + path + "'";
            return nullptr;
        }
        // The file's path is the label, so parse errors name the file on disk; the asset path
        // becomes the name only after success.
        auto m = Material::FromJson(ReadText(file), file.string(), error);
        if (m) m->name = path;
        return m;
    });
}  // namespace

}  // namespace exposure
