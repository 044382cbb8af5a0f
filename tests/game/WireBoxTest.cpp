// The wire boxes and their panel in the PuzzleDemo house: the hit window and the arc drawn for it,
// hits and misses, the repair and the faint, the third repair's soul, the refusal before the
// library's trial, and the panel's closing by the escape and use keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PuzzleHouse.h"
#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "engine/audio/Audio.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ghosts/Soul.h"
#include "engine/ui/Selectable.h"
#include "ui/MobileControllerUI.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"

using namespace exposure;
using puzzle_test::PuzzleHouse;

namespace {

// The dot's angle that puts a press at the middle of the window, and one just past its top.
float Inside(const WireBox* p) { return p->_randomAngle - 90.0f - 180.0f * p->_randomRange; }
float Outside(const WireBox* p) { return p->_randomAngle - 90.0f + 10.0f; }

void Hit(WireBox* p) {
    p->_dotAngle = Inside(p);
    p->ButtonAction();
}
void Miss(WireBox* p) {
    p->_dotAngle = Outside(p);
    p->ButtonAction();
}

bool InTriangles(const std::vector<Vector2>& tris, Vector2 q) {
    auto cross = [](Vector2 a, Vector2 b, Vector2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        const float d1 = cross(tris[i], tris[i + 1], q), d2 = cross(tris[i + 1], tris[i + 2], q), d3 = cross(tris[i + 2], tris[i], q);
        const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

// Whether the arc image, as the gauge's turn shows it, covers the dot's direction `theta`.
bool ArcCovers(const WireBox* p, float theta) {
    const Image* arc = p->img_Boundary.get();
    std::vector<Vector2> tris;
    FillShape(arc->fillMethod, arc->fillOrigin, arc->fillClockwise, arc->fillAmount, tris);
    const float local = (theta - p->rect_GageParent->rotation()) * Mathf::Deg2Rad;  // undo the counter-clockwise turn
    return InTriangles(tris, Vector2(0.5f + 0.4f * std::cos(local), 0.5f + 0.4f * std::sin(local)));
}

int Pulses(PuzzleHouse& h, WireBox* p, float seconds) {
    int pulses = 0;
    // The first size is set as the pulses start, before any frame.
    float last = p->rect_GageParent->transform()->localScale().x;
    if (std::fabs(last - 0.8f) < 1e-4f) ++pulses;
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
        h.tw.Step();
        const float now = p->rect_GageParent->transform()->localScale().x;
        if (std::fabs(now - 0.8f) < 1e-4f && std::fabs(last - 0.8f) > 1e-4f) ++pulses;
        last = now;
    }
    return pulses;
}

}  // namespace

TEST(WireBoxPanel, AHitIsAPressWithinTheWindowBothEndsIncluded) {
    PuzzleHouse h;
    WireBox* p = PuzzleHouse::Panel();
    ASSERT_NE(p, nullptr);
    struct Case {
        float gauge, range, a;  // a: the press's angle, the dot's plus 90
        bool hit;
    };
    const Case cases[] = {
        {200.0f, 0.18f, 200.0f, true},           // the top edge
        {200.0f, 0.18f, 200.0f - 64.8f, true},   // the bottom edge
        {200.0f, 0.18f, 200.01f, false},
        {200.0f, 0.18f, 200.0f - 64.9f, false},
        {80.0f, 0.18f, 80.0f - 64.8f, true},     // the lowest gauge: the window stays above 0
        {360.0f, 0.07f, 360.0f - 25.2f, true},   // the highest: a = 360 is a dot at 270, and wraps to 0
        {360.0f, 0.07f, 0.0f, false},
        {120.0f, 0.12f, 100.0f, true},
    };
    for (const Case& c : cases) {
        p->_randomAngle = c.gauge;
        p->_randomRange = c.range;
        p->_dotAngle = std::fmod(c.a - 90.0f + 360.0f, 360.0f);
        EXPECT_EQ(p->CheckInRange(), c.hit) << "gauge " << c.gauge << " range " << c.range << " press " << c.a;
    }
}

TEST(WireBoxPanel, TheDrawnArcCoversExactlyTheDotDirectionsThatHit) {
    PuzzleHouse h;
    Obj_WireBox* box = PuzzleHouse::Box("WireBoxNorthWest");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->Func("Pliers"));
    WireBox* p = PuzzleHouse::Panel();
    for (int stage = 0; stage < 3; ++stage) {
        EXPECT_FLOAT_EQ(p->img_Boundary->fillAmount, p->_randomRange);
        EXPECT_FLOAT_EQ(p->rect_GageParent->rotation(), p->_randomAngle);
        const float top = p->_randomAngle - 90.0f, bottom = top - 360.0f * p->_randomRange;
        for (float theta = bottom - 20.0f; theta <= top + 20.0f; theta += 1.0f) {
            if (std::fabs(theta - top) < 0.6f || std::fabs(theta - bottom) < 0.6f) continue;  // the edges themselves
            p->_dotAngle = std::fmod(theta + 720.0f, 360.0f);
            EXPECT_EQ(ArcCovers(p, theta), p->CheckInRange()) << "stage " << stage << " theta " << theta;
        }
        Hit(p);
    }
}

