#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/Paths.h"

using namespace exposure;
namespace fs = std::filesystem;

namespace {

// A scratch folder for laying out program and content folders, removed at the end.
struct Scratch {
    fs::path root;
    Scratch() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("exposure-paths-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(root);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Dir(const std::string& rel) const {
        fs::create_directories(root / rel);
        return root / rel;
    }
    void File(const std::string& rel) const {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << "{}";
    }
};

}  // namespace

TEST(Paths, ContentIsFoundRelativeToTheProgramInEveryLayout) {
    Scratch s;
    // A build tree inside a checkout: build/release holds only generated content (no
    // layers.json), which must not be taken for the authored folder.
    s.File("checkout/content/layers.json");
    s.File("checkout/build/release/CMakeCache.txt");
    s.Dir("checkout/build/release/content/audio");
    fs::path app = s.Dir("checkout/build/release/app");
    EXPECT_EQ(Paths::FindContent(app), s.root / "checkout/content");
    EXPECT_EQ(Paths::FindGenerated(app), s.root / "checkout/build/release/content");

    // An installed game: prefix/bin/exposure with prefix/share/exposure/content.
    s.File("prefix/share/exposure/content/layers.json");
    fs::path bin = s.Dir("prefix/bin");
    EXPECT_EQ(Paths::FindContent(bin), s.root / "prefix/share/exposure/content");
    EXPECT_EQ(Paths::FindGenerated(bin), s.root / "prefix/share/exposure/content");

    // A game folder with the data beside the program.
    s.File("game/content/layers.json");
    EXPECT_EQ(Paths::FindContent(s.Dir("game")), s.root / "game/content");

    // No content anywhere near: nothing is found, and the search lists where it looked.
    fs::path lonely = s.Dir("lonely/a/b/c/d/e");
    EXPECT_TRUE(Paths::FindContent(lonely).empty());
    auto searched = Paths::ContentSearch(lonely);
    ASSERT_EQ(searched.size(), 6u);
    EXPECT_EQ(searched[0], lonely / "content");
    EXPECT_EQ(searched[1], s.root / "lonely/a/b/c/d/share/exposure/content");
    EXPECT_EQ(searched[5], s.root / "lonely/a/content");
}

TEST(Paths, ThisProgramReadsItsOwnCheckoutAndTheEnvironmentOverrides) {
    ASSERT_EQ(std::getenv("EXPOSURE_CONTENT"), nullptr);
    // The test program lives in this checkout's build tree, so it finds this checkout's content.
    fs::path ours = fs::path(__FILE__).parent_path().parent_path().parent_path() / "content";
    EXPECT_TRUE(fs::equivalent(Paths::ContentRoot(), ours)) << Paths::ContentRoot();
    EXPECT_EQ(Paths::DescribeContent(), "content folder " + Paths::ContentRoot().string());

    Scratch s;
    ::setenv("EXPOSURE_CONTENT", s.root.c_str(), 1);
    EXPECT_EQ(Paths::ContentRoot(), s.root);
    EXPECT_EQ(Paths::DescribeContent(), "content folder " + s.root.string() + " (from EXPOSURE_CONTENT)");
    ::unsetenv("EXPOSURE_CONTENT");
    EXPECT_TRUE(fs::equivalent(Paths::ContentRoot(), ours));
}
