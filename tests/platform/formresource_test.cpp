// The main window's compiled-in form resource, the INI parsing behind it, key shortcuts and
// the floating-point mask.
#include <fenv.h>
#include <gtest/gtest.h>
#include <cmath>
#include <stdexcept>
#include "platform/floatingpoint.h"
#include "platform/formresource.h"
#include "platform/keys.h"

// Checks the values that callers read from the form resource by section and name, and the lookup
// rules behind them. The first test reads the resource built into the program, so a changed
// setting there has to be changed here too; the two after it parse short texts of their own. The
// last two tests stand apart: one covers shortcut values packed into an integer, the other the
// floating-point traps of the calling thread.
TEST(FormResource, TheMainWindowsSettings) {
    const platform::FormResource& form = platform::FormResource::embedded();
    std::string caption = form.text("orbMain", "Caption", "");
    EXPECT_EQ(caption.rfind("Skylumen 2.0 - ", 0), 0u) << caption;
    EXPECT_GT(caption.size(), std::string("Skylumen 2.0 - ").size()) << "an address follows the title";
    EXPECT_EQ(form.text("orbMain", "BorderStyle", ""), "bsSizeToolWin");
    EXPECT_EQ(form.number("orbMain", "ClientWidth", 0), 829);
    EXPECT_EQ(form.number("orbMain", "ClientHeight", 0), 593);
    EXPECT_EQ(form.number("orbMain", "MinWidth", 0), 100);
    EXPECT_EQ(form.number("orbMain", "MinHeight", 0), 75);
    EXPECT_EQ(form.text("orbMain", "Position", ""), "poScreenCenter");
    EXPECT_EQ(form.number("fscrToggle", "ShortCut", 0), 70);
    // 16496 is 0x4000 + 112, Ctrl with F1; the 70 above is the F key without a modifier.
    EXPECT_EQ(form.number("openCube", "ShortCut", 0), 16496);
    // Panoramas first (.skl files and pictures, in either case), then .skl files alone.
    EXPECT_EQ(form.text("OpenDialog1", "Filter", ""), "Panoramas (.skl files and 360° pictures)|*.skl;*.SKL;*.jpg;*.JPG;*.jpeg;*.JPEG;*.png;*.PNG;*.tif;*.TIF;*.tiff;*.TIFF|*.skl|*.skl");
    EXPECT_EQ(form.number("RefreshTimer", "Interval", 0), 12);
    EXPECT_EQ(form.number("RefreshTimer", "Enabled", 0), 1);
}

TEST(FormResource, NamesMatchWithoutCaseAndMissingValuesGiveTheDefault) {
    platform::FormResource form("[Window]\nWidth=42\nName=main\n");
    EXPECT_EQ(form.number("WINDOW", "width", 0), 42);
    EXPECT_TRUE(form.has("window", "NAME"));
    EXPECT_FALSE(form.has("window", "height"));
    // The default stands in for a missing name only; a value that is present but not a number
    // throws, as the next test shows.
    EXPECT_EQ(form.number("window", "height", 7), 7);
    EXPECT_EQ(form.text("other", "name", "none"), "none");
    platform::FormResource repeated("[Window]\nWidth=1\nwidth=2\nName=a;b\n");
    EXPECT_EQ(repeated.number("Window", "Width", 0), 1) << "the first occurrence wins";
    EXPECT_EQ(repeated.text("Window", "Name", ""), "a;b") << "no inline comments";
}

TEST(FormResource, BadTextIsAnError) {
    // The text is parsed in the constructor, so bad syntax shows up there and not at the first
    // lookup.
    EXPECT_THROW(platform::FormResource("[Window\nWidth=1\n"), std::runtime_error);
    try {
        platform::FormResource("[Window]\nWidth=1\n  continued\n");
        ADD_FAILURE() << "an indented line without '=' must be a syntax error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("line 3"), std::string::npos) << "got: " << error.what();
    }
    // This text parses without error, because values are not checked as numbers until number()
    // asks for them.
    platform::FormResource form("[Window]\nWidth=wide\nEmpty=\n");
    EXPECT_THROW(form.number("Window", "Width", 0), std::runtime_error);
    // An empty value counts as present, so the default 0 is not used.
    EXPECT_THROW(form.number("Window", "Empty", 0), std::runtime_error);
}

TEST(Keys, ShortCutValues) {
    struct Case {
        int key, shift, value;
    } cases[] = {
        {platform::keyF, 0, 70},
        {platform::keyF1, platform::ssCtrl, 16496},
        {platform::keyF, platform::ssShift, 70 + 0x2000},
        {platform::keyEscape, platform::ssAlt | platform::ssCtrl, 27 + 0x4000 + 0x8000},
    };
    // The modifiers are bits above the key code: Escape with Alt and Ctrl is 27 + 0x4000 + 0x8000
    // = 49179.
    for (const Case& c : cases) EXPECT_EQ(platform::shortCut(c.key, c.shift), c.value) << c.key << "/" << c.shift;
}

TEST(FloatingPoint, MaskingTurnsTrapsIntoSpecialValues) {
    // Traps are normally off at program start, so they are switched on here to give the masking
    // something to undo.
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
    EXPECT_FALSE(platform::floatingPointExceptionsMasked());
    platform::maskFloatingPointExceptions();
    EXPECT_TRUE(platform::floatingPointExceptionsMasked());
    // Volatile makes the divisions happen at run time; the compiler could otherwise work out
    // constant results without touching the floating-point unit.
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
}
