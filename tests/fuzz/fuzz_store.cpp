// libFuzzer target for the persistent store's file reader: any bytes must be rejected with a
// message or accepted, never crash; what is accepted must survive a write and a re-read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/platform/StoreFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace exposure;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    StoreValues values;
    std::string error;
    if (!StoreFile::Decode(text, values, error)) {
        if (error.empty()) std::abort();  // a rejection always says why
        return 0;
    }
    std::string again = StoreFile::Encode(values);
    StoreValues reread;
    if (!StoreFile::Decode(again, reread, error) || reread != values) std::abort();
    return 0;
}
