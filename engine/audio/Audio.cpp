/*
 * Mixes the scene's sound through OpenAL: a source holds one voice for its main clip, while
 * one-shots borrow from a fixed pool owned by the system. A source gets its voice on first need,
 * binds the buffer cached for its clip, pushes its state and then plays. Once a frame OnLateFrame
 * refreshes active sources and owned one-shots, then renders that frame if the device is the
 * loopback one. The system keeps raw pointers to sources and the listener, so these must withdraw
 * through Forget or ClearListener before they go. Voice 0 and buffer 0 mean "none" throughout.
 */
#include "Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace exposure {

namespace {
ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }

// The minD test comes first, so a range with maxD <= minD gives full gain inside minD and silence
// beyond it, and never divides by zero. With 1 and 500, a distance of 250.5 gives 1 - 249.5 / 499
// = 0.5.
float LinearRolloff(float d, float minD, float maxD) {
    if (d <= minD) return 1.0f;
    if (d >= maxD || maxD <= minD) return 0.0f;
    return 1.0f - (d - minD) / (maxD - minD);
}
}  // namespace

// --- AudioSystem --------------------------------------------------------------------------

AudioSystem::AudioSystem(World& world) : Subsystem(world) {
    // OpenAL Soft reads this before opening anything: keep its chatter out of our logs.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // The first three pairs fix the sample format and rate, which a loopback context must be told.
    // A real device gets the list from attrs + 6, starting at ALC_MONO_SOURCES, and so keeps its
    // own format and rate.
    ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                      ALC_FREQUENCY, kMixRate, ALC_MONO_SOURCES, 1024, ALC_STEREO_SOURCES, 64,
                      ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    if (!world.options().headless) {
        if (ALCdevice* d = alcOpenDevice(nullptr)) {
            if (ALCcontext* c = alcCreateContext(d, attrs + 6)) {
                _device = d;
                _context = c;
            } else {
                alcCloseDevice(d);
            }
        }
        if (!_context) Log::Warning("audio: no sound device could be opened; mixing silently");
    }
    // Reached when headless or when the real device or its context failed. The loopback entry
    // points belong to an extension, so they are looked up at run time; _render is kept for
    // Render.
    if (!_context && alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        _render = reinterpret_cast<void*>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (ALCdevice* d = open ? open(nullptr) : nullptr) {
            if (ALCcontext* c = alcCreateContext(d, attrs)) {
                _device = d;
                _context = c;
                _loopback = true;
            } else {
                alcCloseDevice(d);
            }
        }
    }
    if (!_context) {
        Log::Error("audio: OpenAL could not create a device; sounds will not play");
        return;
    }
    // The al* calls below act on the current context, so this has to precede them and the voice
    // creation.
    alcMakeContextCurrent(Ctx(_context));
    alDistanceModel(AL_NONE);  // we attenuate ourselves (linear roll-off with 2D/3D blend)
    alDopplerFactor(0.0f);
    // Reserves 48000 * 2 / 10 = 9600 floats, or 4800 stereo frames. Render takes its slice size
    // from this capacity, so it must not be zero.
    _mix.reserve(static_cast<size_t>(kMixRate) * kMixChannels / 10);
    _oneShots.resize(kOneShotVoices);
    for (auto& o : _oneShots) {
        o.voice = CreateVoice();
        // AL clamps a source's gain to AL_MAX_GAIN, which starts at 1. Raising it lets a
        // volumeScale above 1 make a one-shot louder.
        alSourcef(o.voice, AL_MAX_GAIN, 8.0f);
    }
}

// Voices go before buffers, because AL refuses to delete a buffer still attached to a source. Each
// source also drops its voice number, so its own later cleanup has nothing left to delete.
AudioSystem::~AudioSystem() {
    if (!_context) return;
    alcMakeContextCurrent(Ctx(_context));
    for (AudioSource* s : _withVoice) {
        DeleteVoice(s->voice());
        s->DropVoice();
    }
    for (auto& o : _oneShots) DeleteVoice(o.voice);
    for (auto& [id, buffer] : _buffers) {
        alDeleteBuffers(1, &buffer);
        LiveCounts::Remove(LiveKind::AudioBuffer);
    }
    // A context must not be current when it is destroyed, and the device can close only after its
    // contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(_context));
    alcCloseDevice(Dev(_device));
}

