/*
 * Runs the player's survival state: breath, camera battery, the sense of a nearby monster, noise,
 * and the faint, death and respawn sequences. Update counts play time, then steps sense, breath
 * and battery in that order unless the player is dead or held. Sense and breath share one audio
 * source, and m_isPlaying decides which of them drives it. Whatever needs the player's body goes
 * through the hooks in body, tested before each call, so the state also works without a
 * controller. A death counts a chance, then leads to a respawn, a last-chance offer or the title
 * scene.
 */
#include "player/PlayerEvent.h"

#include <cmath>

#include "audio/AudioManager.h"
#include "core/Calculator.h"
#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "core/LocalLanguageSetting.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "flow/EventManager.h"
#include "engine/core/RunReport.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "ghosts/Soul.h"
#include "online/GoogleManager.h"
#include "player/CameraController.h"
#include "player/VantorInputs.h"
#include "puzzles/DeadScene.h"
#include "scenes/SceneLoader.h"
#include "ui/ActivityUI.h"
#include "ui/Fade.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"

using namespace exposure;

EXPOSURE_REGISTER(PlayerEvent)

namespace {
constexpr float kFullBattery = 100.0f;
// Well above kLowerCameraAtCharge, so a camera lowered by an empty battery cannot go straight back
// up; some charge has to return first.
constexpr float kMinBatteryToRaise = 3.0f;
constexpr float kLowerCameraAtCharge = 0.1f;
constexpr float kRechargeRateOfDrain = 0.5f;   // recharge per second, as a share of the drain
constexpr float kBatteryDisplaySeconds = 0.1f;  // HUD refresh of the battery
constexpr float kMonsterCheckSeconds = 0.1f;
constexpr float kBreathRefillRate = 0.8f;   // breath seconds regained per second
constexpr float kBreathUsableShare = 0.3f;  // share of a full breath before it may be held again
constexpr float kGaspAfterSeconds = 2.0f;   // a hold begun this long after the last one gasps
constexpr float kBreathFullGaspTime = 100.0f;
constexpr float kBreathPitchTop = 1.8f;
constexpr float kHeartbeatThreshold = 0.01f;
constexpr float kGaspVolume = 0.9f;
constexpr float kSighVolume = 0.8f;
constexpr float kHeartSourceVolume = 1.2f;  // × the effects volume
constexpr float kSoulBodyRaise = 0.8f;      // m above a soul's feet the picture aims at
constexpr float kFlashCooldownSeconds = 0.3f;
// The loss rule's fixed term: the battery an empty budget still holds, as pictures go.
constexpr float kLossRuleConstant = 15.0f;
constexpr float kBlackDeathNearness = 0.3f;
constexpr float kBlackDeathTint = 1.0f;
constexpr float kDeathFadeSeconds = 0.5f;
constexpr float kRespawnDelaySeconds = 1.0f;
constexpr float kRemainLifeLineSeconds = 3.0f;
const Color kOpaqueBlack(0, 0, 0, 1);

AudioManager* Audio() { return AudioManager::instance.get(); }

void BroadcastNearness(float nearness) {
    if (EventManager* hub = EventManager::instance.get()) hub->Action_AroundMonster.Invoke(nearness);
}

// Without a GameManager the player counts as free to act, so Update still does its work in a scene
// that has none.
bool FrozenOrHeld(const GameManager* gm) { return gm && (gm->FrozenGame || gm->DontMove); }
}  // namespace

void StructPlayerEvent::Reflect(TypeBuilder<StructPlayerEvent>& t) {
    t.Field("s_event", &StructPlayerEvent::s_event).Field("s_distance", &StructPlayerEvent::s_distance);
}

