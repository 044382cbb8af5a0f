/*
 * Fixes what aiming, grabbing, using and scrolling do to each kind of object, first through a
 * complete player in PlayerHouse, then on single objects in a Room or bare TestWorld. The player
 * controller turns input into an operation chosen by the kind of the aimed object and by what the
 * hand holds; a Probe records the operation it receives, and a refusal shows up in Shakes through
 * FlowEvents. Short waits between actions let the aim refresh and the grab cool-down pass, so
 * removing them changes what is tested. The later tests call GrabOn and GrabOff themselves and use
 * the hub's LocalSoundTarget to learn what the ghost heard.
 */
#include <cmath>
#include <string>
#include <vector>

#include "core/LocalLanguageSetting.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Text.h"
#include "flow/FlowEvents.h"
#include "tests/game/PlayerFixture.h"

using namespace exposure;
using namespace player_test;

namespace {

// An object of any kind that writes down which operation it was given and refuses uses.
class Probe : public ExpandObject {
public:
    static void Reflect(TypeBuilder<Probe>& t) { t.Base<ExpandObject>(); }
    // Copied into TYPE by Init, so it has to be set before Init runs. AddProbe sets it right after
    // AddComponent, and the tests step the world afterwards.
    InteractionType kind = InteractionType::Get;
    // The answer of both bool overloads. With false, the controller treats the use as refused,
    // shakes the camera and keeps the held item.
    bool accept = false;
    std::vector<std::string> calls;
    // Each overload leaves a different string in calls, so a test sees which operation was chosen
    // and, for the named one, which item name came with it.
    bool Func() override {
        calls.push_back("Func()");
        return accept;
    }
    bool Func(const std::string& name) override {
        calls.push_back("Func(\"" + name + "\")");
        return accept;
    }
    void Func(float) override { calls.push_back("Func(v)"); }

protected:
    void Init() override {
        // The base goes first, so the kind written next has the last word over anything the base
        // sets.
        ExpandObject::Init();
        TYPE = kind;
    }
};

class MusicBoxStandIn : public GlobalSound {
public:
    static void Reflect(TypeBuilder<MusicBoxStandIn>& t) { t.Base<GlobalSound>(); }
};
class EquipStandIn : public EquipAutoObject {
public:
    static void Reflect(TypeBuilder<EquipStandIn>& t) { t.Base<EquipAutoObject>(); }
};
class ItemStandIn : public GetObject {
public:
    static void Reflect(TypeBuilder<ItemStandIn>& t) { t.Base<GetObject>(); }
    bool Func() override { return true; }
};

Probe* AddProbe(PlayerHouse& h, Vector3 at, InteractionType kind, bool body = false) {
    GameObject* go = h.tw.Create("Probe");
    go->transform()->SetPosition(at);
    go->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f, 0.5f, 0.5f));
    // The tests that pick the probe up ask for a body. Without one it stays exactly where it was
    // placed, which suits fixtures and the cursor position check.
    if (body) go->AddComponent<Rigidbody>()->SetMass(1.0f);
    auto* probe = go->AddComponent<Probe>();
    probe->kind = kind;
    probe->NAME = "Probe";
    return probe;
}

constexpr Vector3 kAtEyeLevel(0, 1.7f, 2.0f);  // straight ahead of the player
// Degrees of pitch, positive being down. From the eye at 1.7 to an item at height 0.3 and distance
// 2.5 the angle is atan(1.4 / 2.5), about 29.
constexpr float kDownAtTheCrate = 29.0f;

// Counts the wrong-use shakes the controller asks for.
struct Shakes {
    int count = 0;
    Shakes() {
        // The handler holds this, so a Shakes must stay where it was built for as long as the
        // event can fire.
        FlowEvents::Get().Action_CameraShake.Add([this](float t, float force) {
            EXPECT_FLOAT_EQ(t, 0.2f);
            EXPECT_FLOAT_EQ(force, 0.01f);
            ++count;
        });
    }
};

