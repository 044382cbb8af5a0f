#include "app/validate/SceneValidator.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <utility>

#include <unistd.h>

#include "audio/AudioManager.h"
#include "core/RequiredReferences.h"
#include "engine/core/Options.h"
#include "engine/core/Paths.h"
#include "engine/platform/Localization.h"
#include "engine/render/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "flow/GameManager.h"
#include "flow/GameStartedLineTrigger.h"
#include "flow/IntroSystem.h"
#include "ghosts/Ghost.h"
#include "ghosts/GhostWake.h"
#include "ghosts/MusicboxSpawn.h"
#include "ghosts/Soul.h"
#include "ghosts/SoulSpawn.h"
#include "puzzles/DeadScene.h"
#include "puzzles/LibraryEvent.h"
#include "puzzles/Obj_WireBox.h"
#include "player/PlayerEventSound.h"
#include "puzzles/Outro.h"
#include "ui/DeviceHints.h"
#include "world/Door.h"
#include "world/InteractionObjects.h"
#include "world/Paper.h"
#include "world/ProgressObject.h"
#include "world/map/MapManager.h"

using namespace exposure;
namespace fs = std::filesystem;

namespace {

// Frames a validation runs unless told: enough for every Awake and Start and the first
// updates, which is where references are checked and the house's areas are taken.
constexpr long long kValidationFrames = 30;

// Lines the game logs at error level by design although nothing is wrong.
bool IsStatusLine(const std::string& line) {
    static const char* const kStatus[] = {"!! 시작 - 그래픽 설정을 진행합니다.", "EventManager : 현재 영혼 수를 반환합니다. ",
                                         "플레이어 사망", "제거 Soul "};
    for (const char* status : kStatus)
        if (line.rfind(status, 0) == 0) return true;
    return false;
}

// The sound names the code plays by literal name, with the call that plays each.
struct CodeSound {
    std::string_view call;
    std::string_view name;
};
constexpr CodeSound kCodeSounds[] = {
#include "validate_code_sounds.inc"
};

// The audio manager's table each call looks its name up in.
std::string_view TableOfCall(std::string_view call) {
    if (call == "PlayEffectiveSound" || call == "StopEffectiveSound" || call == "Action_PlayEffect.Invoke") return "effectiveSound";
    if (call == "PlayBGMSound" || call == "Action_PlayBGM.Invoke") return "bgmSound";
    if (call == "PlayDistanceSound" || call == "StopDistanceSound") return "distanceSound";
    if (call == "PlayUISound") return "uiSound";
    return "footSounds";
}

template <typename T>
std::vector<T*> All() {
    return FindObjectsOfType<T>(true);
}

class Checker {
public:
    explicit Checker(std::vector<Finding>& out) : _out(out) {}

    void Add(const Component* c, std::string field, std::string problem) {
        _out.push_back({ObjectPath(c), c->type().name, std::move(field), std::move(problem)});
    }

