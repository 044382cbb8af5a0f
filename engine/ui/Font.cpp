/*
 * Turns characters into rectangles of a shared RGBA atlas and reports line metrics per pixel size.
 * The single FontSystem picks its faces when first used. After that, GetGlyph looks in its cache,
 * walks the faces for a character, rasterises it and asks Place for room. Place fills shelves from
 * the top down and doubles the atlas height when needed; once it can't, GetGlyph empties the atlas
 * and starts again. Both events raise the layout generation, and every pixel change raises the
 * texture version, so users of the atlas must compare these before reusing coordinates or uploads.
 */
#include "Font.h"
#include "engine/scene/Subsystem.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Options.h"
#include "engine/scene/World.h"

namespace exposure {

namespace {
// Registration happens as a side effect of initialising this constant, before the option is looked
// up in AskedFonts; its value is never read.
[[maybe_unused]] const bool kFontOption =
    Options::Register({"ui-font", "FILE", "font file for UI text (default: Noto Sans CJK, then common fonts)", {}});

constexpr int kAtlasStart = 1024;
constexpr int kAtlasMax = 4096;
// One free pixel to the right of and below each glyph, so filtered sampling doesn't pick up a
// neighbour.
constexpr int kPadding = 1;
constexpr int kMaxFaces = 3;

FT_Face FaceOf(void* f) { return static_cast<FT_Face>(f); }

// Fonts asked for by name (file, who asked), tried before the system fonts. Unlike those they
// are reported when they cannot be used.
std::vector<std::pair<std::string, std::string>> AskedFonts() {
    std::vector<std::pair<std::string, std::string>> asked;
    if (World* w = World::Current())
        if (auto o = w->options().options.Get("ui-font")) asked.emplace_back(*o, "--ui-font");
    // An empty variable counts as unset. It comes second, so --ui-font wins when both files load.
    if (const char* env = std::getenv("EXPOSURE_UI_FONT"); env && *env) asked.emplace_back(env, "$EXPOSURE_UI_FONT");
    return asked;
}
}  // namespace

// Built afresh on each call from the current world's options, so it can differ from the files the
// instance really loaded.
std::vector<std::string> FontSystem::SearchList() {
    std::vector<std::string> list;
    for (const auto& [file, who] : AskedFonts()) list.push_back(file);
    for (const char* p : {
             "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
             "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
             "/usr/share/fonts/google-noto-cjk/NotoSansCJK-Regular.ttc",
             "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
             "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
             "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
         })
        list.emplace_back(p);
    return list;
}

// Constructed on the first call and kept until exit, so the options in force at that moment decide
// the fonts for every later world.
FontSystem& FontSystem::Get() {
    static FontSystem instance;
    return instance;
}

FontSystem::FontSystem() {
    // The atlas comes before anything that can fail, so atlas() and the white block work even
    // without FreeType or fonts.
    ResetAtlas(kAtlasStart, kAtlasStart);
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        Log::Error("UI: FreeType could not start; texts will be empty");
        return;
    }
    _library = lib;
    const auto asked = AskedFonts();
    for (const std::string& file : SearchList()) {
        // Asked-for fonts stand first in the list, so they get the slots before system fonts do.
        if (static_cast<int>(_faces.size()) >= kMaxFaces) break;
        if (std::find(_files.begin(), _files.end(), file) != _files.end()) continue;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            // Missing files are only noted here, not logged, since most systems lack some of the
            // listed paths. emplace keeps the first reason if a file is listed twice.
            _refused.emplace(file, std::filesystem::exists(file, ec) ? "is not a file" : "does not exist");
            continue;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
            // A font asked for by name is reported where the UI starts (CheckAskedFonts).
            if (std::none_of(asked.begin(), asked.end(), [&](const auto& a) { return a.first == file; }))
                Log::Warning("UI: cannot open font {}", file);
            _refused.emplace(file, "is not a font FreeType can open");
            continue;
        }
        // _faces, _faceSizes and _files share one index and must grow together. Size 0 means none
        // set yet; requests are clamped to at least 1, so the first SetSize always reaches
        // FreeType.
        _faces.push_back(face);
        _faceSizes.push_back(0);
        _files.push_back(file);
    }
    if (_faces.empty()) Log::Error("UI: no font found (tried --ui-font, $EXPOSURE_UI_FONT and the system fonts)");
}

