#pragma once
// The persistent store's file: a small length-prefixed text format that holds any bytes in
// keys and values and detects damage (truncation, bit flips) with a CRC-32 trailer.
//
//   EXPOSURE-STORE 1
//   K 7
//   Setting
//   V 12
//   AAEAAAD/////
//   END 1 0a1b2c3d
//
// Each record is "K <length>\n<bytes>\n" then "V <length>\n<bytes>\n"; the trailer gives the
// record count and the CRC-32 of everything before it. Nothing may follow the trailer.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace exposure {

using StoreValues = std::map<std::string, std::string, std::less<>>;

struct StoreFile {
    static std::string Encode(const StoreValues& values);
    // False with a message naming the line when the text is not a whole, undamaged store.
    static bool Decode(std::string_view text, StoreValues& out, std::string& error);
    static uint32_t Crc32(std::string_view bytes);
};

// Where an atomic write can be interrupted (for tests that simulate a crash).
enum class WriteStage { Opened, Written, Flushed, Renamed };

// Writes `bytes` to `path` atomically: a temporary file of a unique name beside it
// (`<path>.tmp-XXXXXX`), write, fsync, rename over the old file, fsync the folder. A crash at
// any point leaves the old or the new file. The new file keeps the old one's mode (0644 less
// the umask when there was none); a path that exists but is not a regular file is refused.
// `interrupt` (tests only) is asked at each stage; returning true abandons the write there
// as a crash would (the temporary file is left behind).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         const std::function<bool(WriteStage)>& interrupt = {});

}  // namespace exposure
