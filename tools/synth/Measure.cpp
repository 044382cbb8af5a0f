/*
 * Measures rendered sounds and reports which of them break the limits below. Measure reduces the
 * samples to a Levels, Faults judges those figures by one set of tests for loops and another for
 * one-shots, and MixTable renders a folder's recipes and sets both results out as Markdown.
 * ReplaceTable then puts such a table between two markers in a page. Samples are taken as
 * fractions of 32767 and turned into decibels by ToDb, so that they compare directly with the
 * limits.
 */
#include "Measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace exposure::synth {

namespace {
// A one-shot's first and last samples must be this close to zero (a step is a click), and its
// last 10 ms this far under its loudest moment (closer means it is cut off, not ending; a
// release of 0.1 s from full level ends 25 dB down).
constexpr double kEdgeDb = -50.0;
constexpr double kCutOffDb = -20.0;
// A loop's seam: its step over the typical step, and the level change across it.
constexpr double kSeamStep = 4.0;
constexpr double kSeamLevelDb = 3.0;
constexpr double kQuietDb = -50.0;
// The mean a sound may lean off zero (-54 dBFS): more wastes headroom and thumps when it starts.
constexpr double kMaxDc = 0.002;

std::string Db(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f dBFS", v);
    return buf;
}

// Covers begin up to but not including end; an empty range gives 0, which ToDb turns into -200.
double RmsOf(const std::vector<int16_t>& s, size_t begin, size_t end) {
    if (end <= begin) return 0;
    double sum = 0;
    for (size_t i = begin; i < end; ++i) {
        double v = s[i] / 32767.0;
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(end - begin));
}
}  // namespace

// The cut-off is where the formula itself reaches -200 dB, so the result has no jump there and the
// logarithm never sees zero.
double ToDb(double linear) { return linear > 1e-10 ? 20.0 * std::log10(linear) : -200.0; }

Levels Measure(const Sound& s) {
    Levels l;
    const auto& v = s.samples;
    const size_t n = v.size();
    const double rate = s.sampleRate;
    l.seconds = static_cast<double>(n) / rate;
    // The first and last samples are read below, so an empty sound leaves with the defaults in
    // Levels.
    if (n == 0) return l;
    double peak = 0, sum = 0;
    for (int16_t x : v) {
        peak = std::max(peak, std::abs(x / 32767.0));
        sum += x / 32767.0;
    }
    l.peakDb = ToDb(peak);
    l.rmsDb = ToDb(RmsOf(v, 0, n));
    l.dc = sum / static_cast<double>(n);

    // The window slides by a quarter of its length: at 44100 Hz it is 17640 samples moved by 4410.
    // A shorter sound is measured as one window. The hop is at least 1, or the loop would not
    // advance.
    const auto window = std::min(n, static_cast<size_t>(0.4 * rate));
    const auto hop = std::max<size_t>(1, window / 4);
    double loudest = 0;
    for (size_t b = 0; b + window <= n; b += hop) loudest = std::max(loudest, RmsOf(v, b, b + window));
    l.loudestDb = ToDb(loudest);

    // The limit in sample units: -60 dB is 0.001 of 32767, so magnitudes up to 32 count as
    // silence.
    const double quiet = std::pow(10.0, kSilenceDb / 20.0) * 32767.0;
    // The tail count stops where the lead ended, so an entirely silent sound is counted once, as
    // lead.
    size_t lead = 0, tail = 0;
    while (lead < n && std::abs(static_cast<double>(v[lead])) < quiet) ++lead;
    while (tail < n - lead && std::abs(static_cast<double>(v[n - 1 - tail])) < quiet) ++tail;
    l.leadSilence = static_cast<double>(lead) / rate;
    l.tailSilence = static_cast<double>(tail) / rate;

    l.edgeDb = ToDb(std::max(std::abs(v.front() / 32767.0), std::abs(v.back() / 32767.0)));
    // In a sound under 50 ms the head and the tail are the same samples.
    const auto edge = std::min(n, static_cast<size_t>(0.05 * rate));
    l.headDb = ToDb(RmsOf(v, 0, edge));
    l.tailDb = ToDb(RmsOf(v, n - edge, n));
    l.endDb = ToDb(RmsOf(v, n - std::min(n, static_cast<size_t>(0.01 * rate)), n));

    double steps = 0;
    for (size_t i = 1; i < n; ++i) {
        double d = (v[i] - v[i - 1]) / 32767.0;
        steps += d * d;
    }
    // The root mean square of the steps between neighbours. With a typical step of 0.01, a seam
    // from 0.02 to -0.03 is 5 typical steps, over kSeamStep.
    const double typical = n > 1 ? std::sqrt(steps / static_cast<double>(n - 1)) : 0;
    const double seam = std::abs(v.back() - v.front()) / 32767.0;
    l.seamStep = typical > 0 ? seam / typical : (seam > 0 ? 1e9 : 0);

    // Levels are raised to the floor before they are compared, so a change from -70 to -55 dB,
    // both inaudibly low, counts as none.
    auto level = [&](size_t b, size_t e) { return std::max(ToDb(RmsOf(v, b, e)), kQuietDb); };
    l.seamLevelJump = std::abs(level(n - edge, n) - level(0, edge));
    // Compares neighbouring stretches that do not overlap; a remainder under 50 ms at the end is
    // left out.
    for (size_t b = edge; b + edge <= n; b += edge)
        l.innerLevelJump = std::max(l.innerLevelJump, std::abs(level(b, b + edge) - level(b - edge, b)));
    return l;
}

