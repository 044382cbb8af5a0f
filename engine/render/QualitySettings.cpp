/*
 * Reads the quality levels from quality.json on first use and keeps them in one table shared by
 * the calls below. Choosing a level copies its numbers into the public static settings, which
 * BeginFrame, SelectLights and DrawShadowMap read while drawing. A file that is absent or damaged
 * in any part gives the built-in levels, so the table is not left empty. The display calls hold no
 * state: they pass to the current world's render system and return plain defaults when there is no
 * world.
 */
#include "QualitySettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "RenderSystem.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/World.h"

namespace exposure {

namespace {
std::vector<QualityLevel> BuiltIn() {
    // The values follow the member order of QualityLevel: lights, shadow size, samples, vertical
    // sync, level-of-detail bias. Low therefore has 4 lights and no shadows.
    return {{"Low", 4, 0, 0, 1, 0.5f}, {"Medium", 8, 1024, 2, 1, 1.0f}, {"High", 16, 2048, 4, 1, 1.5f}};
}

std::vector<QualityLevel> Load() {
    auto path = Paths::Content("quality.json");
    std::ifstream in(path);
    if (!in) {
        Log::Warning("quality.json not found; using the built-in quality levels");
        return BuiltIn();
    }
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json j;
    // One bad entry discards the whole file, including levels already read, so a table is never
    // half from the file and half built in.
    auto damaged = [&](const std::string& why) {
        Log::Error("{}: {}; using the built-in quality levels", path.string(), why);
        return BuiltIn();
    };
    if (std::string bad; !JsonReader::TryParse(ss.str(), {}, j, bad)) return damaged(bad);
    if (!j.is_object() || !j.contains("levels") || !j["levels"].is_array() || j["levels"].empty())
        return damaged("expected { \"levels\": [ ... ] }");
    std::vector<QualityLevel> out;
    for (size_t i = 0; i < j["levels"].size(); ++i) {
        const auto& l = j["levels"][i];
        std::string where = "levels[" + std::to_string(i) + "]";
        if (!l.is_object() || !l.contains("name") || !l["name"].is_string()) return damaged(where + " needs a name");
        QualityLevel q;
        q.name = l["name"].get<std::string>();
        // A field the file leaves out keeps its default from QualityLevel; an unknown or
        // non-numeric one rejects the file.
        for (auto it = l.begin(); it != l.end(); ++it) {
            const std::string& k = it.key();
            if (k == "name") continue;
            if (!it.value().is_number()) return damaged(where + "." + k + " must be a number");
            float v = it.value().get<float>();
            // The fraction is dropped before clamping: 20.7 becomes 20 and then 16.
            if (k == "pixelLightCount") q.pixelLightCount = std::clamp(static_cast<int>(v), 0, 16);
            else if (k == "shadowResolution") q.shadowResolution = std::clamp(static_cast<int>(v), 0, 4096);
            else if (k == "antiAliasing") q.antiAliasing = std::clamp(static_cast<int>(v), 0, 8);
            else if (k == "vSyncCount") q.vSyncCount = std::clamp(static_cast<int>(v), 0, 4);
            else if (k == "lodBias") q.lodBias = v;
            else return damaged(where + ": unknown field '" + k + "'");
        }
        out.push_back(std::move(q));
    }
    return out;
}

// The static is filled by the first call. The reference is writable so that Reload can replace the
// contents in place.
std::vector<QualityLevel>& Table() {
    static std::vector<QualityLevel> t = Load();
    return t;
}
}  // namespace

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> n;
    for (const auto& l : Table()) n.push_back(l.name);
    return n;
}
const std::vector<QualityLevel>& QualitySettings::levels() { return Table(); }
const QualityLevel& QualitySettings::current() { return Table()[static_cast<size_t>(_level)]; }

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    const auto& t = Table();
    // Load refuses an empty list, so the upper bound is at least 0.
    _level = std::clamp(index, 0, static_cast<int>(t.size()) - 1);
    const QualityLevel& q = t[static_cast<size_t>(_level)];
    pixelLightCount = q.pixelLightCount;
    shadowResolution = q.shadowResolution;
    antiAliasing = q.antiAliasing;
    if (applyExpensiveChanges) vSyncCount = q.vSyncCount;
}

// Replaces the table but not the settings already copied from it; those change at the next
// SetQualityLevel. References taken from levels() or current() must not be kept across this call.
void QualitySettings::Reload() { Table() = Load(); }

// ---------------------------------------------------------------------------------------

namespace {
RenderSystem* System() {
    World* w = World::Current();
    return w ? &w->GetSubsystem<RenderSystem>() : nullptr;
}
}  // namespace

std::vector<Resolution> Display::resolutions() {
    if (RenderSystem* s = System()) return s->DisplayModes();
    return {};
}
Resolution Display::currentResolution() {
    if (RenderSystem* s = System()) return s->CurrentResolution();
    return {};
}
FullScreenMode Display::fullScreenMode() {
    if (RenderSystem* s = System()) return s->fullScreenMode();
    return FullScreenMode::Windowed;
}
void Display::SetResolution(int width, int height, FullScreenMode mode, int refreshRate) {
    if (RenderSystem* s = System()) s->SetResolution(width, height, mode, refreshRate);
}

}  // namespace exposure