TEST(WireBoxPanel, TheDotRunsOnTheRingAboutTheScreenCentreAtTheDifficultysSpeed) {
    PuzzleHouse h;
    DataSet::Instance().GameDifficulty.WireBoxDotSpeed = 240.0f;
    ASSERT_TRUE(PuzzleHouse::Box("WireBoxNorthWest")->Func("Pliers"));
    WireBox* p = PuzzleHouse::Panel();
    EXPECT_FLOAT_EQ(p->dotSpeed, 240.0f);
    EXPECT_FLOAT_EQ(p->_applyDotSpeed, 240.0f);
    const float before = p->_dotAngle;
    h.tw.StepSeconds(0.5f);  // real time: the game is frozen
    EXPECT_NEAR(std::fmod(p->_dotAngle - before + 720.0f, 360.0f), 120.0f, 1.0f);
    // The ring: 20 px plus 0.35 of the 360-unit gauge, on a 1280 x 720 canvas of scale 1.
    const Vector2 at = p->img_dot->GetComponent<RectTransform>()->anchoredPosition;
    EXPECT_NEAR(at.magnitude(), 20.0f + 0.35f * 360.0f, 0.5f);
    EXPECT_NEAR(std::atan2(at.y, at.x) * Mathf::Rad2Deg, p->_dotAngle > 180.0f ? p->_dotAngle - 360.0f : p->_dotAngle, 0.5f);
    DataSet::Instance().GameDifficulty = GameDifficulty{};
}

TEST(WireBoxPanel, HitMissMissHitHitRepairsWithANarrowerFasterArcAfterEachHit) {
    PuzzleHouse h;
    Obj_WireBox* box = PuzzleHouse::Box("WireBoxNorthWest");
    ASSERT_TRUE(box->Func("Pliers"));
    WireBox* p = PuzzleHouse::Panel();
    ASSERT_TRUE(h.gm->FrozenGame);
    const float speed = p->_applyDotSpeed;

    Hit(p);
    EXPECT_FLOAT_EQ(p->_randomRange, 0.12f);
    EXPECT_FLOAT_EQ(p->_applyDotSpeed, speed * 1.5f);
    Miss(p);
    Miss(p);
    EXPECT_EQ(p->_successCount, 1);  // a miss neither resets the hits
    EXPECT_EQ(p->_failedCount, 2);
    EXPECT_FLOAT_EQ(p->_randomRange, 0.12f);             // nor narrows the arc
    EXPECT_FLOAT_EQ(p->_applyDotSpeed, speed * 1.5f);    // nor changes the speed
    Hit(p);
    EXPECT_FLOAT_EQ(p->_randomRange, 0.07f);
    EXPECT_FLOAT_EQ(p->_applyDotSpeed, speed * 2.25f);
    Hit(p);

    EXPECT_TRUE(box->repaired);
    EXPECT_EQ(WireBox::SuccessCount, 1);
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_FALSE(h.gm->FrozenGame);
    EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
    EXPECT_TRUE(h.tw.log().Contains("배전 수리가 완료되었습니다"));
    // Dead and out of reach: no interactable layer, nothing drawn.
    EXPECT_FALSE(DataSet::Instance().Layers.IsObject(box->gameObject()->layer()));
    for (MeshRenderer* r : box->GetComponentsInChildren<MeshRenderer>(true)) EXPECT_FALSE(r->enabled());
    EXPECT_TRUE(box->fx_Success->activeSelf());
    EXPECT_FALSE(box->fx_Default->activeSelf());
}

