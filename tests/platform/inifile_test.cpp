// The INI table that the form resource and the shortcut file are read with: the same rules
// for text in memory and for a file.
#include "platform/inifile.h"
#include <gtest/gtest.h>
#include <fstream>
#include "tests/support/core/temp_dir.h"

namespace {

// Runs one table of INI texts through both ways of loading, from memory and from a file, so that
// the two cannot drift apart. Each row names a section and key, the value expected for them and
// the first bad line, counted from 1, or 0 if there is none. expectLookup compares all of this
// with what the table object reports. A bad line is recorded but does not stop the reading.
struct Lookup {
    const char* what;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;  // null: the key is missing and the default comes back
    int errorLine;
};

const Lookup lookups[] = {
    {"plain entry", "[ShortCuts]\nArrow=Ctrl+A\n", "ShortCuts", "Arrow", "Ctrl+A", 0},
    {"names without regard to case", "[shortcuts]\nARROW=x\n", "ShortCuts", "arrow", "x", 0},
    {"spaces around the '=' and CR LF", "[S]\r\n  key  =  a b  \r\n", "s", "KEY", "a b", 0},
    {"first occurrence wins", "[S]\nk=first\nk=second\n", "S", "k", "first", 0},
    {"first occurrence wins across repeated sections", "[S]\nk=first\n[T]\nk=t\n[s]\nk=second\n", "S", "k", "first", 0},
    {"';' after the '=' belongs to the value", "[S]\nk=a ; b\n", "S", "k", "a ; b", 0},
    {"'#' after the '=' belongs to the value", "[S]\nk=a # b\n", "S", "k", "a # b", 0},
    {"whole-line comments", "; note\n[S]\n# note\nk=v\n", "S", "k", "v", 0},
    {"an indented line continues nothing", "[S]\nk=first\n  more\nj=j\n", "S", "k", "first", 3},
    {"entries after a bad line are read", "[S]\nk=first\n  more\nj=j\n", "S", "j", "j", 3},
    {"empty value", "[S]\nk=\n", "S", "k", "", 0},
    {"missing key", "[S]\nk=v\n", "S", "other", nullptr, 0},
    {"key of another section", "[Other]\nArrow=x\n[ShortCuts]\nHand=y\n", "ShortCuts", "Arrow", nullptr, 0},
    {"no text", "", "S", "k", nullptr, 0},
    {"unclosed section header", "[S]\na=1\n[T\nk=v\n", "S", "k", "v", 3},
};

void expectLookup(const platform::IniFile& ini, const Lookup& c, const char* source) {
    // No row has this default as its value, so getting it back means that the key is missing; an
    // empty value comes back as an empty string.
    const std::string got = ini.readString(c.section, c.key, "<default>");
    EXPECT_EQ(got, c.expected ? c.expected : "<default>") << source << ", " << c.what;
    EXPECT_EQ(ini.has(c.section, c.key), c.expected != nullptr) << source << ", " << c.what;
    EXPECT_EQ(ini.errorLine(), c.errorLine) << source << ", " << c.what << ": the first bad line";
}

TEST(IniFile, TextInMemoryFollowsTheRules) {
    for (const Lookup& c : lookups) expectLookup(platform::IniFile::fromText(c.text), c, "text");
}

TEST(IniFile, AFileFollowsTheSameRules) {
    const std::string path = testsupport::makeTempDir() + "/rules.INI";
    for (const Lookup& c : lookups) {
        // The temporary stream is closed at the end of this statement, so the whole text is
        // written before fromFile opens the file. Truncating removes the text of the row before.
        std::ofstream(path, std::ios::trunc) << c.text;
        expectLookup(platform::IniFile::fromFile(path), c, "file");
    }
}

TEST(IniFile, AMissingFileHasNoEntriesAndNoError) {
    // The folder exists and only the file is missing, which counts as an empty table and not as
    // bad text.
    platform::IniFile ini = platform::IniFile::fromFile(testsupport::makeTempDir() + "/missing.INI");
    EXPECT_FALSE(ini.has("ShortCuts", "Arrow"));
    EXPECT_EQ(ini.readString("ShortCuts", "Arrow", "none"), "none");
    EXPECT_EQ(ini.errorLine(), 0);
}

}  // namespace
