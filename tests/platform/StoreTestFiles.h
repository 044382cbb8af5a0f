#pragma once
// Scratch folders and whole-file helpers for the store's tests.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace exposure::store_test {

namespace fs = std::filesystem;

// A fresh folder under the system temp dir, removed afterwards; never the user's data folder.
class TempDir {
public:
    TempDir() {
        path = fs::temp_directory_path() / ("exposure-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
    static inline int counter = 0;
};

inline std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Files in `dir` other than `keep`: leftovers a save or a load must not create.
inline std::vector<std::string> OtherFiles(const fs::path& dir, const std::string& keep) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != keep) out.push_back(e.path().filename().string());
    return out;
}

}  // namespace exposure::store_test