AudioSystem& AudioSystem::Get() { return World::Get().GetSubsystem<AudioSystem>(); }

uint32_t AudioSystem::CreateVoice() {
    if (!_context) return 0;
    ALuint s = 0;
    // Clears any older error, so the check below reports on alGenSources alone.
    alGetError();
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("audio: out of sound sources");
        return 0;
    }
    LiveCounts::Add(LiveKind::AudioVoice);
    // Positions are offsets from the listener, as RelativePositionOf computes them, so AL's own
    // listener never has to move or turn.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    return s;
}

void AudioSystem::DeleteVoice(uint32_t voice) {
    if (!_context || !voice) return;
    ALuint s = voice;
    alSourceStop(s);
    // Detaches the buffer so that it can be deleted later.
    alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(1, &s);
    LiveCounts::Remove(LiveKind::AudioVoice);
}

// Uploads a clip once and reuses the buffer for every source that plays it. Clip ids are not
// reused, so an entry cannot match a different clip; entries stay until the system is destroyed.
// Returns 0 without a device or for a clip with no samples.
uint32_t AudioSystem::BufferFor(const AudioClip& clip) {
    if (!_context || clip.data().empty()) return 0;
    auto it = _buffers.find(clip.id());
    if (it != _buffers.end()) return it->second;
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.data().data(),
                 static_cast<ALsizei>(clip.data().size() * sizeof(int16_t)), clip.frequency());
    _buffers.emplace(clip.id(), b);
    LiveCounts::Add(LiveKind::AudioBuffer);
    return b;
}

// Adds to each list only if absent, so repeated calls are harmless. Deactivate leaves _withVoice
// alone: a disabled source keeps its voice, and the destructor must still find it.
void AudioSystem::Activate(AudioSource* s) {
    if (std::find(_active.begin(), _active.end(), s) == _active.end()) _active.push_back(s);
    if (std::find(_withVoice.begin(), _withVoice.end(), s) == _withVoice.end()) _withVoice.push_back(s);
}

void AudioSystem::Deactivate(AudioSource* s) { _active.erase(std::remove(_active.begin(), _active.end(), s), _active.end()); }

void AudioSystem::Forget(AudioSource* s) {
    Deactivate(s);
    StopOneShots(s, false, false);
    _withVoice.erase(std::remove(_withVoice.begin(), _withVoice.end(), s), _withVoice.end());
}

// Mixes the flat and the attenuated level by blend. Volume 0.8, blend 0.5 and attenuation 0.5 give
// 0.8 * (0.5 + 0.25) = 0.6. Without a listener, distance is measured from the world origin.
float AudioSystem::GainOf(const AudioSource& s) const {
    if (s.mute) return 0.0f;
    float blend = Mathf::Clamp01(s.spatialBlend);
    float attenuation = 1.0f;
    if (blend > 0.0f) {
        Vector3 at = s.transform()->position();
        Vector3 ear = _listener ? _listener->transform()->position() : Vector3();
        attenuation = LinearRolloff(Vector3::Distance(at, ear), s.minDistance, s.maxDistance);
    }
    return std::max(0.0f, s.volume) * (1.0f - blend + blend * attenuation);
}

Vector3 AudioSystem::RelativePositionOf(const AudioSource& s) const {
    float blend = Mathf::Clamp01(s.spatialBlend);
    if (blend <= 0.0f) return Vector3();
    Vector3 at = s.transform()->position();
    Vector3 local = at;
    if (_listener) {
        Transform* ear = _listener->transform();
        // Undoing the listener's rotation turns the world offset into its own axes, so a source to
        // its right has positive x whichever way it faces.
        local = Quaternion::Inverse(ear->rotation()) * (at - ear->position());
    }
    // Blend 0 puts the source at the listener itself, where it has no direction to pan to.
    return local * blend;
}

