// libFuzzer target for the input recording reader (--replay-input): any file text is either
// refused with its line or read into entries whose frames never go back, never a crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/input/InputRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    exposure::InputRecording rec;
    std::string error;
    if (!exposure::InputRecording::Parse(text, "fuzz.jsonl", rec, error)) {
        if (error.rfind("fuzz.jsonl:", 0) != 0) __builtin_trap();  // a refusal always says where
        return 0;
    }
    int64_t last = 0;
    for (const auto& e : rec.entries) {
        if (e.frame < last || !std::isfinite(e.value.x) || !std::isfinite(e.value.y)) __builtin_trap();
        last = e.frame;
    }
    if (rec.endFrame >= 0 && rec.endFrame < last) __builtin_trap();
    return 0;
}
