#include "StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "engine/core/TimeStamp.h"

namespace exposure {

namespace {
constexpr std::string_view kHeader = "EXPOSURE-STORE 1\n";

const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// A cursor over the text that counts lines for messages.
struct Reader {
    std::string_view text;
    size_t pos = 0;
    int line = 1;

    bool ReadLine(std::string_view& out) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) return false;
        out = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++line;
        return true;
    }
    // `n` raw bytes followed by a newline.
    bool ReadBytes(size_t n, std::string_view& out) {
        if (n > text.size() - pos || text.size() - pos - n < 1 || text[pos + n] != '\n') return false;
        out = text.substr(pos, n);
        for (char c : out)
            if (c == '\n') ++line;
        pos += n + 1;
        ++line;
        return true;
    }
};

bool ParseNumber(std::string_view s, uint64_t& out) {
    if (s.empty() || s.size() > 12) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool Fail(std::string& error, int line, const std::string& what) {
    error = "line " + std::to_string(line) + ": " + what;
    return false;
}

// Opens a new file `<path>.tmp-XXXXXX` of a name no one else has, or -1 with errno. Unlike
// mkostemp it creates the file with 0644 less the umask, the mode any new file gets.
int CreateUniqueBeside(const std::string& path, std::string& tmp) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 rng{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = path + ".tmp-";
        for (int i = 0; i < 6; ++i) tmp += kChars[rng() % (sizeof kChars - 1)];
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

WriteFaults g_faults;

// fsync of a folder, so that an entry just made or renamed in it survives a power loss.
void SyncFolder(const std::filesystem::path& dir) {
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// A crash between creating the temporary file and the rename leaves it behind under a name
// no later save picks again; without this they would pile up beside the file, one per crash.
// Young ones may be another run's save in progress and are left alone.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
    namespace fs = std::filesystem;
    const std::string prefix = target.filename().string() + ".tmp-";
    const fs::path dir = FolderOf(target);
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc) || fileEc) continue;
        auto written = it->last_write_time(fileEc);
        if (!fileEc && written < cutoff) fs::remove(it->path(), fileEc);
    }
}

// What a folder is and when its entries last changed: equal marks mean nobody made, removed or
// renamed anything in it in between.
struct FolderMark {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    bool operator==(const FolderMark& o) const {
        return device == o.device && inode == o.inode && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

FolderMark MarkOf(const std::filesystem::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, st.st_ctim};
}

// Scanning the folder on every save is wasted work: leftovers come from a crash, so a file's are
// looked for at its first save of the run and again only once something other than this run's
// own saves has changed the folder (another run, which may have crashed since). `before` is the
// folder's mark from before this save touched it.
void RemoveStaleTemporariesOnce(const std::filesystem::path& target, const FolderMark& before) {
    struct Known {
        FolderMark left;                  // as this run's last save left it
        std::set<std::string> cleaned;    // files whose leftovers were looked for since
    };
    static std::mutex mutex;
    static std::map<std::string, Known> folders;
    const std::filesystem::path dir = FolderOf(target);
    std::lock_guard lock(mutex);
    Known& known = folders[dir.string()];
    if (!(known.left == before) || before == FolderMark{}) known.cleaned.clear();
    if (known.cleaned.insert(target.filename().string()).second) RemoveStaleTemporaries(target);
    known.left = MarkOf(dir);
}
}  // namespace

void SetWriteFaults(WriteFaults faults) { g_faults = faults; }

