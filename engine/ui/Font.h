#pragma once
// UI fonts: FreeType faces found on the system and one glyph atlas shared by every text.
//
// The faces form a fallback chain: a font chosen with --ui-font or $EXPOSURE_UI_FONT, then
// Noto Sans CJK (Latin, Hangul, Kana and Kanji in one face), then common Latin fonts. A
// character comes from the first face that has it. Glyphs are rasterised on first use into
// an RGBA atlas (white, coverage in alpha) that the renderer uploads whenever its version
// changes. The atlas also holds a white block, so plain-colour quads share its batch.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Overlay.h"

namespace exposure {

struct Glyph {
    int atlasX = 0, atlasY = 0;  // top-left of the bitmap in the atlas
    int width = 0, height = 0;   // bitmap size in pixels (0 for blanks)
    int bearingX = 0, bearingY = 0;
    float advance = 0;
    bool found = false;  // some face had the character
};

struct FontMetrics {
    float ascender = 0, descender = 0, lineHeight = 0;  // pixels, descender negative
};

class FontSystem {
public:
    static FontSystem& Get();
    ~FontSystem();
    FontSystem(const FontSystem&) = delete;
    FontSystem& operator=(const FontSystem&) = delete;

    // Candidate font files in the order they are tried (the override first when set).
    static std::vector<std::string> SearchList();
    // Warns about each font asked for by --ui-font or $EXPOSURE_UI_FONT that is not in use,
    // naming why and the font used instead. Called where the UI starts, so that a bad font
    // option is reported in every scene with a UI, with text or without; it loads the fonts.
    static void CheckAskedFonts();
    // The files actually loaded, primary first. Empty when no font was found at all.
    const std::vector<std::string>& loadedFiles() const { return _files; }
    bool ok() const { return !_faces.empty(); }

    const Glyph& GetGlyph(char32_t codepoint, int pixelSize);
    FontMetrics Metrics(int pixelSize);

    const std::shared_ptr<OverlayTexture>& atlas() const { return _atlas; }
    // Bumps whenever glyph positions in the atlas move (growth or reset): texture
    // coordinates computed before are stale.
    uint64_t layoutGeneration() const { return _layoutGeneration; }
    // Texture coordinates of the atlas's white block.
    float whiteU() const { return 1.0f / static_cast<float>(_atlas->width); }
    float whiteV() const { return 1.0f / static_cast<float>(_atlas->height); }
    size_t glyphCount() const { return _glyphs.size(); }

private:
    FontSystem();
    bool Place(int w, int h, int& x, int& y);
    void ResetAtlas(int width, int height);
    void SetSize(size_t face, int pixelSize);

    void* _library = nullptr;     // FT_Library
    std::vector<void*> _faces;    // FT_Face
    std::vector<int> _faceSizes;  // pixel size currently set on each face
    std::vector<std::string> _files;
    std::map<std::string, std::string> _refused;  // file → why it was not loaded
    std::unordered_map<uint64_t, Glyph> _glyphs;
    std::unordered_map<int, FontMetrics> _metrics;
    std::shared_ptr<OverlayTexture> _atlas;
    uint64_t _layoutGeneration = 1;
    // Shelf packing.
    int _shelfX = 0, _shelfY = 0, _shelfH = 0;
};

}  // namespace exposure