TEST(WireBoxPanel, HitsPulseTheGaugeOnceAndTwiceAndMissesThreeAndSixTimes) {
    PuzzleHouse h;
    ASSERT_TRUE(PuzzleHouse::Box("WireBoxNorthWest")->Func("Pliers"));
    WireBox* p = PuzzleHouse::Panel();
    const struct {
        bool hit;
        int pulses;
    } steps[] = {{true, 1}, {false, 3}, {true, 2}, {false, 6}};
    for (const auto& s : steps) {
        s.hit ? Hit(p) : Miss(p);
        EXPECT_EQ(Pulses(h, p, 1.5f), s.pulses) << (s.hit ? "hit" : "miss");
        EXPECT_FLOAT_EQ(p->rect_GageParent->transform()->localScale().x, 1.0f);
    }
}

TEST(WireBoxPanel, AHitCarriesAlmostAHundredMetresAndTheFaintingMissFifty) {
    const struct {
        float ear;  // the ghost's distance from the player
        bool hitHeard, faintHeard;
    } cases[] = {{45.0f, true, true}, {70.0f, true, false}, {101.0f, false, false}};
    for (const auto& c : cases) {
        PuzzleHouse h;
        Transform* player = PlayerEvent::instance->transform();
        h.Ear(player->position() + Vector3(c.ear, 0, 0));
        ASSERT_TRUE(PuzzleHouse::Box("WireBoxNorthWest")->Func("Pliers"));
        WireBox* p = PuzzleHouse::Panel();
        Hit(p);
        EXPECT_EQ(PuzzleHouse::Heard() == player, c.hitHeard) << c.ear;
        EventManager::instance->LocalSoundTarget = nullptr;
        Miss(p);
        Miss(p);
        EXPECT_EQ(PuzzleHouse::Heard(), nullptr) << "a first or second miss is silent";
        Miss(p);
        EXPECT_EQ(PuzzleHouse::Heard() == player, c.faintHeard) << c.ear;
    }
}

// The left button or the right trigger judges; the hint line names the device used last.
TEST(WireBoxPanel, TheGrabInputJudgesAPress) {
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "right trigger" : "left button");
        PuzzleHouse h;
        ASSERT_TRUE(PuzzleHouse::Box("WireBoxNorthWest")->Func("Pliers"));
        WireBox* p = PuzzleHouse::Panel();
        // Where the dot will be after the next frame's turn: inside the window.
        p->_dotAngle = Inside(p) - p->_applyDotSpeed / 60.0f;
        auto press = [&](bool down) {
            if (pad) h.input.SetGamepadAxis(GamepadAxis::RightTrigger, down ? 1.0f : 0.0f);
            else h.input.SetMouseButton(MouseButton::Left, down);
            h.tw.Step();
        };
        press(true);
        press(false);
        EXPECT_EQ(p->_successCount, 1);
        EXPECT_EQ(p->_failedCount, 0);
        EXPECT_TRUE(h.tw.log().Contains("전선함 판정 성공"));
        auto* hint = p->Icon_Text ? p->Icon_Text->GetComponent<Text>() : nullptr;
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->text, LocalLanguageSetting::Instance().GetLocalText("Tip", pad ? "WireBoxKeyHint_Pad" : "WireBoxKeyHint"));
    }
}

