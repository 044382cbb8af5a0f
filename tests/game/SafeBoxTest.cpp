// The safe in the PuzzleDemo house: the code drawn from the seed by its two groups of counting
// objects, the wrong entry's noise and 3-second lock, the right entry's door and clean-up, the
// refusal before the library's trial, and the entry panel's keys and closing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "PuzzleHouse.h"
#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "puzzles/ActiveRandomObjects.h"
#include "ui/EnterPassword.h"
#include "ui/TopUI.h"

using namespace exposure;
using puzzle_test::PuzzleHouse;

namespace {

using Pair = std::array<int32_t, 2>;

int Shown(const ActiveObjects& group) {
    int n = 0;
    for (const Ref<GameObject>& member : group.Objects) n += member && member->activeSelf() ? 1 : 0;
    return n;
}

Pair Code(const SafeBox* safe) { return {safe->safeBox->activeObjects[0].ActivatedNum, safe->safeBox->activeObjects[1].ActivatedNum}; }

EnterPassword* Wheels() { return PuzzleHouse::PasswordPanel()->GetComponent<EnterPassword>(); }
// The panel's line of key hints.
Text* KeyHint(EnterPassword* wheels) {
    for (Text* t : wheels->GetComponentsInChildren<Text>())
        if (t->gameObject()->name() == "KeyHint") return t;
    return nullptr;
}

// Uses the safe, which opens its entry panel.
EnterPassword* Open(SafeBox* safe) {
    EXPECT_TRUE(safe->Func(""));
    return Wheels();
}

// Sets the wheels to `pair` with the panel's buttons and confirms.
void Enter(Pair pair) {
    EnterPassword* wheels = Wheels();
    for (int i = 0; i < pair[0]; ++i) wheels->UpButton_Left();
    for (int i = 0; i < pair[1]; ++i) wheels->UpButton_Right();
    wheels->Button_DecidePassword();
}

}  // namespace

TEST(SafeCode, EachGroupShowsOneToAllOfItsMembersEveryCountAlikeAndTheDigitIsTheCount) {
    PuzzleHouse h;
    GameObject* members[4];
    ActiveRandomObjects* groups = h.tw.Add<ActiveRandomObjects>("Groups");
    ActiveObjects four;
    four.Name = "Four";
    for (GameObject*& m : members) {
        m = h.tw.Create("Member");
        four.Objects.emplace_back(m);
    }
    groups->activeObjects.push_back(four);
    h.tw.Step();
    std::map<int, int> counts;
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) {
        groups->InitObjects();
        for (GameObject* m : members) EXPECT_FALSE(m->activeSelf());
        groups->ActiveObject();
        const ActiveObjects& g = groups->activeObjects[0];
        ASSERT_EQ(g.ActivatedNum, Shown(g));
        ++counts[g.ActivatedNum];
    }
    ASSERT_EQ(counts.size(), 4u);
    for (auto [count, times] : counts) {
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 4);
        EXPECT_NEAR(times / static_cast<float>(kDraws), 0.25f, 0.03f) << count;
    }
}

TEST(SafeCode, AGroupThatCouldNeverBeDrawnIsReportedAndLeftAsItIs) {
    PuzzleHouse h;
    ActiveRandomObjects* groups = h.tw.Add<ActiveRandomObjects>("BadGroups");
    ActiveObjects empty, holed;
    empty.Name = "Empty";
    holed.Name = "Holed";
    holed.Objects = {Ref<GameObject>(h.tw.Create("Member")), Ref<GameObject>()};
    holed.ActivatedNum = 4;
    groups->activeObjects = {empty, holed};
    h.tw.Step();  // its first frame draws: it must come back
    EXPECT_TRUE(h.tw.log().Contains("group 'Empty' has no members"));
    EXPECT_TRUE(h.tw.log().Contains("group 'Holed' has 1 unset members"));
    EXPECT_EQ(groups->activeObjects[1].ActivatedNum, 4);
}