void PlayerEvent::Reflect(TypeBuilder<PlayerEvent>& t) {
    t.Field("s_PlayerEvent", &PlayerEvent::s_PlayerEvent)
        .Field("EventTimeOver", &PlayerEvent::EventTimeOver)
        .Field("m_EstimateDistance", &PlayerEvent::m_EstimateDistance)
        .Field("FlashDisturbeObject", &PlayerEvent::FlashDisturbeObject)
        .Field("cam_TakePicture", &PlayerEvent::cam_TakePicture)
        .Method("Spawn", &PlayerEvent::Spawn)
        .Method("ShowText", &PlayerEvent::ShowText)
        .Method("Init", &PlayerEvent::Init)
        .Method("SetDefault", &PlayerEvent::SetDefault)
        .Method("StopPlayerAnimation", &PlayerEvent::StopPlayerAnimation)
        .Method("PlayerDeadSecene", &PlayerEvent::PlayerDeadSecene);
}

void PlayerEvent::Awake() {
    SingletonBehaviour::Awake();
    isDead = false;
    showVideo = false;
    FlowEvents& events = FlowEvents::Get();
    events.Action_PlayerOutOfPlay.Add(this, [this] { isDead = true; });
    events.Action_PlayerFaint.Add(this, &PlayerEvent::PlayerFaint);
    // The damage is cleared along with the refill because it sets the recharge ceiling: left at
    // 30, a used battery would climb back only to about 70.
    events.Action_CameraBatteryRestore.Add(this, [this] {
        camBattery = kFullBattery;
        camPermanentDamage = 0.0f;
    });
    events.Action_PlayerStop.Add(this, [this] {
        StopPlayerAnimation();
        Action_Init.Invoke();
    });
    events.Action_QueryPlayTimer.Add(this, &PlayerEvent::AnswerPlayTimer);
    // The run report's "player" (goes with this player).
    if (isRegistered()) RunReport::Add("player", this, [this] { return ReportSection(); });
}

ReportValue PlayerEvent::ReportSection() const {
    const GameManager* gm = GameManager::Instance.get();
    return ReportValue::Record()
        .Set("position", GetPosition())
        .Set("grounded", body.live() && body.grounded ? body.grounded() : false)
        .Set("battery", camBattery)
        .Set("permanentDamage", camPermanentDamage)
        .Set("breath", _holdOnBreathTimeOut)
        .Set("chances", gm ? gm->RemainChance() : kStartingChances);
}

void PlayerEvent::Start() {
    SingletonBehaviour::Start();
    // Optional: a player state without a controller, camera kit or death scene still keeps its
    // numbers (the flow's own scenes and tests use one).
    _input = GetComponent<VantorInputs>();
    _source = GetComponent<AudioSource>();
    _cameraController = FindObjectOfType<CameraController>();
    // Every game scene carries a bare holder; a staging area placed in the house brings its own.
    for (DeadScene* scene : FindObjectsOfType<DeadScene>())
        if (!_deadScene || (scene->HasStage() && !_deadScene->HasStage())) _deadScene = scene;
    // The setting is read once here; a volume of 0.5 gives the source 0.6.
    if (_source) _source->volume = DataSet::Instance().SettingValue.Volume * kHeartSourceVolume;
    // Nearness sent out by AroundMonster comes back to this object through the hub, which is how
    // the heartbeat gets its pitch.
    if (EventManager* hub = EventManager::instance.get()) hub->Action_AroundMonster.Add(this, &PlayerEvent::PlayHeartSound);
    const GameDifficulty& diff = DataSet::Instance().GameDifficulty;
    cam_UsePerSec = diff.BatterryUsePerSec;
    cam_PermanentDamageRate = diff.BatteryPermanentDamageRate;
    // holdOnBreathTimeOut keeps the full breath in seconds, while the underscored field is what
    // remains of it. Setting both to the same value starts the player with a full breath.
    holdOnBreathTimeOut = diff.HoldOnBreath;
    _holdOnBreathTimeOut = diff.HoldOnBreath;
}

void PlayerEvent::OnDestroy() { SingletonBehaviour::OnDestroy(); }

void PlayerEvent::AnswerPlayTimer(PlayTimerQuery& query) {
    // Only the registered player's clock counts.
    if (!isRegistered()) return;
    query.answered = true;
    query.seconds = Timer;
}

