/*
 * Runs a music box from its first use to its removal. Func starts the tune, the lid and fade
 * coroutines and the break timer; from then on Update turns the parts and keeps at most one target
 * bound. The binding is held on both sides, the soul in _target here and this box in the soul's
 * musicbox, and Release undoes both. The timer, a near ghost and AscendedSoul all lead to
 * Explosion, which frees the soul and leaves the rest to DestroyCroutine.
 */
#include "ghosts/MusicBox.h"

#include <algorithm>

#include "audio/AudioManager.h"
#include "core/Calculator.h"
#include "core/GameConfig.h"
#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "flow/EventManager.h"
#include "ghosts/IMusicBox.h"
#include "ghosts/Soul.h"
#include "player/PlayerEvent.h"
#include "ui/DeviceHints.h"
#include "ui/Semi_StaticUI.h"
#include "ui/TopUI.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(MusicBox)

namespace {
constexpr float kGhostBreakShare = 0.5f;   // the ghost within half the range breaks the box
constexpr float kReleaseShare = 1.1f;      // a soul beyond 1.1 × the range is let go
constexpr float kSearchEverySeconds = 0.1f;
constexpr float kHintSeconds = 5.0f;
constexpr float kBreakNoiseReach = 50.0f;  // m
constexpr float kGoneAfterBreakSeconds = 1.0f;
constexpr float kFadeStep = 0.1f;          // volume per step
constexpr float kFadeStepSeconds = 0.1f;   // game time
constexpr float kCoverOpenRate = 2.0f;     // per second: open in half a second
constexpr float kDecoLow = 0.03f;          // m, the decoration's height closed
constexpr float kDecoRise = 0.09f;         // m it rises as the lid opens
}  // namespace

void MusicBox::Reflect(TypeBuilder<MusicBox>& t) {
    t.Base<GlobalSound>()
        .Field("particle", &MusicBox::particle)
        .Field("isPlay", &MusicBox::isPlay)
        .Field("duration", &MusicBox::duration)
        .Field("playOnStart", &MusicBox::playOnStart)
        .Field("Range", &MusicBox::Range)
        .Field("searchLayer", &MusicBox::searchLayer)
        .Field("PlayerRange", &MusicBox::PlayerRange)
        .Field("go_cover", &MusicBox::go_cover)
        .Field("go_deco", &MusicBox::go_deco)
        .Field("go_hadle", &MusicBox::go_hadle)
        .Field("rotateSpeed", &MusicBox::rotateSpeed)
        .Field("fx_explosion", &MusicBox::fx_explosion)
        .Field("go_root", &MusicBox::go_root);
}

void MusicBox::Start() {
    InteractionObjects::Start();
    RequireReferences(this, {{"go_cover", go_cover}, {"go_deco", go_deco}, {"go_hadle", go_hadle},
                             {"fx_explosion", fx_explosion}, {"go_root", go_root}});
    if (playOnStart) Func();
}

// _target is held as a Behaviour, so this casts across to the interface; a null target gives null.
IMusicBox* MusicBox::imusicBox() const { return dynamic_cast<IMusicBox*>(_target.get()); }

void MusicBox::SetModelLayer(int layer) {
    for (const Ref<GameObject>* part : {&go_root, &go_cover, &go_hadle, &go_deco})
        if (*part) (*part)->SetLayer(layer);
}

bool MusicBox::GrabOn(Transform* parent) {
    // Carried, the model draws over the world like every held object.
    SetModelLayer(DataSet::Instance().Layers.OverlayObject);
    if (ActivationCount <= 0) {
        // Counted before the UI is looked up, so a hint that finds no UI to show it is not tried
        // again.
        ++ActivationCount;
        if (GameConfig::IsPc()) {
            if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
                top->ShowNotice(DeviceHints::LocalText("Tip", "TapIsTip", "LeftMouse"), false, kHintSeconds);
        } else if (CustomUI::Semi_StaticUI* layer = CustomUI::UI::semiStaticUI.get()) {
            layer->ShowVideo(VideoType::MUSICBOX);
        }
    }
    return GlobalSound::GrabOn(parent);
}

bool MusicBox::GrabOff(Vector3 position, Vector3 force) {
    SetModelLayer(DataSet::Instance().Layers.Default);
    return GlobalSound::GrabOff(position, force);
}

// Sets the box playing once: a second call returns false before any coroutine or timer is started
// twice.
bool MusicBox::Func() {
    if (isPlay) return false;
    TYPE = InteractionType::None;
    ApplyLayer(DataSet::Instance().Layers.Default);  // no longer aimable
    isPlay = true;
    _coverOpen = StartCoroutine(CoverOpenCroutine());
    _fadeIn = StartCoroutine(FadeInCroutine());
    if (particle) particle->SetActive(true);
    if (_source) {
        _source->volume = DataSet::Instance().SettingValue.Volume;
        _source->loop = true;
        _source->Play();
        _source->maxDistance = PlayerRange;
    }
    // A playing box makes no collision noise.
    if (ObjectCollsion* noise = GetComponent<ObjectCollsion>()) Destroy(noise);
    if (EventManager* hub = EventManager::instance.get()) hub->ActiveTheHightestPrioritySound(GetObjectInfo());
    // With the default duration the box breaks after 20 seconds of play; Explosion cancels this
    // call when something else breaks it sooner.
    Invoke([this] { Explosion(); }, duration);
    return true;
}

