// The SKYLUMEN_FACE_FILTER switch's parsing: which values give which face filtering, and which
// are reported (with the variable and the value named) instead of being used.
#include <gtest/gtest.h>
#include <string>
#include "app/facefilterswitch.h"

namespace {

struct Case {
    const char* value;  // nullptr: the variable is not set
    bool mipmapped;
    bool warned;
};

TEST(FaceFilterSwitchTest, SingleGivesOneBilinearLevelAndEverythingElseTheDefault) {
    const FaceFiltering defaults;
    const Case cases[] = {
        {nullptr, true, false},   {"", true, false},        {"single", false, false},
        {"Single", true, true},   {"single ", true, true},  {" single", true, true},
        {"mipmapped", true, true}, {"1", true, true},       {"singles", true, true},
    };
    for (const Case& c : cases) {
        std::string shown = c.value ? "\"" + std::string(c.value) + "\"" : "unset";
        FaceFilterSwitch parsed = parseFaceFilterSwitch(c.value);
        EXPECT_EQ(parsed.filtering.mipmapped, c.mipmapped) << "value " << shown;
        // Only the choice of levels changes; the LOD bias stays the viewer's.
        EXPECT_EQ(parsed.filtering.lodBias, defaults.lodBias) << "value " << shown;
        EXPECT_EQ(!parsed.warning.empty(), c.warned) << "value " << shown << ", warning \"" << parsed.warning << "\"";
        if (c.warned) {
            EXPECT_NE(parsed.warning.find("SKYLUMEN_FACE_FILTER"), std::string::npos) << parsed.warning;
            EXPECT_NE(parsed.warning.find(std::string("\"") + c.value + "\""), std::string::npos) << parsed.warning;
            EXPECT_EQ(parsed.warning.find('\n'), std::string::npos) << parsed.warning;
        }
    }
}

}  // namespace
