#pragma once
// The scene's single player of named sounds: background music (cross-faded), effects,
// distance sounds, interface sounds and footsteps.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

struct Sound {
    static void Reflect(exposure::TypeBuilder<Sound>& t);
    std::string name;
    std::shared_ptr<exposure::AudioClip> clip;
    float volume = 1.0f;
};

struct DistanceSound {
    static void Reflect(exposure::TypeBuilder<DistanceSound>& t);
    Sound sound;
    float heardDistance = 10.0f;
    float minVolume = 0.0f;
};

struct FootSound {
    static void Reflect(exposure::TypeBuilder<FootSound>& t);
    std::string name;
    std::vector<std::shared_ptr<exposure::AudioClip>> clip_foots;
    float volume_foot = 1.0f;
    std::shared_ptr<exposure::AudioClip> clip_jump;
    float volume_jump = 1.0f;
};

// A second manager destroys its own object at once; the scene's own manager stays.
class AudioManager : public SingletonBehaviour<AudioManager, DuplicatePolicy::DestroyNewcomer> {
public:
    static void Reflect(exposure::TypeBuilder<AudioManager>& t);
    static inline exposure::Ref<AudioManager>& instance = _instance;

    std::vector<FootSound> footSounds;
    std::vector<exposure::Ref<exposure::AudioSource>> footSource;
    std::vector<Sound> bgmSound;
    std::vector<exposure::Ref<exposure::AudioSource>> BgmSources;
    std::string currentBgmName;
    std::vector<Sound> effectiveSound;
    std::vector<exposure::Ref<exposure::AudioSource>> effectiveSource;
    std::vector<DistanceSound> distanceSound;
    std::vector<exposure::Ref<exposure::AudioSource>> distanceSource;
    std::vector<Sound> uiSound;
    std::vector<exposure::Ref<exposure::AudioSource>> uiSource;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void PlayBGMSound(const std::string& name);
    void StopBGMFadeOut();
    void BGMAllStop();
    void PlayEffectiveSound(const std::string& name, float volume = 1.0f, bool overwrite = true);
    void StopEffectiveSound(const std::string& name);
    // Seconds of the clip, or -1 when not heard (unknown name, out of range, another floor).
    float PlayDistanceSound(const std::string& name, float volume, exposure::Vector3 from, bool floorGap = false);
    void StopDistanceSound(const std::string& name);
    void PlayUISound(const std::string& name, float volume = 1.0f);
    void PlayFootSound(const std::string& name, bool jump);
    void FootSoundPlay(const std::shared_ptr<exposure::AudioClip>& clip, float volume);
    void SetFootVolume(float volume);
    void SoundChangeEvent();

    int bgmSourceIndex() const { return _bgmSourceIndex; }

private:
    exposure::Sequence BGMFadeInCroutine(int k);
    exposure::Sequence BGMFadeOutCroutine(int index);
    // One fade at a time per music source: a new fade on a source ends the one before.
    void StopBgmFade(int index);
    exposure::Coroutine _bgmFade[2];

    int _foot_clipIdx = 0;
    float _foot_volume = 0.5f;
    int _bgmSourceIndex = 0;
    int currentBGMIndex = 0;
};