// Leaves the player looking level with the crate in hand, so a probe at kAtEyeLevel is the aimed
// object again. A failed ASSERT here leaves just the helper, and the calling test goes on.
void PickUpTheCrate(PlayerHouse& h) {
    h.Aim(kDownAtTheCrate);
    h.tw.Step(5);
    h.Click(MouseButton::Left);
    ASSERT_EQ(h.fpc->heldObject(), h.crate);
    h.Aim(0.0f);
    h.tw.StepSeconds(0.4f);  // the grab cool-down and an aim refresh
}

}  // namespace

EXPOSURE_REGISTER(Probe)
EXPOSURE_REGISTER(MusicBoxStandIn)
EXPOSURE_REGISTER(EquipStandIn)
EXPOSURE_REGISTER(ItemStandIn)

TEST(InteractionContract, TheFunctionAndWheelInputsCallTheOperationTheAimedKindAsksFor) {
    using K = InteractionType;
    struct Case {
        K kind;
        bool holding;
        const char* call;  // what the function input calls, "" for nothing
        bool wheel;        // the wheel reaches it
    };
    // Expand is handed the name of the held item, which is empty for an empty hand. None ignores
    // an empty hand, yet gets a plain Func() when something is held. The wheel reaches nothing but
    // Continues.
    const Case cases[] = {
        {K::Get, false, "Func()", false},        {K::Self, false, "Func()", false},
        {K::Expand, false, "Func(\"\")", false}, {K::None, false, "", false},
        {K::Throwing, false, "Func()", false},   {K::Continues, false, "Func()", true},
        {K::Expand, true, "Func(\"Crate\")", false}, {K::Get, true, "Func()", false},
        {K::None, true, "Func()", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + (c.holding ? " holding" : ""));
        PlayerHouse h;
        Shakes shakes;
        Probe* probe = AddProbe(h, kAtEyeLevel, c.kind);
        if (c.holding) PickUpTheCrate(h);
        else h.tw.Step(5);
        ASSERT_EQ(h.fpc->aimedObject(), probe);

        h.Tap("E");
        const std::string call = c.call;
        EXPECT_EQ(probe->calls, call.empty() ? std::vector<std::string>{} : std::vector<std::string>{call});
        EXPECT_EQ(shakes.count, call.empty() ? 0 : 1);  // every refusal beeps; an ignored press does not
        // The probe refuses these uses, so the crate must still be in the hand afterwards.
        EXPECT_EQ(h.fpc->heldObject(), c.holding ? static_cast<InteractionObjects*>(h.crate) : nullptr);
        // Cleared so that the next check sees nothing but what the wheel caused.
        probe->calls.clear();

        h.input.Scroll(Vector2(0, 1));
        h.tw.Step(2);
        EXPECT_EQ(probe->calls, c.wheel ? std::vector<std::string>{"Func(v)"} : std::vector<std::string>{});
    }
}

TEST(InteractionContract, AHeldItemUsedWithNothingAimedIsLetGoOnlyWhenTheUseTookPlace) {
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "used" : "refused");
        PlayerHouse h;
        Shakes shakes;
        h.crate->transform()->SetPosition(Vector3(15, 0.3f, 15));  // out of the way
        Probe* item = AddProbe(h, Vector3(0, 0.3f, 2.5f), InteractionType::Get, true);
        item->accept = accept;
        h.Aim(kDownAtTheCrate);
        h.tw.Step(5);
        h.Click(MouseButton::Left);
        ASSERT_EQ(h.fpc->heldObject(), item);
        h.Aim(-60.0f);  // up at nothing
        h.tw.StepSeconds(0.2f);
        ASSERT_EQ(h.fpc->aimedObject(), nullptr);
        // With nothing aimed, the use goes to the held item itself, and its answer decides whether
        // the hand lets go.
        h.Tap("E");
        EXPECT_EQ(item->calls, std::vector<std::string>{"Func()"});
        EXPECT_EQ(h.fpc->heldObject(), accept ? nullptr : item);
        EXPECT_EQ(item->GRAB, !accept);
        EXPECT_EQ(shakes.count, accept ? 0 : 1);
        if (accept) {
            EXPECT_LT(item->Rigidbody->velocity().magnitude(), 1.0f);  // dropped, not thrown
        }
    }
}

