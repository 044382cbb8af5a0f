/*
 * Drives each frame in a fixed order and replaces the active scene, either at once or in slices
 * over several frames. Step sets the static clock, then calls the scheduler for behaviours and the
 * subsystems for their hooks, with destruction and scene changes last. Both ways of loading parse
 * and build a complete Scene first and hand it to WorldScheduler::SwapInScene at the end, so a
 * failed load leaves the running scene alone. During a step or the destructor this world is the
 * current one, since callbacks reach it through World::Get().
 */
#include "World.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "Reflection.h"
#include "SceneLoader.h"
#include "SceneManager.h"
#include "WorldScheduler.h"
#include "engine/core/LiveCounts.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"

namespace exposure {

// State of one background load, passed along in stages: parse is valid first, then build is set,
// then ready. AdvanceAsync tells the stage from which of them is filled.
struct AsyncOperation::Work {
    std::string path;
    std::future<ParsedFile> parse;
    std::unique_ptr<SceneLoader::Incremental> build;
    std::unique_ptr<Scene> ready;
};

namespace {
// Root objects built per frame while a scene loads in the background.
constexpr size_t kRootsPerSlice = 200;

// Spelled out field by field: the fuzz targets build this file with clang, which wants every
// field of an aggregate named.
[[maybe_unused]] const bool kOptionsRegistered = [] {
    OptionSpec spec;
    spec.name = "log-resources";
    spec.help = "log the live objects, images, meshes, sounds and UI elements after every scene change";
    return Options::Register(spec);
}();

// With --log-resources every scene change ends with the live counts, so the log of a long run
// shows whether going round the same scenes comes back to the same numbers.
void LogLoaded(const World& world, const Scene& scene) {
    Log::Info("scene '{}' loaded ({} objects)", scene.name(), scene.objectCount());
    if (world.options().options.Has("log-resources"))
        Log::Info("resources after loading '{}': {}", scene.name(), LiveCounts::Now().ToLine());
}
}  // namespace

World::World(WorldOptions options)
    : _options(std::move(options)), _scheduler(std::make_unique<WorldScheduler>(*this)) {
    if (_current) Log::Warning("a second world was created; the newest one is current");
    _current = this;
    // Time and Random are static, so this also affects an older world that is still in use.
    Time::Reset();
    Random::InitState(_options.seed);
    _activeScene = std::make_unique<Scene>(*this, "Untitled", "");
    // These two scenes never pass through SwapInScene, which sets the flag for the others.
    _activeScene->_loaded = true;
    _persistentScene = std::make_unique<Scene>(*this, "DontDestroyOnLoad", "");
    _persistentScene->_loaded = true;
    if (RunReport::Requested()) RunReport::Add("resources", [] { return LiveCounts::Now().ToReport(); });
}

World::~World() {
    World* previous = _current;
    _current = this;
    // The services hear that the scenes go, as on a scene change, before the objects do.
    ForEachSubsystem([&](Subsystem& s) { s.OnSceneUnloading(*_activeScene); });
    ForEachSubsystem([&](Subsystem& s) { s.OnSceneUnloading(*_persistentScene); });
    // Objects go while the subsystems still exist, because OnDisable and OnDestroy may use them.
    _scheduler->DestroySceneObjects(*_activeScene);
    _scheduler->DestroySceneObjects(*_persistentScene);
    // Dropping the last reference to a load whose parse is still running waits for that parse, as
    // futures from std::async do.
    _asyncLoads.clear();
    while (!_subsystems.empty()) _subsystems.pop_back();
    _subsystemIndex.clear();
    _current = previous == this ? nullptr : previous;
}

World& World::Get() {
    if (!_current) throw std::logic_error("no world exists: create a World first");
    return *_current;
}

void World::AddSubsystem(std::type_index t, std::unique_ptr<Subsystem> s) {
    // The index keeps plain pointers; they stay valid through the sort, which moves only the
    // owning pointers.
    _subsystemIndex[t] = s.get();
    _subsystems.push_back(std::move(s));
    // Stable, so subsystems of equal Order() keep the order in which they were added.
    std::stable_sort(_subsystems.begin(), _subsystems.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

Scene& World::ResetActiveScene(const std::string& name) {
    auto fresh = std::make_unique<Scene>(*this, name, "");
    // The old Scene is freed here, so references from an earlier activeScene() call are dead
    // afterwards.
    _scheduler->SwapInScene(std::move(fresh));
    return *_activeScene;
}

// --- frame loop --------------------------------------------------------------------------

void World::Step(float realDt) {
    World* previous = _current;
    _current = this;
    if (realDt < 0) realDt = _options.frameTime;
    Time::unscaledDeltaTime = realDt;
    // Totals are summed in double and copied to float, so a long run does not add up float
    // rounding errors.
    Time::unscaledTimeAsDouble += realDt;
    Time::unscaledTime = static_cast<float>(Time::unscaledTimeAsDouble);
    // The cap applies after scaling: 0.02 s at time scale 0.5 gives 0.01. A negative scale counts
    // as 0, which stops game time and skips the fixed steps while unscaled time goes on.
    float dt = std::min(realDt * std::max(Time::timeScale, 0.0f), Time::maximumDeltaTime);
    Time::deltaTime = dt;
    Time::timeAsDouble += dt;
    Time::time = static_cast<float>(Time::timeAsDouble);
    ++Time::frameCount;

    ForEachSubsystem([&](Subsystem& s) { s.OnInput(); });

    const float fixed = Time::fixedDeltaTime;
    if (fixed > 0.0f && dt > 0.0f) {
        _fixedAccumulator += dt;
        // With a step of 0.02 and an empty accumulator, a frame of 0.05 runs two steps and carries
        // 0.01 over. The tolerance lets a sum that rounding left just short of a full step still
        // count.
        while (_fixedAccumulator >= fixed - 1e-6f) {
            _fixedAccumulator -= fixed;
            Time::fixedTimeAsDouble += fixed;
            Time::fixedTime = static_cast<float>(Time::fixedTimeAsDouble);
            Time::inFixedTimeStep = true;
            // Code run inside the step reads the step length as deltaTime; the frame's value is
            // put back afterwards.
            Time::deltaTime = fixed;
            _scheduler->RunList(0, [](Behaviour* b) { b->FixedUpdate(); });
            ForEachSubsystem([&](Subsystem& s) { s.OnFixedStep(fixed); });
            Time::inFixedTimeStep = false;
            Time::deltaTime = dt;
        }
    }

    // Before Update, so a behaviour started here gets its first Update in this frame. Its first
    // FixedUpdate comes in a later frame, as the fixed steps are over.
    _scheduler->RunStartPhase();
    _scheduler->RunList(1, [](Behaviour* b) { b->Update(); });
    _scheduler->RunSequencePhase();
    ForEachSubsystem([&](Subsystem& s) { s.OnNavigation(dt); });
    ForEachSubsystem([&](Subsystem& s) { s.OnAnimation(dt); });
    _scheduler->RunList(2, [](Behaviour* b) { b->LateUpdate(); });
    ForEachSubsystem([&](Subsystem& s) { s.OnLateFrame(); });
    ForEachSubsystem([&](Subsystem& s) { s.OnRender(); });
    _scheduler->RunEndOfFrame();
    _scheduler->RunPendingDestroy();
    // Last, when no hook list or sequence is being run, because a scene change destroys the
    // objects they belong to.
    RunSceneChange();
    // If no world was current before, this one stays current after the step.
    _current = previous ? previous : this;
}

void World::Run(int frames, float realDt) {
    for (int i = 0; i < frames && !_quitRequested; ++i) Step(realDt);
}

// --- scenes ------------------------------------------------------------------------------

void World::RequestSceneLoad(std::string name) { _pendingSceneLoad = std::move(name); }

void World::LoadSceneNow(const std::string& name) {
    std::string path = SceneManager::ScenePath(name);
    if (path.empty())
        throw SceneLoadError(SceneLoader::MissingSceneMessage(name));
    // Parsing and building may throw; both come before the swap so that the current scene
    // survives.
    ParsedFile file = SceneLoader::ParseFile(path);
    std::filesystem::path p(path);
    auto scene = SceneLoader::Build(*this, p.stem().string(), file);
    _scheduler->SwapInScene(std::move(scene));
    LogLoaded(*this, *_activeScene);
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(std::string name) {
    auto op = std::make_shared<AsyncOperation>();
    op->_name = name;
    std::string path = SceneManager::ScenePath(name);
    if (path.empty()) {
        // A missing scene gives an operation that is already done and failed. It gets no work and
        // never joins _asyncLoads.
        op->_failed = true;
        op->_done = true;
        op->_error = SceneLoader::MissingSceneMessage(name);
        Log::Error("{}", op->_error);
        return op;
    }
    op->_work = std::make_shared<AsyncOperation::Work>();
    op->_work->path = path;
    op->_work->parse = std::async(std::launch::async, [path] { return SceneLoader::ParseFile(path); });
    _asyncLoads.push_back(op);
    return op;
}

// Moves a load on by at most one stage per call. True means it has finished or failed and must
// leave the list.
bool World::AdvanceAsync(AsyncOperation& op) {
    auto& w = *op._work;
    auto fail = [&](const std::string& what) {
        op._failed = true;
        op._done = true;
        op._error = what;
        Log::Error("{}", what);
        return true;
    };
    try {
        if (w.parse.valid()) {
            // Headless runs wait for the parser so that they stay frame-for-frame reproducible.
            if (!_options.headless && w.parse.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return false;
            // get() rethrows an error from the parser thread, caught below, and leaves the future
            // invalid, so the next call goes on to the build stage.
            ParsedFile file = w.parse.get();
            w.build = std::make_unique<SceneLoader::Incremental>(*this, std::filesystem::path(w.path).stem().string(),
                                                                  std::move(file));
            op._progress = 0.1f;
            return false;
        }
        if (w.build) {
            bool complete = w.build->Step(kRootsPerSlice);
            // Building covers 0.1 to 0.9 of the progress: half built reads 0.5. The last tenth is
            // the activation.
            op._progress = 0.1f + 0.8f * w.build->progress();
            if (complete) {
                w.ready = w.build->Take();
                w.build.reset();
                op._progress = 0.9f;
            }
            return false;
        }
    } catch (const std::exception& e) {
        w.build.reset();
        return fail(e.what());
    }
    // A finished scene waits here, at progress 0.9, until activation is allowed.
    if (w.ready && op.allowSceneActivation) {
        _scheduler->SwapInScene(std::move(w.ready));
        op._progress = 1.0f;
        op._done = true;
        LogLoaded(*this, *_activeScene);
        return true;
    }
    return false;
}

void World::RunSceneChange() {
    if (!_asyncLoads.empty()) {
        // Iterates over a copy, since activating a scene can run code that starts another load and
        // so changes _asyncLoads.
        auto loads = _asyncLoads;
        for (auto& op : loads) {
            if (AdvanceAsync(*op)) _asyncLoads.erase(std::find(_asyncLoads.begin(), _asyncLoads.end(), op));
        }
    }
    if (!_pendingSceneLoad.empty()) {
        std::string name;
        // Emptied before loading, so a request made while the new scene wakes is kept for the next
        // frame.
        name.swap(_pendingSceneLoad);
        try {
            LoadSceneNow(name);
        } catch (const std::exception& e) {
            Log::Error("{}", e.what());
            ForEachSubsystem([&](Subsystem& s) { s.OnSceneLoadFailed(name, e.what()); });
        }
    }
}

}  // namespace exposure
