// libFuzzer target for the input bindings reader: any file text is either refused with a
// message or read into an action map, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/input/InputActions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    exposure::InputActionAsset asset;
    std::string error;
    bool ok = exposure::InputActionAsset::Parse(text, "fuzz.json", asset, error);
    if (!ok && error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
}
