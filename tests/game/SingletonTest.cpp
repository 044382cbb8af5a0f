/*
 * Checks how SingletonBehaviour picks its one registered instance and when it lets go of it, and
 * that RequireReferences reports unset references. Small probe classes fix one combination of
 * policies each. The tests add instances to a TestWorld, step frames and look at who is registered
 * and who is still alive. Registration belongs to the probe type and not to the world, so a probe
 * shared by tests relies on the end of a world clearing it.
 */
#include <gtest/gtest.h>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Reflection.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// One manager type per policy, so their registrations do not meet.
class KeepFirstProbe : public SingletonBehaviour<KeepFirstProbe> {
public:
    static void Reflect(TypeBuilder<KeepFirstProbe>&) {}
};
class NewcomerLeavesProbe : public SingletonBehaviour<NewcomerLeavesProbe, DuplicatePolicy::DestroyNewcomer> {
public:
    static void Reflect(TypeBuilder<NewcomerLeavesProbe>&) {}
};
class ReplaceOldProbe : public SingletonBehaviour<ReplaceOldProbe, DuplicatePolicy::ReplaceOld> {
public:
    static void Reflect(TypeBuilder<ReplaceOldProbe>&) {}
};
class TakeOverProbe : public SingletonBehaviour<TakeOverProbe, DuplicatePolicy::TakeOver> {
public:
    static void Reflect(TypeBuilder<TakeOverProbe>&) {}
};
// The third argument decides what an ending instance does to the registration. With
// DestroyRegistered, even the end of an unregistered duplicate takes the registered one with it.
class ReleaseAllProbe
    : public SingletonBehaviour<ReleaseAllProbe, DuplicatePolicy::KeepFirst, ReleasePolicy::DestroyRegistered> {
public:
    static void Reflect(TypeBuilder<ReleaseAllProbe>&) {}
};
// The address of this reference is a template argument of SlotProbe, so it must be a variable with
// static storage declared before the class. Writing "class SlotProbe" inside it declares the name
// early enough.
inline Ref<class SlotProbe> slotRegistry;
// Registers in Start instead of on waking, and into the variable above.
class SlotProbe : public SingletonBehaviour<SlotProbe, DuplicatePolicy::KeepFirst, ReleasePolicy::ClearOwn,
                                            RegisterAt::Start, &slotRegistry> {
public:
    static void Reflect(TypeBuilder<SlotProbe>&) {}
};

}  // namespace

EXPOSURE_REGISTER(KeepFirstProbe)
EXPOSURE_REGISTER(NewcomerLeavesProbe)
EXPOSURE_REGISTER(ReplaceOldProbe)
EXPOSURE_REGISTER(TakeOverProbe)
EXPOSURE_REGISTER(ReleaseAllProbe)
EXPOSURE_REGISTER(SlotProbe)

// What a second instance does, per policy: who is registered after it wakes, and who is
// still alive a frame later.
template <typename T>
void ExpectDuplicate(bool secondRegistered, bool firstAlive, bool secondAlive) {
    TestWorld tw;
    // Ref turns empty when its object is destroyed, so both can be tested after the step. A raw
    // pointer would dangle there.
    Ref<T> first = tw.Add<T>("First");
    Ref<T> second = tw.Add<T>("Second");
    // Gives a policy that destroys an instance the frame in which the destruction takes effect.
    tw.Step(1);
    // The type name tells the failures apart, because the same lines run for four probes.
    EXPECT_EQ(T::Instance(), secondRegistered ? second.get() : first.get()) << typeid(T).name();
    EXPECT_EQ(static_cast<bool>(first), firstAlive) << typeid(T).name();
    EXPECT_EQ(static_cast<bool>(second), secondAlive) << typeid(T).name();
}

TEST(SingletonBehaviour, EachPolicyDecidesWhatASecondInstanceDoes) {
    // The arguments say whether the second is registered, the first alive and the second alive.
    // KeepFirst leaves an unregistered duplicate in place, and TakeOver leaves the old instance
    // alive without its registration.
    ExpectDuplicate<KeepFirstProbe>(false, true, true);
    ExpectDuplicate<NewcomerLeavesProbe>(false, true, false);
    ExpectDuplicate<ReplaceOldProbe>(true, false, true);
    ExpectDuplicate<TakeOverProbe>(true, true, true);
}

