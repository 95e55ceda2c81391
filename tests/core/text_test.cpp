// Locale-independent lower-casing and comparison.
#include "core/text.h"
#include <gtest/gtest.h>

namespace {

TEST(AsciiLower, TurnsOnlyTheAsciiCapitalsIntoSmallLetters) {
    struct Case {
        const char* what;
        std::string text, expected;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"mixed letters", "ShortCuts", "shortcuts"},
        {"extension", "PANORAMA.SKL", "panorama.skl"},
        {"edges of the range", "@AZ[`az{", "@az[`az{"},
        {"digits and signs", "Ctrl+F1 = 16496;", "ctrl+f1 = 16496;"},
        // UTF-8 bytes of U+00C4 (capital A with diaeresis) and U+0130 stay untouched.
        {"non-ASCII bytes", "\xC3\x84Q\xC4\xB0", "\xC3\x84q\xC4\xB0"},
        {"bytes above 127 one by one", std::string("\xC0\xDA\xFF", 3), std::string("\xC0\xDA\xFF", 3)},
        {"embedded zero byte", std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(asciiLower(c.text), c.expected) << c.what << ": expected \"" << c.expected << "\"";
        for (size_t i = 0; i < c.text.size(); ++i)
            EXPECT_EQ(asciiLower(c.text[i]), c.expected[i]) << c.what << ": byte " << i << " alone";
    }
}

TEST(AsciiLower, EqualIgnoringCaseComparesWholeTexts) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"SGUI_bkg", "sgui_BKG", true},
        {"", "", true},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"a[", "A{", false},          // '[' and '{' are 32 apart like 'A' and 'a', yet no letters
        {"\xC3\x84", "\xC3\xA4", false},  // A and a with diaeresis: not ASCII, compared as bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(equalIgnoringAsciiCase(c.a, c.b), c.equal)
            << "\"" << c.a << "\" against \"" << c.b << "\": expected " << (c.equal ? "equal" : "different");
}

}  // namespace