void AudioSystem::UpdateVoice(uint32_t voice, const AudioSource& s, float scale) {
    Vector3 p = RelativePositionOf(s);
    // Our world is left-handed with +Z forward; OpenAL looks down -Z.
    alSource3f(voice, AL_POSITION, p.x, p.y, -p.z);
    alSourcef(voice, AL_GAIN, GainOf(s) * scale);
}

void AudioSystem::UpdateListener() { alListenerf(AL_GAIN, _masterVolume); }

void AudioSystem::SetMasterVolume(float v) {
    _masterVolume = std::max(0.0f, v);
    if (_context) UpdateListener();
}

// Position, gain and pitch are set before playback starts. Later frames refresh only position and
// gain, so a one-shot keeps the pitch its owner had at this moment.
bool AudioSystem::PlayOneShot(AudioSource* owner, const AudioClip& clip, float volumeScale) {
    if (!_context) return false;
    uint32_t buffer = BufferFor(clip);
    if (!buffer) return false;
    // A free voice, or the one playing longest.
    OneShot* pick = nullptr;
    for (auto& o : _oneShots) {
        ALint state = AL_STOPPED;
        alGetSourcei(o.voice, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && state != AL_PAUSED) {
            pick = &o;
            break;
        }
        // Remembers the lowest start number seen so far, used only if no voice is free. Paused
        // voices count as busy, but can be taken over too when they are the oldest.
        if (!pick || o.started < pick->started) pick = &o;
    }
    // AL rejects a new buffer on a source that is playing or paused, so the voice is stopped
    // first.
    alSourceStop(pick->voice);
    alSourcei(pick->voice, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(pick->voice, AL_PITCH, std::max(0.01f, owner->pitch));
    pick->owner = owner;
    pick->scale = std::max(0.0f, volumeScale);
    pick->started = ++_oneShotCounter;
    UpdateVoice(pick->voice, *owner, pick->scale);
    alSourcePlay(pick->voice);
    return true;
}

// resume wins over pause; with both false the voices stop and lose their owner. Clearing the owner
// keeps OnLateFrame from reading a source that has been destroyed.
void AudioSystem::StopOneShots(AudioSource* owner, bool pause, bool resume) {
    for (auto& o : _oneShots) {
        if (o.owner != owner) continue;
        if (resume) {
            ALint state = 0;
            alGetSourcei(o.voice, AL_SOURCE_STATE, &state);
            // Playing a stopped voice would start it again, so one-shots that had already ended
            // are left alone.
            if (state == AL_PAUSED) alSourcePlay(o.voice);
        } else if (pause) {
            alSourcePause(o.voice);
        } else {
            alSourceStop(o.voice);
            o.owner = nullptr;
        }
    }
}

bool AudioSystem::OneShotsPlaying(const AudioSource* owner) const {
    for (const auto& o : _oneShots) {
        if (o.owner != owner) continue;
        ALint state = 0;
        alGetSourcei(o.voice, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return true;
    }
    return false;
}

void AudioSystem::OnLateFrame() {
    if (!_context) return;
    alcMakeContextCurrent(Ctx(_context));
    // State is pushed before rendering, so the mix for this frame uses this frame's positions and
    // gains.
    for (AudioSource* s : _active) s->PushState(*this);
    for (auto& o : _oneShots)
        if (o.owner) UpdateVoice(o.voice, *o.owner, o.scale);
    Render(Time::unscaledDeltaTime);
}

void AudioSystem::Render(float seconds) {
    if (!_loopback || seconds <= 0.0f) return;
    // Carries the fraction of a sample frame over to the next call, so the mix does not drift from
    // real time. At 1/144 s a call is owed 333.33 frames: it renders 333 and keeps about a third.
    _pendingFrames += static_cast<double>(seconds) * kMixRate;
    auto frames = static_cast<size_t>(_pendingFrames);
    _pendingFrames -= static_cast<double>(frames);
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(_render);
    // Render in slices so the scratch buffer never grows past a tenth of a second.
    const size_t slice = _mix.capacity() / kMixChannels;
    // With a slice of 4800, a quarter second (12000 frames) renders as 4800, 4800 and 2400.
    while (frames > 0) {
        size_t n = std::min(frames, slice);
        _mix.resize(n * kMixChannels);
        render(Dev(_device), _mix.data(), static_cast<ALCsizei>(n));
        if (_capturing) _capture.insert(_capture.end(), _mix.begin(), _mix.end());
        frames -= n;
    }
}

void AudioSystem::StartCapture() {
    _capture.clear();
    _capturing = true;
}

std::vector<float> AudioSystem::TakeCapture() {
    _capturing = false;
    return std::move(_capture);
}

// begin and end count single samples, not stereo frames, and end is cut to the size, so the
// default covers everything. An empty range gives 0; samples 0.5 and -0.5 give 0.5.
float AudioSystem::Rms(const std::vector<float>& samples, size_t begin, size_t end) {
    end = std::min(end, samples.size());
    if (begin >= end) return 0.0f;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(end - begin)));
}

