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
#include <filesystem>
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

// Where an atomic write can be interrupted (for tests that simulate a crash). Writing comes
// after each write call into the temporary file.
enum class WriteStage { Opened, Writing, Written, Flushed, Renamed };

// Writes `bytes` to `path` atomically: a temporary file of a unique name beside it
// (`<path>.tmp-XXXXXX`), write, fsync, rename over the old file, fsync the folder. A crash at
// any point leaves the old or the new file. The new file keeps the old one's mode (0644 less
// the umask when there was none); a path that exists but is not a regular file is refused.
// After a save, temporary files of that path older than ten minutes (left by a crash; no
// save takes that long) are removed: at the path's first save of the run, and again once
// anything but this run's own saves has changed the folder. `interrupt` (tests only) is asked at each stage;
// returning true abandons the write there as a crash would (the temporary file is left behind).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         const std::function<bool(WriteStage)>& interrupt = {});

// Tests only, for every atomic write of the process (bindings and screenshots included, which
// take no `interrupt`): each write call writes at most `chunk` bytes (0: all at once) and
// `step` is asked at every stage with the bytes written so far; true abandons the write as
// `interrupt` does. Nothing in the game sets it.
struct WriteFaults {
    size_t chunk = 0;
    bool (*step)(WriteStage stage, size_t written) = nullptr;
};
void SetWriteFaults(WriteFaults faults);

// The whole of a regular file of at most `maxBytes`, or false with the reason. Anything else
// (a folder, a FIFO, a device) is refused before a byte is read: opening a FIFO would wait for
// a writer and a device may never end. The check is on the opened descriptor, so the path
// cannot be swapped for something else between the check and the read.
bool ReadRegularFile(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& reason);

// A file of the player's that may not be there yet: Missing (nothing at the path), Read (the
// whole text), or Unreadable with the reason (anything ReadRegularFile refuses), which the
// caller must then leave exactly as it is.
enum class FileRead { Missing, Read, Unreadable };
FileRead ReadIfPresent(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& reason);

// Keeps a damaged file beside where it was, named by the time it was found:
// `<file>.damaged-YYYYMMDD-HHMMSS` (then -1, -2, ... when that is taken). The new path, or an
// empty one with `ec` set when it could not be moved.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::error_code& ec);

}  // namespace exposure