TEST(InteractionContract, WhatWasJustPickedUpIsNoLongerTheAimedObject) {
    // Grab and use pressed together: the use goes to the item now in the hand, which is let go
    // once used, not to the same object as if it still lay ahead.
    PlayerHouse h;
    h.crate->transform()->SetPosition(Vector3(15, 0.3f, 15));
    Probe* item = AddProbe(h, kAtEyeLevel, InteractionType::Get, true);
    item->accept = true;
    h.tw.Step(5);
    ASSERT_EQ(h.fpc->aimedObject(), item);
    // Both presses have to be seen by the same Step. Within that frame the grab comes first, which
    // empties the aim and makes the use go to the hand.
    h.input.SetMouseButton(MouseButton::Left, true);
    h.input.KeyDown("E");
    h.tw.Step();
    EXPECT_EQ(h.fpc->aimedObject(), nullptr);
    // Exactly one call: a second entry would mean the use had also reached the item as the aimed
    // object.
    EXPECT_EQ(item->calls, std::vector<std::string>{"Func()"});
    EXPECT_EQ(h.fpc->heldObject(), nullptr);
    EXPECT_FALSE(item->GRAB);
}

TEST(InteractionContract, OnlyFixturesAndInertObjectsRefuseTheGrab) {
    using K = InteractionType;
    const std::pair<K, bool> cases[] = {{K::Throwing, true}, {K::Get, true}, {K::Self, true}, {K::Continues, true},
                                        {K::Expand, false}, {K::None, false}};
    for (auto [kind, grabbed] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        PlayerHouse h;
        Probe* probe = AddProbe(h, kAtEyeLevel, kind, true);
        // Five frames are enough for the aim to find the probe, while its body falls only about 3
        // cm, far less than the 0.25 m from its centre to its edge.
        h.tw.Step(5);
        ASSERT_EQ(h.fpc->aimedObject(), probe);  // an inert object is still aimed at
        // The cursor type is the number of the kind, so reordering InteractionType changes the
        // values the cursor receives.
        EXPECT_EQ(CustomUI::UI::activityUI->cursorType(), static_cast<int16_t>(kind));
        h.Click(MouseButton::Left);
        EXPECT_EQ(h.fpc->heldObject(), grabbed ? probe : nullptr);
        EXPECT_EQ(probe->GRAB, grabbed);
        // A held object is kinematic, so gravity and collisions cannot pull it out of the hand.
        // After a refused grab, physics still moves it.
        EXPECT_EQ(probe->Rigidbody->isKinematic(), grabbed);
        EXPECT_EQ(h.Effect("GrabItem")->isPlaying(), grabbed);
    }
}

TEST(InteractionContract, TheCursorMarksAFixtureUsableOnlyWhileTheItemItNeedsIsHeld) {
    struct Case {
        const char* target;
        bool usableEmptyHanded, usableWithTheCrate;
    };
    // Self means that no item is needed. Crate is the name of the item PickUpTheCrate puts in the
    // hand, and Key is never held here, so that fixture stays unusable throughout.
    for (const Case& c : {Case{"Self", true, true}, Case{"Crate", false, true}, Case{"Key", false, false}}) {
        SCOPED_TRACE(c.target);
        PlayerHouse h;
        Probe* fixture = AddProbe(h, kAtEyeLevel, InteractionType::Expand);
        fixture->TargetObjectName = c.target;
        h.tw.Step(5);
        ASSERT_EQ(h.fpc->aimedObject(), fixture);
        EXPECT_EQ(CustomUI::UI::activityUI->cursorExpand(), c.usableEmptyHanded);
        PickUpTheCrate(h);
        ASSERT_EQ(h.fpc->aimedObject(), fixture);
        EXPECT_EQ(CustomUI::UI::activityUI->cursorExpand(), c.usableWithTheCrate);
    }
}