TEST(SafeCode, TheHousesCodeIsTheCountOfVisibleCandlesAndSkullsAndFollowsTheSeed) {
    std::map<uint32_t, Pair> codes;
    for (uint32_t seed : {3u, 3u, 11u, 12u, 29u}) {
        TestWorld::Config c;
        c.seed = seed;
        PuzzleHouse h(c);
        SafeBox* safe = PuzzleHouse::Safe();
        ASSERT_TRUE(safe && safe->safeBox);
        ASSERT_EQ(safe->safeBox->activeObjects.size(), 2u);
        for (const ActiveObjects& g : safe->safeBox->activeObjects) {
            EXPECT_EQ(g.ActivatedNum, Shown(g)) << g.Name;
            EXPECT_GE(g.ActivatedNum, 1);
            EXPECT_LE(g.ActivatedNum, 9);  // on the wheel
        }
        if (auto it = codes.find(seed); it != codes.end()) {
            EXPECT_EQ(it->second, Code(safe)) << "seed " << seed;
        }
        codes[seed] = Code(safe);
    }
    // Four seeds do not all draw the same code.
    bool differ = false;
    for (auto& [seed, code] : codes) differ = differ || code != codes.begin()->second;
    EXPECT_TRUE(differ);
}

TEST(SafeBox, AWrongPairMakesANoiseAndLocksTheSafeForThreeSecondsOfGameTime) {
    PuzzleHouse h;
    SafeBox* safe = PuzzleHouse::Safe();
    h.Ear(safe->transform()->position() + Vector3(12.0f, 0, 0));  // within the wrong noise's 15 m
    const Pair code = Code(safe);
    ASSERT_TRUE(safe->Func(""));
    EXPECT_TRUE(safe->GRAB);
    EXPECT_TRUE(h.gm->FrozenGame);
    Enter({(code[0] + 1) % 10, code[1]});
    EXPECT_FALSE(PuzzleHouse::PasswordPanel()->activeSelf());
    EXPECT_FALSE(h.gm->FrozenGame);
    EXPECT_TRUE(safe->isWrong);
    EXPECT_FALSE(safe->GRAB);
    EXPECT_EQ(safe->attempts, 1);
    EXPECT_TRUE(safe->_source->isPlaying());
    EXPECT_EQ(PuzzleHouse::Heard(), safe->transform());
    EXPECT_TRUE(h.tw.log().Contains("금고 :: 입력을 잘못했습니다."));
    EXPECT_TRUE(h.tw.log().Contains(fmt::format("패스워드를 판단합니다 : {0} / {1}", (code[0] + 1) % 10, code[1])));

    EXPECT_FALSE(safe->Func(""));  // locked
    h.tw.StepSeconds(1.0f);
    // A frozen game does not run the lock down.
    h.gm->FrozenOnGame(nullptr);
    h.tw.StepSeconds(5.0f);
    EXPECT_TRUE(safe->isWrong);
    h.gm->FrozenOffGame();
    h.tw.StepSeconds(1.8f);
    EXPECT_TRUE(safe->isWrong);
    h.tw.StepSeconds(0.4f);
    EXPECT_FALSE(safe->isWrong);
    EXPECT_TRUE(h.tw.log().Contains("금고 :: 잘못된 입력 초기화"));
    EXPECT_TRUE(safe->Func(""));
    EXPECT_FALSE(SafeBox::Activation);
}

TEST(SafeBox, UsingItAgainCancelsTheEntryAndThatCountsAsWrong) {
    PuzzleHouse h;
    SafeBox* safe = PuzzleHouse::Safe();
    h.Ear(safe->transform()->position() + Vector3(0, 0, -14.0f));
    ASSERT_TRUE(safe->Func(""));
    ASSERT_TRUE(PuzzleHouse::PasswordPanel()->activeSelf());
    EXPECT_TRUE(safe->Func(""));
    EXPECT_FALSE(PuzzleHouse::PasswordPanel()->activeSelf());
    EXPECT_FALSE(h.gm->FrozenGame);
    EXPECT_TRUE(safe->isWrong);
    EXPECT_EQ(safe->attempts, 0);  // the closing report is no entry
    EXPECT_EQ(PuzzleHouse::Heard(), safe->transform());
    h.tw.StepSeconds(3.1f);
    EXPECT_FALSE(safe->isWrong);
}