namespace {
// Marks a world whose asked-for fonts were checked, so the runner and the UI service can both
// ask and the warning still comes once per run.
class AskedFontsChecked : public Subsystem {
public:
    using Subsystem::Subsystem;
};
}  // namespace

void FontSystem::CheckAskedFonts() {
    const auto asked = AskedFonts();
    if (asked.empty()) return;
    if (World* world = World::Current()) {
        if (world->FindSubsystem<AskedFontsChecked>()) return;
        world->GetSubsystem<AskedFontsChecked>();
    }
    const FontSystem& fonts = Get();
    // Taken from the primary face, which is the one most text ends up using.
    const std::string used = fonts._files.empty() ? std::string("no font at all") : fonts._files.front();
    for (const auto& [file, who] : asked) {
        if (std::find(fonts._files.begin(), fonts._files.end(), file) != fonts._files.end()) continue;
        auto it = fonts._refused.find(file);
        // Not tried at all: the fonts were chosen, with other options, by an earlier world.
        const std::string why = it != fonts._refused.end() ? it->second : "was not loaded (the fonts were chosen earlier)";
        Log::Warning("UI: the font file {} ({}) {}; using {} instead", file, who, why, used);
    }
}

FontSystem::~FontSystem() {
    // Faces go before the library, because FT_Done_FreeType releases whatever faces remain and
    // their handles would then be dead.
    for (void* f : _faces) FT_Done_Face(FaceOf(f));
    if (_library) FT_Done_FreeType(static_cast<FT_Library>(_library));
}

void FontSystem::ResetAtlas(int width, int height) {
    // The same texture object is refilled, so holders of the shared pointer see the new contents
    // through its version.
    auto tex = _atlas ? _atlas : std::make_shared<OverlayTexture>();
    tex->width = width;
    tex->height = height;
    tex->rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    // Colour is white everywhere and only alpha varies; GetGlyph relies on this and writes just
    // the alpha byte.
    for (size_t i = 0; i < tex->rgba.size(); i += 4) tex->rgba[i] = tex->rgba[i + 1] = tex->rgba[i + 2] = 255;
    // The white block for plain-colour quads.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) tex->rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3] = 255;
    tex->version++;
    _atlas = tex;
    // The first shelf starts past the 3x3 white block and its one-pixel gap, and is at least 4
    // high, so neither this shelf nor the next overwrites it.
    _shelfX = 4;
    _shelfY = 0;
    _shelfH = 4;
    _glyphs.clear();
    _layoutGeneration++;
}

// Reserves w by h pixels and returns their top-left corner. With a 1024 wide atlas and _shelfX at
// 1010, a glyph 20 wide needs 1031, so it opens a new shelf below the tallest glyph of the current
// one.
bool FontSystem::Place(int w, int h, int& x, int& y) {
    OverlayTexture& tex = *_atlas;
    if (w + kPadding > tex.width) return false;
    if (_shelfX + w + kPadding > tex.width) {
        _shelfY += _shelfH;
        _shelfX = 0;
        _shelfH = 0;
    }
    if (_shelfY + h + kPadding > tex.height) {
        if (tex.height >= kAtlasMax) return false;
        // Grow downwards: existing glyphs keep their pixels, but normalised coordinates change.
        int newH = tex.height * 2;
        // Only the height grows, so row offsets stay the same and the old pixels needn't be moved.
        tex.rgba.resize(static_cast<size_t>(tex.width) * static_cast<size_t>(newH) * 4);
        for (size_t i = static_cast<size_t>(tex.width) * static_cast<size_t>(tex.height) * 4; i < tex.rgba.size(); i += 4) {
            tex.rgba[i] = tex.rgba[i + 1] = tex.rgba[i + 2] = 255;
            tex.rgba[i + 3] = 0;
        }
        tex.height = newH;
        tex.version++;
        // A glyph at y 512 had v 0.5 in a 1024 high atlas and has 0.25 at 2048, so stored
        // coordinates must be recomputed.
        _layoutGeneration++;
    }
    x = _shelfX;
    y = _shelfY;
    _shelfX += w + kPadding;
    _shelfH = std::max(_shelfH, h + kPadding);
    return true;
}