TEST(InteractionContract, TheCursorSitsOnThePivotChildOrElseOnTheObject) {
    for (bool pivot : {true, false}) {
        SCOPED_TRACE(pivot ? "pivot" : "no pivot");
        PlayerHouse h;
        Probe* probe = AddProbe(h, kAtEyeLevel, InteractionType::Get);
        // The probe is not rotated, so the local offset adds straight to its position: y = 1.7 +
        // 0.2 and z = 2.0 - 0.1, both 1.9.
        if (pivot) h.tw.Create("Pivot", probe->gameObject())->transform()->SetLocalPosition(Vector3(0, 0.2f, -0.1f));
        h.tw.Step(5);
        ASSERT_EQ(h.fpc->aimedObject(), probe);
        const Vector3 expected = kAtEyeLevel + (pivot ? Vector3(0, 0.2f, -0.1f) : Vector3::zero());
        const Vector3 at = CustomUI::UI::activityUI->cursorPosition();
        EXPECT_NEAR(at.y, expected.y, 1e-4f);
        EXPECT_NEAR(at.z, expected.z, 1e-4f);

        h.Aim(-60.0f);  // away: no aim, the cursor is hidden
        h.tw.StepSeconds(0.2f);
        EXPECT_EQ(CustomUI::UI::activityUI->cursorType(), -1);
    }
}

TEST(InteractionContract, WithTheCameraRaisedTheGrabTakesAPictureOrSaysToLowerIt) {
    PlayerHouse h;
    int flashes = 0;
    h.hub->Action_CameraFlash.Add([&flashes] { ++flashes; });
    h.Tap("V");
    ASSERT_TRUE(h.player->cameraEquipState);

    h.Aim(kDownAtTheCrate);
    h.tw.StepSeconds(0.4f);  // raising the camera empties the hand, which starts the grab cool-down
    ASSERT_EQ(h.fpc->aimedObject(), h.crate);
    // With the camera up and an object aimed at, the click neither grabs nor takes a picture; it
    // only brings up the notice checked below.
    h.Click(MouseButton::Left);
    EXPECT_EQ(h.fpc->heldObject(), nullptr);  // not picked up through the viewfinder
    EXPECT_EQ(flashes, 0);
    EXPECT_EQ(CustomUI::UI::topUI->notice_text->text,
              "[" + LocalLanguageSetting::Instance().GetLocalText("Tip", "WithoutCamera") + "]");

    h.Aim(-60.0f);  // up at nothing
    h.tw.StepSeconds(0.4f);
    ASSERT_EQ(h.fpc->aimedObject(), nullptr);
    // The same button with nothing under the aim does take the picture.
    h.Click(MouseButton::Left);
    EXPECT_EQ(flashes, 1);
}

// --- the operations themselves, without a player ---

