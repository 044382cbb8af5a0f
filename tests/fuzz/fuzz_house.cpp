// libFuzzer target for the house builder's description reader (content/houses/*.json): any
// text either builds a scene and its meshes or is refused with a HouseError that says where.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/house/House.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace exposure;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        house::BuildResult result = house::Build(text, "Fuzz.json");
        if (result.files.empty() || result.files.front().text.empty()) std::abort();  // the scene comes first
    } catch (const house::HouseError& e) {
        if (std::string(e.what()).empty()) std::abort();
    }
    return 0;
}