std::vector<std::string> Faults(const Levels& l, bool loop) {
    std::vector<std::string> out;
    if (l.peakDb > kPeakCeilingDb) out.push_back("peaks at " + Db(l.peakDb) + ", above " + Db(kPeakCeilingDb));
    if (std::abs(l.dc) > kMaxDc) out.push_back("leans off zero by " + Db(ToDb(std::abs(l.dc))) + " (DC offset)");
    if (loop) {
        // The seam is judged against the sound's own movement: if it jumps 6 dB inside, up to 9 dB
        // is accepted at the seam.
        if (l.seamStep > kSeamStep) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "steps at the loop seam (%.1f times its usual step)", l.seamStep);
            out.emplace_back(buf);
        }
        // A beat may start at the seam as it does inside the loop; a swell or a fade may not.
        if (l.seamLevelJump > l.innerLevelJump + kSeamLevelDb)
            out.push_back("changes level across the loop seam (" + Db(l.tailDb) + " into " + Db(l.headDb) + ")");
    } else {
        if (l.edgeDb > kEdgeDb) out.push_back("starts or ends on a step of " + Db(l.edgeDb) + " (a click)");
        if (l.endDb > l.loudestDb + kCutOffDb)
            out.push_back("is cut off while sounding (" + Db(l.endDb) + " in its last 10 ms)");
    }
    return out;
}

std::optional<std::string> ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string MixTable(const std::filesystem::path& dir) {
    // Directory order is unspecified; the map sorts by name, so the table comes out in the same
    // order each time.
    std::map<std::string, std::filesystem::path> recipes;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".json") recipes[e.path().stem().string()] = e.path();
    std::string table =
        "| Sound | Kind | Use | Length (s) | Peak (dBFS) | RMS (dBFS) | Loudest 0.4 s (dBFS) | DC (dBFS) | "
        "Silence start / end (s) |\n|---|---|---|---:|---:|---:|---:|---:|---:|\n";
    std::string faults;
    for (const auto& [name, path] : recipes) {
        const auto text = ReadText(path);
        if (!text) throw RecipeError(path.string() + ": cannot open");
        // A recipe that fails to render throws out of here, so no partial table is returned.
        const Sound s = Render(*text, path.filename().string());
        const Levels l = Measure(s);
        // Only numbers go through the fixed buffer; the name and the use text vary in length and
        // are joined as strings.
        char row[512];
        std::snprintf(row, sizeof row, " | %.2f | %.1f | %.1f | %.1f | %.0f | %.2f / %.2f |\n", l.seconds, l.peakDb,
                      l.rmsDb, l.loudestDb, ToDb(std::abs(l.dc)), l.leadSilence, l.tailSilence);
        table += "| " + name + " | " + (s.loop ? "loop" : "one-shot") + " | " + s.use + row;
        for (const std::string& f : Faults(l, s.loop)) faults += "- " + name + " " + f + "\n";
    }
    if (!faults.empty()) table += "\nFaults:\n\n" + faults;
    return table;
}

std::string ReplaceTable(const std::string& doc, const std::string& table) {
    const size_t begin = doc.find(kTableBegin), end = doc.find(kTableEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        throw RecipeError(std::string("the document has no lines ") + kTableBegin + " and " + kTableEnd);
    // Both markers stay in the document, so the result can be passed through again. The end marker
    // follows the table directly, which therefore has to end in a newline, as MixTable's does.
    const size_t from = begin + std::string(kTableBegin).size();
    return doc.substr(0, from) + "\n" + table + doc.substr(end);
}

}  // namespace exposure::synth