TEST(WireBoxPanel, TwoHitsThenThreeMissesFaintThePlayerAndReopeningStartsAfresh) {
    PuzzleHouse h;
    Obj_WireBox* box = PuzzleHouse::Box("WireBoxNorthWest");
    ASSERT_TRUE(box->Func("Pliers"));
    WireBox* p = PuzzleHouse::Panel();
    const float speed = p->_applyDotSpeed;
    const int chances = h.gm->RemainChance();
    Hit(p);
    Hit(p);
    Miss(p);
    Miss(p);
    Miss(p);
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_FALSE(h.gm->FrozenGame);
    EXPECT_FALSE(box->repaired);
    EXPECT_EQ(WireBox::SuccessCount, 0);
    EXPECT_TRUE(box->fx_Failed->activeSelf());
    EXPECT_TRUE(PlayerEvent::instance->isDead);  // fainting
    EXPECT_EQ(p->faints, 1);
    EXPECT_TRUE(DataSet::Instance().Layers.IsObject(box->gameObject()->layer()));  // still usable

    // The player wakes and hears one of the hints.
    std::vector<std::string> hints;
    for (int i = 0; i < 3; ++i)
        hints.push_back("\"" + LocalLanguageSetting::Instance().GetLocalText("Tip", "WireBox" + std::to_string(i)) + "\"");
    bool heard = false;
    for (int i = 0; i < 60 * 15 && !heard; ++i) {
        h.tw.Step();
        const std::string shown = CustomUI::UI::staticUI->list_Txt->text;
        heard = std::find(hints.begin(), hints.end(), shown) != hints.end();
    }
    EXPECT_TRUE(heard);
    EXPECT_FALSE(PlayerEvent::instance->isDead);
    EXPECT_EQ(h.gm->RemainChance(), chances);  // a faint is no death

    ASSERT_TRUE(box->Func("Pliers"));
    EXPECT_FALSE(box->fx_Failed->activeSelf());
    EXPECT_EQ(p->_successCount, 0);
    EXPECT_EQ(p->_failedCount, 0);
    EXPECT_FLOAT_EQ(p->_randomRange, 0.18f);
    EXPECT_FLOAT_EQ(p->_applyDotSpeed, speed);
}

TEST(WireBoxes, OnlyTheThirdRepairReleasesTheSoulASecondAfterTheGameResumes) {
    PuzzleHouse h;
    const char* boxes[] = {"WireBoxWest", "WireBoxNorthEast", "WireBoxNorthWest"};
    // Any box may be the third, so all of them hold the one soul.
    const Ref<Soul> soul = PuzzleHouse::Box(boxes[0])->soul;
    ASSERT_TRUE(soul);
    for (const char* name : boxes) EXPECT_EQ(PuzzleHouse::Box(name)->soul.get(), soul.get()) << name;
    for (int i = 0; i < 3; ++i) {
        Obj_WireBox* box = PuzzleHouse::Box(boxes[i]);
        ASSERT_NE(box, nullptr) << boxes[i];
        const Ref<Obj_WireBox> held(box);
        const Vector3 spawn = box->tf_SoulSpawnPoint->position();
        ASSERT_TRUE(box->Func("Pliers"));
        WireBox* p = PuzzleHouse::Panel();
        Hit(p);
        Hit(p);
        Hit(p);
        EXPECT_EQ(WireBox::SuccessCount, i + 1);
        h.tw.StepSeconds(0.9f);
        EXPECT_TRUE(held) << "the box waits a second";
        EXPECT_FALSE(soul->gameObject()->activeSelf()) << "not before the second is up";
        h.tw.StepSeconds(0.3f);
        EXPECT_FALSE(held) << "then its component goes";
        const bool released = i == 2;
        EXPECT_EQ(soul->gameObject()->activeSelf(), released) << "after repair " << i + 1;
        if (released) {
            EXPECT_TRUE(soul->isEmpty);
            EXPECT_LT(Vector3::Distance(soul->transform()->position(), spawn), 0.01f);  // at the third box
        }
    }
    EXPECT_TRUE(h.tw.log().Contains("배전함 영혼을 활성화합니다."));
}