    // A text the component names must be an entry of its table.
    void Key(const Component* c, const std::string& field, const std::string& table, const std::string& key) {
        if (key.empty()) {
            Add(c, field, "names no key of table \"" + table + "\"");
            return;
        }
        if (!Localization::Get().GetTableEntry(table, key)) Add(c, field, "\"" + key + "\" is not a key of table \"" + table + "\"");
    }
    // The same for a key that may be left empty.
    void OptionalKey(const Component* c, const std::string& field, const std::string& table, const std::string& key) {
        if (!key.empty()) Key(c, field, table, key);
    }
    void Template(const Component* c, const std::string& field, const std::string& path) {
        if (Resources::Locate(path, ".json").empty()) Add(c, field, "\"" + path + "\" is not a template");
    }

private:
    std::vector<Finding>& _out;
};

// Without a map manager nobody asks for an area (a soul stays where it stands, the ghost heads
// for the origin), so the areas are checked in scenes that have one.
void CheckAreas(Checker& check) {
    const std::vector<MapManager*> maps = All<MapManager>();
    if (maps.empty()) return;
    MapManager* map = maps.front();
    auto area = [&](const Component* asker, const std::string& field, const std::string& name) {
        if (!map->Find(name)) check.Add(asker, field, "\"" + name + "\" is not an area of the MapManager's locations");
    };
    for (Soul* soul : All<Soul>()) {
        if (soul->DontMove) continue;  // it never walks anywhere
        if (soul->traversalLocationName.empty()) check.Add(soul, "traversalLocationName", "names no area to wander in");
        for (size_t i = 0; i < soul->traversalLocationName.size(); ++i)
            area(soul, "traversalLocationName[" + std::to_string(i) + "]", soul->traversalLocationName[i]);
    }
    // The ghost patrols between these two.
    if (std::vector<Ghost*> ghosts = All<Ghost>(); !ghosts.empty()) {
        for (const char* name : {"Inside", "Outside"}) area(ghosts.front(), "patrol area", name);
    }
    for (size_t i = 0; i < map->locations.size(); ++i) {
        const Location& l = map->locations[i];
        // Without points of its own an area walks to the floor centres of its boxes.
        bool any = !l.boxPoints.empty();
        for (const auto& point : l.LocalLocation) any = any || point;
        if (!any) check.Add(map, "locations[" + std::to_string(i) + "] \"" + l.Name + "\".LocalLocation", "has no target point");
    }
}

void CheckSpawners(Checker& check) {
    for (SoulSpawn* spawn : All<SoulSpawn>()) check.Template(spawn, "go_Souls", spawn->go_Souls);
    for (MusicboxSpawn* spawn : All<MusicboxSpawn>()) check.Template(spawn, "musicBox", spawn->musicBox);
    // A fixture used with an item (a wire box always is) needs that item somewhere in the scene.
    std::set<std::string> items;
    for (InteractionObjects* o : All<InteractionObjects>())
        if (!dynamic_cast<ExpandObject*>(o)) items.insert(o->NAME);  // fixtures are used, not carried
    for (ExpandObject* fixture : All<ExpandObject>()) {
        const std::string& item = fixture->TargetObjectName;
        if (item.empty() || item == "Self") {
            if (dynamic_cast<Obj_WireBox*>(fixture)) check.Add(fixture, "TargetObjectName", "names no item to repair it with");
        } else if (!items.count(item)) {
            check.Add(fixture, "TargetObjectName", "no item \"" + item + "\" in the scene");
        }
    }
}

void CheckSounds(Checker& check) {
    for (AudioManager* manager : All<AudioManager>()) {
        std::map<std::string, std::set<std::string>, std::less<>> names;
        auto table = [&](const char* tableName, const std::vector<Sound>& sounds) {
            for (size_t i = 0; i < sounds.size(); ++i) {
                names[tableName].insert(sounds[i].name);
                if (!sounds[i].clip)
                    check.Add(manager, std::string(tableName) + "[" + std::to_string(i) + "] \"" + sounds[i].name + "\"", "has no clip");
            }
        };
        table("bgmSound", manager->bgmSound);
        table("effectiveSound", manager->effectiveSound);
        table("uiSound", manager->uiSound);
        for (size_t i = 0; i < manager->distanceSound.size(); ++i) {
            const Sound& s = manager->distanceSound[i].sound;
            names["distanceSound"].insert(s.name);
            if (!s.clip) check.Add(manager, "distanceSound[" + std::to_string(i) + "] \"" + s.name + "\"", "has no clip");
        }
        for (size_t i = 0; i < manager->footSounds.size(); ++i) {
            const FootSound& f = manager->footSounds[i];
            names["footSounds"].insert(f.name);
            bool any = false;
            for (const auto& clip : f.clip_foots) any = any || clip;
            if (!any) check.Add(manager, "footSounds[" + std::to_string(i) + "] \"" + f.name + "\".clip_foots", "has no clip");
        }
        auto has = [&](std::string_view tableName, const std::string& name) { return names[std::string(tableName)].count(name) > 0; };
        // A door plays "DoorOpen" and "DoorClose", with its own suffix when it has one.
        for (Door* door : All<Door>()) {
            for (std::string sound : {"DoorOpen", "DoorClose"}) {
                if (!door->soundName.empty()) sound += "_" + door->soundName;
                if (!has("effectiveSound", sound))
                    check.Add(door, "soundName", "the audio manager's effectiveSound has no \"" + sound + "\"");
            }
        }
        // Footsteps are chosen by the tag of the ground under the player: every tag of a solid
        // collider on the layers its ground ray sees needs a footstep entry.
        std::set<std::string> tagsSeen;
        for (PlayerEventSound* feet : All<PlayerEventSound>())
            for (Collider* ground : All<Collider>()) {
                GameObject* go = ground->gameObject();
                if (ground->isTrigger() || !feet->layer.Contains(go->layer()) || has("footSounds", go->tag())) continue;
                if (tagsSeen.insert(go->tag()).second)
                    check.Add(ground, "tag", "the audio manager's footSounds has no \"" + go->tag() + "\" for this ground");
            }
        std::set<std::pair<std::string_view, std::string_view>> missing;  // once per name, whichever calls play it
        for (const CodeSound& use : kCodeSounds) {
            const std::string_view tableName = TableOfCall(use.call);
            if (!has(tableName, std::string(use.name)) && missing.insert({tableName, use.name}).second)
                check.Add(manager, std::string(tableName),
                          "has no \"" + std::string(use.name) + "\", which the game plays (" + std::string(use.call) + ")");
        }
    }
}

void CheckTexts(Checker& check) {
    for (Paper* p : All<Paper>()) {
        check.Key(p, "Name", "Story", p->Name);
        check.OptionalKey(p, "nextLineKey", "Story", p->nextLineKey);
        check.OptionalKey(p, "noticeKey", "Tip", p->noticeKey);
    }
    for (ProgressObject* p : All<ProgressObject>()) check.Key(p, "keyforTip", "Tip", p->keyforTip);
    for (ProgressObjectManager* m : All<ProgressObjectManager>()) check.OptionalKey(m, "str_key", "Tip", m->str_key);
    for (GameStartedLineTrigger* t : All<GameStartedLineTrigger>()) check.Key(t, "Key", "Tip", t->Key);
    for (DoorShowLine* d : All<DoorShowLine>()) check.OptionalKey(d, "Key", "Story", d->Key);
    for (GhostWake* w : All<GhostWake>()) check.OptionalKey(w, "noticeKey", "Tip", w->noticeKey);
    for (DeviceHintText* h : All<DeviceHintText>()) check.Key(h, "key", h->table, h->key);
    // An empty key is one the code sets later (SetEntry).
    for (LocalizedText* t : All<LocalizedText>()) check.OptionalKey(t, "key", t->table, t->key);
    auto itemTexts = [&](const Component* c, const ItemShowText& t) {
        if (!t.table.empty()) check.Key(c, "itemShowText.key", t.table, t.key);
        if (!t.table_Line.empty()) check.Key(c, "itemShowText.key_Line", t.table_Line, t.key_Line);
    };
    for (ActiveToGrab* o : All<ActiveToGrab>()) itemTexts(o, o->itemShowText);
    for (ThrowingObject* o : All<ThrowingObject>()) itemTexts(o, o->itemShowText);
}

// The cameras the game switches to by index, and who asks for each.
void CheckCameras(Checker& check) {
    std::vector<GameManager*> managers = All<GameManager>();
    if (managers.empty()) return;
    GameManager* gm = managers.front();
    auto need = [&](size_t index, const char* who) {
        if (index >= gm->virtualCamera.size() || !gm->virtualCamera[index])
            check.Add(gm, "virtualCamera[" + std::to_string(index) + "]", std::string("is absent; ") + who + " switches to it");
    };
    need(0, "the player's view");
    // A bare death holder plays its beats on the player's view; a staged one is seen through
    // its own camera.
    for (DeadScene* dead : All<DeadScene>())
        if (dead->HasStage()) {
            need(1, "the death scene");
            break;
        }
    // A shrine only holds totems; it plays no event.
    for (LibraryEvent* event : All<LibraryEvent>())
        if (!dynamic_cast<TotemShrine*>(event)) {
            need(2, "the library event");
            break;
        }
    if (!All<Outro>().empty()) need(3, "the outro");
}

void CheckIntro(Checker& check) {
    for (IntroSystem* intro : All<IntroSystem>()) {
        for (size_t s = 0; s < intro->StepObejcts.size(); ++s) {
            const auto& step = intro->StepObejcts[s].StepObejcts;
            for (size_t i = 0; i < step.size(); ++i)
                if (!step[i].obj)
                    check.Add(intro, "StepObejcts[" + std::to_string(s) + "].StepObejcts[" + std::to_string(i) + "].obj",
                              "is not an object");
        }
        for (size_t i = 0; i < intro->obj_delete.size(); ++i)
            if (!intro->obj_delete[i]) check.Add(intro, "obj_delete[" + std::to_string(i) + "]", "is not an object");
    }
}

bool IsTypeName(std::string_view t) {
    if (t.empty() || std::isdigit(static_cast<unsigned char>(t[0]))) return false;
    for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// A message that names its place the loader's way ("file: object 'A/B': Type.field: what") or
// the game's ("A/B (Type): what") becomes a finding with that place; any other as it is.
Finding FromMessage(const std::string& prefix, const std::string& message) {
    if (size_t at = message.find(": object '"); at != std::string::npos) {
        const size_t pathStart = at + 10;
        const size_t pathEnd = message.find("': ", pathStart);
        const size_t dot = pathEnd == std::string::npos ? pathEnd : message.find('.', pathEnd + 3);
        const size_t colon = dot == std::string::npos ? dot : message.find(": ", dot);
        if (colon != std::string::npos) {
            const std::string type = message.substr(pathEnd + 3, dot - pathEnd - 3);
            if (IsTypeName(type))
                return {message.substr(pathStart, pathEnd - pathStart), type, message.substr(dot + 1, colon - dot - 1),
                        prefix + message.substr(colon + 2)};
        }
    }
    if (size_t close = message.find("): "); close != std::string::npos) {
        const size_t open = message.rfind(" (", close);
        if (open != std::string::npos && open > 0 && IsTypeName(std::string_view(message).substr(open + 2, close - open - 2)))
            return {message.substr(0, open), message.substr(open + 2, close - open - 2), "", prefix + message.substr(close + 3)};
    }
    return {"", "", "", prefix + message};
}

void Write(nlohmann::json& j, const Finding& f) {
    j = {{"object", f.object}, {"component", f.component}, {"field", f.field}, {"problem", f.problem}};
}

// A data folder of its own, so a validation reads the settings of a first run and leaves
// the player's alone.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::error_code ec;
        for (int i = 0; i < 100 && _path.empty(); ++i) {
            fs::path p = fs::temp_directory_path(ec) / ("exposure-validate-" + std::to_string(::getpid()) + "-" + std::to_string(i));
            if (!ec && fs::create_directory(p, ec)) _path = p;
        }
    }
    ~TemporaryFolder() {
        std::error_code ec;
        if (!_path.empty()) fs::remove_all(_path, ec);
    }
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

}  // namespace