// The size is state on the FreeType face, so it must be set before each load or metrics read; the
// remembered value skips repeated calls.
void FontSystem::SetSize(size_t face, int pixelSize) {
    if (_faceSizes[face] == pixelSize) return;
    FT_Set_Pixel_Sizes(FaceOf(_faces[face]), 0, static_cast<FT_UInt>(pixelSize));
    _faceSizes[face] = pixelSize;
}

FontMetrics FontSystem::Metrics(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto it = _metrics.find(pixelSize);
    if (it != _metrics.end()) return it->second;
    FontMetrics m;
    // Without a face the metrics are estimated so layout still works: 20 pixels gives ascender 16,
    // descender -4 and line height 20.
    if (_faces.empty()) {
        m = {static_cast<float>(pixelSize) * 0.8f, -static_cast<float>(pixelSize) * 0.2f, static_cast<float>(pixelSize)};
    } else {
        SetSize(0, pixelSize);
        const FT_Size_Metrics& sm = FaceOf(_faces[0])->size->metrics;
        // FreeType gives these in 1/64 pixel: 928 becomes 14.5.
        m.ascender = static_cast<float>(sm.ascender) / 64.0f;
        m.descender = static_cast<float>(sm.descender) / 64.0f;
        m.lineHeight = static_cast<float>(sm.height) / 64.0f;
    }
    _metrics[pixelSize] = m;
    return m;
}

// The returned reference survives further insertions, but not an atlas reset, which clears the
// map. Copy the glyph if another GetGlyph call may come before it is used.
const Glyph& FontSystem::GetGlyph(char32_t cp, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    // Size in the high half, character in the low: 'A' at 16 pixels is 0x1000000041.
    uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | static_cast<uint64_t>(cp);
    auto it = _glyphs.find(key);
    if (it != _glyphs.end()) return it->second;

    Glyph g;
    size_t face = 0;
    FT_UInt index = 0;
    for (size_t f = 0; f < _faces.size() && index == 0; ++f) {
        index = FT_Get_Char_Index(FaceOf(_faces[f]), cp);
        if (index) face = f;
    }
    if (!_faces.empty()) {
        if (index == 0) face = 0;  // the primary face's missing-glyph box
        g.found = index != 0;
        SetSize(face, pixelSize);
        FT_Face ft = FaceOf(_faces[face]);
        if (FT_Load_Glyph(ft, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            FT_GlyphSlot slot = ft->glyph;
            g.advance = static_cast<float>(slot->advance.x) / 64.0f;
            g.bearingX = slot->bitmap_left;
            g.bearingY = slot->bitmap_top;
            const FT_Bitmap& bm = slot->bitmap;
            int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
            // Blanks such as a space keep their advance but take no atlas room.
            if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                int x = 0, y = 0;
                if (!Place(w, h, x, y)) {
                    // Full at its largest size: start over with an empty atlas.
                    ResetAtlas(_atlas->width, _atlas->height);
                    Place(w, h, x, y);
                }
                OverlayTexture& tex = *_atlas;
                for (int row = 0; row < h; ++row) {
                    // Source rows are pitch bytes apart, which can be more than the glyph's width.
                    const uint8_t* src = bm.buffer + row * bm.pitch;
                    uint8_t* dst = tex.rgba.data() + (static_cast<size_t>(y + row) * static_cast<size_t>(tex.width) + static_cast<size_t>(x)) * 4;
                    for (int col = 0; col < w; ++col) dst[col * 4 + 3] = src[col];
                }
                tex.version++;
                g.atlasX = x;
                g.atlasY = y;
                g.width = w;
                g.height = h;
            }
        }
    } else {
        g.advance = static_cast<float>(pixelSize) * 0.5f;
    }
    // Stored last, because a reset above would have wiped an earlier entry. Failed loads are
    // cached too and not retried.
    return _glyphs.emplace(key, g).first->second;
}

}  // namespace exposure