TEST(WireBoxes, TheReleasedSoulIsOneOfTheHousesSoulsSoItsAscensionIsCounted) {
    PuzzleHouse h;
    ASSERT_EQ(h.gm->GetRemainSouls(), 1);  // the boxes' soul, counted with the house's at the start
    Obj_WireBox* box = PuzzleHouse::Box("WireBoxWest");
    const Ref<Soul> soul = box->soul;
    ASSERT_TRUE(box->Func("Pliers"));
    WireBox::SuccessCount = 2;
    WireBox* p = PuzzleHouse::Panel();
    Hit(p);
    Hit(p);
    Hit(p);
    h.tw.StepSeconds(1.2f);
    ASSERT_TRUE(soul);
    EXPECT_TRUE(soul->gameObject()->activeInHierarchy());  // shown: the house's souls are awake
    EXPECT_TRUE(soul->Ascention());
    EXPECT_EQ(h.gm->GetRemainSouls(), 0);
}

TEST(WireBoxes, TheSoulWaitsInGameTimeWhileAnotherPanelFreezesTheGame) {
    PuzzleHouse h;
    Obj_WireBox* box = PuzzleHouse::Box("WireBoxNorthEast");
    const Ref<Soul> soul = box->soul;
    ASSERT_TRUE(box->Func("Pliers"));
    WireBox::SuccessCount = 2;  // after the panel's first wake, which starts the count of the scene
    WireBox* p = PuzzleHouse::Panel();
    Hit(p);
    Hit(p);
    Hit(p);
    h.gm->FrozenOnGame(nullptr);
    h.tw.StepSeconds(3.0f);
    EXPECT_FALSE(soul->gameObject()->activeSelf());
    h.gm->FrozenOffGame();
    h.tw.StepSeconds(1.2f);
    EXPECT_TRUE(soul->gameObject()->activeSelf());
}

TEST(WireBoxes, BeforeTheLibrarysTrialABoxOnlyShowsTheNotice) {
    PuzzleHouse h;
    LibraryEvent::Activation = false;
    Obj_WireBox* box = PuzzleHouse::Box("WireBoxNorthWest");
    EXPECT_FALSE(box->Func("Pliers"));
    EXPECT_FALSE(PuzzleHouse::Panel()->gameObject()->activeSelf());
    EXPECT_FALSE(h.gm->FrozenGame);
    EXPECT_TRUE(h.tw.log().Contains("도서관 이벤트가 활성화되지 않았습니다."));
    h.tw.StepSeconds(0.5f);
    EXPECT_EQ(CustomUI::UI::topUI->notice_text->text, "[" + LocalLanguageSetting::Instance().GetLocalText("Tip", "LibraryNotActivation") + "]");
    LibraryEvent::Activation = true;
    EXPECT_FALSE(box->Func(""));  // empty hands
    EXPECT_FALSE(box->Func("CellarKey"));
    EXPECT_FALSE(PuzzleHouse::Panel()->gameObject()->activeSelf());
}

TEST(WireBoxes, AHudPanelWithoutItsMinigameRefusesTheBoxAndStaysHidden) {
    PuzzleHouse h;
    GameObject* panel = CustomUI::UI::semiStaticUI->go_WireBox.get();
    Destroy(PuzzleHouse::Panel());
    h.tw.Step();
    ASSERT_EQ(PuzzleHouse::Panel(), nullptr);
    EXPECT_FALSE(PuzzleHouse::Box("WireBoxNorthWest")->Func("Pliers"));  // the player gets the refusal
    EXPECT_FALSE(panel->activeSelf());  // no dark screen left up with nothing to close it
    EXPECT_FALSE(h.gm->FrozenGame);
    EXPECT_TRUE(h.tw.log().Contains("go_WireBox holds no WireBox"));
}

