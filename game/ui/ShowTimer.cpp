/*
 * Builds a notice from the stored difficulty and the player's timer when the player enters the
 * box, hands it to TopUI with an impact sound, then disables the box.
 */
#include "ui/ShowTimer.h"

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "core/TextFormat.h"
#include "engine/physics/Collider.h"
#include "player/PlayerEvent.h"
#include "ui/TopUI.h"

using namespace exposure;

EXPOSURE_REGISTER(ShowTimer)

namespace {
constexpr float kNoticeSeconds = 5.0f;
constexpr float kImpactVolume = 1.0f;
// Indexed by difficulty, so the order and number of entries must agree with the 0 to 2 test in
// TimerText.
constexpr const char* kDifficultyLabels[] = {"~ 2 ~] [So EEEEEEEEaSy", "O 3 O] [NorMMMMMaal", " [@!!@] ][HHHHHaaarrrrrarddd!!!"};
}  // namespace

void ShowTimer::Reflect(TypeBuilder<ShowTimer>&) {}

std::string ShowTimer::TimerText(int difficulty, float seconds) {
    // A difficulty no screen stores shows no label rather than another one's.
    std::string text = difficulty >= 0 && difficulty < 3 ? kDifficultyLabels[difficulty] : "";
    return text + "\n* " + TextFormat::PlayTime(seconds) + " *";
}

void ShowTimer::OnTriggerEnter(Collider* other) {
    if (!other || !other->gameObject()->CompareTag("PlayerCollision")) return;
    const PlayerEvent* player = PlayerEvent::instance.get();
    // Without a PlayerEvent the notice still appears, with a time of zero.
    const std::string text = TimerText(DataSet::Instance().SettingValue.CurrentDiff, player ? player->Timer : 0.0f);
    // The true makes TopUI keep the text for ReShowNotice and play its hint sound as well.
    if (CustomUI::TopUI* top = CustomUI::UI::topUI.get()) top->ShowNotice(text, true, kNoticeSeconds);
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("ScaryImpact2", kImpactVolume, true);
    // Once.
    if (BoxCollider* box = GetComponent<BoxCollider>()) box->SetEnabled(false);
}
