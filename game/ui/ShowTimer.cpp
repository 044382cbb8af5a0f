#include "ui/ShowTimer.h"

#include <cmath>

#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "engine/core/NumberFormat.h"
#include "engine/physics/Collider.h"
#include "player/PlayerEvent.h"
#include "ui/TopUI.h"

using namespace exposure;

EXPOSURE_REGISTER(ShowTimer)

namespace {
constexpr float kNoticeSeconds = 5.0f;
constexpr float kImpactVolume = 1.0f;
constexpr float kSecondsPerMinute = 60.0f;
constexpr float kSecondsPerHour = 3600.0f;
constexpr const char* kDifficultyLabels[] = {"~ 2 ~] [So EEEEEEEEaSy", "O 3 O] [NorMMMMMaal", " [@!!@] ][HHHHHaaarrrrrarddd!!!"};
}  // namespace

void ShowTimer::Reflect(TypeBuilder<ShowTimer>&) {}

std::string ShowTimer::TimerText(int difficulty, float seconds) {
    // A difficulty no screen stores shows no label rather than another one's.
    std::string text = difficulty >= 0 && difficulty < 3 ? kDifficultyLabels[difficulty] : "";
    const float hours = std::floor(seconds / kSecondsPerHour);
    const float rest = seconds - hours * kSecondsPerHour;
    const float minutes = std::floor(rest / kSecondsPerMinute);
    text += "\n* ";
    text += NumberFormat::TwoDigits(static_cast<int>(hours));
    text += " : ";
    text += NumberFormat::TwoDigits(static_cast<int>(minutes));
    text += " : ";
    text += NumberFormat::ZeroZeroDotHash(rest - minutes * kSecondsPerMinute);
    text += " *";
    return text;
}

void ShowTimer::OnTriggerEnter(Collider* other) {
    if (!other || !other->gameObject()->CompareTag("PlayerCollision")) return;
    const PlayerEvent* player = PlayerEvent::instance.get();
    const std::string text = TimerText(DataSet::Instance().SettingValue.CurrentDiff, player ? player->Timer : 0.0f);
    if (CustomUI::TopUI* top = CustomUI::UI::topUI.get()) top->ShowNotice(text, true, kNoticeSeconds);
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("ScaryImpact2", kImpactVolume, true);
    // Once.
    if (BoxCollider* box = GetComponent<BoxCollider>()) box->SetEnabled(false);
}
