#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

struct Sleeper : Behaviour {};

// What a sceneWaking handler found when it ran.
struct WakingProbe {
    int calls = 0;
    std::vector<std::string> events;  // sceneWaking and sceneLoaded, in order
    std::string scene;
    bool isActiveScene = false;
    bool oldObjectsGone = false;
    bool keeperAlive = false;
    size_t behaviours = 0;  // behaviours of the new scene
    size_t awoken = 0;      // ... of which had run Awake already
};

size_t CountBehaviours(Scene& s, bool onlyAwoken) {
    size_t n = 0;
    for (auto& go : s.objects())
        for (Behaviour* b : go->GetComponents<Behaviour>())
            if (!onlyAwoken || b->awoken()) ++n;
    return n;
}

struct SceneChange {
    const char* path;
    const char* scene;  // the active scene's name afterwards
    std::function<void(TestWorld&, WakingProbe&)> run;
};

}  // namespace

// Every way of making a new active scene live raises sceneWaking once, after the old scene's
// objects are gone and before any object of the new scene has woken.
TEST(SceneWaking, RaisedBetweenUnloadAndTheFirstAwakeOnEveryPath) {
    const SceneChange cases[] = {
        {"LoadSceneNow", "CoreDemo", [](TestWorld& tw, WakingProbe&) { tw.world().LoadSceneNow("CoreDemo"); }},
        {"LoadScene request", "CoreDemo",
         [](TestWorld& tw, WakingProbe& p) {
             SceneManager::LoadScene("coredemo");
             EXPECT_EQ(p.calls, 0) << "the request is carried out at the end of the frame";
             tw.Step();
         }},
        {"async load", "CoreDemo",
         [](TestWorld& tw, WakingProbe& p) {
             auto op = SceneManager::LoadSceneAsync("CoreDemo");
             op->allowSceneActivation = false;
             tw.Step(5);
             EXPECT_FLOAT_EQ(op->progress(), 0.9f);
             EXPECT_EQ(p.calls, 0) << "a load held before activation wakes nothing";
             op->allowSceneActivation = true;
             tw.Step();
             EXPECT_TRUE(op->isDone());
         }},
        {"ResetActiveScene", "Fresh", [](TestWorld& tw, WakingProbe&) { tw.world().ResetActiveScene("Fresh"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TestWorld tw;
        GameObject* keeper = tw.Create("Keeper");
        keeper->AddComponent<Sleeper>();
        DontDestroyOnLoad(keeper);
        Ref<GameObject> old(tw.Add<Sleeper>("Old")->gameObject());
        tw.Step();

        WakingProbe p;
        World& w = tw.world();
        w.sceneLoaded.Add([&](Scene&) { p.events.push_back("loaded"); });
        w.sceneWaking.Add([&](Scene& s) {
            ++p.calls;
            p.events.push_back("waking");
            p.scene = s.name();
            p.isActiveScene = &s == &w.activeScene();
            p.oldObjectsGone = !old && GameObject::Find("Old") == nullptr;
            p.keeperAlive = GameObject::Find("Keeper") != nullptr;
            p.behaviours = CountBehaviours(s, false);
            p.awoken = CountBehaviours(s, true);
        });
        c.run(tw, p);

        EXPECT_EQ(p.calls, 1);
        EXPECT_EQ(p.events, (std::vector<std::string>{"waking", "loaded"}));
        EXPECT_EQ(p.scene, c.scene);
        EXPECT_TRUE(p.isActiveScene);
        EXPECT_TRUE(p.oldObjectsGone);
        EXPECT_TRUE(p.keeperAlive);
        EXPECT_EQ(p.awoken, 0u);
        // The check above means something only when the new scene has behaviours that wake.
        EXPECT_EQ(CountBehaviours(w.activeScene(), true), p.behaviours);
        if (std::string(c.scene) == "CoreDemo") {
            EXPECT_GT(p.behaviours, 0u);
        }
    }
}

// What a handler creates belongs to the new scene, so it is not unloaded with the old one.
TEST(SceneWaking, ObjectsCreatedByAHandlerJoinTheNewScene) {
    TestWorld tw;
    tw.world().sceneWaking.Add([&](Scene&) { GameObject::Create("FromHandler")->AddComponent<Sleeper>(); });
    tw.world().LoadSceneNow("CoreDemo");
    tw.Step();
    GameObject* made = GameObject::Find("FromHandler");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->scene(), &tw.world().activeScene());
}
