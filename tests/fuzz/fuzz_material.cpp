// libFuzzer target for material files (content/materials/*.json): any text is a material or
// nothing with the reason. The textures a material names are looked up in an empty folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/Material.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace exposure;
    static const bool ready = [] {
        Log::SetConsole(false);
        auto content = std::filesystem::temp_directory_path() / ("exposure-fuzz-material-" + std::to_string(::getpid()));
        std::filesystem::create_directories(content);
        Paths::SetContentRoot(content);
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto m = Material::FromJson(text, "fuzz.json", error);
    if (!m && error.empty()) std::abort();  // a refusal always says why
    return 0;
}
