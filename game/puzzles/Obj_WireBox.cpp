/*
 * Lets the player open the wiring panel at a broken box and turns the panel's result into lasting
 * changes to the scene. Func checks the library flag and the item name, then gives the panel a
 * callback that leads to Success. A failure leaves the box usable for another try. A success marks
 * it repaired, hides it and starts Delay, which may release the soul and then removes the
 * component. The hum follows the sound setting through a subscription held from Init to OnDestroy.
 */
#include "puzzles/Obj_WireBox.h"

#include "audio/AudioManager.h"
#include "core/CoroutineHandler.h"
#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "core/Setting.h"
#include "engine/audio/Audio.h"
#include "engine/render/MeshRenderer.h"
#include "ghosts/Soul.h"
#include "puzzles/LibraryEvent.h"
#include "ui/Semi_StaticUI.h"
#include "ui/TopUI.h"
#include "ui/UI.h"
#include "ui/WireBox.h"

using namespace exposure;

EXPOSURE_REGISTER(Obj_WireBox)

namespace {
constexpr float kHumVolume = 0.3f;     // of the effects volume
constexpr float kResultVolume = 1.7f;  // of the effects volume
constexpr float kNoticeSeconds = 5.0f;
constexpr float kSoulDelaySeconds = 1.0f;  // game time after the repair
constexpr int16_t kRepairsForSoul = 3;
constexpr float kAmbientVolume = 1.0f;
constexpr int kDefaultLayer = 0;  // no interactable layer
}  // namespace

void Obj_WireBox::Reflect(TypeBuilder<Obj_WireBox>& t) {
    t.Base<ExpandObject>()
        .Field("fx_Success", &Obj_WireBox::fx_Success)
        .Field("fx_Failed", &Obj_WireBox::fx_Failed)
        .Field("fx_Default", &Obj_WireBox::fx_Default)
        .Field("clip_Success", &Obj_WireBox::clip_Success)
        .Field("clip_Failed", &Obj_WireBox::clip_Failed)
        .Field("tf_SoulSpawnPoint", &Obj_WireBox::tf_SoulSpawnPoint)
        .Field("soul", &Obj_WireBox::soul);
}

void Obj_WireBox::Init() {
    ExpandObject::Init();
    // Fetched before the check below, so that a box without an AudioSource is reported together
    // with the unwired fields.
    source = GetComponent<AudioSource>();
    RequireReferences(this, {{"fx_Success", fx_Success},
                             {"fx_Failed", fx_Failed},
                             {"fx_Default", fx_Default},
                             {"clip_Success", clip_Success},
                             {"clip_Failed", clip_Failed},
                             {"tf_SoulSpawnPoint", tf_SoulSpawnPoint},
                             {"soul", soul},
                             {"source (an AudioSource on the box)", source}});
    // Called once by hand because the subscription only brings later changes; without it the hum
    // would keep its authored volume until the player touched the setting.
    SoundChange();
    Setting::Action_SoundChanger().Add(this, &Obj_WireBox::SoundChange);
}

// Undoes the subscription made in Init, so that a later volume change does not call into a
// destroyed box.
void Obj_WireBox::OnDestroy() { Setting::Action_SoundChanger().Remove(this, &Obj_WireBox::SoundChange); }

// Scales the hum from the saved setting: a Volume of 0.5 gives 0.5 * 0.3 = 0.15.
void Obj_WireBox::SoundChange() {
    if (source) source->volume = DataSet::Instance().SettingValue.Volume * kHumVolume;
}

