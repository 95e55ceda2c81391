// Listing a folder's panoramas in natural order and stepping through them with wrap-around.
#include "app/folderbrowser.h"
#include "core/paths.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "tests/support/core/temp_dir.h"

namespace {

std::string folderWith(const std::vector<std::string>& names) {
    std::string folder = testsupport::makeTempDir();
    for (const std::string& name : names) std::ofstream(folder + "/" + name) << "x";
    return folder;
}

TEST(FolderBrowser, ListsOnlyPanoramasInNaturalOrder) {
    std::string folder = folderWith({"pano10.skl", "Pano2.SKL", "notes.txt", "pano1.skl", "skl", ".skl.bak"});
    std::filesystem::create_directory(folder + "/sub.skl.d");
    EXPECT_EQ(panoramasIn(folder), (std::vector<std::string>{"pano1.skl", "Pano2.SKL", "pano10.skl"}));
    EXPECT_EQ(panoramasIn(folder + "/missing"), std::vector<std::string>{}) << "a missing folder lists nothing";
}

TEST(FolderBrowser, StepsWithWrapAround) {
    std::string folder = folderWith({"pano1.skl", "pano10.skl", "pano2.skl"});
    struct Case {
        const char* from;  // the current name ("" before the first; may be gone from the folder)
        int direction;
        const char* expected;
    };
    const Case cases[] = {
        {"pano1.skl", 1, "pano2.skl"},   {"pano2.skl", 1, "pano10.skl"}, {"pano10.skl", 1, "pano1.skl"},
        {"pano1.skl", -1, "pano10.skl"}, {"pano10.skl", -1, "pano2.skl"}, {"", 1, "pano1.skl"},
        {"", -1, "pano10.skl"},          {"pano5.skl", 1, "pano10.skl"}, {"pano5.skl", -1, "pano2.skl"},
        {"zzz.skl", 1, "pano1.skl"},
    };
    for (const Case& c : cases) {
        FolderBrowser browser;
        browser.setPosition(folder, c.from);
        std::string got = browser.step(c.direction);
        EXPECT_EQ(got, c.expected) << "from \"" << c.from << "\" by " << c.direction;
        EXPECT_EQ(browser.name(), c.expected) << "the browser stands at the name stepped to";
    }
    FolderBrowser empty;
    empty.setPosition(folderWith({}), "");
    EXPECT_EQ(empty.step(1), "") << "a folder without panoramas";
}

TEST(FolderBrowser, JoinsAndSplitsPaths) {
    EXPECT_EQ(joinPath(".", "a.skl"), "a.skl");
    EXPECT_EQ(joinPath("dir", "a.skl"), "dir/a.skl");
    EXPECT_EQ(joinPath("dir/", "a.skl"), "dir/a.skl");
    FolderBrowser browser;
    browser.setFile("some/dir/b.skl");
    EXPECT_EQ(browser.folder(), "some/dir");
    EXPECT_EQ(browser.name(), "b.skl");
    browser.setFile("b.skl");
    EXPECT_EQ(browser.folder(), ".");
}

}  // namespace