TEST(WireBoxPanel, EscapeAndUseCloseItUnjudgedAndRestoreTheClockAndTheCursor) {
    // "Pad east": the gamepad's back button.
    for (const char* key : {"Escape", "E", "Pad east"}) {
        PuzzleHouse h;
        Obj_WireBox* box = PuzzleHouse::Box("WireBoxNorthWest");
        ASSERT_TRUE(box->Func("Pliers"));
        WireBox* p = PuzzleHouse::Panel();
        Hit(p);
        h.tw.Step();
        EXPECT_FLOAT_EQ(Time::timeScale, 0.0f);
        ASSERT_NE(p->rect_GageParent->transform()->localScale().x, 1.0f) << key;  // mid-pulse
        if (std::string(key) == "Pad east") {
            h.input.SetGamepadButton(GamepadButton::ButtonEast, true);
            h.tw.Step();
            h.input.SetGamepadButton(GamepadButton::ButtonEast, false);
            h.tw.StepSeconds(0.3f);
        } else {
            h.Press(key);
        }
        EXPECT_FALSE(p->gameObject()->activeSelf()) << key;
        EXPECT_FALSE(h.gm->FrozenGame) << key;
        EXPECT_FLOAT_EQ(Time::timeScale, 1.0f) << key;
        EXPECT_FALSE(Cursor::visible) << key;
        EXPECT_EQ(Cursor::lockState, CursorLockMode::Locked) << key;
        // No result reached the box: neither repaired nor failed, and it opens again afresh,
        // its gauge at full size though the pulse was cut short.
        EXPECT_FALSE(box->repaired) << key;
        EXPECT_FALSE(box->fx_Failed->activeSelf()) << key;
        EXPECT_EQ(WireBox::SuccessCount, 0) << key;
        ASSERT_TRUE(box->Func("Pliers")) << key;
        EXPECT_EQ(p->_successCount, 0) << key;
        EXPECT_FLOAT_EQ(p->rect_GageParent->transform()->localScale().x, 1.0f) << key;
        EXPECT_FLOAT_EQ(p->rect_GageParent->transform()->localScale().y, 1.0f) << key;
    }
}

TEST(WireBoxPanel, OnAPhoneTheOnScreenButtonJudgesInPlaceOfTheTouchControls) {
    TestWorld::Config phone;
    phone.platform = "phone";
    PuzzleHouse h(phone);
    MobileControllerUI* touch = CustomUI::UI::mobileControllerUI.get();
    ASSERT_NE(touch, nullptr);
    ASSERT_TRUE(touch->gameObject()->activeSelf());
    ASSERT_TRUE(PuzzleHouse::Box("WireBoxNorthWest")->Func("Pliers"));
    WireBox* p = PuzzleHouse::Panel();
    EXPECT_FALSE(touch->gameObject()->activeSelf());
    EXPECT_TRUE(p->btn->gameObject()->activeSelf());
    EXPECT_FALSE(p->Icon_Text->activeSelf());
    // Opened twice, the button still judges each tap once.
    h.gm->FrozenOffGame();
    EXPECT_TRUE(touch->gameObject()->activeSelf());
    ASSERT_TRUE(PuzzleHouse::Box("WireBoxNorthWest")->Func("Pliers"));
    p->_dotAngle = Inside(p);
    p->btn->onClick.Invoke();
    EXPECT_EQ(p->_successCount, 1);
    EXPECT_EQ(p->_failedCount, 0);
    h.gm->FrozenOffGame();
    EXPECT_TRUE(touch->gameObject()->activeSelf());
}