// Returns false whenever the panel cannot be opened, otherwise whatever the panel layer answers.
// The library check comes before the name check, so even a wrong item brings up the notice while
// the library is still inactive.
bool Obj_WireBox::Func(const std::string& name) {
    if (!LibraryEvent::Activation) {
        Log::Info("도서관 이벤트가 활성화되지 않았습니다.");
        if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
            top->ShowNotice(LocalLanguageSetting::Instance().GetLocalText("Tip", "LibraryNotActivation"), false, kNoticeSeconds);
        return false;
    }
    if (TargetObjectName != name) return false;
    if (source && !source->isPlaying()) source->Play();
    Log::Info("WireBox 활성화");
    // Clears the effect left by an earlier attempt, so that a retry does not start with the
    // failure effect still showing.
    if (fx_Success) fx_Success->SetActive(false);
    if (fx_Failed) fx_Failed->SetActive(false);
    CustomUI::Semi_StaticUI* layer = CustomUI::UI::semiStaticUI.get();
    if (!layer) {
        Log::Error("{0} (Obj_WireBox): no equipment layer (Semi_StaticUI) to show the panel on", ObjectPath(this));
        return false;
    }
    // The panel reports back later, when the box may already be gone. The callback therefore holds
    // a Ref and tests it instead of keeping a bare `this`.
    return layer->WireBox([self = Ref<Obj_WireBox>(this)](bool success) {
        if (self) self->Success(success);
    });
}

void Obj_WireBox::Success(bool success) {
    const float volume = DataSet::Instance().SettingValue.Volume * kResultVolume;
    if (!success) {
        if (source && clip_Failed) source->PlayOneShot(clip_Failed, volume);
        if (fx_Failed) fx_Failed->SetActive(true);
        return;
    }
    // Set at once, while the component lives on for the length of Delay: PuzzleReport polls this
    // flag each frame and needs to see it before the component is destroyed.
    repaired = true;
    // Dead and out of the aim ray's reach from now on.
    gameObject()->SetLayer(kDefaultLayer);
    for (MeshRenderer* r : GetComponentsInChildren<MeshRenderer>(true)) r->SetEnabled(false);
    if (source && clip_Success) source->PlayOneShot(clip_Success, volume);
    if (fx_Success) fx_Success->SetActive(true);
    if (fx_Default) fx_Default->SetActive(false);
    CoroutineHandler::StartCorou(Delay());
}

// Hosted apart from the box so it outlives the component it removes. Everything it needs is
// copied into references before the first wait; `this` is not touched after it.
Sequence Obj_WireBox::Delay() {
    // Taken while `this` is certainly alive; after the wait it is the only way to tell whether the
    // box still exists.
    const Ref<Obj_WireBox> self(this);
    const Ref<GameObject> fxDefault = fx_Default, fxFailed = fx_Failed, fxSuccess = fx_Success;
    const Ref<AudioSource> hum = source;
    const Ref<Soul> boxSoul = soul;
    const Ref<Transform> spawnPoint = tf_SoulSpawnPoint;
    // Already switched off by Success, so it can go now. The success effect and the audio source
    // must stay through the wait, as both are still in use for the result.
    if (fxDefault) Destroy(fxDefault.get());
    co_await WaitForSeconds(kSoulDelaySeconds);  // game time: counts once the panel has unfrozen the game
    if (!self) {
        Log::Warning("Obj_WireBox: the box is gone before its soul could be released (scene changed)");
        co_yield -1;
        co_return;
    }
    // SuccessCount is shared by the boxes, not kept per box. With a limit of 3, the first and
    // second repairs skip this block and just clean up.
    if (WireBox::SuccessCount >= kRepairsForSoul) {
        Log::Warning("배전함 영혼을 활성화합니다.");
        if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("DeepAmbient", kAmbientVolume, true);
        if (boxSoul && spawnPoint) {
            boxSoul->gameObject()->SetActive(true);
            // Placed in the world at the spawn point: the soul need not stand at the scene's root.
            boxSoul->transform()->SetPosition(spawnPoint->position());
            boxSoul->ActiveMusicbox(nullptr, true);
        } else {
            Log::Error("{0} (Obj_WireBox): no soul or soul spawn point to release", ObjectPath(self.get()));
        }
    }
    if (hum) Destroy(hum.get());
    if (fxFailed) Destroy(fxFailed.get());
    if (fxSuccess) Destroy(fxSuccess.get());
    // Removes this component only; the box's game object stays in the scene. It comes last because
    // `self` is still used above.
    Destroy(self.get());
    co_yield -1;
}
