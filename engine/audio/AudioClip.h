#pragma once
// Sound data: WAV, OGG or FLAC read through libsndfile into 16-bit samples. Clips are assets:
// scene files name them by resource path ("Audio/Heartbeat" finds content/audio/Heartbeat.wav
// in the authored tree, then in the build's generated content, trying .wav, .ogg, .flac).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace exposure {

class AudioClip {
public:
    // nullptr with `error` set when the file is missing or not a readable sound file.
    static std::shared_ptr<AudioClip> LoadFile(const std::filesystem::path& file, std::string& error);
    // By resource path, as the asset loader does.
    static std::shared_ptr<AudioClip> LoadResource(const std::string& path, std::string& error);
    static std::filesystem::path Locate(const std::string& path);
    // Interleaved 16-bit samples (tests, generated sounds).
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<int16_t> samples, int channels,
                                                  int frequency);

    const std::string& name() const { return _name; }
    int channels() const { return _channels; }
    int frequency() const { return _frequency; }
    size_t sampleFrames() const { return _channels ? _data.size() / static_cast<size_t>(_channels) : 0; }
    // Length in seconds at pitch 1.
    float length() const { return _frequency ? static_cast<float>(sampleFrames()) / static_cast<float>(_frequency) : 0.0f; }
    const std::vector<int16_t>& data() const { return _data; }
    // Unique for the life of the process (the audio device keys its buffers by it).
    uint64_t id() const { return _id; }

private:
    AudioClip();
    std::string _name;
    int _channels = 1;
    int _frequency = 44100;
    std::vector<int16_t> _data;
    uint64_t _id = 0;
};

}  // namespace exposure