void PlayerEvent::Update() {
    GameManager* gm = GameManager::Instance.get();
    // Play time counts real seconds of the main game, frozen screens included.
    if (gm && gm->GameStarted) Timer += Time::unscaledDeltaTime;
    // Past this point nothing runs for a dead or held player, so breath, battery, the noise
    // interval and the flash cooldown all stand still until play resumes.
    if (isDead || FrozenOrHeld(gm)) return;
    AroundMonster();
    CheckHoldOnBreath();
    CameraBattery();
    if (_apply_EventTimeOver > 0.0f) _apply_EventTimeOver -= Time::deltaTime;
    if (flashTimeout > 0.0f) flashTimeout -= Time::deltaTime;
}

// --- monster sense and heartbeat ---

void PlayerEvent::AroundMonster() {
    // The path query waits for this countdown, so it runs about ten times a second instead of once
    // a frame.
    t -= Time::deltaTime;
    if (t > 0.0f) return;
    t = kMonsterCheckSeconds;
    EventManager* hub = EventManager::instance.get();
    float d = std::numeric_limits<float>::infinity();
    if (hub) {
        Vector3 monster = hub->GetMonsterPosition();
        // An absent ghost reads as infinitely high: no path to ask for.
        if (std::isfinite(monster.y)) d = Calculator::GetPathDistance(GetPosition(), monster);
    }
    // A missing hub or ghost leaves d infinite, which fails this test and counts as nothing near.
    // With m_EstimateDistance at 20, a path of 5 gives a nearness of 1 - 5/20 = 0.75.
    if (d < m_EstimateDistance) {
        m_isPlaying = true;
        BroadcastNearness(Mathf::Clamp01(1.0f - d / m_EstimateDistance));
    } else if (m_isPlaying) {
        // The zero goes out once, and before m_isPlaying is cleared, because PlayHeartSound stops
        // the source only while that flag is still set.
        BroadcastNearness(0.0f);
        m_isPlaying = false;
    }
}

void PlayerEvent::PlayHeartSound(float _pitch) {
    if (!_source) return;
    if (_pitch > kHeartbeatThreshold) {
        if (!_source->isPlaying()) _source->Play();
        // The closer the monster, the faster the beat: a nearness of 0.75 plays at pitch 1.75, and
        // the top value of 1 doubles the speed.
        _source->pitch = 1.0f + _pitch;
        return;
    }
    _source->pitch = 1.0f;
    // The m_isPlaying test keeps a zero nearness from cutting off the low-breath sound, which uses
    // the same source when no monster is sensed.
    if (_source->isPlaying() && m_isPlaying) _source->Stop();
}

// --- breath ---