namespace {

struct Room {
    TestWorld tw;
    EventManager* hub = nullptr;
    GameObject* ghost = nullptr;
    Room() {
        hub = tw.Add<EventManager>("EventManager");
        hub->GhostWrap = tw.Create("GhostWrap");
        hub->SoulWrap = tw.Create("SoulWrap");
        ghost = tw.Create("Ghost", hub->GhostWrap.get());
        // A Probe fills the ghost's place: it gives the hub a monster to measure distances to,
        // without any ghost behaviour moving it about.
        FlowEvents::Get().ghost = ghost->AddComponent<Probe>();
        // One unit thick and centred at -0.5, so its top lies at y = 0 and a 0.3 prop comes to
        // rest with its centre at 0.15.
        StaticBox(tw, "Floor", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    }
    GameObject* Prop(const std::string& name, Vector3 at) {
        GameObject* go = tw.Create(name);
        go->transform()->SetPosition(at);
        go->AddComponent<BoxCollider>()->SetSize(Vector3(0.3f, 0.3f, 0.3f));
        go->AddComponent<Rigidbody>()->SetMass(1.0f);
        auto* source = go->AddComponent<AudioSource>();
        // Off, so that isPlaying can become true only through a landing. The clip lasts 3 s and is
        // therefore still running when a test checks it after listening for one second.
        source->playOnAwake = false;
        source->clip = AudioClip::FromSamples("Knock", std::vector<int16_t>(44100 * 3, 1000), 1, 44100);
        return go;
    }
    // Whether the ghost 1 m away heard something during `seconds`.
    bool Heard(float seconds) {
        // Forgets any earlier noise, so only what happens in this span counts.
        hub->LocalSoundTarget = nullptr;
        bool heard = false;
        for (float t = 0; t < seconds; t += 1.0f / 60.0f) {
            tw.Step();
            // Looked at on every frame, because a heard noise expires after a second and could be
            // gone again by the end of the span.
            heard = heard || static_cast<bool>(hub->LocalSoundTarget);
        }
        return heard;
    }
};

}  // namespace

TEST(InteractionContract, GrabOnAndOffMoveTheObjectAndItsPartsBetweenHandAndRoom) {
    Room r;
    GameObject* go = r.Prop("Vase", Vector3(1, 0.15f, 0));
    GameObject* part = r.tw.Create("Lid", go);
    GameObject* shelf = r.tw.Create("Shelf");
    GameObject* hand = r.tw.Create("Hand");
    hand->transform()->SetPosition(Vector3(0, 1.5f, 0));
    auto* vase = go->AddComponent<ThrowingObject>();
    vase->Childs = {part};
    vase->Parent = shelf->transform();
    vase->offset = Vector3(0.1f, 0.2f, 0.3f);
    vase->offset_rotation = Vector3(0, 90, 0);
    // The first frame gives the listed part its layer; the check below comes before any grab.
    r.tw.Step();
    const LayerSet& layers = DataSet::Instance().Layers;
    EXPECT_EQ(part->layer(), layers.Object);

    ASSERT_TRUE(vase->GrabOn(hand->transform()));
    EXPECT_EQ(go->transform()->parent(), hand->transform());
    const Vector3 local = go->transform()->localPosition();
    // The offset is subtracted in the hand's space, so (0.1, 0.2, 0.3) gives (-0.1, -0.2, -0.3).
    // The rotation is taken as it stands.
    EXPECT_NEAR(local.x, -0.1f, 1e-5f);
    EXPECT_NEAR(local.y, -0.2f, 1e-5f);
    EXPECT_NEAR(local.z, -0.3f, 1e-5f);
    EXPECT_NEAR(go->transform()->localEulerAngles().y, 90.0f, 1e-3f);
    // Parts listed in Childs change layer together with the object: OverlayObject in the hand,
    // Object again in the room.
    EXPECT_EQ(part->layer(), layers.OverlayObject);

    // A drop: straight under the configured parent, at the given place, no impulse.
    ASSERT_TRUE(vase->GrabOff(Vector3(2, 1, 0), Vector3::zero()));
    EXPECT_EQ(go->transform()->parent(), shelf->transform());
    EXPECT_NEAR(go->transform()->position().x, 2.0f, 1e-5f);
    EXPECT_EQ(go->layer(), layers.Object);
    EXPECT_EQ(part->layer(), layers.Object);
    EXPECT_FLOAT_EQ(vase->Rigidbody->velocity().magnitude(), 0.0f);

    // A throw: the velocity in hand is dropped, the impulse is given once (1 kg).
    vase->GrabOn(hand->transform());
    vase->GrabOff(Vector3(2, 1, 0), Vector3(0, 0, 7));
    // Impulse divided by mass is 7 / 1 = 7 m/s. If it were applied twice, this would read 14.
    EXPECT_NEAR(vase->Rigidbody->velocity().z, 7.0f, 1e-4f);
    EXPECT_NEAR(vase->Rigidbody->velocity().x, 0.0f, 1e-4f);
}

TEST(InteractionContract, AFixtureIsUsableWithoutAnItemOrOnlyWithTheOneItNeeds) {
    struct Case {
        const char* target;
        const char* held;
        bool usable;
    };
    // Self takes any hand, empty or full. Any other target must equal the held name exactly, so a
    // different case or a longer name fails.
    const Case cases[] = {{"Self", "", true},   {"Self", "Key", true},    {"Key", "", false},
                          {"Key", "Key", true}, {"Key", "key", false},    {"Key", "Key2", false}};
    TestWorld tw;
    auto* fixture = tw.Add<Probe>("Fixture");
    for (const Case& c : cases) {
        fixture->TargetObjectName = c.target;
        EXPECT_EQ(fixture->IsInteract(c.held), c.usable) << c.target << " / " << c.held;
    }
}

TEST(InteractionContract, FamiliesSetTheirKindAndGlobalSoundsGetSerialNames) {
    // The counter is static and earlier tests may have moved it, so names are worked out from its
    // present value. If it stands at 4, the first load gives MusicBox4 and MusicBox5, the second
    // MusicBox6 and MusicBox7.
    const int32_t first = GlobalSound::NUMBERING;
    for (int load = 0; load < 2; ++load) {  // a second load in the same run keeps counting
        TestWorld tw;
        auto* a = tw.Add<MusicBoxStandIn>("BoxA");
        auto* b = tw.Add<MusicBoxStandIn>("BoxB");
        // Named before the step, because the number is appended to NAME when the boxes start up.
        a->NAME = b->NAME = "MusicBox";
        tw.Step();
        EXPECT_EQ(a->NAME, "MusicBox" + std::to_string(first + 2 * load));
        EXPECT_EQ(b->NAME, "MusicBox" + std::to_string(first + 2 * load + 1));
        EXPECT_EQ(a->GetInteractionType(), InteractionType::Self);
        EXPECT_EQ(a->GetObjectInfo().Name, a->NAME);
        EXPECT_EQ(a->GetObjectInfo().Trans.get(), a->transform());
    }

    TestWorld tw;
    auto* meter = tw.Add<EquipStandIn>("Meter");
    meter->duration = 12.0f;
    auto* note = tw.Add<ItemStandIn>("Note");
    tw.Step();
    EXPECT_EQ(meter->GetInteractionType(), InteractionType::EquipAuto);
    // Start-up copies duration into applyDuration, so duration has to be set before the first
    // step.
    EXPECT_FLOAT_EQ(meter->applyDuration, 12.0f);
    EXPECT_FALSE(meter->gameObject()->activeSelf());  // until its slot shows it
    EXPECT_FALSE(meter->Func());
    EXPECT_EQ(note->GetInteractionType(), InteractionType::Get);
}

TEST(InteractionContract, AnActiveToGrabShowsItsPartsOnlyWhileHeld) {
    TestWorld tw;
    GameObject* go = tw.Create("Lantern");
    GameObject* flame = tw.Create("Flame", go);
    GameObject* hand = tw.Create("Hand");
    auto* lantern = go->AddComponent<ActiveToGrab>();
    lantern->go_willActive = {flame};
    tw.Step();
    // The flame was created active, so it is the lantern's start-up that switched it off.
    EXPECT_FALSE(flame->activeSelf());
    EXPECT_EQ(lantern->GetInteractionType(), InteractionType::Throwing);
    ASSERT_TRUE(lantern->GrabOn(hand->transform()));
    EXPECT_TRUE(flame->activeSelf());
    lantern->GrabOff(Vector3(1, 0, 0), Vector3::zero());
    EXPECT_FALSE(flame->activeSelf());
}

TEST(InteractionContract, PickingUpAPropShowsItsItemTextAsOftenAsItsRecordAllows) {
    for (const char* kind : {"ThrowingObject", "ActiveToGrab"}) {
        SCOPED_TRACE(kind);
        TestWorld tw;
        // The item text appears as a notice on TopUI, so the HUD has to exist before the prop is
        // picked up.
        if (auto t = Resources::Load("Prefabs/HUD")) Instantiate(*t);
        GameObject* go = tw.Create("Matches");
        GameObject* hand = tw.Create("Hand");
        // Both classes carry an itemShowText. These two pointers let the rest of the loop treat
        // them alike.
        InteractionObjects* prop = nullptr;
        ItemShowText* text = nullptr;
        if (std::string(kind) == "ThrowingObject") {
            auto* p = go->AddComponent<ThrowingObject>();
            text = &p->itemShowText;
            prop = p;
        } else {
            auto* p = go->AddComponent<ActiveToGrab>();
            text = &p->itemShowText;
            prop = p;
        }
        text->table = "Tip";
        text->key = "GateCandleHint";
        tw.Step();
        CustomUI::TopUI* top = CustomUI::UI::topUI.get();
        ASSERT_NE(top, nullptr);
        // Loading the prop shows nothing by itself; the notice has to come from the pick-up.
        EXPECT_FALSE(top->noticeRunning());

        ASSERT_TRUE(prop->GrabOn(hand->transform()));
        EXPECT_TRUE(top->noticeRunning());
        EXPECT_EQ(top->notice_text->text, "[" + LocalLanguageSetting::Instance().GetLocalText("Tip", "GateCandleHint") + "]");

        // Once only (the record's default): the second pick-up is silent.
        prop->GrabOff(Vector3(1, 0, 0), Vector3::zero());
        tw.StepSeconds(10.0f);  // the notice and its fades are over
        ASSERT_FALSE(top->noticeRunning());
        ASSERT_TRUE(prop->GrabOn(hand->transform()));
        EXPECT_FALSE(top->noticeRunning());
    }
}

TEST(InteractionContract, LandingsAreNoisesOnlyAfterTheQuietStartAndNeverOffThePlayer) {
    // A thrown prop is quiet for its first second, a colliding one for 1.5 s; later drops are
    // heard by the ghost a metre away.
    struct Case {
        const char* kind;
        bool heardAfterOneSecond;  // a landing between 1 s and 1.5 s after load
    };
    for (const Case& c : {Case{"ThrowingObject", true}, Case{"ObjectCollsion", false}}) {
        SCOPED_TRACE(c.kind);
        Room r;
        GameObject* go = r.Prop("Prop", Vector3(0, 0.5f, 0));
        if (std::string(c.kind) == "ThrowingObject") go->AddComponent<ThrowingObject>();
        else go->AddComponent<ObjectCollsion>();
        r.ghost->transform()->SetPosition(Vector3(1, 0, 0));
        auto drop = [go] {  // lands about 0.27 s later
            go->transform()->SetPosition(Vector3(0, 0.5f, 0));
            // Speed is cleared so that every drop takes the same time: the centre falls from 0.5
            // to 0.15, which is 0.35 m.
            go->GetComponent<Rigidbody>()->SetVelocity(Vector3::zero());
        };
        EXPECT_FALSE(r.Heard(1.0f));  // it landed at load
        // This landing comes about 1.27 s after load, past the thrown prop's 1 s of quiet but
        // still inside the colliding one's 1.5 s.
        drop();
        EXPECT_EQ(r.Heard(0.4f), c.heardAfterOneSecond);
        // Brings the total to 1.0 + 0.4 + 0.3 = 1.7 s, so the quiet start is over for both kinds
        // before the last drop.
        r.tw.StepSeconds(0.3f);
        drop();
        EXPECT_TRUE(r.Heard(1.0f));
        EXPECT_TRUE(go->GetComponent<AudioSource>()->isPlaying());
    }

    Room r;
    GameObject* go = r.Prop("Prop", Vector3(0, 2.0f, 0));
    go->AddComponent<ThrowingObject>();
    // The box reaches up to y = 1, so the prop lands on it with its centre at 1.15 and never gets
    // to the floor.
    GameObject* body = StaticBox(r.tw, "PlayerBody", Vector3(0, 0.5f, 0), Vector3(1, 1, 1), "Player");
    body->SetLayer(kPlayerLayer);
    r.ghost->transform()->SetPosition(Vector3(1, 0, 0));
    // The first fall, from 2.0, ends within the quiet second. By 1.2 s that period is over, so
    // silence after the next drop can only come from what the prop landed on.
    r.tw.StepSeconds(1.2f);
    go->transform()->SetPosition(Vector3(0, 1.5f, 0));
    EXPECT_FALSE(r.Heard(0.5f));  // it fell on the player

    Room quiet;
    GameObject* prop = quiet.Prop("Prop", Vector3(0, 0.5f, 0));
    prop->AddComponent<ObjectCollsion>()->SoundDelay = false;
    quiet.ghost->transform()->SetPosition(Vector3(1, 0, 0));
    // Two seconds would be enough for either kind with its normal quiet start, so the silence
    // below is due to SoundDelay being off.
    quiet.tw.StepSeconds(2.0f);
    prop->transform()->SetPosition(Vector3(0, 0.5f, 0));
    EXPECT_FALSE(quiet.Heard(1.0f));  // without the delay it never becomes ready
}