std::string Finding::Line() const {
    std::string where = object.empty() ? "(scene)" : object;
    if (!component.empty()) where += " (" + component + ")";
    if (!field.empty()) where += " " + field;
    return where + ": " + problem;
}

SceneValidation::SceneValidation()
    : _listener(new MissingReferenceListener([this](const std::string& path, const std::string& type, const std::string& field) {
          _findings.push_back({path, type, field, "the required reference is not set"});
      })) {}

SceneValidation::~SceneValidation() { delete _listener; }

void SceneValidation::LoadFailed(const std::string& what) { _findings.push_back(FromMessage("the scene does not load: ", what)); }

std::vector<Finding> SceneValidation::Finish() {
    std::vector<Finding> out = _findings;
    // The required references came through the listener; every other error line (a dangling
    // reference of the load, an area asked for that does not exist) as the log has it.
    for (const LogEntry& e : _log.entries()) {
        if (e.level != LogLevel::Error || IsStatusLine(e.text)) continue;
        if (e.text.find("): the required reference '") != std::string::npos) continue;
        out.push_back(FromMessage("", e.text));
    }
    for (Finding& f : CheckSceneContent()) out.push_back(std::move(f));
    return out;
}

std::vector<Finding> CheckSceneContent() {
    std::vector<Finding> out;
    Checker check(out);
    CheckAreas(check);
    CheckSpawners(check);
    CheckSounds(check);
    CheckTexts(check);
    CheckCameras(check);
    CheckIntro(check);
    return out;
}