uint32_t StoreFile::Crc32(std::string_view bytes) {
    const auto& t = CrcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = t[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string StoreFile::Encode(const StoreValues& values) {
    std::string out(kHeader);
    for (const auto& [k, v] : values) {
        out += "K " + std::to_string(k.size()) + "\n";
        out += k;
        out += "\nV " + std::to_string(v.size()) + "\n";
        out += v;
        out += "\n";
    }
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", Crc32(out));
    out += "END " + std::to_string(values.size()) + " " + crc + "\n";
    return out;
}

bool StoreFile::Decode(std::string_view text, StoreValues& out, std::string& error) {
    out.clear();
    if (text.substr(0, kHeader.size()) != kHeader) return Fail(error, 1, "not a store file (bad header)");
    Reader r{text, kHeader.size(), 2};
    StoreValues values;
    for (;;) {
        size_t recordStart = r.pos;
        std::string_view line;
        if (!r.ReadLine(line)) return Fail(error, r.line, "file ends before the END line (truncated)");
        if (line.substr(0, 4) == "END ") {
            std::string_view rest = line.substr(4);
            size_t sp = rest.find(' ');
            uint64_t count = 0;
            if (sp == std::string_view::npos || !ParseNumber(rest.substr(0, sp), count) || rest.size() - sp - 1 != 8)
                return Fail(error, r.line - 1, "malformed END line");
            char expect[16];
            std::snprintf(expect, sizeof expect, "%08x", Crc32(text.substr(0, recordStart)));
            if (rest.substr(sp + 1) != expect) return Fail(error, r.line - 1, "checksum mismatch (damaged content)");
            if (count != values.size()) return Fail(error, r.line - 1, "record count mismatch");
            if (r.pos != text.size()) return Fail(error, r.line, "data after the END line");
            out = std::move(values);
            return true;
        }
        uint64_t n = 0;
        if (line.substr(0, 2) != "K " || !ParseNumber(line.substr(2), n))
            return Fail(error, r.line - 1, "expected a key header 'K <length>'");
        std::string_view key, value;
        int keyLine = r.line;
        if (!r.ReadBytes(n, key)) return Fail(error, keyLine, "key shorter than its length");
        if (!r.ReadLine(line) || line.substr(0, 2) != "V " || !ParseNumber(line.substr(2), n))
            return Fail(error, r.line - 1, "expected a value header 'V <length>'");
        int valueLine = r.line;
        if (!r.ReadBytes(n, value)) return Fail(error, valueLine, "value shorter than its length");
        if (!values.emplace(std::string(key), std::string(value)).second)
            return Fail(error, keyLine, "duplicate key");
    }
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         const std::function<bool(WriteStage)>& interrupt) {
    namespace fs = std::filesystem;
    size_t done = 0;
    auto stop = [&](WriteStage s) { return (g_faults.step && g_faults.step(s, done)) || (interrupt && interrupt(s)); };
    auto sysError = [&](const char* what) {
        error = std::string(what) + " " + path + ": " + std::strerror(errno);
        return false;
    };
    fs::path target(path);
    std::error_code ec;
    // Only a regular file is replaced: renaming over a device or a FIFO would swap the node
    // itself for a file, and writing into one could block or vanish.
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        error = "not a regular file";
        return false;
    }
    // A folder made here is there after a power loss only once its own parent is flushed.
    if (target.has_parent_path() && fs::create_directories(target.parent_path(), ec))
        SyncFolder(target.parent_path().parent_path());
    const FolderMark before = MarkOf(FolderOf(target));
    // A name of its own beside the target (same file system, so the rename is atomic):
    // two runs saving at once must not write into or rename away each other's file.
    std::string tmp;
    int fd = CreateUniqueBeside(path, tmp);
    if (fd < 0) return sysError("cannot create a temporary file for");
    // The new file keeps the old one's permissions (a new one gets the usual 0644 less umask).
    if (replacing) ::fchmod(fd, old.st_mode & 07777);
    if (stop(WriteStage::Opened)) {
        ::close(fd);
        error = "write interrupted";
        return false;
    }
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        ssize_t w = ::write(fd, bytes.data() + done, g_faults.chunk ? std::min(left, g_faults.chunk) : left);
        if (w < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = saved;
            return sysError("cannot write");
        }
        done += static_cast<size_t>(w);
        if (stop(WriteStage::Writing)) {
            ::close(fd);
            error = "write interrupted";
            return false;
        }
    }
    if (stop(WriteStage::Written)) {
        ::close(fd);
        error = "write interrupted";
        return false;
    }
    if (::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = saved;
        return sysError("cannot flush");
    }
    ::close(fd);
    if (stop(WriteStage::Flushed)) {
        error = "write interrupted";
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return sysError("cannot replace");
    }
    if (stop(WriteStage::Renamed)) {
        error = "write interrupted";
        return false;
    }
    // The rename is durable only once the folder itself is flushed.
    SyncFolder(target.parent_path());
    RemoveStaleTemporariesOnce(target, before);
    return true;
}

bool ReadRegularFile(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& reason) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        ::close(fd);
        return false;
    }
    if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
        reason = std::to_string(st.st_size) + " bytes, past the limit of " + std::to_string(maxBytes);
        ::close(fd);
        return false;
    }
    out.clear();
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            ::close(fd);
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > maxBytes) {  // grew while being read
            reason = "it grew past the limit of " + std::to_string(maxBytes) + " bytes while being read";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

FileRead ReadIfPresent(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& reason) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) return FileRead::Missing;
    reason = ec ? ec.message() : std::string();
    if (!ec && ReadRegularFile(file, maxBytes, out, reason)) return FileRead::Read;
    return FileRead::Unreadable;
}

std::filesystem::path MoveAside(const std::filesystem::path& file, std::error_code& ec) {
    namespace fs = std::filesystem;
    char stamp[16];
    FormatTimeStamp(static_cast<int64_t>(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())), stamp, true);
    fs::path aside = file.string() + ".damaged-" + stamp;
    for (int i = 1; fs::exists(aside, ec); ++i) aside = file.string() + ".damaged-" + stamp + "-" + std::to_string(i);
    fs::rename(file, aside, ec);
    return ec ? fs::path() : aside;
}

}  // namespace exposure