TEST(SafeBox, TheRightPairSwingsTheDoorOpenThenRemovesTheCountingObjectsAndLaterTheEffect) {
    PuzzleHouse h;
    SafeBox* safe = PuzzleHouse::Safe();
    h.Ear(safe->transform()->position() + Vector3(12.0f, 0, 0));  // beyond the opening's 8 m
    std::vector<Ref<GameObject>> members;
    for (const ActiveObjects& g : safe->safeBox->activeObjects)
        for (const Ref<GameObject>& m : g.Objects) members.push_back(m);
    ASSERT_TRUE(safe->Func(""));
    Enter(Code(safe));
    EXPECT_TRUE(SafeBox::Activation);
    EXPECT_TRUE(safe->opened());
    EXPECT_EQ(safe->attempts, 1);
    // The panel's closing report after the right pair is not a wrong entry, but the panel is shut.
    EXPECT_FALSE(safe->isWrong);
    EXPECT_FALSE(safe->GRAB);
    EXPECT_EQ(PuzzleHouse::Heard(), nullptr);
    EXPECT_EQ(safe->gameObject()->layer(), DataSet::Instance().Layers.Default);
    EXPECT_TRUE(safe->fx->activeSelf());
    EXPECT_TRUE(h.tw.log().Contains("금고 상호작용에 성공하셨습니다."));
    const std::string notice = "[" + LocalLanguageSetting::Instance().GetLocalText("Tip", "SafeboxClear") + "]";

    // Fast, then slower: past 40% of the way within 0.15 s, shut of the full turn before 0.5 s.
    h.tw.StepSeconds(0.15f);
    const float early = safe->Door->localEulerAngles().y;
    EXPECT_LT(early, 360.0f - 0.4f * 161.0f);
    for (const Ref<GameObject>& m : members) EXPECT_TRUE(m) << "the objects wait for the door";
    h.tw.StepSeconds(0.5f);
    EXPECT_NEAR(safe->Door->localEulerAngles().y, 360.0f - 161.0f, 0.01f);
    h.tw.Step(2);
    for (const Ref<GameObject>& m : members) EXPECT_FALSE(m);
    EXPECT_EQ(CustomUI::UI::topUI->notice_text->text, notice);
    h.tw.StepSeconds(9.5f);
    EXPECT_TRUE(safe->fx);
    h.tw.StepSeconds(0.6f);
    EXPECT_FALSE(safe->fx);
}

TEST(SafeBox, BeforeTheLibrarysTrialItOnlyShowsTheNoticeAndItCannotBePickedUp) {
    PuzzleHouse h;
    LibraryEvent::Activation = false;
    SafeBox* safe = PuzzleHouse::Safe();
    EXPECT_FALSE(safe->Func(""));
    EXPECT_FALSE(PuzzleHouse::PasswordPanel()->activeSelf());
    EXPECT_FALSE(h.gm->FrozenGame);
    EXPECT_FALSE(safe->GRAB);
    h.tw.StepSeconds(0.5f);
    EXPECT_EQ(CustomUI::UI::topUI->notice_text->text, "[" + LocalLanguageSetting::Instance().GetLocalText("Tip", "LibraryNotActivation") + "]");
    EXPECT_FALSE(safe->GrabOn(h.fpc->transform()));
}

TEST(SafeEntryPanel, EscapeAndUseCloseItAndRestoreTheClockAndTheCursor) {
    for (const char* key : {"Escape", "E"}) {
        PuzzleHouse h;
        SafeBox* safe = PuzzleHouse::Safe();
        ASSERT_TRUE(safe->Func(""));
        EXPECT_TRUE(Cursor::visible);
        EXPECT_FLOAT_EQ(Time::timeScale, 0.0f);
        h.Press(key);
        EXPECT_FALSE(PuzzleHouse::PasswordPanel()->activeSelf()) << key;
        EXPECT_FALSE(h.gm->FrozenGame) << key;
        EXPECT_FLOAT_EQ(Time::timeScale, 1.0f) << key;
        EXPECT_FALSE(Cursor::visible) << key;
        EXPECT_EQ(Cursor::lockState, CursorLockMode::Locked) << key;
        EXPECT_TRUE(safe->isWrong) << key;  // closed without a decision
        EXPECT_FALSE(safe->opened()) << key;
    }
}

TEST(SafeEntryPanel, TheMoveKeysPickAndTurnTheWheelsAndJumpConfirms) {
    PuzzleHouse h;
    SafeBox* safe = PuzzleHouse::Safe();
    const Pair code = Code(safe);
    EnterPassword* wheels = Open(safe);
    ASSERT_TRUE(wheels->gameObject()->activeSelf());
    EXPECT_TRUE(wheels->mark_left->activeSelf());
    EXPECT_FALSE(wheels->mark_right->activeSelf());
    h.Press("S");  // 0 → 9 on the left wheel
    EXPECT_EQ(wheels->in_left, 9);
    EXPECT_EQ(wheels->txt_left->text, "9");
    h.Press("W");  // back to 0
    for (int i = 0; i < code[0]; ++i) h.Press("Up");
    h.Press("D");
    EXPECT_TRUE(wheels->mark_right->activeSelf());
    // Held down, a key turns once.
    h.input.KeyDown("W");
    h.tw.Step(20);
    h.input.KeyUp("W");
    h.tw.Step();
    EXPECT_EQ(wheels->in_right, 1);
    for (int i = 1; i < code[1]; ++i) h.Press("W");
    EXPECT_EQ((Pair{wheels->in_left, wheels->in_right}), code);
    h.Press("Space");
    EXPECT_TRUE(safe->opened());
    EXPECT_FALSE(PuzzleHouse::PasswordPanel()->activeSelf());
    EXPECT_FALSE(h.gm->FrozenGame);
}