std::string FindingsJson(const std::string& scene, const std::vector<Finding>& findings) {
    nlohmann::json j = {{"scene", scene}, {"count", findings.size()}, {"findings", nlohmann::json::array()}};
    for (const Finding& f : findings) Write(j["findings"].emplace_back(), f);
    return j.dump(2) + "\n";
}

void RegisterSceneValidationOptions() {
    Options::Register({"validate-scene", "NAME",
                       "load the scene headless, list every reference it lacks or gets wrong, and exit 1 if any "
                       "(--report FILE writes the findings as JSON)",
                       {}});
}

int RunSceneValidation(const Options& options, const std::string& scene) {
    const std::string path = SceneManager::ScenePath(scene);
    if (path.empty()) {
        std::cerr << "exposure: " << SceneLoader::MissingSceneMessage(scene) << "\n";
        return 2;
    }
    // The findings are the output; the log goes only where --log sends it.
    Log::SetConsole(false);
    if (auto file = options.Get("log")) {
        std::string error;
        if (!Log::OpenFile(*file, &error)) {
            std::cerr << "exposure: cannot open the log file '" << *file << "': " << error << "\n";
            return 2;
        }
    }
    TemporaryFolder data;
    WorldOptions wo;
    wo.headless = true;
    wo.platform = options.GetOr("platform", "desktop");
    wo.options = options;
    wo.options.Set("headless", "1");
    if (!options.Has("data-dir") && !data.path().empty()) wo.options.Set("data-dir", data.path().string());
    if (options.Has("seed")) wo.seed = static_cast<uint32_t>(options.GetInteger("seed", wo.seed));
    const long long frames = options.GetInteger("frames", kValidationFrames);

    std::vector<Finding> findings;
    std::string name = fs::path(path).stem().string();
    {
        SceneValidation validation;
        World world(std::move(wo));
        try {
            world.LoadSceneNow(scene);
            for (long long i = 0; i < frames; ++i) world.Step(world.options().frameTime);
        } catch (const std::exception& e) {
            validation.LoadFailed(e.what());
        }
        findings = validation.Finish();
    }
    for (const Finding& f : findings) std::cout << f.Line() << "\n";
    std::cout << name << ": " << (findings.empty() ? "no problems found" : std::to_string(findings.size()) + " problem(s)") << "\n";
    if (auto file = options.Get("report")) {
        std::ofstream out(*file, std::ios::binary | std::ios::trunc);
        out << FindingsJson(name, findings);
        if (!out) {
            std::cerr << "exposure: cannot write the report " << *file << "\n";
            return 1;
        }
    }
    return findings.empty() ? 0 : 1;
}
