/*
 * Keeps the chosen difficulty as an index that selects the preset, the best time and the text keys
 * together. Start makes sure there are three presets, then a coroutine applies the saved choice at
 * once and fills in the texts when the language data is ready. Each accepted click moves the index
 * on, refreshes all three and saves, while Update runs down the short pause between clicks.
 */
#include "scenes/DifficultyButton.h"

#include <algorithm>

#include "core/DifficultyPresets.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "core/TextFormat.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

using namespace exposure;

EXPOSURE_REGISTER(DifficultyButton)

namespace {
constexpr int kDifficulties = 3;
constexpr float kClickDebounce = 0.1f;  // game seconds
}  // namespace

void DifficultyButton::Reflect(TypeBuilder<DifficultyButton>& t) {
    t.Field("button", &DifficultyButton::button)
        .Field("text_Timer", &DifficultyButton::text_Timer)
        .Field("Diff", &DifficultyButton::Diff)
        .Field("localizeString_Button", &DifficultyButton::localizeString_Button)
        .Field("localizeString_TextArea", &DifficultyButton::localizeString_TextArea);
    t.Method("OnClickButton", &DifficultyButton::OnClickButton);
}

std::string DifficultyButton::GetKey(int index) {
    if (index == 0) return "Easy_";
    if (index == 2) return "Hard_";
    // Any index other than 0 and 2 falls to Normal, so the key is never empty.
    return "Normal_";
}

std::string DifficultyButton::FormatClearTime(float seconds) { return TextFormat::PlayTime(seconds); }

void DifficultyButton::Start() {
    RequireReferences(this, {{"text_Timer", text_Timer}});
    if (!button) button = GetComponent<Button>();
    // A list with one or two entries is replaced as a whole, not topped up.
    if (Diff.size() < kDifficulties) {
        const DifficultyPresets::Table presets = DifficultyPresets::Load();
        Diff.assign(presets.begin(), presets.end());
    }
    StartCoroutine(StartCroutine());
}

Sequence DifficultyButton::StartCroutine() {
    if (button) button->onClick.AddListener(this, &DifficultyButton::OnClickButton);
    // A damaged saved value still shows a difficulty that exists.
    index = std::clamp(DataSet::Instance().SettingValue.CurrentDiff, 0, kDifficulties - 1);
    UseDifficulty();
    // The click handler and the preset are in place before this wait, so the game already has its
    // difficulty while the language loads.
    co_await WaitUntil([] { return LocalLanguageSetting::Instance().LoadEnd(); });
    BindTexts();
    ShowTimer();
}

void DifficultyButton::Update() {
    // Counts game time, so the pause between clicks lasts longer when the time scale is below 1.
    if (timeOut > 0.0f) timeOut -= Time::deltaTime;
}

void DifficultyButton::OnClickButton() {
    if (timeOut > 0.0f) return;
    timeOut = kClickDebounce;
    // Goes 0, 1, 2 and back to 0.
    index = (index + 1) % kDifficulties;
    DataSet& data = DataSet::Instance();
    data.SettingValue.CurrentDiff = index;
    UseDifficulty();
    ShowTimer();
    BindTexts();
    // Saved last, when the settings already hold the new index.
    data.Save();
}

void DifficultyButton::UseDifficulty() {
    if (index >= 0 && index < static_cast<int>(Diff.size())) DataSet::Instance().GameDifficulty = Diff[index];
}

void DifficultyButton::ShowTimer() {
    if (!text_Timer) return;
    // The index is clamped at the start and wrapped on each click, which keeps it within 0 to 2
    // here; a negative one would become a huge position in the cast.
    text_Timer->text = FormatClearTime(DataSet::Instance().SettingValue.ClearTime[static_cast<size_t>(index)]);
}

void DifficultyButton::BindTexts() {
    const std::string key = GetKey(index);
    // Only the entry changes and the table stays as configured: index 2 gives "Hard_Button" and
    // "Hard_Description".
    if (localizeString_Button) localizeString_Button->SetEntry(localizeString_Button->table, key + "Button");
    if (localizeString_TextArea) localizeString_TextArea->SetEntry(localizeString_TextArea->table, key + "Description");
}
