#pragma once
// The sound synthesizer: turns a JSON recipe into 16-bit mono PCM. Deterministic: the same
// recipe gives the same samples (noise comes from a seeded generator of our own).
//
// A recipe:
//   { "sampleRate": 44100, "duration": 2.0, "gain": 0.8, "normalize": true, "seed": 3,
//     "layers": [ <layer>, ... ], "effects": [ <effect>, ... ],
//     "loop": true | { "crossfade": 0.25 } | { "tail": 1.5 }, "use": "how the game plays it" }
// "gain" is the peak of a normalised sound (0.89, just under -1 dBFS, when not given).
// "loop" marks a sound the game loops. After the effects its last seconds are laid over its
// first and cut off, so it is that much shorter than rendered: "crossfade" fades them across
// (equal power; beds and drones, `true` is 0.25 s of it), "tail" adds them on (music whose
// last notes and echoes ring on into its first bars). Its mean is then taken out. Any other
// sound is high-passed at 10 Hz against DC and fades in over 2 ms and out over 5 ms so it
// cannot click.
// A layer (every field optional):
//   { "wave": "sine" | "square" | "saw" | "triangle" | "noise",
//     "freq": 440 | "note": "A4", "freqEnd": 220, "sweep": "exp" | "linear",
//     "start": 0, "duration": 1, "gain": 1, "duty": 0.5, "harmonics": [1, 0.5],
//     "envelope": { "attack": 0.01, "decay": 0.1, "sustain": 0.7, "release": 0.2 },
//     "filter": { "type": "lowpass" | "highpass" | "bandpass", "cutoff": 1000, "cutoffEnd": 200, "q": 0.7 },
//     "vibrato": { "rate": 5, "depth": 0.01 }, "tremolo": { "rate": 8, "depth": 0.5 },
//     "repeat": { "count": 4, "interval": 0.8, "gainStep": 0.9 },
//     "layers": [ ... ]                       // a group: children are relative to "start"
//     "sequence": { "notes": [ ["E5", 0.25], ["rest", 0.25], ["G5", 0.5, 0.8] ],
//                   "voice": { <layer without start/duration/freq> }, "legato": 0.9 } }
// Effects, applied to the mix in order:
//   { "type": "echo", "delay": 0.3, "feedback": 0.4, "mix": 0.5 }
//   { "type": "distort", "drive": 4 }
//   { "type": "lowpass" | "highpass", "cutoff": 2000, "q": 0.7 }
//   { "type": "fade", "in": 0.05, "out": 0.3 }
// Limits: every time (a layer's start and end, a note's length, an envelope's attack, decay
// and release, an echo's delay, the recipe's duration) lies within 0..kMaxSeconds, the sound
// within kMaxSamples and the file within kMaxWavBytes; a recipe has at most kMaxParts layers,
// repeats and notes, whose voices render at most kMaxVoiceSamples samples in all; a note's
// octave is -1 to 9. A recipe past one fails naming the field.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace exposure::synth {

class RecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sounds are short effects and loops; a typo such as "duration": 10000 must fail with the
// field named instead of filling the memory or the disk.
inline constexpr double kMaxSeconds = 600.0;
inline constexpr size_t kMaxSamples = 600 * 44100;
inline constexpr size_t kMaxWavBytes = 44 + 2 * kMaxSamples;
// The work of a recipe: the largest built one has 16 parts and renders 2.6 million samples.
inline constexpr size_t kMaxParts = 4096;
inline constexpr size_t kMaxVoiceSamples = 8 * kMaxSamples;

struct Sound {
    int sampleRate = 44100;
    std::vector<int16_t> samples;
    bool loop = false;  // the recipe is a loop: its end runs into its start
    std::string use;    // the recipe's note of where and how the game plays it
};

// Throws RecipeError naming the field (and the line for bad JSON).
Sound Render(const std::string& recipeText, const std::string& label);
std::vector<uint8_t> EncodeWav(const Sound& s);  // throws RecipeError past kMaxWavBytes
double NoteFrequency(const std::string& note);  // "A4" = 440, "C#5", "Eb3"; throws when unknown

}  // namespace exposure::synth
