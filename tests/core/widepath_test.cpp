// Wide and UTF-8 paths: every name converts both ways, and shows as valid UTF-8 text.
#include "core/widepath.h"
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(WidePath, ConvertsEveryPlaneBothWays) {
    // The characters take one, two, three and four bytes in UTF-8. The last lies above U+FFFF and
    // still fits one wchar_t where that type has 32 bits, as on Linux.
    std::wstring wide = L"/tmp/a \u00FC\u00DF \u20AC \u5168\u666F \U0001F304.skl";
    std::string utf8 = "/tmp/a \xC3\xBC\xC3\x9F \xE2\x82\xAC \xE5\x85\xA8\xE6\x99\xAF \xF0\x9F\x8C\x84.skl";
    EXPECT_EQ(utf8FromWide(wide), utf8);
    EXPECT_EQ(wideFromUtf8(utf8), wide);
    EXPECT_EQ(utf8FromWide(L""), "");
    EXPECT_EQ(wideFromUtf8(""), L"");
}

// A name that is not valid UTF-8 gets a wide form (each stray byte as U+DC80 + byte) and comes
// back byte for byte.
TEST(WidePath, KeepsEveryByteOfANameThatIsNotUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring wide;
    };
    // A stray byte becomes 0xDC00 plus its value, so 0xE9 gives 0xDCE9, and a broken sequence is
    // turned byte by byte. ED B3 A9 would decode to U+DCE9 itself; it is split into three so that
    // it cannot share a wide form with the single byte E9. Literals such as "a\x80" "b" are split
    // because a hex escape would swallow the b as another digit.
    const Case cases[] = {
        {"Latin-1 letter", "bad2/c\xE9.jpg", L"bad2/c\xDCE9.jpg"},
        {"lone continuation byte", "a\x80" "b", L"a\xDC80" L"b"},
        {"sequence cut short at the end", "a\xE2\x82", L"a\xDCE2\xDC82"},
        {"sequence cut short by ASCII", "\xE2\x82x", L"\xDCE2\xDC82x"},
        {"overlong slash", "\xC0\xAF", L"\xDCC0\xDCAF"},
        {"encoded surrogate", "\xED\xA0\x80", L"\xDCED\xDCA0\xDC80"},
        {"encoded reserved code point", "\xED\xB3\xA9", L"\xDCED\xDCB3\xDCA9"},
        {"beyond Unicode", "\xF4\x90\x80\x80", L"\xDCF4\xDC90\xDC80\xDC80"},
        {"byte 0xFF between valid letters", "\xC3\xBC\xFF\xC3\x9F", L"\u00FC\xDCFF\u00DF"},
    };
    for (const Case& c : cases) {
        std::wstring wide;
        ASSERT_NO_THROW(wide = wideFromUtf8(c.bytes)) << c.name;
        EXPECT_EQ(wide, c.wide) << c.name;
        EXPECT_EQ(utf8FromWide(wide), c.bytes) << c.name;
    }
    // Every byte value, alone and between ASCII letters.
    for (int byte = 1; byte < 256; ++byte) {
        // No continuation byte follows, so every byte from 0x80 up is stray here. Zero is left out
        // because no file name can hold it.
        std::string bytes = "x" + std::string(1, char(byte)) + "y";
        EXPECT_EQ(utf8FromWide(wideFromUtf8(bytes)), bytes) << "byte " << byte;
    }
}

TEST(WidePath, RefusesWideTextThatNoNameGives) {
    // These sit on the edges: the first and last surrogates, the neighbours of the range U+DC80 to
    // U+DCFF that stands for stray bytes, and the first number past U+10FFFF.
    const wchar_t cases[] = {wchar_t(0xD800), wchar_t(0xDC7F), wchar_t(0xDD00), wchar_t(0xDFFF), wchar_t(0x110000)};
    for (wchar_t c : cases) {
        try {
            utf8FromWide(std::wstring(L"a") + c);
            ADD_FAILURE() << "expected an error for U+" << std::hex << unsigned(c) << ", got none";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "A file name holds a character that is not Unicode.");
        }
    }
}

TEST(WidePath, DisplayableFormEscapesWhatIsNotUtf8AndControlCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string nameShown;
        std::string textShown;
    };
    // Names and texts differ only for line break and tab, which a text keeps. A stray byte shows
    // as \x with two digits, while C2 85 is valid UTF-8 for U+0085 and so shows by code point.
    // Backslashes are not escaped, so the form cannot be turned back: the byte E9 and a typed \xe9
    // look the same.
    const Case cases[] = {
        {"plain ASCII", "a.jpg", "a.jpg", "a.jpg"},
        {"valid UTF-8 kept", "\xC3\xBC \xF0\x9F\x8C\x84.skl", "\xC3\xBC \xF0\x9F\x8C\x84.skl", "\xC3\xBC \xF0\x9F\x8C\x84.skl"},
        {"Latin-1 letter", "bad2/c\xE9.jpg", "bad2/c\\xe9.jpg", "bad2/c\\xe9.jpg"},
        {"sequence cut short", "a\xE2\x82", "a\\xe2\\x82", "a\\xe2\\x82"},
        {"overlong slash", "\xC0\xAF", "\\xc0\\xaf", "\\xc0\\xaf"},
        {"line break and tab", "a\nb\tc", "a\\x0ab\\x09c", "a\nb\tc"},
        {"carriage return, escape, delete", "a\rb\x1B" "c\x7F", "a\\x0db\\x1bc\\x7f", "a\\x0db\\x1bc\\x7f"},
        {"C1 control character", "a\xC2\x85" "b", "a\\u0085b", "a\\u0085b"},
        {"backslash kept", "a\\xe9", "a\\xe9", "a\\xe9"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayableName(c.bytes), c.nameShown) << c.name;
        EXPECT_EQ(displayableText(c.bytes), c.textShown) << c.name;
        // What is shown is valid UTF-8 text: it converts as it is.
        EXPECT_EQ(displayableName(displayableName(c.bytes)), c.nameShown) << c.name << ": shown twice";
    }
}

}  // namespace