// On a gamepad the east button goes back, as on every other panel.
TEST(SafeEntryPanel, TheGamepadsEastButtonClosesIt) {
    PuzzleHouse h;
    SafeBox* safe = PuzzleHouse::Safe();
    ASSERT_TRUE(safe->Func(""));
    ASSERT_TRUE(PuzzleHouse::PasswordPanel()->activeSelf());
    h.input.SetGamepadButton(GamepadButton::ButtonEast, true);
    h.tw.Step();
    h.input.SetGamepadButton(GamepadButton::ButtonEast, false);
    h.tw.StepSeconds(0.2f);
    EXPECT_FALSE(PuzzleHouse::PasswordPanel()->activeSelf());
    EXPECT_FALSE(h.gm->FrozenGame);
    EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
}

// As in the menus, the d-pad picks and turns the wheels and Enter opens; the hint line names
// the gamepad's buttons once a gamepad is used.
TEST(SafeEntryPanel, TheDpadAndEnterWorkItAndTheHintFollowsTheDevice) {
    PuzzleHouse h;
    SafeBox* safe = PuzzleHouse::Safe();
    EnterPassword* wheels = Open(safe);
    const Pair code = Code(safe);
    Text* hint = KeyHint(wheels);
    ASSERT_TRUE(hint);
    h.Press("W");
    h.Press("S");
    EXPECT_EQ(hint->text, LocalLanguageSetting::Instance().GetLocalText("Tip", "SafeKeyHint"));
    auto pad = [&](GamepadButton b) {
        h.input.SetGamepadButton(b, true);
        h.tw.Step();
        h.input.SetGamepadButton(b, false);
        h.tw.Step();
    };
    pad(GamepadButton::DpadDown);  // 0 → 9 on the left wheel
    EXPECT_EQ(wheels->in_left, 9);
    EXPECT_EQ(hint->text, LocalLanguageSetting::Instance().GetLocalText("Tip", "SafeKeyHint_Pad"));
    pad(GamepadButton::DpadUp);
    for (int i = 0; i < code[0]; ++i) pad(GamepadButton::DpadUp);
    pad(GamepadButton::DpadRight);
    EXPECT_TRUE(wheels->mark_right->activeSelf());
    // The mark shows over its wheel, and no focus outline stands on a button the d-pad does not work.
    const Transform* box = wheels->mark_right->transform()->parent()->Find("DigitRight");
    ASSERT_NE(box, nullptr);
    EXPECT_GT(wheels->mark_right->transform()->GetSiblingIndex(), box->GetSiblingIndex());
    EXPECT_FALSE(h.tw.world().GetSubsystem<UISystem>().focus().highlightShown());
    for (int i = 0; i < code[1]; ++i) pad(GamepadButton::DpadUp);
    pad(GamepadButton::DpadLeft);
    EXPECT_TRUE(wheels->mark_left->activeSelf());
    EXPECT_EQ((Pair{wheels->in_left, wheels->in_right}), code);
    EXPECT_TRUE(PuzzleHouse::PasswordPanel()->activeSelf()) << "the d-pad neither confirms nor closes";
    h.Press("Return");
    EXPECT_TRUE(safe->opened());
    EXPECT_FALSE(PuzzleHouse::PasswordPanel()->activeSelf());
}

// A phone has its own wording of the hint line: the wheels are tapped there.
TEST(SafeEntryPanel, OnAPhoneTheHintNamesTheTouchButtons) {
    TestWorld::Config phone;
    phone.platform = "phone";
    PuzzleHouse h(phone);
    EnterPassword* wheels = Open(PuzzleHouse::Safe());
    Text* hint = KeyHint(wheels);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text, Localization::Get().GetLocalizedString("Tip", "SafeKeyHint_Mobile"));
}
