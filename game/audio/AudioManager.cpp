/*
 * Plays music, effects, interface sounds, distance sounds and footsteps by looking names up in
 * reflected tables. Awake connects music and effects to the flow events, and Start makes one
 * source per row of the effect, distance and interface tables, so row i plays on source i and
 * those tables must keep their order afterwards. Music alternates between two sources, which lets
 * one track fade out under the next, with one tracked fade per source. Footsteps rotate through
 * their own list of sources. Volumes multiply the table's value by the player's setting, and most
 * calls add a factor of their own.
 */
#include "AudioManager.h"

#include "flow/FlowEvents.h"

#include <algorithm>
#include <cmath>

#include "core/Calculator.h"
#include "core/DataSet.h"
#include "player/PlayerEvent.h"
#include "core/Setting.h"

using namespace exposure;

EXPOSURE_REGISTER(AudioManager)

void Sound::Reflect(TypeBuilder<Sound>& t) {
    t.Field("name", &Sound::name).Field("clip", &Sound::clip).Field("volume", &Sound::volume);
}

void DistanceSound::Reflect(TypeBuilder<DistanceSound>& t) {
    t.Field("sound", &DistanceSound::sound)
        .Field("heardDistance", &DistanceSound::heardDistance)
        .Field("minVolume", &DistanceSound::minVolume);
}

void FootSound::Reflect(TypeBuilder<FootSound>& t) {
    t.Field("name", &FootSound::name)
        .Field("clip_foots", &FootSound::clip_foots)
        .Field("volume_foot", &FootSound::volume_foot)
        .Field("clip_jump", &FootSound::clip_jump)
        .Field("volume_jump", &FootSound::volume_jump);
}

void AudioManager::Reflect(TypeBuilder<AudioManager>& t) {
    t.Field("footSounds", &AudioManager::footSounds)
        .Field("footSource", &AudioManager::footSource)
        .Field("bgmSound", &AudioManager::bgmSound)
        .Field("effectiveSound", &AudioManager::effectiveSound)
        .Field("distanceSound", &AudioManager::distanceSound)
        .Field("uiSound", &AudioManager::uiSound);
    t.Method("StopBGMFadeOut", &AudioManager::StopBGMFadeOut)
        .Method("BGMAllStop", &AudioManager::BGMAllStop)
        .Method("SoundChangeEvent", &AudioManager::SoundChangeEvent);
}