TEST(SingletonBehaviour, EndingTheRegisteredOneClearsTheRegistrationAndADuplicatesEndDoesNotUnlessAsked) {
    {
        TestWorld tw;
        auto* first = tw.Add<KeepFirstProbe>("First");
        auto* second = tw.Add<KeepFirstProbe>("Second");
        // DestroyImmediate ends the object within the call, so the registration can be checked
        // without a Step.
        DestroyImmediate(second->gameObject());
        EXPECT_EQ(KeepFirstProbe::Instance(), first);  // a duplicate's end leaves it alone
        DestroyImmediate(first->gameObject());
        EXPECT_EQ(KeepFirstProbe::Instance(), nullptr);
    }
    {
        TestWorld tw;
        // The first instance is a Ref because it goes away as a side effect: the test destroys
        // only the second one.
        Ref<ReleaseAllProbe> first = tw.Add<ReleaseAllProbe>("First");
        auto* second = tw.Add<ReleaseAllProbe>("Second");
        DestroyImmediate(second->gameObject());
        // The registered instance may need this frame to go, so both checks wait for it.
        tw.Step(1);
        EXPECT_EQ(ReleaseAllProbe::Instance(), nullptr);  // so the next scene registers its own
        EXPECT_FALSE(first);
    }
}

TEST(SingletonBehaviour, AnOutsideRegistryIsFilledOnTheFirstFrameWhenAsked) {
    TestWorld tw;
    auto* probe = tw.Add<SlotProbe>("Layer");
    // The variable is read directly, not through Instance(), so the check itself does not ask for
    // an instance.
    EXPECT_EQ(slotRegistry.get(), nullptr);  // nobody asks before the first frame
    tw.Step(1);
    EXPECT_EQ(slotRegistry.get(), probe);
    EXPECT_EQ(SlotProbe::Instance(), probe);
}

// --- required references ---

#include "core/RequiredReferences.h"

namespace {
// Holds two references and keeps the answer of RequireReferences. The check sits in Start, which
// leaves a test time to fill the fields after adding the component.
class NeedsTwo : public Behaviour {
public:
    static void Reflect(TypeBuilder<NeedsTwo>&) {}
    Ref<GameObject> first;
    Ref<Transform> second;
    bool ok = false;
    // The strings are what an error message shows, so they have to be kept equal to the field
    // names by hand.
    void Start() override { ok = RequireReferences(this, {{"first", first}, {"second", second}}); }
};
}  // namespace
EXPOSURE_REGISTER(NeedsTwo)

TEST(RequiredReferences, EachMissingOneIsOneErrorNamingObjectAndFieldAndTheSceneGoesOn) {
    TestWorld tw;
    GameObject* hud = tw.Create("HUD");
    auto* needs = tw.Add<NeedsTwo>("Lines", hud);
    // Only the second reference is set, so exactly one error is due, and it must not mention this
    // one. The parent HUD is there for the object path in the message.
    needs->second = hud->transform();
    tw.Step(3);
    EXPECT_FALSE(needs->ok);
    EXPECT_EQ(tw.log().CountLevel(LogLevel::Error), 1);  // once, not every frame
    EXPECT_TRUE(tw.log().Contains("HUD/Lines"));
    EXPECT_TRUE(tw.log().Contains("'first'"));
    EXPECT_FALSE(tw.log().Contains("'second'"));

    auto* complete = tw.Add<NeedsTwo>("Complete");
    complete->first = hud;
    complete->second = hud->transform();
    // Removes the error of the first component, which is still in this world. It has already run
    // its Start, so an error counted after this step would come from the complete one.
    tw.log().Clear();
    tw.Step(1);
    EXPECT_TRUE(complete->ok);
    EXPECT_EQ(tw.log().CountLevel(LogLevel::Error), 0);
}