// --- AudioSource --------------------------------------------------------------------------

EXPOSURE_REGISTER(AudioSource)

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance);
    t.Method("Play", &AudioSource::Play).Method("Stop", &AudioSource::Stop).Method("Pause", &AudioSource::Pause);
}

// After OnDestroy the voice is already 0 and DeleteVoice does nothing. The world and system are
// looked up without assuming they still exist, since a source may outlive them.
AudioSource::~AudioSource() {
    if (World* w = World::Current())
        if (AudioSystem* a = w->FindSubsystem<AudioSystem>()) {
            a->Forget(this);
            a->DeleteVoice(_voice);
        }
}

bool AudioSource::EnsureVoice() {
    if (_voice) return true;
    AudioSystem& a = AudioSystem::Get();
    _voice = a.CreateVoice();
    if (!_voice) return false;
    a.Activate(this);
    // Activate enters the source in both lists; a source that is not enabled then leaves the
    // per-frame one but stays known as a voice holder.
    if (!isActiveAndEnabled()) a.Deactivate(this);
    return true;
}

// Needs a voice. An unchanged clip returns early, so playback and position are not disturbed. If
// no buffer results, _boundClip stays 0 and the next call tries again.
void AudioSource::BindClip() {
    uint64_t id = clip ? clip->id() : 0;
    if (id == _boundClip) return;
    uint32_t buffer = clip ? AudioSystem::Get().BufferFor(*clip) : 0;
    alSourceStop(_voice);
    alSourcei(_voice, AL_BUFFER, static_cast<ALint>(buffer));
    _boundClip = buffer ? id : 0;
}

// Pitch and looping are sent only when changed. Their caches start at -1, which neither a pitch of
// at least 0.01 nor a loop flag of 0 or 1 can equal, so the first push sends both.
void AudioSource::PushState(AudioSystem& system) {
    if (!_voice) return;
    float p = std::max(0.01f, pitch);
    if (p != _pushedPitch) {
        alSourcef(_voice, AL_PITCH, p);
        _pushedPitch = p;
    }
    if (static_cast<int>(loop) != _pushedLoop) {
        alSourcei(_voice, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        _pushedLoop = loop;
    }
    Vector3 rel = system.RelativePositionOf(*this);
    alSource3f(_voice, AL_POSITION, rel.x, rel.y, -rel.z);
    alSourcef(_voice, AL_GAIN, system.GainOf(*this));
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("audio: cannot play the disabled source on '{}'", gameObject()->name());
        return;
    }
    if (!EnsureVoice()) return;
    if (!clip) return;
    BindClip();
    ALint state = 0;
    alGetSourcei(_voice, AL_SOURCE_STATE, &state);
    // Playing a paused source would resume it; stopping it first makes it start over.
    if (state == AL_PAUSED) alSourceStop(_voice);
    // Sent before playback so the first samples already have the right gain and position.
    PushState(AudioSystem::Get());
    alSourcePlay(_voice);
}

