// The desktop's scale from the override, GDK_SCALE and the X resource Xft.dpi, as a table.
#include "platform/desktop/desktopscale.h"
#include <gtest/gtest.h>

namespace {

using platform::DesktopScale;
using platform::ScaleSettings;
using platform::scaleFromSettings;

// A source whose value can't be used doesn't end the search: the next one decides, and the
// complaint is kept. With "9" as override and GDK_SCALE 2, the scale is 2 and the problem names
// the 9. An override outside 1 to 4 is thus refused, while a dpi outside that range is clamped:
// 960 / 96 = 10 becomes 4. An override within range is also rounded to quarters, so 1.3 gives
// 1.25.
TEST(DesktopScale, TakesTheOverrideThenGdkScaleThenXftDpiThenOne) {
    // The wanted line stands between two others, so the lookup has to find it inside the text; 192
    // / 96 gives scale 2.
    const std::string dpi192 = "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n";
    const struct {
        ScaleSettings settings;
        double scale;
        const char* source;
        // Complete expected text, empty when no value was refused. Several complaints are joined
        // by a space, in the order override, GDK_SCALE, Xft.dpi.
        const char* problem;
    } cases[] = {
        {{"", "", ""}, 1, "default", ""},
        {{"", "", "Xft.hinting:\t1\n"}, 1, "default", ""},
        {{"", "", dpi192}, 2, "Xft.dpi", ""},
        {{"", "", "Xft.dpi: 144\n"}, 1.5, "Xft.dpi", ""},
        {{"", "", "Xft.dpi:\t120\n"}, 1.25, "Xft.dpi", ""},
        {{"", "", "Xft.dpi:\t110\n"}, 1.25, "Xft.dpi", ""},  // 1.146 to the nearest quarter
        {{"", "", "Xft.dpi:\t72\n"}, 1, "Xft.dpi", ""},      // never below 1
        {{"", "", "Xft.dpi:\t960\n"}, 4, "Xft.dpi", ""},     // never above 4
        {{"", "", "Xft.dpi:\t192.0\n"}, 2, "Xft.dpi", ""},
        {{"", "", "*.dpi:\t192\n"}, 1, "default", ""},       // another resource
        {{"", "2", "Xft.dpi:\t96\n"}, 2, "GDK_SCALE", ""},
        {{"", "3", dpi192}, 3, "GDK_SCALE", ""},
        {{"1.5", "", dpi192}, 1.5, "SKYLUMEN_SCALE", ""},
        {{"2", "1", ""}, 2, "SKYLUMEN_SCALE", ""},
        {{" 2 ", "", ""}, 2, "SKYLUMEN_SCALE", ""},
        {{"1.3", "", ""}, 1.25, "SKYLUMEN_SCALE", ""},
        {{"big", "", dpi192}, 2, "Xft.dpi",
         "SKYLUMEN_SCALE=\"big\" is not a number from 1 to 4 and is ignored."},
        {{"9", "2", ""}, 2, "GDK_SCALE", "SKYLUMEN_SCALE=\"9\" is not a number from 1 to 4 and is ignored."},
        {{"0.5", "", ""}, 1, "default", "SKYLUMEN_SCALE=\"0.5\" is not a number from 1 to 4 and is ignored."},
        {{"", "1.5", dpi192}, 2, "Xft.dpi", "GDK_SCALE=\"1.5\" is not a whole number from 1 to 4 and is ignored."},
        {{"", "", "Xft.dpi:\tlarge\n"}, 1, "default",
         "The X resource Xft.dpi: \"large\" is not a number of dots per inch and is ignored."},
        {{"x", "0", "Xft.dpi:\t-5\n"}, 1, "default",
         "SKYLUMEN_SCALE=\"x\" is not a number from 1 to 4 and is ignored. GDK_SCALE=\"0\" is not a whole "
         "number from 1 to 4 and is ignored. The X resource Xft.dpi: \"-5\" is not a number of dots per inch "
         "and is ignored."},
    };
    for (const auto& c : cases) {
        // The rows have no names, so a failed check is identified by its three inputs.
        SCOPED_TRACE("SKYLUMEN_SCALE=\"" + c.settings.skylumenScale + "\" GDK_SCALE=\"" + c.settings.gdkScale +
                     "\" resources \"" + c.settings.resources + "\"");
        DesktopScale found = scaleFromSettings(c.settings);
        // Exact comparison of doubles works here because quarters have an exact binary form.
        EXPECT_EQ(found.scale, c.scale);
        EXPECT_EQ(found.source, c.source);
        EXPECT_EQ(found.problem, c.problem);
    }
}

TEST(DesktopScale, KeepsTheXftDpiForTheDialogProgramWhateverDecidedTheScale) {
    // The dpi alone would give 144 / 96 = 1.5; the override decides the scale, yet the 144 is
    // still reported.
    EXPECT_EQ(scaleFromSettings({"2", "", "Xft.dpi:\t144\n"}).xftDpi, 144);
    // 0 stands for no dpi in the resources.
    EXPECT_EQ(scaleFromSettings({"", "", ""}).xftDpi, 0);
}

TEST(DesktopScale, ReadsAResourcesValueByItsWholeName) {
    // Xft.dpiX comes first, so matching by prefix would wrongly give "1". The blanks around the
    // second name and value must be trimmed.
    const std::string resources = "Xft.dpiX:\t1\n  Xft.dpi :  120 \nXcursor.size:\t24\n";
    EXPECT_EQ(platform::resourceValue(resources, "Xft.dpi"), "120");
    EXPECT_EQ(platform::resourceValue(resources, "Xcursor.size"), "24");
    EXPECT_EQ(platform::resourceValue(resources, "Xft"), "");
}

TEST(DesktopScale, AFirstSizeTooLargeForTheScreenShrinksKeepingItsProportions) {
    // The smaller of the two ratios shrinks both sides, and fractions are cut off: in the third
    // row 936 / 1779 is tighter than 1728 / 2487, and 2487 * 936 / 1779 = 1308.5 becomes 1308.
    const struct {
        int width, height, areaWidth, areaHeight;
        int fittedWidth, fittedHeight;
    } cases[] = {
        {1658, 1186, 3840, 2120, 1658, 1186},  // fits: unchanged
        {829, 593, 0, 0, 829, 593},            // screen unknown: unchanged
        {2487, 1779, 1920, 1040, 1308, 936},   // scale 3 on a 1080p screen: 0.9 of the height
        {3316, 1186, 1920, 2000, 1728, 618},   // too wide only: 0.9 of the width
        {1658, 1186, 1492, 1067, 1342, 960},   // too large both ways: the tighter one decides
    };
    for (const auto& c : cases) {
        // fitOnScreen changes its first two arguments in place, so it gets copies and the row
        // keeps the size asked for.
        int width = c.width, height = c.height;
        platform::fitOnScreen(width, height, c.areaWidth, c.areaHeight);
        EXPECT_EQ(width, c.fittedWidth) << c.width << "x" << c.height << " on " << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(height, c.fittedHeight) << c.width << "x" << c.height << " on " << c.areaWidth << "x" << c.areaHeight;
        // For the unknown screen 0.9 of the area is 0, so the width asked for is the bound.
        EXPECT_LE(width, std::max(c.width, int(c.areaWidth * 0.9)));
    }
}

}  // namespace
