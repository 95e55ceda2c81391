// Wide and UTF-8 paths.
#include "core/widepath.h"
#include <gtest/gtest.h>

namespace {

TEST(WidePath, ConvertsEveryPlaneBothWays) {
    std::wstring wide = L"/tmp/a \u00FC\u00DF \u20AC \u5168\u666F \U0001F304.skl";
    std::string utf8 = "/tmp/a \xC3\xBC\xC3\x9F \xE2\x82\xAC \xE5\x85\xA8\xE6\x99\xAF \xF0\x9F\x8C\x84.skl";
    EXPECT_EQ(utf8FromWide(wide), utf8);
    EXPECT_EQ(wideFromUtf8(utf8), wide);
    EXPECT_EQ(utf8FromWide(L""), "");
    EXPECT_EQ(wideFromUtf8(""), L"");
}

TEST(WidePath, RefusesWhatIsNotUnicode) {
    struct Case {
        const char* name;
        std::string utf8;
    };
    const Case cases[] = {
        {"lone continuation byte", "a\x80" "b"},
        {"truncated sequence at the end", "a\xE2\x82"},
        {"overlong slash", "\xC0\xAF"},
        {"surrogate", "\xED\xA0\x80"},
    };
    for (const Case& c : cases) EXPECT_THROW(wideFromUtf8(c.utf8), std::runtime_error) << c.name;
    EXPECT_THROW(utf8FromWide(std::wstring(1, wchar_t(0xD800))), std::runtime_error);
}

}  // namespace