void PlayerEvent::CheckHoldOnBreath() {
    const float dt = Time::deltaTime;
    float& breath = _holdOnBreathTimeOut;
    const float full = holdOnBreathTimeOut;
    _holdOnBreath = _input && _input->holdOnBreath;
    if (_holdOnBreath && CanHoldOnBreath) {
        if (!playedInputHold) {
            // gaspTime runs from the start of the previous hold, through the release too. Hold for
            // 1 s, let go for 0.5 s and hold again: it reads 1.5, so there is no second gasp. A
            // breath that refilled completely sets it to 100, so the next hold gasps.
            if (gaspTime > kGaspAfterSeconds) {
                if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("Gasp", kGaspVolume, false);
                playedBreathSound = true;
            }
            playedInputHold = true;
            playedUninputHold = false;
            gaspTime = 0.0f;
        }
        breath -= dt;
        gaspTime += dt;
        if (breath < 0.0f) {
            _holdOnBreath = false;
            // With this flag down, a key still pressed falls through to the refill branch. If a
            // full breath is 10 s, holding becomes possible again above 3 s, about 3.75 s later at
            // 0.8 per second. A hold released before running out leaves the flag up and can resume
            // at once.
            CanHoldOnBreath = false;
            Log::Info("숨 참기 한계치");
        }
    } else if (breath < full) {
        breath += kBreathRefillRate * dt;
        gaspTime += dt;
        if (breath > kBreathUsableShare * full) CanHoldOnBreath = true;
        if (!playedUninputHold) {
            // The relief sound answers only a gasp that was really played, so quick taps of the
            // key stay silent on release too.
            if (playedBreathSound) {
                if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("GaspRelief", kGaspVolume, false);
                playedBreathSound = false;
            }
            playedInputHold = false;
            playedUninputHold = true;
        }
    } else {
        // A refill step can overshoot the full value slightly; the next frame without a hold lands
        // here and trims it.
        breath = full;
        CanHoldOnBreath = true;
        gaspTime = kBreathFullGaspTime;
    }
    // The guard avoids dividing by zero when the difficulty gives no breath at all; the gauge then
    // shows full.
    const float share = full > 0.0f ? breath / full : 1.0f;
    if (CustomUI::ActivityUI* hud = CustomUI::UI::activityUI.get()) hud->SetBreathGage(share, CanHoldOnBreath);
    // While a monster is sensed the heartbeat owns the source.
    if (m_isPlaying || !_source) return;
    if (breath < full) {
        if (!_source->isPlaying()) _source->Play();
        // Pitch falls as breath returns: about 1.8 when empty, 1.3 at half and close to 0.8 just
        // before full, when the sound stops.
        _source->pitch = kBreathPitchTop - share;
    } else if (_source->isPlaying()) {
        _source->Stop();
    }
}

// --- camera and battery ---

void PlayerEvent::CameraBattery() {
    const float dt = Time::deltaTime;
    if (cameraEquipState) {
        camBattery -= cam_UsePerSec * dt;
        if (camBattery <= kLowerCameraAtCharge) SetCameraUnEquip();
    } else if (camBattery < kFullBattery - camPermanentDamage) {
        // Recharge runs at half the drain, so a drain of 2 per second comes back at 1 per second.
        // The ceiling is 100 less the permanent damage: with damage at 30, charging stops at about
        // 70.
        camBattery += cam_UsePerSec * kRechargeRateOfDrain * dt;
    }
    BatteryDelayDelta += dt;
    if (BatteryDelayDelta > kBatteryDisplaySeconds) {
        if (CustomUI::StaticUI* hud = CustomUI::UI::staticUI.get()) hud->SetBattery(camBattery, camPermanentDamage);
        BatteryDelayDelta = 0.0f;
    }
}

bool PlayerEvent::CameraEquip() {
    GameManager* gm = GameManager::Instance.get();
    // Returns false when nothing was asked of the camera controller, so a caller can tell a
    // refusal from a raise.
    if ((gm && gm->DontUseCamera) || camBattery < kMinBatteryToRaise || !_cameraController) return false;
    _cameraController->EquipCamera();
    return true;
}

void PlayerEvent::SetCameraUnEquip() {
    // Makes the same EquipCamera call as raising does, so the cameraEquipState test is what limits
    // this to a camera that is up.
    if (cameraEquipState && _cameraController) _cameraController->EquipCamera();
}

bool PlayerEvent::FlashLightEquip(bool active) {
    // The flashlight cannot be switched either way while the camera is raised; the request is
    // refused and not remembered.
    if (cameraEquipState || !_cameraController) return false;
    _cameraController->FlashLight(active);
    return true;
}

void PlayerEvent::ShowVideo(VideoType type) {
    if (_cameraController) _cameraController->VideoPlayer(type);
}

void PlayerEvent::BatteryRecovery() {
    // Only the damage shrinks; the charge itself is untouched and then climbs to the new ceiling
    // in CameraBattery. Damage of 40 with a CameraRecovery of 15 becomes 25, lifting the ceiling
    // from 60 to 75.
    if (camPermanentDamage > 0.0f)
        camPermanentDamage = Mathf::Clamp(camPermanentDamage - DataSet::Instance().GameDifficulty.CameraRecovery, 0.0f, kFullBattery);
    if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("CameraUnequip", 1.0f, false);
}

