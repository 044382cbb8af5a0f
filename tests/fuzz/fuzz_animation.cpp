// libFuzzer target for animation files (content/animation/*.json): the text is loaded the way
// the engine loads it, as a clip and as an animator controller, and each is either read or
// refused with the reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/Animation.h"
#include "engine/scene/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace exposure;
    namespace fs = std::filesystem;
    static const fs::path content = [] {
        Log::SetConsole(false);
        auto root = fs::temp_directory_path() / ("exposure-fuzz-animation-" + std::to_string(::getpid()));
        fs::create_directories(root / "animation");
        Paths::SetContentRoot(root);
        return root;
    }();
    std::ofstream(content / "animation" / "Fuzz.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Resources::ClearCache();
    std::string error;
    if (!Resources::Load<AnimationClip>("Animation/Fuzz", &error) && error.empty()) std::abort();
    error.clear();
    if (!Resources::Load<AnimatorController>("Animation/Fuzz", &error) && error.empty()) std::abort();
    return 0;
}
