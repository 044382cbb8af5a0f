/*
 * Keeps one process-wide atomic counter per kind of object and turns the counters into snapshots,
 * log lines, report records and differences. The kind's number indexes the counters, the key table
 * and the field table alike, so the loops here handle the kinds uniformly and in one order.
 */
#include "LiveCounts.h"

#include <fmt/format.h>

#include "RunReport.h"

namespace exposure {

namespace {
constexpr size_t kKinds = static_cast<size_t>(LiveKind::kCount);

// Must follow the order of LiveKind, as must kFields. An entry left off the end would still
// compile, as a null pointer.
constexpr std::array<const char*, kKinds> kKeys = {
    "gameObjects", "components", "images", "gpuTextures", "meshes", "gpuMeshes",
    "materials", "audioSources", "audioVoices", "audioBuffers", "uiElements"};

// The struct's fields in the order of LiveKind.
constexpr std::array<int64_t LiveCounts::*, kKinds> kFields = {
    &LiveCounts::gameObjects, &LiveCounts::components, &LiveCounts::images,       &LiveCounts::gpuTextures,
    &LiveCounts::meshes,      &LiveCounts::gpuMeshes,  &LiveCounts::materials,    &LiveCounts::audioSources,
    &LiveCounts::audioVoices, &LiveCounts::audioBuffers, &LiveCounts::uiElements};

LiveKind KindAt(size_t i) { return static_cast<LiveKind>(i); }
}  // namespace

std::atomic<int64_t>& LiveCounts::Counter(LiveKind kind) {
    // Function-local, so objects made by other static initialisers count from zero too.
    static std::array<std::atomic<int64_t>, kKinds> counters{};
    return counters[static_cast<size_t>(kind)];
}

// Reads the counters one after another, so while other threads make or free objects the result is
// not one exact instant.
LiveCounts LiveCounts::Now() {
    LiveCounts c;
    for (size_t i = 0; i < kKinds; ++i) c.*kFields[i] = Get(KindAt(i));
    return c;
}

const char* LiveCounts::Key(LiveKind kind) { return kKeys[static_cast<size_t>(kind)]; }

int64_t LiveCounts::operator[](LiveKind kind) const { return this->*kFields[static_cast<size_t>(kind)]; }

std::string LiveCounts::ToLine() const {
    std::string line;
    for (size_t i = 0; i < kKinds; ++i)
        line += fmt::format("{}{}={}", i ? " " : "", kKeys[i], (*this)[KindAt(i)]);
    return line;
}

ReportValue LiveCounts::ToReport() const {
    ReportValue r = ReportValue::Record();
    for (size_t i = 0; i < kKinds; ++i) r.Set(kKeys[i], (*this)[KindAt(i)]);
    return r;
}

// Signed change from this snapshot to the later one: 5 meshes here and 8 there give "meshes +3".
std::string LiveCounts::Difference(const LiveCounts& later) const {
    std::string out;
    for (size_t i = 0; i < kKinds; ++i) {
        const int64_t d = later[KindAt(i)] - (*this)[KindAt(i)];
        if (d != 0) out += fmt::format("{}{} {:+}", out.empty() ? "" : " ", kKeys[i], d);
    }
    return out;
}

}  // namespace exposure