float PlayerEvent::PicturesLeft() const {
    // perPicture is the permanent damage one picture does. The formula reduces to (84 - damage) /
    // perPicture + 1: with perPicture 5 and damage 40 that is 44 / 5 + 1 = 9.8 pictures.
    const float perPicture = cam_TakePicture * cam_PermanentDamageRate;
    return (kFullBattery - camPermanentDamage - (kLossRuleConstant - perPicture + 1.0f)) / perPicture;
}

void PlayerEvent::CameraTakePicture() {
    const float cost = cam_TakePicture;
    const float rate = cam_PermanentDamageRate;
    if (flashTimeout > 0.0f || camBattery < cost) return;
    EventManager* hub = EventManager::instance.get();
    if (hub) hub->Action_CameraFlash.Invoke();
    if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("CameraShutter", 1.0f, false);
    // The picture is paid for before any soul is looked up, so a miss costs the same as a hit. At
    // a cost of 10 and a rate of 0.5, the charge drops by 10 and the recharge ceiling by 5.
    camBattery -= cost;
    camPermanentDamage += cost * rate;

    Soul* soul = hub ? hub->GetSoul<Soul>(GetPosition() + Vector3(0, GetViewHeight() * 0.5f, 0)) : nullptr;
    if (soul) {
        Transform* rig = body.live() && body.viewRig ? body.viewRig() : nullptr;
        Vector3 from = rig ? rig->position() : GetPosition();
        RaycastHit hit;
        // A hit means something in the FlashDisturbeObject layers stands between the view and the
        // soul's body, so the soul is not freed although the picture has been paid for.
        if (Physics::Linecast(from, soul->GetPosition() + Vector3(0, kSoulBodyRaise, 0), hit, FlashDisturbeObject)) {
            Log::Info("승천에 실패했습니다. 부딪힌 장애물 : {0}", hit.gameObject() ? hit.gameObject()->name() : std::string());
            return;
        }
        soul->Ascention();
        if (AudioManager* audio = Audio()) audio->PlayEffectiveSound("Sigh", kSighVolume, false);
    }
    flashTimeout = kFlashCooldownSeconds;

    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->GameStarted) return;
    // The estimate keeps its fraction: 9.8 pictures against 10 souls is a loss, while 9 souls let
    // play go on. Only the main game is judged this way, as the GameStarted test above returns
    // otherwise.
    if (PicturesLeft() < static_cast<float>(gm->GetRemainSouls())) {
        // The battery can no longer free the souls that remain.
        isDead = true;
        Time::timeScale = 1.0f;
        if (CustomUI::TopUI* top = CustomUI::UI::topUI.get()) top->ShowNoSignal();
    }
}

// --- noise ---

float PlayerEvent::GetDistaceFromPlayerEvent(EnumPlayerEvent e) const {
    // The first entry for an event wins, and an event without an entry gets a distance of 0.
    for (const StructPlayerEvent& entry : s_PlayerEvent)
        if (entry.s_event == e) return entry.s_distance;
    return 0.0f;
}

void PlayerEvent::PlayerEventSound(EnumPlayerEvent _event) {
    // A change of event is heard at once, while a repeat waits out EventTimeOver. With that at 1
    // s, a second identical event after 0.4 s is dropped, but a different one at that moment goes
    // out and restarts the interval.
    if (_event != _previous_playerEvent) {
        _previous_playerEvent = _event;
        _apply_EventTimeOver = 0.0f;
    } else if (_apply_EventTimeOver > 0.0f) {
        return;
    }
    if (EventManager* hub = EventManager::instance.get()) hub->EventSound(transform(), GetDistaceFromPlayerEvent(_event));
    _apply_EventTimeOver = EventTimeOver;
}

// --- faint, death and respawn ---

void PlayerEvent::PlayerFaint(std::function<void()> action) {
    isDead = true;
    Action_Init.Invoke();
    FlashLightEquip(false);
    if (body.live() && body.faint) {
        // The action is moved into the hook, which takes over calling it; the return keeps the
        // fallback below from using the emptied function.
        body.faint(std::move(action));
        return;
    }
    // No controller to play the faint and wake-up: the player wakes at once.
    if (action) action();
}

