#pragma once
// Sound sources, the listener and the mixer, on OpenAL Soft.
//
// Device: a window run opens the system's default device; a headless run (or a run whose
// default device cannot be opened) uses OpenAL Soft's loopback device, which mixes into
// memory and plays nothing. Each frame the loopback device renders exactly the frame's
// unscaled delta time, so playback, clip ends and "is playing" advance in real time as with
// a sound card; tests can capture that mix to check what plays and how loud.
//
// Distance: our own linear roll-off (1 up to minDistance, 0 at maxDistance) blended with
// 2D by spatialBlend; OpenAL's own distance model is off and only pans.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AudioClip.h"
#include "engine/core/LiveCounts.h"
#include "engine/core/Vector.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Subsystem.h"

namespace exposure {

class AudioSource;
class AudioListener;
template <typename T>
class TypeBuilder;

class AudioSystem : public Subsystem {
public:
    static constexpr int kMixRate = 48000;
    static constexpr int kMixChannels = 2;
    static constexpr int kOneShotVoices = 32;

    explicit AudioSystem(World& world);
    ~AudioSystem() override;
    static AudioSystem& Get();  // the current world's

    // True when mixing into memory (headless or no sound card).
    bool loopback() const { return _loopback; }
    bool hasDevice() const { return _context != nullptr; }

    // 9. Audio positions and gains update; the loopback device renders the frame.
    void OnLateFrame() override;
    int Order() const override { return 100; }  // after the virtual camera moved the camera

    // Renders `seconds` of mix on the loopback device (OnLateFrame does this every frame).
    void Render(float seconds);
    // Keeps every rendered sample (interleaved stereo floats) until TakeCapture.
    void StartCapture();
    std::vector<float> TakeCapture();
    // Root mean square of interleaved samples.
    static float Rms(const std::vector<float>& samples, size_t begin = 0, size_t end = SIZE_MAX);

    // Master volume (the listener's).
    void SetMasterVolume(float v);
    float masterVolume() const { return _masterVolume; }

    AudioListener* listener() const { return _listener; }
    size_t activeSourceCount() const { return _active.size(); }

    // --- used by AudioSource and AudioListener ---
    uint32_t CreateVoice();
    void DeleteVoice(uint32_t voice);
    uint32_t BufferFor(const AudioClip& clip);
    void Activate(AudioSource* s);
    void Deactivate(AudioSource* s);
    void Forget(AudioSource* s);  // destroyed: stop its one-shots
    void SetListener(AudioListener* l) { _listener = l; }
    void ClearListener(AudioListener* l) {
        if (_listener == l) _listener = nullptr;
    }
    bool PlayOneShot(AudioSource* owner, const AudioClip& clip, float volumeScale);
    void StopOneShots(AudioSource* owner, bool pause, bool resume);
    bool OneShotsPlaying(const AudioSource* owner) const;
    // Gain and listener-relative position of a source now.
    float GainOf(const AudioSource& s) const;
    Vector3 RelativePositionOf(const AudioSource& s) const;

private:
    struct OneShot {
        uint32_t voice = 0;
        AudioSource* owner = nullptr;
        float scale = 1.0f;
        uint64_t started = 0;
    };
    void UpdateListener();
    void UpdateVoice(uint32_t voice, const AudioSource& s, float scale);

    void* _device = nullptr;   // ALCdevice*
    void* _context = nullptr;  // ALCcontext*
    bool _loopback = false;
    void* _render = nullptr;   // alcRenderSamplesSOFT
    double _pendingFrames = 0.0;
    std::vector<float> _mix;
    bool _capturing = false;
    std::vector<float> _capture;
    float _masterVolume = 1.0f;

    AudioListener* _listener = nullptr;
    std::vector<AudioSource*> _active;      // enabled sources, updated every frame
    std::vector<AudioSource*> _withVoice;   // every source holding a voice
    std::vector<OneShot> _oneShots;
    uint64_t _oneShotCounter = 0;
    std::unordered_map<uint64_t, uint32_t> _buffers;  // clip id -> AL buffer
};

class AudioSource : public Behaviour {
public:
    static void Reflect(TypeBuilder<AudioSource>& t);
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0.0f;  // 0: 2D, 1: fully 3D
    float minDistance = 1.0f;
    float maxDistance = 500.0f;

    // Starts the clip from the beginning (resumes nothing: see UnPause).
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;  // the clip or a one-shot of this source is playing
    // Playback position in seconds of the clip.
    float time() const;
    void SetTime(float seconds);
    // Plays a clip once on a shared voice, at this source's volume times volumeScale.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // --- used by AudioSystem ---
    uint32_t voice() const { return _voice; }
    void DropVoice() { _voice = 0; _boundClip = 0; }
    void PushState(AudioSystem& system);

private:
    bool EnsureVoice();
    void BindClip();
    uint32_t _voice = 0;
    uint64_t _boundClip = 0;
    float _pushedPitch = -1.0f;
    int _pushedLoop = -1;
    [[no_unique_address]] LiveCounted<LiveKind::AudioSource> _counted;
};

// The ears of the scene; one at a time (the last enabled wins).
class AudioListener : public Behaviour {
public:
    static void Reflect(TypeBuilder<AudioListener>& t);
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace exposure
