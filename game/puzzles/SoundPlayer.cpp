/*
 * A toggle for music: one use plays the start sound and loops a random track, the next stops it
 * and plays the stop sound, with the play flag deciding which. Both volumes come from the music
 * setting, and SoundChange reapplies it to the running track whenever the settings broadcast a
 * change. PlayerEvent's Init broadcast silences the source.
 */
#include "puzzles/SoundPlayer.h"

#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "core/Setting.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "player/PlayerEvent.h"
#include "ui/StaticUI.h"

using namespace exposure;

EXPOSURE_REGISTER(SoundPlayer)

namespace {
constexpr size_t kFirstTrack = 2;       // clip_Bgm: start, stop, then the tracks
constexpr float kNeedleVolume = 0.7f;   // times the music volume
constexpr float kTrackVolume = 0.6f;
constexpr int16_t kHintedStarts = 2;    // starts that give a hint
constexpr int kHintLines = 3;           // "SoundPlayer0" .. "SoundPlayer2"
constexpr float kHintSeconds = 5.0f;

float MusicVolume() { return DataSet::Instance().SettingValue.BGMVoulme; }
}  // namespace

void SoundPlayer::Reflect(TypeBuilder<SoundPlayer>& t) {
    t.Base<ExpandObject>().Field("clip_Bgm", &SoundPlayer::clip_Bgm).Field("_source", &SoundPlayer::_source);
    t.Method("SoundChange", &SoundPlayer::SoundChange).Method("SoundStop", &SoundPlayer::SoundStop);
}

void SoundPlayer::Init() {
    if (!_source) _source = GetComponent<AudioSource>();
    // Checked only after the lookup above, so a source on the same object satisfies the
    // requirement without being configured.
    RequireReferences(this, {{"_source (an AudioSource on its object)", _source}});
    Setting::Action_SoundChanger().Add(this, &SoundPlayer::SoundChange);
    PlayerEvent::Action_Init.Add(this, &SoundPlayer::SoundStop);
    ExpandObject::Init();
}

void SoundPlayer::OnDestroy() {
    // The two events do not belong to this object, so the subscriptions made in Init are taken
    // back when it goes.
    Setting::Action_SoundChanger().RemoveAll(this);
    PlayerEvent::Action_Init.RemoveAll(this);
}

bool SoundPlayer::Func(const std::string&) {
    // At least three clips are needed. Past this check, indexes 0 and 1 and one track exist,
    // though a single entry may still be null.
    if (clip_Bgm.size() <= kFirstTrack) {
        Log::Warning("음악을 없습니다.");
        return false;
    }
    Log::Info("음악을 재생합니다.");
    if (!_source) return false;
    if (play) {
        _source->Stop();
        if (clip_Bgm[1]) _source->PlayOneShot(clip_Bgm[1], MusicVolume() * kNeedleVolume);
        play = false;
        return true;
    }
    if (clip_Bgm[0]) _source->PlayOneShot(clip_Bgm[0], MusicVolume() * kNeedleVolume);
    // The upper bound is exclusive: with five clips the draw gives 2, 3 or 4.
    _source->clip = clip_Bgm[static_cast<size_t>(Random::Range(static_cast<int>(kFirstTrack), static_cast<int>(clip_Bgm.size())))];
    _source->volume = MusicVolume() * kTrackVolume;
    _source->loop = true;
    _source->Play();
    play = true;
    ++PlayCount;
    // PlayCount is already raised here, so starts 1 and 2 give a hint and start 3 does not.
    if (PlayCount <= kHintedStarts) {
        if (CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get()) {
            lines->EnterLine(LocalLanguageSetting::Instance().GetLocalText("Tip", fmt::format("SoundPlayer{0}", Random::Range(0, kHintLines))),
                             kHintSeconds, true);
            lines->ShowLine();
        }
    }
    return true;
}

void SoundPlayer::SoundChange() {
    if (_source) _source->volume = MusicVolume() * kTrackVolume;
}

void SoundPlayer::SoundStop() {
    if (_source) _source->Stop();
}