// t drives both parts together: at 0.5 the decoration stands at 0.03 + 0.09 * 0.5 = 0.075 m and
// the lid at -45 degrees, half way from -90 to 0.
Sequence MusicBox::CoverOpenCroutine() {
    float t = 0.0f;
    while (t < 1.0f) {
        float a = Mathf::Clamp(t, 0.0f, 1.0f);
        if (go_deco) go_deco->transform()->SetLocalPosition(Vector3(0, kDecoLow + kDecoRise * a, 0));
        if (go_cover) go_cover->transform()->SetLocalEulerAngles(Vector3(a * 90.0f - 90.0f, 0, 0));
        t += kCoverOpenRate * Time::deltaTime;
        co_await NextFrame();
    }
}

Sequence MusicBox::FadeInCroutine() {
    if (!_source) co_return;
    _source->volume = 0.0f;
    while (_source && _source->volume < 1.0f) {
        // Capped: steps from an effects volume such as 0.35 would end a little above full.
        _source->volume = std::min(_source->volume + kFadeStep, 1.0f);
        co_await WaitForSeconds(kFadeStepSeconds);
    }
}

void MusicBox::Update() {
    // The object outlives its break by a second; destroy keeps it from binding another soul in
    // that time.
    if (!isPlay || destroy) return;
    float dt = Time::deltaTime;
    if (go_deco) go_deco->transform()->Rotate(Vector3::up(), rotateSpeed * dt * 0.5f, Space::Self);
    if (go_hadle) go_hadle->transform()->Rotate(Vector3::right(), rotateSpeed * dt, Space::Self);

    EventManager* hub = EventManager::instance.get();
    Vector3 here = transform()->position();
    if (hub) {
        Vector3 ghost = hub->GetMonsterPosition();
        // With the default Range of 6 the ghost breaks the box from under 3 m, if the height check
        // passes too. This comes before the binding steps, so a breaking box does not search
        // again.
        if (Vector3::Distance(ghost, here) < Range * kGhostBreakShare && Calculator::GetBetweenHeight(ghost, here)) {
            if (!ascending) Explosion();
            return;
        }
    }
    if (IMusicBox* bound = imusicBox()) {
        // Letting go beyond 6.6 m while Search reaches 6 m leaves a margin, so a soul at the edge
        // is not bound and dropped by turns.
        if (Vector3::Distance(here, bound->GetPosition()) > Range * kReleaseShare) Release();
        // Another box that bound it too has broken and let it go: bind it again.
        else if (const Soul* soul = dynamic_cast<const Soul*>(bound); soul && !soul->musicbox) _target = nullptr;
        return;
    }
    _target = nullptr;  // a destroyed soul leaves nothing behind
    // Starting from 0, the timer lets the first search run at once. It stands still while a soul
    // is bound, so after a release about 0.1 s passes before the next search.
    searchTimeout -= dt;
    if (searchTimeout < 0.0f) {
        Search();
        searchTimeout = kSearchEverySeconds;
    }
}

void MusicBox::Search() {
    Vector3 here = transform()->position();
    Physics::OverlapSphereNonAlloc(here, Range, _found, searchLayer);
    for (Collider* c : _found) {
        if (!Calculator::GetBetweenHeight(c->transform()->position(), here)) continue;
        // The first soul-carrying collider on this floor is the one asked.
        Soul* soul = c->gameObject()->GetComponentInParent<Soul>();
        if (!soul) return;
        _target = soul;
        // After a refusal the box stays free and asks again at the next search.
        if (!soul->ActiveMusicbox(this, false)) _target = nullptr;
        return;
    }
}

void MusicBox::Release() {
    // A soul that a later box has bound is that box's to let go.
    const Soul* soul = dynamic_cast<const Soul*>(_target.get());
    // A target that is not a Soul has no musicbox to compare and is let go in any case.
    if (IMusicBox* bound = imusicBox(); bound && (!soul || soul->musicbox.get() == this)) bound->DeActiveMusicbox();
    _target = nullptr;
}

void MusicBox::AscendedSoul() {
    ascending = true;
    Explosion();
}

void MusicBox::Explosion() {
    // Once only: a second break would tell the spawner twice that this box is gone.
    if (destroy) return;
    destroy = true;
    CancelInvoke();
    if (fx_explosion) fx_explosion->SetActive(true);
    Vector3 here = transform()->position();
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayDistanceSound("BreakMusicbox", 1.0f, here, true);
    EventManager* hub = EventManager::instance.get();
    PlayerEvent* player = PlayerEvent::instance.get();
    // The noise is placed at the player, not at the box.
    if (hub && player) hub->EventSound(player->transform(), kBreakNoiseReach);
    // Hides the model only; the object itself has to stay for DestroyCroutine to finish.
    if (go_root) go_root->SetActive(false);
    Release();
    StartCoroutine(DestroyCroutine());
}

// The hub hears of the end only after the wait. Until then the box still counts as a priority
// sound and as one of the spawner's living boxes.
Sequence MusicBox::DestroyCroutine() {
    co_await WaitForSeconds(kGoneAfterBreakSeconds);
    CancelInvoke();
    if (EventManager* hub = EventManager::instance.get()) {
        hub->DeActiveTheHightestPrioritySound(GetObjectInfo());
        hub->MusicBoxDestroy();
    }
    StopCoroutine(_coverOpen);
    StopCoroutine(_fadeIn);
    Destroy(gameObject());
}