void PlayerEvent::PlayerDeadSecene(bool white) {
    // Tested first, so that without a death scene no chance is counted and the player's state
    // stays as it was.
    if (!_deadScene) {
        Log::Error("Player Event :: Non DeadScnenScript");
        return;
    }
    Log::Error("플레이어 사망");
    if (AudioManager* audio = AudioManager::instance.get()) audio->StopBGMFadeOut();
    GameManager* gm = GameManager::Instance.get();
    // CountingChance is called once per death and its result kept, because that number alone picks
    // between respawning and the end of the game. Without a GameManager it is 0, which means the
    // end.
    const int chances = gm ? gm->CountingChance() : 0;
    if (gm) gm->CameraChange(1);
    SetDefault();
    Action_Init.Invoke();
    FlashLightEquip(false);
    isDead = true;

    if (chances > 0) {
        Log::Info("졸도");
        // The callback may run after this player is gone, so it holds a Ref and tests it instead
        // of using a bare this.
        DeadScenePaintThen(white, [self = Ref<PlayerEvent>(this)] {
            if (self) self->Spawn();
        });
        if (white) {
            // PlayHeartSound turns this into pitch 2.0 for a white death and 1.3 for a black one.
            // While isDead is set, CheckHoldOnBreath does not run and so does not change it.
            BroadcastNearness(1.0f);
        } else {
            BroadcastNearness(kBlackDeathNearness);
            if (CustomUI::ActivityUI* hud = CustomUI::UI::activityUI.get()) hud->AroundBlack(kBlackDeathTint);
        }
        return;
    }
    Log::Info("찐 죽음");
    if (GameConfig::IsPc() || lastChace) {
        GoTitleAfterDead(white);
        return;
    }
    Ref<PlayerEvent> self(this);
    if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
        top->LastChance([self, white] { if (self) self->LastChance(white); },
                        [self, white] { if (self) self->GoTitleAfterDead(white); });
    // Set once the offer has been made, so a later death that finds no chances left goes straight
    // to the title.
    lastChace = true;
}

// Takes over end and passes it to the painting. Without a death scene end is dropped, so the
// respawn or title load it carries does not happen.
void PlayerEvent::DeadScenePaintThen(bool white, std::function<void()> end) {
    if (!_deadScene) {
        Log::Error("Player Event :: Non DeadScnenScript");
        return;
    }
    if (white) _deadScene->PaintWhite(std::move(end));
    else _deadScene->PaintBlack(std::move(end));
}

void PlayerEvent::LastChance(bool white) {
    Log::Info(" 마지막 기회 여부 : {0}", lastChace);
    Ref<PlayerEvent> self(this);
    // Follows the ordinary respawn route, painting first and Spawn afterwards, but counts no
    // further chance. The Ref is tested at both levels because the player may vanish before the ad
    // ends or during the painting.
    auto revive = [self, white] {
        if (!self) return;
        self->DeadScenePaintThen(white, [self] {
            if (self) self->Spawn();
        });
        BroadcastNearness(white ? 1.0f : 0.0f);
    };
    GoogleManager* ads = GoogleManager::instance.get();
    // Refused (offline, no service): the offer stays on screen for another answer.
    if (ads && ads->ShowAd(revive))
        if (CustomUI::TopUI* top = CustomUI::UI::topUI.get()) top->LastChanceActive(false);
}

void PlayerEvent::GoTitleAfterDead(bool white) {
    if (!GameConfig::IsPc()) {
        if (CustomUI::TopUI* top = CustomUI::UI::topUI.get()) top->LastChanceActive(false);
        Ref<PlayerEvent> self(this);
        GoogleManager* ads = GoogleManager::instance.get();
        // An accepted ad leaves the painting to its callback, hence the return. A refused ad, or
        // no ad service, falls through to the direct call below, so the title does not depend on
        // an ad.
        if (ads && ads->ShowAd([self, white] {
                if (self) self->DeadScenePaint(white);
            }))
            return;
    }
    DeadScenePaint(white);
}

