#pragma once
// Levels of a rendered sound, for the mix table (docs/sounds.md) and the checks on every
// recipe: how loud it peaks, how loud it is, how long, whether it leans off zero and how it
// starts and ends (a one-shot must start and end at silence; a loop's end must run into its
// start without a step or a change of level).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Synth.h"

namespace exposure::synth {

// Below this a stretch counts as silence at an end of a sound.
inline constexpr double kSilenceDb = -60.0;
// The highest peak a sound may have, leaving headroom for the resampler and the mixer.
inline constexpr double kPeakCeilingDb = -1.0;

struct Levels {
    double seconds = 0;
    double peakDb = -200;      // highest sample, dBFS
    double rmsDb = -200;       // over the whole sound, dBFS
    double loudestDb = -200;   // the loudest 400 ms window's RMS, dBFS
    double dc = 0;             // mean sample, as a fraction of full scale
    double leadSilence = 0;    // seconds below kSilenceDb at the start
    double tailSilence = 0;    // and at the end
    double edgeDb = -200;      // the louder of the first and the last sample, dBFS
    double headDb = -200;      // RMS of the first and the last 50 ms, dBFS
    double tailDb = -200;
    double endDb = -200;       // RMS of the last 10 ms, dBFS
    double seamStep = 0;       // |last − first| over the sound's typical step between samples
    // Level change from the last 50 ms into the first, and the largest between neighbouring
    // 50 ms stretches inside the sound (levels under -50 dBFS count as -50), in dB.
    double seamLevelJump = 0;
    double innerLevelJump = 0;
};

// Decibels of a linear level (full scale 1); silence is -200.
double ToDb(double linear);

Levels Measure(const Sound& s);

// What is wrong with a sound for its kind: a loop must run into itself, a one-shot must start
// and end silent; either must stay under the ceiling and off DC. Empty when nothing is.
std::vector<std::string> Faults(const Levels& l, bool loop);

// A whole file as text (a recipe, the mix table's page); nothing when it cannot be read.
std::optional<std::string> ReadText(const std::filesystem::path& p);

// The mix table of every recipe in `dir` (name order), as Markdown: kind, use, length, peak,
// RMS, loudest moment, DC and silence at the ends, and a line for each fault found.
std::string MixTable(const std::filesystem::path& dir);

// `doc` with the text between its kTableBegin and kTableEnd lines replaced by `table`; throws
// RecipeError when the markers are missing.
inline constexpr const char* kTableBegin = "<!-- mix table: written by exposure_synth --table -->";
inline constexpr const char* kTableEnd = "<!-- end of mix table -->";
std::string ReplaceTable(const std::string& doc, const std::string& table);

}  // namespace exposure::synth