void AudioSource::Stop() {
    if (!_voice) return;
    alSourceStop(_voice);
    AudioSystem::Get().StopOneShots(this, false, false);
}

void AudioSource::Pause() {
    if (!_voice) return;
    ALint state = 0;
    alGetSourcei(_voice, AL_SOURCE_STATE, &state);
    // One-shots are paused as well, even when the main clip is not playing.
    if (state == AL_PLAYING) alSourcePause(_voice);
    AudioSystem::Get().StopOneShots(this, true, false);
}

void AudioSource::UnPause() {
    if (!_voice) return;
    ALint state = 0;
    alGetSourcei(_voice, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) alSourcePlay(_voice);
    AudioSystem::Get().StopOneShots(this, false, true);
}

// A paused clip or one-shot does not count as playing.
bool AudioSource::isPlaying() const {
    if (!_voice) return false;
    ALint state = 0;
    alGetSourcei(_voice, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return true;
    return AudioSystem::Get().OneShotsPlaying(this);
}

float AudioSource::time() const {
    if (!_voice) return 0.0f;
    ALfloat t = 0.0f;
    alGetSourcef(_voice, AL_SEC_OFFSET, &t);
    return t;
}

void AudioSource::SetTime(float seconds) {
    if (!EnsureVoice() || !clip) return;
    // The offset applies to the attached buffer, so the clip must be bound before seeking.
    BindClip();
    alSourcef(_voice, AL_SEC_OFFSET, std::clamp(seconds, 0.0f, clip->length()));
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!isActiveAndEnabled()) {
        Log::Warning("audio: cannot play a one-shot on the disabled source on '{}'", gameObject()->name());
        return;
    }
    if (!EnsureVoice()) return;
    AudioSystem::Get().PlayOneShot(this, *oneShot, volumeScale);
}

void AudioSource::Awake() { EnsureVoice(); }

// Activate is called again because EnsureVoice returns early for a source that already has a
// voice, and OnDisable took it off the active list. playOnAwake applies on each enable, not just
// the first.
void AudioSource::OnEnable() {
    AudioSystem& a = AudioSystem::Get();
    if (!EnsureVoice()) return;
    a.Activate(this);
    PushState(a);
    if (playOnAwake && clip) Play();
}

// Stops rather than pauses, so enabling again does not resume the clip. The voice itself is kept.
void AudioSource::OnDisable() {
    if (World* w = World::Current())
        if (AudioSystem* a = w->FindSubsystem<AudioSystem>()) {
            if (_voice) alSourceStop(_voice);
            a->StopOneShots(this, false, false);
            a->Deactivate(this);
        }
}

void AudioSource::OnDestroy() {
    if (World* w = World::Current())
        if (AudioSystem* a = w->FindSubsystem<AudioSystem>()) {
            a->Forget(this);
            a->DeleteVoice(_voice);
            // Without this the destructor would delete the same voice a second time.
            DropVoice();
        }
}

// --- AudioListener ------------------------------------------------------------------------

EXPOSURE_REGISTER(AudioListener)

void AudioListener::Reflect(TypeBuilder<AudioListener>&) {}

void AudioListener::OnEnable() {
    AudioSystem& a = AudioSystem::Get();
    if (a.listener() && a.listener() != this)
        Log::Warning("audio: more than one audio listener; '{}' now hears the scene", gameObject()->name());
    a.SetListener(this);
}

// Clears the listener only if it is still this one, so disabling a replaced listener leaves the
// newer one hearing.
void AudioListener::OnDisable() {
    if (World* w = World::Current())
        if (AudioSystem* a = w->FindSubsystem<AudioSystem>()) a->ClearListener(this);
}

}  // namespace exposure
