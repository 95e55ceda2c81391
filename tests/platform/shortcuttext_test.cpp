// Shortcut texts of the INI file as a table of texts and the values or errors they give.
#include "platform/shortcuttext.h"
#include <gtest/gtest.h>
#include "platform/keys.h"

namespace {

using namespace platform;

// Checks the conversion between shortcut texts and integer values in both directions. A text is a
// list of names joined by '+', with the modifiers first and one key last; case and surrounding
// spaces do not matter. The value is the key code with the modifier bits added, and 0 stands for
// no shortcut, which is also what a blank text gives. Reading reports success, the value and a
// problem text separately, while writing gives an empty text for a value it cannot name.
TEST(ShortCutText, ReadsModifiersAndOneKey) {
    struct Case {
        const char* text;
        int value;
    };
    // The function keys have consecutive codes, so F2 is keyF1 + 1 and F12 is keyF1 + 11.
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {"A", 'A'},
        {"ctrl+a", scCtrl | 'A'},
        {"Ctrl+Shift+A", scCtrl | scShift | 'A'},
        {" Alt + F2 ", scAlt | (keyF1 + 1)},
        {"F12", keyF1 + 11},
        {"7", '7'},
        {"PageDown", keyPageDown},
        {"shift+HOME", scShift | keyHome},
        {"Ctrl+F1", 16496},
        {"Plus", keyPlus},
    };
    for (const Case& c : cases) {
        // No row expects -1, so a 0 for a blank text must have been written by the call.
        int value = -1;
        std::string problem;
        EXPECT_TRUE(shortCutFromText(c.text, value, problem)) << "\"" << c.text << "\": got the error " << problem;
        EXPECT_EQ(value, c.value) << "\"" << c.text << "\"";
    }
}

TEST(ShortCutText, SaysWhyATextCannotBeUsed) {
    struct Case {
        const char* text;
        const char* problem;
    };
    // The messages quote the name as it was typed. F0 and F13 mark the two ends of the function
    // key range, and the last row is one letter of two UTF-8 bytes, which has to be quoted whole.
    const Case cases[] = {
        {"Ctrl+Foo", "\"Foo\" is not a key name"},
        {"F13", "\"F13\" is not a key name"},
        {"F0", "\"F0\" is not a key name"},
        {"Hyper+A", "\"Hyper\" is not Ctrl, Shift or Alt"},
        {"Ctrl+", "no key after the last '+'"},
        {"+A", "an empty name before '+'"},
        {"\xC3\x84", "\"\xC3\x84\" is not a key name"},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the check for 0 below proves that a failed call sets the value too.
        int value = -1;
        std::string problem;
        EXPECT_FALSE(shortCutFromText(c.text, value, problem)) << "\"" << c.text << "\": expected an error, got "
                                                               << value;
        EXPECT_EQ(problem, c.problem) << "\"" << c.text << "\"";
        EXPECT_EQ(value, 0) << "\"" << c.text << "\": an unusable text gives no shortcut";
    }
}

}  // namespace

TEST(ShortCutText, WritesAValueAsTheTextThatReadsBackToIt) {
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {platform::scCtrl | platform::keyF1, "Ctrl+F1"},
        {'F', "F"},
        {platform::keyEscape, "Escape"},
        {platform::scCtrl | platform::scShift | 'A', "Ctrl+Shift+A"},
        {platform::scAlt | platform::keyPageDown, "Alt+PageDown"},
        {'7', "7"},
        {platform::keyF1 + 11, "F12"},
        {0, ""},
        {platform::keyAdd, ""},  // the keypad's + has no name in the INI file's list
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::shortCutText(c.value), c.text) << "value " << c.value;
        // An empty text reads back as 0, which would not match the row for keyAdd, so there is no
        // way back to check.
        if (*c.text == '\0') continue;
        int value = 0;
        std::string problem;
        EXPECT_TRUE(platform::shortCutFromText(c.text, value, problem)) << c.text << ": " << problem;
        EXPECT_EQ(value, c.value) << c.text << " reads back to another value";
    }
}