namespace {

// Music fades, in fractions of full volume per second: in over 2 s of game time, out on real time.
constexpr float kBgmFadeInPerSecond = 0.5f;
// Subtracted from the source's actual volume, so a quiet track ends sooner: from 1.0 it takes
// about 1.4 s, from 0.35 half a second.
constexpr float kBgmFadeOutPerSecond = 0.7f;

// Looks at direct children only and takes the first with this name; a deeper object of the same
// name is not found and a new holder is made.
GameObject* ChildNamed(GameObject* parent, const char* name) {
    for (Transform* child : parent->transform()->children())
        if (child->gameObject()->name() == name) return child->gameObject();
    // A template without the holder still gets working sources.
    Log::Warning("AUDIOMANAGER :: {0} 오브젝트가 없어 새로 만듭니다.", name);
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

Ref<AudioSource> NewSource(GameObject* holder, const std::shared_ptr<AudioClip>& clip) {
    auto* src = holder->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->clip = clip;
    return src;
}

// Gives null instead of reading past the end, which covers a table row without a source. A
// negative index cast to size_t becomes huge and gives null too.
AudioSource* At(const std::vector<Ref<AudioSource>>& sources, size_t i) {
    return i < sources.size() ? sources[i].get() : nullptr;
}

// Read from the DataSet on each call, so a changed setting counts from the next sound or the next
// step of a fade-in.
float BgmVolume() { return DataSet::Instance().SettingValue.BGMVoulme; }
float EffectVolume() { return DataSet::Instance().SettingValue.Volume; }

}  // namespace

void AudioManager::Awake() {
    SingletonBehaviour::Awake();
    if (!isRegistered()) return;  // a newcomer on its way out
    FlowEvents& events = FlowEvents::Get();
    events.Action_PlayBGM.Add(this, &AudioManager::PlayBGMSound);
    events.Action_PlayEffect.Add(this, &AudioManager::PlayEffectiveSound);
}

void AudioManager::Start() {
    SingletonBehaviour::Start();
    if (!isRegistered()) return;
    GameObject* effective = ChildNamed(gameObject(), "EffectiveSound");
    GameObject* bgm = ChildNamed(gameObject(), "BGMSound");
    GameObject* distance = ChildNamed(gameObject(), "DistanceSound");
    GameObject* ui = ChildNamed(gameObject(), "UISound");

    BgmSources.clear();
    // Music sources are collected from the holder, not made here. A holder that ChildNamed just
    // created has none, so the warning below appears and music stays silent.
    for (AudioSource* s : bgm->GetComponents<AudioSource>()) BgmSources.emplace_back(s);
    if (BgmSources.size() < 2) Log::Warning("AUDIOMANAGER :: BGMSound 에 오디오 소스가 두 개 필요합니다.");

    // Every source is made here, once, so playing a sound never allocates.
    effectiveSource.clear();
    // Pushed in table order, one per row even when the clip is empty: the play and stop methods
    // use the row's index to find its source.
    for (const Sound& s : effectiveSound) effectiveSource.push_back(NewSource(effective, s.clip));
    distanceSource.clear();
    for (const DistanceSound& s : distanceSound) distanceSource.push_back(NewSource(distance, s.sound.clip));
    uiSource.clear();
    for (const Sound& s : uiSound) uiSource.push_back(NewSource(ui, s.clip));

    Setting::Action_SoundChanger().Add(this, &AudioManager::SoundChangeEvent);
}

void AudioManager::OnDestroy() {
    // Detached before the base class tears down, so a later volume change cannot call into a
    // destroyed manager.
    Setting::Action_SoundChanger().Remove(this, &AudioManager::SoundChangeEvent);
    SingletonBehaviour::OnDestroy();
}

// --- background music ---

void AudioManager::PlayBGMSound(const std::string& name) {
    // Asking for the current track again does not restart it. Once a fade-out has cleared the
    // name, the same track can be started anew.
    if (name == currentBgmName) return;
    int k = -1;
    for (size_t i = 0; i < bgmSound.size(); ++i) {
        if (bgmSound[i].name == name) {
            k = static_cast<int>(i);
            break;
        }
    }
    if (k < 0) {
        Log::Warning("BGM 사운드가 없습니다. {0}", name);
        return;
    }
    // An empty name means no track is current, though an old one may still be fading out. That one
    // is cut off at once and its source reused; otherwise the two tracks overlap on different
    // sources.
    if (currentBgmName.empty()) {
        BGMAllStop();
    } else {
        StopBGMFadeOut();
        // Moved on only after StopBGMFadeOut, which reads the index to know what to lower. With
        // source 0 playing, 0 fades out and the new track starts on 1; the next change goes back
        // to 0.
        _bgmSourceIndex = (_bgmSourceIndex + 1) % 2;
    }
    currentBGMIndex = k;
    StopBgmFade(_bgmSourceIndex);  // a fade-out still running on this source would stop the new track
    _bgmFade[_bgmSourceIndex] = StartCoroutine(BGMFadeInCroutine(k));
    // Written after StopBGMFadeOut, because the fade-out coroutine clears the name when it begins.
    currentBgmName = bgmSound[static_cast<size_t>(k)].name;
}

Sequence AudioManager::BGMFadeInCroutine(int k) {
    Log::Warning("BGM 사운드를 재생합니다. 현재 사운드 트랙 인덱스 {0}", k);
    AudioSource* src = At(BgmSources, static_cast<size_t>(_bgmSourceIndex));
    if (!src || k < 0 || static_cast<size_t>(k) >= bgmSound.size()) co_return;
    // The source can disappear while the coroutine is suspended, so it is held as a Ref and tested
    // after each wait.
    Ref<AudioSource> source(src);
    // Copied: the table may change while the fade waits for its frames.
    const float trackVolume = bgmSound[static_cast<size_t>(k)].volume;
    float t = 0.0f;
    source->volume = 0.0f;
    source->clip = bgmSound[static_cast<size_t>(k)].clip;
    source->Play();
    while (t < 1.0f) {
        if (!source) co_return;
        // The setting is read each frame, so a change during the fade is followed. With a setting
        // of 0.5 and a track volume of 0.8, one second in t is 0.5 and the volume 0.2, on the way
        // to 0.4.
        source->volume = t * BgmVolume() * trackVolume;
        t += kBgmFadeInPerSecond * Time::deltaTime;
        co_await NextFrame();
    }
    // The loop ends as soon as t reaches 1, without applying that value, so the full volume is set
    // here.
    if (source) source->volume = BgmVolume() * trackVolume;
}

void AudioManager::StopBGMFadeOut() {
    if (currentBgmName.empty()) return;
    // Copied and passed by value, since PlayBGMSound switches _bgmSourceIndex while this fade
    // still has frames to run.
    int index = _bgmSourceIndex;
    StopBgmFade(index);  // an unfinished fade-in would keep raising what we lower
    _bgmFade[index] = StartCoroutine(BGMFadeOutCroutine(index));
}

Sequence AudioManager::BGMFadeOutCroutine(int index) {
    Log::Warning("BGM 사운드를 중지시킵니다. / 현재 소스 인덱스 {0}", index);
    currentBgmName.clear();
    AudioSource* src = At(BgmSources, static_cast<size_t>(index));
    if (!src) co_return;
    Ref<AudioSource> source(src);
    // Starts from the present level, so breaking into a fade-in at 0.2 goes down from 0.2 without
    // a jump. At volume 0 the loop is skipped and the source stops directly.
    float v = source->volume;
    while (v > 0.0f) {
        if (!source) co_return;
        source->volume = v;
        v -= kBgmFadeOutPerSecond * Time::unscaledDeltaTime;  // real time: the music fades out while frozen too
        co_await NextFrame();
    }
    if (source) source->Stop();
}

// Ends only the coroutine: the source goes on playing at the volume it had reached. The handle is
// emptied so that a finished fade is not stopped later.
void AudioManager::StopBgmFade(int index) {
    Coroutine& c = _bgmFade[index];
    if (c.IsRunning()) StopCoroutine(c);
    c = {};
}

void AudioManager::BGMAllStop() {
    StopAllCoroutines();
    // StopAllCoroutines has ended both fades, so their handles are dropped as well.
    _bgmFade[0] = {};
    _bgmFade[1] = {};
    for (const Ref<AudioSource>& s : BgmSources)
        if (s) s->Stop();
}

void AudioManager::SoundChangeEvent() {
    Log::Info("사운드 매니저 사운드가 변경됩니다.");
    AudioSource* src = At(BgmSources, static_cast<size_t>(_bgmSourceIndex));
    if (!src || currentBGMIndex < 0 || static_cast<size_t>(currentBGMIndex) >= bgmSound.size()) return;
    // Sets the level a finished fade-in would have. A fade still running on this source writes its
    // own value over it on its next frame.
    src->volume = BgmVolume() * bgmSound[static_cast<size_t>(currentBGMIndex)].volume;
}

// --- effects, interface sounds, distance sounds ---

void AudioManager::PlayEffectiveSound(const std::string& name, float volume, bool overwrite) {
    for (size_t i = 0; i < effectiveSound.size(); ++i) {
        if (effectiveSound[i].name != name) continue;
        AudioSource* src = At(effectiveSource, i);
        if (!src) return;
        // A row at 0.8, a caller's 0.5 and a setting of 0.5 give 0.2. This is set even when the
        // sound is already playing and not restarted, so a repeated call changes its loudness
        // midway.
        src->volume = effectiveSound[i].volume * volume * EffectVolume();
        if (overwrite || !src->isPlaying()) src->Play();
        return;
    }
    Log::Warning("AUDIOMANAGER :: EFFECTIVE : {0} 이 없습니다.", name);
}

void AudioManager::StopEffectiveSound(const std::string& name) {
    // Goes on past the first match, so rows sharing a name are all stopped, while playing uses
    // only the first.
    for (size_t i = 0; i < effectiveSound.size(); ++i)
        if (effectiveSound[i].name == name)
            if (AudioSource* src = At(effectiveSource, i)) src->Stop();
}

void AudioManager::PlayUISound(const std::string& name, float volume) {
    for (size_t i = 0; i < uiSound.size(); ++i) {
        if (uiSound[i].name != name) continue;
        AudioSource* src = At(uiSource, i);
        if (!src) return;
        src->volume = uiSound[i].volume * volume * EffectVolume();
        // Has no overwrite choice: a sound still running is left to finish, with just its volume
        // updated.
        if (!src->isPlaying()) src->Play();
        return;
    }
    Log::Warning("{0} 에 해당하는 사운드가 없습니다.", name);
}

// Returns the clip's length when the sound plays or was already playing, 0 when the row has no
// clip, and -1 when nothing is played: unknown name, no player, rejected height, out of range or
// no source.
float AudioManager::PlayDistanceSound(const std::string& name, float volume, Vector3 from, bool floorGap) {
    size_t i = 0;
    while (i < distanceSound.size() && distanceSound[i].sound.name != name) ++i;
    if (i == distanceSound.size()) {
        Log::Warning("DistanceSound :: {0} 사운드가 존재하지 않음", name);
        return -1.0f;
    }
    // Nobody to hear it.
    if (!PlayerEvent::instance) return -1.0f;
    const Vector3 player = PlayerEvent::instance->GetPosition();
    // With floorGap true the height test is skipped and only the distance decides.
    if (!floorGap && !Calculator::GetBetweenHeight(from, player)) return -1.0f;

    const DistanceSound& entry = distanceSound[i];
    const float d = Vector3::Distance(from, player);
    if (d > entry.heardDistance) return -1.0f;
    // A heardDistance of 0 gets this far only at distance 0; the ratio is then set to 1 to avoid
    // dividing zero by zero, which leaves minVolume as the level.
    const float ratio = entry.heardDistance > 0.0f ? d / entry.heardDistance : 1.0f;
    float a = 1.0f - std::min(ratio, 1.0f);
    // Falls off linearly down to a floor. With heardDistance 10 and minVolume 0.1, distance 4
    // gives 0.6 and distance 9.5 gives 0.05, raised to 0.1. Past 10 the method has already
    // returned, so the floor does not carry further.
    if (a < entry.minVolume) a = entry.minVolume;

    AudioSource* src = At(distanceSource, i);
    if (!src) return -1.0f;
    // Worked out once per call and not followed afterwards. Calling again while the sound runs
    // updates the volume for the player's new position without restarting it.
    src->volume = a * (entry.sound.volume * volume) * EffectVolume();
    if (!src->isPlaying()) src->Play();
    return entry.sound.clip ? entry.sound.clip->length() : 0.0f;
}

void AudioManager::StopDistanceSound(const std::string& name) {
    for (size_t i = 0; i < distanceSound.size(); ++i)
        if (distanceSound[i].sound.name == name)
            if (AudioSource* src = At(distanceSource, i)) src->Stop();
}

// --- footsteps ---

void AudioManager::PlayFootSound(const std::string& name, bool jump) {
    for (const FootSound& f : footSounds) {
        if (f.name != name) continue;
        if (jump) {
            FootSoundPlay(f.clip_jump, f.volume_jump);
        } else if (!f.clip_foots.empty()) {
            // The upper bound must be exclusive for the index to be valid: three clips give 0, 1
            // or 2. A row without step clips stays silent and logs nothing.
            const int pick = Random::Range(0, static_cast<int>(f.clip_foots.size()));
            FootSoundPlay(f.clip_foots[static_cast<size_t>(pick)], f.volume_foot);
        }
        return;
    }
    Log::Warning("FOOT 사운드가 없습니다.");
}

void AudioManager::FootSoundPlay(const std::shared_ptr<AudioClip>& clip, float volume) {
    if (footSource.empty()) return;
    const size_t n = footSource.size();
    // Wrapped before use because the list may have shrunk since the last step: index 3 with two
    // sources becomes 1.
    _foot_clipIdx = static_cast<int>(static_cast<size_t>(_foot_clipIdx) % n);
    if (AudioSource* src = footSource[static_cast<size_t>(_foot_clipIdx)].get()) {
        // Foot sources are shared by all rows, so the clip is assigned at every step. An empty
        // slot is skipped, but the index still moves on.
        src->clip = clip;
        src->volume = _foot_volume * volume * EffectVolume();
        src->Play();
    }
    // Consecutive steps overlap on different sources.
    _foot_clipIdx = static_cast<int>((static_cast<size_t>(_foot_clipIdx) + 1) % n);
}

// Counts from the next step or jump; one already sounding keeps its volume. The value is not
// clamped here.
void AudioManager::SetFootVolume(float volume) { _foot_volume = volume; }
