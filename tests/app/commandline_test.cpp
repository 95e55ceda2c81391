// The command-line parser as a table of argument lists and what they must give.
#include "app/commandline.h"
#include "skylumen_version.h"
#include <gtest/gtest.h>

namespace {

// Feeds a table of argument lists to parseCommandLine and compares the action, path and error text
// of each result, then checks the usage and version texts. actionName only words the failure
// messages; the comparisons use the enum values. The checks are EXPECT ones, so a failing row does
// not stop the rows after it.
const char* actionName(CommandLine::Action action) {
    switch (action) {
    case CommandLine::Run: return "Run";
    case CommandLine::Help: return "Help";
    case CommandLine::Version: return "Version";
    case CommandLine::UsageError: return "UsageError";
    }
    return "?";
}

TEST(CommandLine, ParsesEachForm) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        CommandLine::Action action;
        std::string path;
        std::string errorPart;  // a part of the error text for UsageError
    };
    // The lists leave out the program name. The rows also fix a precedence: --help wins even over
    // an unknown option before it, while an unknown option after --version is still a usage error.
    const Case cases[] = {
        {"no argument", {}, CommandLine::Run, "", ""},
        {"a file", {"pano.skl"}, CommandLine::Run, "pano.skl", ""},
        {"a folder", {"/data/panoramas/"}, CommandLine::Run, "/data/panoramas/", ""},
        {"non-ASCII path", {"\xC3\x84rger.skl"}, CommandLine::Run, "\xC3\x84rger.skl", ""},
        {"a lone dash is a path", {"-"}, CommandLine::Run, "-", ""},
        {"path after --", {"--", "--help"}, CommandLine::Run, "--help", ""},
        {"help", {"--help"}, CommandLine::Help, "", ""},
        {"short help", {"-h"}, CommandLine::Help, "", ""},
        {"help beside a path", {"pano.skl", "--help"}, CommandLine::Help, "", ""},
        {"help beside an unknown option", {"--frobnicate", "--help"}, CommandLine::Help, "", ""},
        {"version", {"--version"}, CommandLine::Version, "", ""},
        {"unknown long option", {"--frobnicate"}, CommandLine::UsageError, "", "unknown option \"--frobnicate\""},
        {"unknown short option", {"-x", "pano.skl"}, CommandLine::UsageError, "", "unknown option \"-x\""},
        {"unknown option beside version", {"--version", "-q"}, CommandLine::UsageError, "", "unknown option \"-q\""},
        {"two paths", {"a.skl", "b.skl"}, CommandLine::UsageError, "", "more than one path (\"b.skl\")"},
        {"empty path", {""}, CommandLine::UsageError, "", "an empty path"},
    };
    for (const Case& c : cases) {
        CommandLine got = parseCommandLine(c.arguments);
        EXPECT_EQ(got.action, c.action) << c.what << ": expected " << actionName(c.action) << ", got "
                                        << actionName(got.action) << " (" << got.error << ")";
        // Checked for every action: "a.skl" "b.skl" must leave the path empty, not holding the
        // first file.
        EXPECT_EQ(got.path, c.path) << c.what;
        // Only a fragment is searched for, so the wording around it is free. An empty errorPart
        // would match any text, so a UsageError row has to give one.
        if (c.action == CommandLine::UsageError)
            EXPECT_NE(got.error.find(c.errorPart), std::string::npos)
                << c.what << ": expected the error to contain \"" << c.errorPart << "\", got \"" << got.error << "\"";
        else
            EXPECT_EQ(got.error, "") << c.what;
    }
}

TEST(CommandLine, UsageNamesTheProgramAndEveryOption) {
    std::string usage = usageText("skylumen");
    // The degree sign is compared byte by byte, so this source and the usage text must share an
    // encoding.
    for (const char* part : {"Usage: skylumen [PATH]", "--help", "--version", "Page Down", "Home", ".skl file",
                             "360° picture", "equirectangular JPEG, PNG or TIFF"})
        EXPECT_NE(usage.find(part), std::string::npos) << "expected \"" << part << "\" in the usage, got:\n" << usage;
    // An exact match, including the closing newline.
    EXPECT_EQ(versionText(), std::string("skylumen ") + SKYLUMEN_VERSION + "\n");
}

}  // namespace
