// Where the viewer finds its helper programs: beside itself (the build tree) or in the helper
// folder of the installed tree, laid out here with the install directories the install rules
// use.
#include "platform/helperprogram.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include "tests/support/core/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Builds small install trees in temporary folders and checks which helper file helperProgramPath
// picks for a given program path. Each layout puts the program in place and then, as its modes
// say, a helper beside it, one in the helper folder, both or neither. The file beside the program
// wins, but a file without execute permission is passed over. The folder names come from build
// macros, so the trees follow the configured install directories.
const char* const helperName = "skylumen-open-dialog";

void writeFile(const fs::path& path, mode_t mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\nexit 1\n";
    // The mode is set explicitly because a new file gets its permissions from the umask. The
    // stream above is a temporary and is already closed here.
    chmod(path.c_str(), mode);
}

enum class Found { Beside, Installed, Nowhere };

struct Layout {
    const char* name;
    int besideMode;     // 0: no file beside the program
    int installedMode;  // 0: no file in the installed helper folder
    Found expected;
};

TEST(HelperProgram, IsFoundBesideTheProgramOrInTheInstalledHelperFolder) {
    // Joining an absolute path to the prefix with '/' drops the prefix, so the test would write
    // into the real install directories.
    if (fs::path(SKYLUMEN_INSTALL_BINDIR).is_absolute() || fs::path(SKYLUMEN_INSTALL_HELPER_DIR).is_absolute())
        GTEST_SKIP() << "the install directories are absolute paths, outside any test prefix";
    const Layout layouts[] = {
        {"beside only (build tree)", 0755, 0, Found::Beside},
        {"installed only", 0, 0755, Found::Installed},
        {"both: the one beside wins", 0755, 0755, Found::Beside},
        {"beside but not executable", 0644, 0755, Found::Installed},
        {"installed but not executable", 0, 0644, Found::Nowhere},
        {"neither", 0, 0, Found::Nowhere},
    };
    for (const Layout& layout : layouts) {
        // A new prefix for each layout, or a helper left by an earlier row would be found in a
        // later one.
        const fs::path prefix = testsupport::makeTempDir();
        const fs::path self = prefix / SKYLUMEN_INSTALL_BINDIR / "skylumen";
        const fs::path beside = self.parent_path() / helperName;
        const fs::path installed = prefix / SKYLUMEN_INSTALL_HELPER_DIR / helperName;
        writeFile(self, 0755);
        if (layout.besideMode) writeFile(beside, mode_t(layout.besideMode));
        if (layout.installedMode) writeFile(installed, mode_t(layout.installedMode));

        const std::string found = platform::helperProgramPath(helperName, self.string());
        switch (layout.expected) {
            case Found::Beside:
            case Found::Installed: {
                const fs::path& expected = layout.expected == Found::Beside ? beside : installed;
                std::error_code error;
                // Compares the files themselves, so the path found may be spelled differently.
                // With the error argument, a path that does not exist gives false and not an
                // exception.
                EXPECT_TRUE(!found.empty() && fs::equivalent(found, expected, error))
                    << layout.name << ": expected " << expected << ", got \"" << found << "\"";
                break;
            }
            case Found::Nowhere:
                EXPECT_EQ(found, "") << layout.name << ": expected no program";
                break;
        }
    }
}

TEST(HelperProgram, NoProgramOrNoNameFindsNothing) {
    const fs::path prefix = testsupport::makeTempDir();
    // A usable helper is in place, so the empty results below come from the arguments and not from
    // a missing file.
    writeFile(prefix / helperName, 0755);
    EXPECT_EQ(platform::helperProgramPath(helperName, ""), "") << "expected nothing for an unknown own path";
    // An empty name joined to the folder gives the folder itself, which exists and usually has
    // execute permission, but is no program.
    EXPECT_EQ(platform::helperProgramPath("", (prefix / "skylumen").string()), "")
        << "expected nothing for an empty program name";
}

}  // namespace
