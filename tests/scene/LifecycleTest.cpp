/*
 * Pins down when the engine calls the hooks of a behaviour, how objects are found and parented,
 * and what game code may reach through World. Recorders append "id.Hook" to one shared list; a
 * test acts or steps a TestWorld, then compares what Take() hands over, so each expectation covers
 * just the calls since the last one. Because the lists are compared whole, an extra call or a
 * changed order fails as surely as a missing one.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/scene/Engine.h"
#include "engine/scene/WorldScheduler.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// Outlives each test: FindingFunctions, for one, fills it and never takes from it. Tests that read
// it therefore clear it first.
std::vector<std::string> g_events;

// The id is read when a hook runs, so a name given after AddComponent on an active object comes
// too late for Awake and OnEnable, which log "r".
struct Recorder : Behaviour {
    std::string id = "r";
    void Awake() override { g_events.push_back(id + ".Awake"); }
    void OnEnable() override { g_events.push_back(id + ".OnEnable"); }
    void Start() override { g_events.push_back(id + ".Start"); }
    void Update() override { g_events.push_back(id + ".Update"); }
    void OnDisable() override { g_events.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(id + ".OnDestroy"); }
};

struct DerivedStart : Recorder {
    void Start() override { g_events.push_back(id + ".DerivedStart"); }
};

// Spawns another recorder from its first Update.
struct Spawner : Behaviour {
    bool spawned = false;
    void Update() override {
        if (spawned) return;
        spawned = true;
        g_events.push_back("spawn");
        auto* r = GameObject::Create("Spawned")->AddComponent<Recorder>();
        r->id = "s";
    }
};

struct FixedCounter : Behaviour {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
};

std::vector<std::string> Take() {
    auto e = g_events;
    g_events.clear();
    return e;
}

using V = std::vector<std::string>;

}  // namespace

TEST(Lifecycle, OrderFromCreationToDestruction) {
    TestWorld tw;
    g_events.clear();
    auto* r = tw.Add<Recorder>("A");
    // Awake and OnEnable at creation; Start waits for the next frame.
    EXPECT_EQ(Take(), (V{"r.Awake", "r.OnEnable"}));
    tw.Step();
    EXPECT_EQ(Take(), (V{"r.Start", "r.Update"}));
    r->SetEnabled(false);
    tw.Step();
    EXPECT_EQ(Take(), (V{"r.OnDisable"}));
    r->SetEnabled(true);
    tw.Step();
    EXPECT_EQ(Take(), (V{"r.OnEnable", "r.Update"}));  // Start runs only once
    Ref<Recorder> ref(r);
    Destroy(r->gameObject());
    EXPECT_TRUE(ref);  // removed at the end of the frame, not at once
    tw.Step();
    EXPECT_EQ(Take(), (V{"r.Update", "r.OnDisable", "r.OnDestroy"}));
    EXPECT_FALSE(ref);
}

TEST(Lifecycle, InactiveObjectsWakeOnFirstActivationAndMostDerivedHookRuns) {
    TestWorld tw;
    g_events.clear();
    GameObject* go = tw.Create("Sleeper");
    go->SetActive(false);
    auto* r = go->AddComponent<DerivedStart>();
    r->id = "d";
    tw.Step();
    EXPECT_TRUE(Take().empty());  // nothing runs while inactive
    go->SetActive(true);
    // Both run inside SetActive, before any step; the id was set while the object slept, so even
    // Awake logs "d".
    EXPECT_EQ(Take(), (V{"d.Awake", "d.OnEnable"}));
    tw.Step();
    EXPECT_EQ(Take(), (V{"d.DerivedStart", "d.Update"}));
    // A disabled behaviour on an activated object wakes but is not enabled.
    GameObject* other = tw.Create("Other");
    other->SetActive(false);
    auto* off = other->AddComponent<Recorder>();
    off->id = "o";
    off->SetEnabled(false);
    other->SetActive(true);
    EXPECT_EQ(Take(), (V{"o.Awake"}));
    // Destroying something that never woke calls nothing.
    GameObject* never = tw.Create("Never");
    // Put to sleep before the component is added, so Awake never runs and no OnDestroy is owed.
    never->SetActive(false);
    never->AddComponent<Recorder>()->id = "n";
    DestroyImmediate(never);
    EXPECT_TRUE(Take().empty());
}

TEST(Lifecycle, ObjectsCreatedDuringAFrameStartOnTheNext) {
    TestWorld tw;
    g_events.clear();
    tw.Add<Spawner>("Spawner");
    tw.Step();
    EXPECT_EQ(Take(), (V{"spawn", "r.Awake", "r.OnEnable"}));  // at once, inside AddComponent
    tw.Step();
    // Renamed after its Awake, the spawned recorder logs "s" from here on; the Spawner's own
    // Update returns early and adds nothing.
    EXPECT_EQ(Take(), (V{"s.Start", "s.Update"}));
}

TEST(Lifecycle, ChildrenAreDestroyedFirstAndDeactivationReachesThem) {
    TestWorld tw;
    g_events.clear();
    auto* parent = tw.Add<Recorder>("P");
    parent->id = "p";
    auto* child = tw.Add<Recorder>("C", parent->gameObject());
    child->id = "c";
    tw.Step();
    Take();
    parent->gameObject()->SetActive(false);
    EXPECT_EQ(Take(), (V{"p.OnDisable", "c.OnDisable"}));
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    EXPECT_TRUE(child->gameObject()->activeSelf());
    parent->gameObject()->SetActive(true);
    Take();
    Destroy(parent->gameObject());
    tw.Step();
    // Destroy waits for the end of the frame, so both get one more Update before the child, then
    // the parent, is torn down.
    EXPECT_EQ(Take(), (V{"p.Update", "c.Update", "c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"}));
    EXPECT_EQ(GameObject::Find("C"), nullptr);
}

TEST(Lifecycle, FixedStepsFollowGameTimeAndStopAtTimeScaleZero) {
    TestWorld tw;
    auto* f = tw.Add<FixedCounter>("F");
    tw.Step(60);  // one second at 1/60: fifty 0.02 s steps
    // One step of slack, as summed float frame times may land just short of or past a 0.02 s
    // boundary.
    EXPECT_NEAR(f->fixed, 50, 1);
    Time::timeScale = 0.0f;
    int before = f->fixed;
    tw.Step(30);
    EXPECT_EQ(f->fixed, before);
    EXPECT_EQ(Time::deltaTime, 0.0f);
    EXPECT_GT(Time::unscaledDeltaTime, 0.0f);
    // The scale is static and would otherwise stay at zero, making the capped frame below read 0
    // instead of 1/3.
    Time::timeScale = 1.0f;
    // A long frame is capped at a third of a second of game time.
    tw.world().Step(2.0f);
    EXPECT_NEAR(Time::deltaTime, 1.0f / 3.0f, 1e-6f);
}

TEST(Lifecycle, FindingFunctions) {
    TestWorld tw;
    auto* a = tw.Add<Recorder>("Hall");
    a->gameObject()->SetTag("Player");
    auto* b = tw.Add<FixedCounter>("Lamp", a->gameObject());
    GameObject* hidden = tw.Create("Hidden", a->gameObject());
    auto* hr = hidden->AddComponent<Recorder>();
    // Hidden after its recorder woke, so the searches below skip it for being inactive, not for
    // never having run.
    hidden->SetActive(false);
    EXPECT_EQ(GameObject::Find("Lamp"), b->gameObject());
    EXPECT_EQ(GameObject::Find("Hall/Lamp"), b->gameObject());
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
    EXPECT_EQ(GameObject::FindWithTag("Player"), a->gameObject());
    EXPECT_EQ(a->GetComponentInChildren<FixedCounter>(), b);
    EXPECT_EQ(b->GetComponentInParent<Recorder>(), a);
    // The search includes the object itself: the one found is the Hall's own recorder, and passing
    // true adds the hidden one.
    EXPECT_EQ(a->GetComponentsInChildren<Recorder>().size(), 1u);
    EXPECT_EQ(a->GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(FindObjectsOfType<Recorder>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Recorder>(true).size(), 2u);
    EXPECT_EQ(FindObjectOfType<FixedCounter>(), b);
    (void)hr;
}

TEST(Transform, ParentingKeepsOrResetsTheWorldPose) {
    TestWorld tw;
    GameObject* p = tw.Create("P");
    p->transform()->SetPosition({10, 0, 0});
    p->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    GameObject* c = tw.Create("C");
    c->transform()->SetPosition({10, 0, 5});
    c->transform()->SetParent(p->transform(), true);
    EXPECT_TRUE(c->transform()->position() == Vector3(10, 0, 5));
    // The world offset (0, 0, 5) turned back by the parent's 90 degrees about y gives (-5, 0, 0).
    EXPECT_TRUE(c->transform()->localPosition() == Vector3(-5, 0, 0));
    c->transform()->SetParent(nullptr, true);
    c->transform()->SetLocalPosition({0, 0, 1});
    c->transform()->SetParent(p->transform(), false);
    EXPECT_TRUE(c->transform()->position() == Vector3(11, 0, 0));  // local pose kept
    EXPECT_TRUE(c->transform()->forward() == Vector3(1, 0, 0));
    // A cycle is refused.
    p->transform()->SetParent(c->transform());
    EXPECT_EQ(p->transform()->parent(), nullptr);
    EXPECT_TRUE(tw.log().Contains("own descendant"));
}

namespace {
struct LateService : Subsystem {
    using Subsystem::Subsystem;
    int frames = 0;
    void OnLateFrame() override { ++frames; }
};
struct SpawningService : Subsystem {
    using Subsystem::Subsystem;
    void OnInput() override { world().GetSubsystem<LateService>(); }  // creates one mid-phase
};
}  // namespace

TEST(World, ServicesCreatedDuringAPhaseJoinSafely) {
    TestWorld tw;
    tw.world().GetSubsystem<SpawningService>();
    tw.Step(3);
    auto* late = tw.world().FindSubsystem<LateService>();
    ASSERT_NE(late, nullptr);
    // Made during the first frame's OnInput, it still gets that frame's OnLateFrame; joining a
    // frame late would give 2.
    EXPECT_EQ(late->frames, 3);
}

namespace {
// Each is one way into the scheduler that game code must not have through World.
template <typename W>
concept ReachesScheduler = requires(W& w, detail::SequenceState* s) {
    // An expression that names an inaccessible or absent member makes its clause false instead of
    // failing to compile. The clauses are joined by "or", so a false result rules out every one of
    // them, while a true result proves just one.
    w.ScheduleGameTime(s, 1.0f);
} || requires(W& w, GameObject* go) { w.ActivateHierarchy(go); } ||
    requires(W& w, Behaviour* b) { w.BehaviourEnabledChanged(b); } ||
    requires(W& w, Object* o) { w.DestroyNow(o); } ||
    requires(W& w, std::unique_ptr<Scene> s) { w.SwapInScene(std::move(s)); } ||
    requires(W& w) { w.pendingSequenceTimers(); } || requires(W& w) { w._gameTimers; };
}  // namespace

TEST(World, GameCodeCannotReachTheSchedulerThroughTheWorld) {
    EXPECT_FALSE(ReachesScheduler<World>);
    // Also shows that the clauses can match at all; with each name misspelled the check above
    // would pass for nothing.
    EXPECT_TRUE(ReachesScheduler<WorldScheduler>);  // the engine's callers go through it
}
