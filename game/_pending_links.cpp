// Temporary link definitions of what the game flow calls in classes other work is writing
// right now; removed when their real definitions arrive.
#include "audio/AudioManager.h"
#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "engine/platform/Application.h"
#include "engine/platform/Localization.h"
#include "settings/LocalLanguageSetting.h"
#include "settings/Setting.h"
#include "ui/Fade.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"

#include <memory>

using namespace exposure;

LayerSet::LayerSet() = default;
DataSet::DataSet() = default;
namespace {
// The one DataSet lives in a function-local static, so the pointer exists from the first call,
// whatever order the program's globals start up in.
std::unique_ptr<DataSet>& PendingDataSet() {
    static std::unique_ptr<DataSet> data;
    return data;
}
}  // namespace
// Builds the object on the first call and again on the first call after ResetForTests. The
// reference is only good until that reset.
DataSet& DataSet::Instance() {
    auto& d = PendingDataSet();
    if (!d) d.reset(new DataSet());
    return *d;
}
// Destroys the object, so references taken from Instance earlier dangle. The next Instance call
// starts with a freshly constructed DataSet, without values set before.
void DataSet::ResetForTests() { PendingDataSet().reset(); }
void DataSet::Save() { Log::Info("pending: DataSet.Save"); }
// Returns the constant and reads nothing from the object, so the answer is the same after a reset.
Color DataSet::GetDefaultColor() const { return Color_Default; }

bool GameConfig::IsPc() { return Application::platform() == RuntimePlatform::DesktopPlayer; }
void Setting::LoadInitializeSetting() { Log::Info("pending: Setting.LoadInitializeSetting"); }

// Unlike the DataSet above, this object cannot be reset: it is built on the first call and lasts
// until the program ends.
LocalLanguageSetting& LocalLanguageSetting::Instance() {
    static LocalLanguageSetting s;
    return s;
}
// Table and key go unchanged to the engine's Localization, whose result is returned as it is,
// including for keys it does not know.
std::string LocalLanguageSetting::GetLocalText(const std::string& table, const std::string& key) {
    return Localization::Get().GetLocalizedString(table, key);
}

void AudioManager::PlayBGMSound(const std::string& name) { Log::Info("pending: PlayBGMSound {}", name); }
void AudioManager::PlayEffectiveSound(const std::string& name, float, bool) { Log::Info("pending: PlayEffectiveSound {}", name); }
void CustomUI::TopUI::ShowNotice(const std::string& note, bool, float) { Log::Info("pending: ShowNotice {}", note); }
void CustomUI::StaticUI::EnterLine(const std::string& txt, float, bool) { Log::Info("pending: EnterLine {}", txt); }
void CustomUI::StaticUI::ShowLine() {}
void Fade::FadeSetting(bool, float, Color) { Log::Info("pending: FadeSetting"); }
// Their hooks, so the classes have type information for the sanitizer's checks.
void AudioManager::Awake() {}
void AudioManager::Start() {}
void AudioManager::OnDestroy() {}
void CustomUI::TopUI::Start() {}
void CustomUI::TopUI::OnDestroy() {}
void CustomUI::StaticUI::Awake() {}
void CustomUI::StaticUI::Start() {}
void CustomUI::StaticUI::OnDestroy() {}