void PlayerEvent::DeadScenePaint(bool white) {
    // The title scene is requested from the painting's end callback, which keeps the death picture
    // on screen until it is done.
    DeadScenePaintThen(white, [] { ::SceneLoader::LoadLoaderScene("titleScene", nullptr); });
}

void PlayerEvent::Spawn() {
    Fade::FadeSetting(true, kDeathFadeSeconds, kOpaqueBlack);
    if (GameManager* gm = GameManager::Instance.get()) gm->CameraChange(0);
    FlashLightEquip(true);
    // Death faded the music out, so it has to be started again here.
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayBGMSound("AmbientScary");
    // The remaining-life line is passed along as the spawn's action, so it waits for the
    // controller's respawn sequence instead of showing during the fade.
    if (body.live() && body.spawn) body.spawn(kRespawnDelaySeconds, [self = Ref<PlayerEvent>(this)] {
        if (self) self->ShowText();
    });
}

void PlayerEvent::ShowText() {
    GameManager* gm = GameManager::Instance.get();
    CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get();
    if (!gm || !lines) return;
    LocalLanguageSetting& text = LocalLanguageSetting::Instance();
    std::string line;
    // Only 2, 1 and 0 remaining chances have a line; any other count returns before the HUD is
    // touched.
    switch (gm->RemainChance()) {
        case 2: line = text.GetLocalText("Tip", "RemainLife2"); break;
        case 1: line = text.GetLocalText("Tip", "RemainLife1"); break;
        case 0: line = text.GetLocalText("Tip", "RemainLife0"); break;
        default: return;
    }
    lines->EnterLine(line, kRemainLifeLineSeconds, false);
    lines->ShowLine();
}

void PlayerEvent::Init() {
    // With both played flags cleared, the next frame treats a hold or a release as newly begun.
    _holdOnBreath = false;
    playedInputHold = false;
    playedUninputHold = false;
    if (CustomUI::ActivityUI* hud = CustomUI::UI::activityUI.get()) hud->SetBreathGage(1.0f, true);
    Action_Init.Invoke();
}

// --- position, view and the controller's forwards ---

Vector3 PlayerEvent::GetPosition() const { return transform()->position(); }

float PlayerEvent::GetViewHeight() const {
    Transform* rig = body.live() && body.viewRig ? body.viewRig() : nullptr;
    // This is a world Y coordinate: the view rig's, or the player's own position when no
    // controller is linked.
    return rig ? rig->position().y : GetPosition().y;
}

void PlayerEvent::SetPostition(Vector3 position) {
    // A linked controller makes the move itself; the transform is written directly only when there
    // is none.
    if (body.live() && body.setPosition) body.setPosition(position);
    else transform()->SetPosition(position);
}

void PlayerEvent::SetRotation(Quaternion rotation) { transform()->SetRotation(rotation); }

Vector2 PlayerEvent::GetRotationCameraView() const {
    // X is the pitch and Y the turn, in degrees. Without a controller there is no pitch to read,
    // so it is given as 0.
    return body.live() && body.rotationCameraView ? body.rotationCameraView() : Vector2(0, transform()->eulerAngles().y);
}

void PlayerEvent::SetCameraView(Vector2 vector2) {
    if (body.live() && body.setCameraView) body.setCameraView(vector2);
}

void PlayerEvent::StopPlayerAnimation() {
    if (body.live() && body.animationIdle) body.animationIdle();
}

void PlayerEvent::GrabOff() {
    if (body.live() && body.grabOff) body.grabOff(0.0f);
}

void PlayerEvent::DestroyGrabedItem() {
    if (body.live() && body.destroyGrabbedItem) body.destroyGrabbedItem();
}

void PlayerEvent::SetDefault() {
    if (body.live() && body.setDefaultTransform) body.setDefaultTransform();
}
