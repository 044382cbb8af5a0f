// libFuzzer target for the input bindings readers: any file text is either refused with a
// message or read, never a crash. The same text is also read as the player's own bindings
// file; one that is read applies to the shipped map and writes back to what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/input/BindingOverrides.h"
#include "engine/input/InputActions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    exposure::InputActionAsset asset;
    std::string error;
    bool ok = exposure::InputActionAsset::Parse(text, "fuzz.json", asset, error);
    if (!ok && error.empty()) __builtin_trap();  // a refusal always says why

    static const exposure::InputActionAsset shipped = [] {
        exposure::InputActionAsset a;
        std::string e;
        exposure::InputActionAsset::Parse(exposure::InputActionAsset::DefaultJson(), "shipped", a, e);
        return a;
    }();
    exposure::BindingOverrides overrides;
    error.clear();
    if (!exposure::BindingOverrides::Parse(text, "bindings.json", overrides, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    exposure::BindingOverrides again;
    if (!exposure::BindingOverrides::Parse(overrides.Encode(), "again", again, error) || again.entries != overrides.entries ||
        again.invertMouseY != overrides.invertMouseY)
        __builtin_trap();  // what is written reads back the same
    exposure::InputActionAsset live = shipped;
    std::vector<std::string> warnings;
    overrides.ApplyTo(shipped, live, warnings);
    (void)exposure::BindingOverrides::Diff(shipped, live, overrides.invertMouseY).Encode();
    return 0;
}
