/*
 * Turns a JSON recipe into 16-bit mono samples, and such samples into the bytes of a WAV file.
 * Render walks the layer tree twice with the same functions: a planning pass that only checks and
 * counts, then a pass in which RenderVoice adds its samples to the mix held in Context. Effects
 * run over the finished mix, then a loop has its end folded onto its start or a one-shot has its
 * ends faded, and the gain comes last so that it sees the final peak. Field paths are built on the
 * way down the tree, and Render puts the recipe's label in front of the error.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/JsonReader.h"

namespace exposure::synth {

using nlohmann::json;

namespace {
constexpr double kPi = 3.14159265358979323846;
// Normalised sounds peak here unless the recipe says otherwise: just under -1 dBFS.
constexpr double kDefaultGain = 0.89;
// Used when a recipe says just "loop": true.
constexpr double kDefaultCrossfade = 0.25;
// A one-shot's guard against clicks at its ends, in seconds.
constexpr double kEdgeFadeIn = 0.002;
constexpr double kEdgeFadeOut = 0.005;
// How long a filter rings on after its voice ends at full level, in seconds.
constexpr double kFilterRingOut = 0.1;
// A one-shot's DC blocker, in Hz: far under anything a recipe means to sound.
constexpr double kDcCutoff = 10.0;

// A xorshift generator: the same seed gives the same noise. A state of zero would stay zero for
// good, so a zero seed is swapped for a fixed constant.
struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    double Next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state runs from 1 to 4294967295, and the largest value divided by 2147483647.5 is 2,
        // so the result ends at exactly 1.
        return static_cast<double>(state) / 2147483647.5 - 1.0;
    }
};

// A second-order filter that remembers its last two inputs and outputs. Set changes the
// coefficients and leaves that memory alone, so a cutoff can move in mid-sound without restarting
// the filter.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void Set(const std::string& type, double cutoff, double q, double rate) {
        // Keeps the cutoff below half the sample rate, where the formulas stop holding: at 44100
        // Hz the top is 19845 Hz. The floor on q keeps the division for alpha finite.
        cutoff = std::clamp(cutoff, 10.0, rate * 0.45);
        q = std::max(q, 0.05);
        double w = 2 * kPi * cutoff / rate, c = std::cos(w), s = std::sin(w), alpha = s / (2 * q);
        double a0;
        if (type == "highpass") {
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
        } else if (type == "bandpass") {
            b0 = alpha, b1 = 0, b2 = -alpha;
        } else {
            // Other type names also land here as a low-pass, so callers check the name first.
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
        }
        a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        // Dividing by a0 once here spares Run a division per sample.
        b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
    }
    double Run(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values must move along before the newer ones overwrite them.
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The state of one pass over the recipe. Render copies it from one starting value for each pass,
// so the counters begin at zero both times and the second pass repeats the first one's numbering.
struct Context {
    int rate;
    uint32_t seed;
    // A first pass over the recipe only counts and checks, so every limit is met before a
    // sample is rendered or the mix is allocated.
    bool planning = false;
    // Numbers the voices, and with the seed picks each one's noise, so two noise layers or two
    // repeats do not sound identical. Adding a voice shifts the noise of those after it.
    uint32_t layerCounter = 0;
    size_t parts = 0;         // layers (each repeat once), notes and rests met so far
    size_t voiceSamples = 0;  // rendered by every voice so far: the work the recipe costs
    std::vector<double> mix;
    // Counts one more part; `where` is the part.
    void CountPart(const std::string& where) {
        if (++parts > kMaxParts)
            throw RecipeError(where + ": more than " + std::to_string(kMaxParts) +
                              " layers, repeats and notes in one recipe");
    }
    // Grows the mix to `n` samples; `where` is the field that asked for them.
    void Ensure(size_t n, const std::string& where) {
        if (n > kMaxSamples)
            throw RecipeError(where + ": the sound would be " + std::to_string(n) + " samples long at " +
                              std::to_string(rate) + " Hz, past the limit of " + std::to_string(kMaxSamples));
        // The mix only grows here; new samples start at zero because voices add to them.
        if (!planning && mix.size() < n) mix.resize(n, 0.0);
    }
};

std::string Text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A missing field gives the default and a field of another type fails. The range is left to the
// caller.
double Num(const json& j, const char* name, double def, const std::string& where) {
    auto it = j.find(name);
    if (it == j.end()) return def;
    if (!it->is_number()) throw RecipeError(where + "." + name + ": must be a number");
    return it->get<double>();
}

// A time within 0..kMaxSeconds.
double Seconds(const json& j, const char* name, double def, const std::string& where) {
    double v = Num(j, name, def, where);
    // Written as a negated test so that NaN, which fails both comparisons, is refused as well.
    if (!(v >= 0.0 && v <= kMaxSeconds))
        throw RecipeError(where + "." + name + ": " + Text(v) + " s is outside 0.." + Text(kMaxSeconds) + " seconds");
    return v;
}

// A number checked against lo..hi before it is cast (a cast of a value out of range is undefined).
int64_t Whole(const json& j, const char* name, double def, int64_t lo, int64_t hi, const std::string& where) {
    double v = Num(j, name, def, where);
    if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi)))
        throw RecipeError(where + "." + name + ": " + std::to_string(lo) + ".." + std::to_string(hi));
    // A fraction is dropped: 44100.7 becomes 44100.
    return static_cast<int64_t>(v);
}

std::string Str(const json& j, const char* name, const std::string& def, const std::string& where) {
    auto it = j.find(name);
    if (it == j.end()) return def;
    if (!it->is_string()) throw RecipeError(where + "." + name + ": must be text");
    return it->get<std::string>();
}

// The pointer leads into j itself and is good only as long as that JSON lives unchanged; null
// means the field is absent.
const json* Obj(const json& j, const char* name, const std::string& where) {
    auto it = j.find(name);
    if (it == j.end()) return nullptr;
    if (!it->is_object()) throw RecipeError(where + "." + name + ": must be an object");
    return &*it;
}

void CheckKeys(const json& j, std::initializer_list<const char*> known, const std::string& where) {
    for (const auto& [k, v] : j.items()) {
        bool ok = false;
        for (const char* n : known) ok = ok || k == n;
        if (!ok) throw RecipeError(where + ": unknown field '" + k + "'");
    }
}

// An ADSR envelope, read once per voice. Its times are times like any other: a typo such as
// an attack of 1e30 s is refused rather than leaving the sound silent.
struct Envelope {
    // Tells a missing envelope from an empty one: {} still gives the default attack and release
    // below, while a missing one gives the click guard in At.
    bool given = false;
    double attack = 0.005, decay = 0.0, sustain = 1.0, release = 0.01;

    Envelope(const json* env, const std::string& where) {
        if (!env) return;
        given = true;
        attack = Seconds(*env, "attack", attack, where);
        decay = Seconds(*env, "decay", decay, where);
        sustain = Num(*env, "sustain", sustain, where);
        release = Seconds(*env, "release", release, where);
    }

    // The level at t seconds into a voice of dur seconds. The release lies inside dur and scales
    // whatever level the earlier stages give. With attack 0.1, decay 0.2, sustain 0.5, release 0.4
    // and dur 1, the level is 0.75 at t = 0.2 and 0.25 at t = 0.8.
    double At(double t, double dur) const {
        if (!given) {
            // A short click guard at both ends.
            double g = std::min(1.0, t / 0.002);
            return std::min(g, std::max(0.0, (dur - t) / 0.005));
        }
        double level;
        // A zero attack or decay makes its test false, so neither division is reached with zero.
        if (t < attack) level = t / attack;
        else if (t < attack + decay) level = 1.0 - (1.0 - sustain) * (t - attack) / decay;
        else level = sustain;
        // A release longer than the voice begins at 0 and has not reached silence at the end:
        // release 2 with dur 1 still leaves half the level.
        double relStart = std::max(0.0, dur - release);
        if (t > relStart && release > 0) level *= std::max(0.0, 1.0 - (t - relStart) / release);
        return level;
    }
};

// A note name as the field `where` gives it.
double NoteAt(const std::string& note, const std::string& where) {
    try {
        return NoteFrequency(note);
    } catch (const RecipeError& e) {
        throw RecipeError(where + ": " + e.what());
    }
}

void RenderLayer(const json& layer, double offset, double gainScale, Context& ctx, const std::string& where,
                 const json* inheritedFreq = nullptr);

// Reads and checks the voice's fields, then its place and its cost against the limits, and only
// then, outside planning, adds its samples to the mix. start, freq and gain come worked out from
// the caller, with offsets, repeats and parent gains already in them.
void RenderVoice(const json& layer, double start, double dur, double freq, double gain, Context& ctx,
                 const std::string& where) {
    // Lists fields that RenderLayer and RenderSequence read too, since they sit in the same
    // object.
    CheckKeys(layer, {"wave", "freq", "note", "freqEnd", "sweep", "start", "duration", "gain", "duty", "harmonics",
                      "envelope", "filter", "vibrato", "tremolo", "repeat", "layers", "sequence", "detune", "comment"},
              where);
    const int rate = ctx.rate;
    std::string wave = Str(layer, "wave", "sine", where);
    if (wave != "sine" && wave != "square" && wave != "saw" && wave != "triangle" && wave != "noise")
        throw RecipeError(where + ".wave: unknown wave '" + wave + "'");
    double freqEnd = layer.contains("freqEnd") ? Num(layer, "freqEnd", freq, where) : freq;
    bool expSweep = Str(layer, "sweep", "exp", where) == "exp";
    double duty = Num(layer, "duty", 0.5, where);
    // Detune is in cents, 1200 to the octave: 100 raises the pitch by a semitone, a factor of
    // about 1.0595.
    double detune = std::pow(2.0, Num(layer, "detune", 0.0, where) / 1200.0);
    // Entry h is the gain of the wave at h + 1 times the pitch: [1, 0, 0.5] adds the third
    // multiple at half strength.
    std::vector<double> harmonics{1.0};
    if (auto h = layer.find("harmonics"); h != layer.end()) {
        if (!h->is_array() || h->empty()) throw RecipeError(where + ".harmonics: must be a list of gains");
        harmonics.clear();
        for (const auto& v : *h) {
            if (!v.is_number()) throw RecipeError(where + ".harmonics: must be a list of gains");
            harmonics.push_back(v.get<double>());
        }
    }
    const Envelope env(Obj(layer, "envelope", where), where + ".envelope");
    const json* filter = Obj(layer, "filter", where);
    const json* vib = Obj(layer, "vibrato", where);
    const json* trem = Obj(layer, "tremolo", where);
    Biquad bq;
    std::string ftype;
    double cutoff = 0, cutoffEnd = 0, q = 0.707;
    if (filter) {
        ftype = Str(*filter, "type", "lowpass", where + ".filter");
        if (ftype != "lowpass" && ftype != "highpass" && ftype != "bandpass")
            throw RecipeError(where + ".filter.type: unknown filter '" + ftype + "'");
        cutoff = Num(*filter, "cutoff", 1000, where + ".filter");
        cutoffEnd = Num(*filter, "cutoffEnd", cutoff, where + ".filter");
        q = Num(*filter, "q", 0.707, where + ".filter");
        bq.Set(ftype, cutoff, q, rate);
    }
    double vibRate = vib ? Num(*vib, "rate", 5, where) : 0, vibDepth = vib ? Num(*vib, "depth", 0.01, where) : 0;
    double tremRate = trem ? Num(*trem, "rate", 6, where) : 0, tremDepth = trem ? Num(*trem, "depth", 0.5, where) : 0;

    // Start, repeats and note lengths all add up here, so this is where a sound placed
    // outside 0..kMaxSeconds is caught, before any sample is counted.
    if (!(dur >= 0.0 && dur <= kMaxSeconds))
        throw RecipeError(where + ".duration: " + Text(dur) + " s is outside 0.." + Text(kMaxSeconds) + " seconds");
    if (!(start >= 0.0)) throw RecipeError(where + ".start: begins at " + Text(start) + " s, before the sound");
    if (!(start + dur <= kMaxSeconds))
        throw RecipeError(where + ".start: ends at " + Text(start + dur) + " s, past the limit of " +
                          Text(kMaxSeconds) + " seconds");
    Rng rng(ctx.seed * 2654435761u + (++ctx.layerCounter) * 40503u);
    // The range checks above must come first: a negative or huge time would not survive the cast
    // to an unsigned count.
    auto first = static_cast<size_t>(std::llround(start * rate));
    auto count = static_cast<size_t>(std::llround(dur * rate));
    ctx.Ensure(first + count, where);
    // A filtered voice still sounding when it ends (a loop's layers end at full level) rings on
    // through its filter into whatever room the sound has after it, so that ringing is there
    // to fold onto the loop's start.
    const double endLevel = filter ? env.At(dur, dur) : 0.0;
    // Ringing needs a level above zero at the very end. Without an envelope the click guard has
    // already reached zero there, as has a release that fits within the voice; a release of 0
    // leaves the sustain level. At 44100 Hz the ring is 4410 samples.
    const size_t ring = endLevel > 0 ? static_cast<size_t>(kFilterRingOut * rate) : 0;
    // Compared by subtraction, which cannot wrap because voiceSamples is never let past the limit.
    if (count + ring > kMaxVoiceSamples - ctx.voiceSamples)
        throw RecipeError(where + ": the layers would render " + std::to_string(ctx.voiceSamples + count + ring) +
                          " samples in all, past the limit of " + std::to_string(kMaxVoiceSamples));
    ctx.voiceSamples += count + ring;
    // Everything above runs in both passes, so a bad field or a broken limit shows up before the
    // costly loop below.
    if (ctx.planning) return;
    // One phase per harmonic, in cycles from 0 to 1. Adding up small steps, rather than computing
    // frequency times time, keeps the wave continuous while a sweep or vibrato changes the pitch.
    std::vector<double> phase(harmonics.size(), 0.0);
    double noiseHold = 0.0;
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / rate, u = dur > 0 ? t / dur : 0;
        // An exponential sweep covers equal ratios in equal times: from 200 to 800 Hz it is at 400
        // halfway, where a linear one is at 500. An end at or below zero has no such ratio and
        // falls back to linear.
        double f = expSweep && freq > 0 && freqEnd > 0 ? freq * std::pow(freqEnd / freq, u) : freq + (freqEnd - freq) * u;
        f *= detune;
        // Depth is a fraction of the pitch: 0.01 swings it by 1 percent either way.
        if (vib) f *= 1.0 + vibDepth * std::sin(2 * kPi * vibRate * t);
        double v = 0.0;
        if (wave == "noise") {
            // Noise takes a new number per sample and ignores the pitch.
            noiseHold = rng.Next();
            v = noiseHold;
        } else {
            for (size_t h = 0; h < harmonics.size(); ++h) {
                double p = phase[h];
                // The shapes rely on p staying within 0 to 1. A square is high for the first duty
                // part of the cycle; a triangle climbs from -1 at p = 0 to 1 at p = 0.5 and falls
                // back.
                double s;
                if (wave == "sine") s = std::sin(2 * kPi * p);
                else if (wave == "square") s = p < duty ? 1.0 : -1.0;
                else if (wave == "saw") s = 2.0 * p - 1.0;
                else s = 1.0 - 4.0 * std::abs(p - 0.5);
                v += harmonics[h] * s;
                phase[h] += f * static_cast<double>(h + 1) / rate;
                // Taking off the floor wraps the phase for negative frequencies too.
                phase[h] -= std::floor(phase[h]);
            }
        }
        if (filter) {
            // The moving cutoff is refreshed every 32 samples, which spares the sine, cosine and
            // power on the others.
            if (cutoffEnd != cutoff && i % 32 == 0) bq.Set(ftype, cutoff * std::pow(cutoffEnd / cutoff, u), q, rate);
            v = bq.Run(v);
        }
        // Tremolo only lowers the level: depth 0.5 swings the factor between 1 and 0.5.
        if (trem) v *= 1.0 - tremDepth * 0.5 * (1.0 + std::sin(2 * kPi * tremRate * t));
        // The envelope comes after the filter, so it also shapes the filter's own ringing. Ensure
        // has already made room up to first + count.
        ctx.mix[first + i] += v * gain * env.At(t, dur);
    }
    // Feeds the filter silence and lets it die away, with the tremolo running on from the same
    // clock. The mix is not grown for this, so a ring at the end of the sound is cut there.
    for (size_t i = count; i < count + ring && first + i < ctx.mix.size(); ++i) {
        double v = bq.Run(0.0);
        if (trem) v *= 1.0 - tremDepth * 0.5 * (1.0 + std::sin(2 * kPi * tremRate * static_cast<double>(i) / rate));
        ctx.mix[first + i] += v * gain * endLevel;
    }
}

// Plays the notes one after another through a single voice description. t moves on by the written
// length whatever the note's sounding time: with legato 0.8 a 0.5 s note sounds for 0.4 s and the
// next still begins at 0.5 s. A legato above 1 makes notes overlap.
void RenderSequence(const json& seq, double start, double gain, Context& ctx, const std::string& where) {
    const json* voice = Obj(seq, "voice", where);
    // Static, so the pointer to it stays valid; a sequence without a voice plays with the
    // defaults.
    static const json emptyVoice = json::object();
    if (!voice) voice = &emptyVoice;
    auto notes = seq.find("notes");
    if (notes == seq.end() || !notes->is_array()) throw RecipeError(where + ".notes: must be a list of [note, seconds]");
    double legato = Num(seq, "legato", 1.0, where);
    double t = start;
    int n = 0;
    for (const auto& note : *notes) {
        std::string w = where + ".notes[" + std::to_string(n++) + "]";
        ctx.CountPart(w);
        if (!note.is_array() || note.size() < 2 || !note[0].is_string() || !note[1].is_number())
            throw RecipeError(w + ": must be [note, seconds] or [note, seconds, gain]");
        double len = note[1].get<double>();
        // Checked for rests as well, since they move t too.
        if (!(len >= 0.0 && len <= kMaxSeconds))
            throw RecipeError(w + ": a length of " + Text(len) + " s is outside 0.." + Text(kMaxSeconds) + " seconds");
        double g = note.size() > 2 && note[2].is_number() ? note[2].get<double>() : 1.0;
        std::string name = note[0].get<std::string>();
        if (name != "rest") {
            // A duration in the voice fixes how long each note sounds without changing when the
            // next one starts.
            double dur = voice->contains("duration") ? Num(*voice, "duration", len, w) : len * legato;
            RenderVoice(*voice, t, dur, NoteAt(name, w), gain * g * Num(*voice, "gain", 1.0, w), ctx, w);
        }
        t += len;
    }
}

// Renders one node of the layer tree: a group of child layers, a sequence, or else a single voice,
// tested in that order. Starts add up and gains multiply on the way down, so a child's start
// counts from its parent's and may be negative as long as the sum is not.
void RenderLayer(const json& layer, double offset, double gainScale, Context& ctx, const std::string& where,
                 const json*) {
    if (!layer.is_object()) throw RecipeError(where + ": a layer is an object");
    double start = offset + Num(layer, "start", 0.0, where);
    double gain = gainScale * Num(layer, "gain", 1.0, where);
    int repeatCount = 1;
    double interval = 0.0, gainStep = 1.0;
    if (const json* r = Obj(layer, "repeat", where)) {
        repeatCount = static_cast<int>(Whole(*r, "count", 1, 1, 1000, where + ".repeat"));
        interval = Num(*r, "interval", 0.0, where + ".repeat");
        gainStep = Num(*r, "gainStep", 1.0, where + ".repeat");
    }
    for (int k = 0; k < repeatCount; ++k) {
        // Counted inside the loop because nested repeats multiply: 1000 within 1000 would be a
        // million parts, and the limit stops the walk long before.
        ctx.CountPart(where);
        // With start 1, interval 0.25, gain 0.8 and gainStep 0.5, the repeats fall at 1, 1.25 and
        // 1.5 s with gains 0.8, 0.4 and 0.2.
        double s = start + k * interval, g = gain * std::pow(gainStep, k);
        if (auto children = layer.find("layers"); children != layer.end()) {
            if (!children->is_array()) throw RecipeError(where + ".layers: must be a list");
            for (size_t i = 0; i < children->size(); ++i)
                RenderLayer((*children)[i], s, g, ctx, where + ".layers[" + std::to_string(i) + "]");
        } else if (const json* seq = Obj(layer, "sequence", where)) {
            RenderSequence(*seq, s, g, ctx, where + ".sequence");
        } else {
            // A note takes precedence over freq when both are given.
            double freq = layer.contains("note") ? NoteAt(Str(layer, "note", "A4", where), where + ".note")
                                                 : Num(layer, "freq", 440, where);
            double dur = Num(layer, "duration", 1.0, where);
            if (!(dur > 0 && dur <= kMaxSeconds)) throw RecipeError(where + ".duration: must be 0..600 seconds");
            RenderVoice(layer, s, dur, freq, g, ctx, where);
        }
    }
}

// Changes the whole mix in place and never its length, so an echo running past the end is lost
// unless the recipe's duration leaves room for it.
void ApplyEffect(const json& fx, Context& ctx, const std::string& where) {
    std::string type = Str(fx, "type", "", where);
    auto& m = ctx.mix;
    const int rate = ctx.rate;
    if (type == "echo") {
        // The delay is at least one sample, because wet[i] is built from a wet value that must
        // already be finished.
        auto d = static_cast<size_t>(std::max(1.0, Seconds(fx, "delay", 0.3, where) * rate));
        double fb = Num(fx, "feedback", 0.4, where), mix = Num(fx, "mix", 0.5, where);
        std::vector<double> wet(m.size(), 0.0);
        // The echoes are completed before the next loop changes m, so they are fed by the dry
        // sound. With feedback 0.4 and mix 0.5, a click of 1 comes back as 0.2, then 0.08.
        for (size_t i = d; i < m.size(); ++i) wet[i] = (m[i - d] + wet[i - d]) * fb;
        for (size_t i = 0; i < m.size(); ++i) m[i] += wet[i] * mix;
    } else if (type == "distort") {
        double drive = Num(fx, "drive", 3.0, where);
        // Dividing by tanh(drive) keeps an input of 1 at 1, so drive changes the shape rather than
        // the level of a full-scale peak.
        for (double& v : m) v = std::tanh(v * drive) / std::tanh(drive);
    } else if (type == "lowpass" || type == "highpass") {
        Biquad bq;
        bq.Set(type, Num(fx, "cutoff", 2000, where), Num(fx, "q", 0.707, where), rate);
        for (double& v : m) v = bq.Run(v);
    } else if (type == "fade") {
        double in = Num(fx, "in", 0.0, where) * rate, out = Num(fx, "out", 0.0, where) * rate;
        for (size_t i = 0; i < m.size(); ++i) {
            double g = 1.0;
            if (in > 0 && static_cast<double>(i) < in) g *= static_cast<double>(i) / in;
            // At least 1 for the last sample, so this fade ends just above zero.
            double left = static_cast<double>(m.size() - i);
            if (out > 0 && left < out) g *= left / out;
            m[i] *= g;
        }
    } else {
        throw RecipeError(where + ".type: unknown effect '" + type + "'");
    }
}

// How a loop's end meets its start: its last `seconds` are crossfaded over its first
// (drones and beds) or added onto them (music whose last notes ring on into the first).
struct LoopFold {
    bool loop = false;
    bool crossfade = true;
    double seconds = 0;
};

// Without the field the sound is a one-shot. A plain false does set the seconds as well, but
// Render looks at them only when loop is true.
LoopFold ReadLoop(const json& r) {
    LoopFold f;
    auto it = r.find("loop");
    if (it == r.end()) return f;
    if (it->is_boolean()) {
        f.loop = it->get<bool>();
        f.seconds = kDefaultCrossfade;
        return f;
    }
    if (!it->is_object())
        throw RecipeError("recipe.loop: true, false, { \"crossfade\": seconds } or { \"tail\": seconds }");
    CheckKeys(*it, {"crossfade", "tail"}, "recipe.loop");
    // Equal answers mean both fields or neither, and each case is refused.
    if (it->contains("crossfade") == it->contains("tail"))
        throw RecipeError("recipe.loop: one of \"crossfade\" or \"tail\"");
    f.loop = true;
    f.crossfade = it->contains("crossfade");
    f.seconds = Seconds(*it, f.crossfade ? "crossfade" : "tail", 0, "recipe.loop");
    return f;
}

// The loop's last `seconds` are laid over its first and cut from the end, so the last sample
// runs on into the first as if the sound went on.
void FoldLoop(const LoopFold& f, Context& ctx) {
    auto& m = ctx.mix;
    const auto fold = static_cast<size_t>(std::llround(f.seconds * ctx.rate));
    // The two stretches must not overlap, or samples already blended would be read again as the
    // ending.
    if (2 * fold > m.size())
        throw RecipeError("recipe.loop: " + Text(f.seconds) + " s is more than half the sound");
    const size_t keep = m.size() - fold;
    for (size_t i = 0; i < fold; ++i) {
        if (f.crossfade) {
            const double w = 0.5 * kPi * static_cast<double>(i) / static_cast<double>(fold);
            // At i = 0 the sine is 0 and the cosine 1, so the first sample becomes m[keep], the
            // one that used to follow the new last sample. The squares of the two weights add up
            // to 1, which holds the power steady for unrelated sounds; halfway both are about
            // 0.707.
            m[i] = m[i] * std::sin(w) + m[keep + i] * std::cos(w);
        } else {
            m[i] += m[keep + i];
        }
    }
    m.resize(keep);
    // Only an empty mix gets here with nothing kept; the mean below would divide by zero.
    if (keep == 0) return;
    // A loop has no ends to settle at zero, so its mean is taken out whole.
    double mean = 0;
    for (double v : m) mean += v;
    mean /= static_cast<double>(keep);
    for (double& v : m) v -= mean;
}

// A one-shot starts and ends at zero whatever its layers do: a step at either end is a click.
// A gentle high-pass first takes out what leans off zero (asymmetric waves, short noise).
void GuardEdges(Context& ctx) {
    auto& m = ctx.mix;
    // The share of the last output that is carried over: about 0.99858 at 44100 Hz. A constant
    // offset cancels in v - x1, and what remains of it fades away.
    const double keep = 1.0 - 2.0 * kPi * kDcCutoff / ctx.rate;
    double x1 = 0, y1 = 0;
    for (double& v : m) {
        const double y = v - x1 + keep * y1;
        // x1 has to take the input before v is overwritten with the output.
        x1 = v, y1 = y, v = y;
    }
    // At 44100 Hz the fades are 88 and 220 samples; a shorter sound is faded over its whole
    // length.
    const auto in = std::min(m.size(), static_cast<size_t>(kEdgeFadeIn * ctx.rate));
    const auto out = std::min(m.size(), static_cast<size_t>(kEdgeFadeOut * ctx.rate));
    // Both fades begin at a factor of 0, so the outermost samples are exactly zero. They follow
    // the high-pass because its output need not end at zero.
    for (size_t i = 0; i < in; ++i) m[i] *= static_cast<double>(i) / static_cast<double>(in);
    for (size_t i = 0; i < out; ++i) m[m.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(out);
}
}  // namespace

// Reads a capital letter, an optional # or b, and an octave, and converts them by way of the MIDI
// number, where A4 is 69 and 440 Hz. C4 gives 5 * 12 + 0 = 60, nine semitones lower, or about
// 261.6 Hz.
double NoteFrequency(const std::string& note) {
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') throw RecipeError("unknown note '" + note + "'");
    int s = semis[note[0] - 'A'];
    size_t i = 1;
    // The semitone may leave 0 to 11, and the sum below carries it over: Cb4 is 59, the same as
    // B3.
    if (note[i] == '#') ++s, ++i;
    else if (note[i] == 'b') --s, ++i;
    if (i >= note.size()) throw RecipeError("unknown note '" + note + "'");
    int octave;
    try {
        size_t used = 0;
        // stoi stops quietly at the first character that is no digit, so the count of characters
        // used catches "A4x". Its own exceptions for no number or one too large are both
        // logic_errors.
        octave = std::stoi(note.substr(i), &used);
        if (used != note.size() - i) throw RecipeError("unknown note '" + note + "'");
    } catch (const std::logic_error&) {
        throw RecipeError("unknown note '" + note + "'");
    }
    // Octaves -1 to 9 span the MIDI notes (8 Hz to 13 kHz); past them the arithmetic below
    // would overflow long before any sound made sense.
    if (octave < -1 || octave > 9) throw RecipeError("unknown note '" + note + "': the octave must be -1 to 9");
    int midi = (octave + 1) * 12 + s;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Sound Render(const std::string& recipeText, const std::string& label) {
    json r;
    try {
        r = JsonReader::Parse(recipeText, label);
    } catch (const JsonError& e) {  // bad syntax, too deep, or a number too large to hold
        if (e.line() == 0) throw RecipeError(label + ": " + e.reason());
        throw RecipeError(label + ":" + std::to_string(e.line()) + ": not valid JSON: " + e.reason());
    }
    if (!r.is_object()) throw RecipeError(label + ": a recipe is one object");
    try {
        CheckKeys(r, {"sampleRate", "duration", "gain", "normalize", "seed", "layers", "effects", "loop", "use",
                      "comment"},
                  "recipe");
        const Context start{static_cast<int>(Whole(r, "sampleRate", 44100, 8000, 96000, "recipe")),
                            static_cast<uint32_t>(Whole(r, "seed", 1, 0, UINT32_MAX, "recipe"))};
        auto layers = r.find("layers");
        if (layers == r.end() || !layers->is_array() || layers->empty())
            throw RecipeError("recipe.layers: a recipe needs at least one layer");
        auto renderLayers = [&](Context& c) {
            for (size_t i = 0; i < layers->size(); ++i)
                RenderLayer((*layers)[i], 0.0, 1.0, c, "layers[" + std::to_string(i) + "]");
        };
        // Runs the whole tree on a copy that is then dropped; only its exceptions matter.
        Context plan = start;
        plan.planning = true;
        renderLayers(plan);
        Context ctx = start;
        // The whole length first, so voices that ring on past their end have the room.
        size_t length = 0;
        if (r.contains("duration")) {
            length = static_cast<size_t>(std::llround(Seconds(r, "duration", 1, "recipe") * ctx.rate));
            ctx.Ensure(length, "recipe.duration");
        }
        renderLayers(ctx);
        // A given duration is exact: voices that grew the mix past it are cut here, before the
        // effects see it.
        if (r.contains("duration")) ctx.mix.resize(length, 0.0);
        if (auto fx = r.find("effects"); fx != r.end()) {
            if (!fx->is_array()) throw RecipeError("recipe.effects: must be a list");
            for (size_t i = 0; i < fx->size(); ++i) ApplyEffect((*fx)[i], ctx, "effects[" + std::to_string(i) + "]");
        }
        const LoopFold loop = ReadLoop(r);
        if (loop.loop) FoldLoop(loop, ctx);
        else GuardEdges(ctx);
        double gain = Num(r, "gain", kDefaultGain, "recipe");
        // When normalising, gain is the peak to reach: a mix peaking at 2.5 with gain 0.89 is
        // scaled by 0.356. Otherwise gain is a plain factor. A silent mix skips the division.
        if (r.value("normalize", true)) {
            double peak = 0.0;
            for (double v : ctx.mix) peak = std::max(peak, std::abs(v));
            if (peak > 0) gain /= peak;
        }
        Sound out;
        out.sampleRate = ctx.rate;
        out.loop = loop.loop;
        out.use = Str(r, "use", "", "recipe");
        out.samples.resize(ctx.mix.size());
        // Clamping before rounding keeps the cast in range, so an unnormalised mix that is too
        // loud flattens at 32767 instead of wrapping round.
        for (size_t i = 0; i < ctx.mix.size(); ++i)
            out.samples[i] = static_cast<int16_t>(std::lround(std::clamp(ctx.mix[i] * gain, -1.0, 1.0) * 32767.0));
        return out;
    } catch (const RecipeError& e) {
        throw RecipeError(label + ": " + e.what());
    } catch (const json::exception& e) {
        throw RecipeError(label + ": " + e.what());
    }
}

// Writes a 44-byte header and then two bytes per sample, lowest byte first whatever the machine's
// own order.
std::vector<uint8_t> EncodeWav(const Sound& s) {
    // The limit is turned into a sample count, so the test involves no product that could
    // overflow, and it comes before the narrowing to 32 bits.
    if (s.samples.size() > (kMaxWavBytes - 44) / 2)
        throw RecipeError("a sound of " + std::to_string(s.samples.size()) + " samples would make a WAV file of " +
                          std::to_string(44 + 2 * s.samples.size()) + " bytes, past the limit of " +
                          std::to_string(kMaxWavBytes));
    const auto dataBytes = static_cast<uint32_t>(s.samples.size() * 2);
    std::vector<uint8_t> out(44 + dataBytes);
    size_t at = 0;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) {
        out[at++] = static_cast<uint8_t>(v);
        out[at++] = static_cast<uint8_t>(v >> 8);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(t[i]);
    };
    tag("RIFF");
    // The size of what follows this field: the 44 header bytes less the 8 written so far, plus the
    // data.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(s.sampleRate));
    // Bytes per second, 88200 at 44100 Hz; then come the bytes per sample frame and the bits per
    // sample.
    u32(static_cast<uint32_t>(s.sampleRate) * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    // The cast keeps the bit pattern of negative samples: -2 is written as FE FF.
    for (int16_t v : s.samples) u16(static_cast<uint16_t>(v));
    return out;
}

}  // namespace exposure::synth
