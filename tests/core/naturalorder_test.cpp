// The natural order of file names, as a table of pairs in their expected order.
#include "core/naturalorder.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(NaturalOrder, OrdersPairsAsAFileManagerLists) {
    struct Case {
        const char* what;
        std::string first, second;  // `first` comes strictly before `second`
    };
    // Some rows pin which rule wins. "a2b99" precedes "a10b1" because 2 < 10 settles it before 99
    // and 1 are reached. "p007a" precedes "p7b" because extra zeros count only when the rest is
    // equal. The 20-digit number exceeds 64 bits, so its value can't be compared through a
    // built-in 64-bit integer. Byte 0xC3 must compare as unsigned, or it would sort before "z".
    const Case cases[] = {
        {"numbers by value", "pano2.skl", "pano10.skl"},
        {"numbers by value, several runs", "a1b9", "a1b10"},
        {"first run decides", "a2b99", "a10b1"},
        {"number longer than 64 bits", "x99999999999999999999", "x100000000000000000000"},
        {"leading zeros ignored for the value", "p002", "p10"},
        {"equal values: fewer leading zeros first", "p7", "p007"},
        {"equal values, zeros then rest decides", "p007a", "p7b"},
        {"letters without regard to case", "apple", "Banana"},
        {"case only: bytes decide", "Pano", "pano"},
        {"prefix first", "pano", "pano1"},
        {"digit before letter", "pano1", "panoa"},
        {"ASCII before non-ASCII bytes", "z.skl", "\xC3\x84.skl"},
        {"non-ASCII bytes by value", "\xC3\x84", "\xC3\x96"},
        {"empty first", "", "a"},
        {"dot before digits", "pano.skl", "pano1.skl"},
    };
    for (const Case& c : cases) {
        EXPECT_LT(naturalCompare(c.first, c.second), 0)
            << c.what << ": expected \"" << c.first << "\" before \"" << c.second << "\", got after or equal";
        // The swapped call must give the opposite sign, a consistency std::sort relies on.
        EXPECT_GT(naturalCompare(c.second, c.first), 0)
            << c.what << ": expected \"" << c.second << "\" after \"" << c.first << "\", got before or equal";
    }
}

TEST(NaturalOrder, EqualOnlyForTheSameBytes) {
    const char* names[] = {"", "pano10.skl", "\xC3\x84rger", "007"};
    for (const char* name : names)
        EXPECT_EQ(naturalCompare(name, name), 0) << "expected \"" << name << "\" equal to itself";
}

TEST(NaturalOrder, SortsAFolderListing) {
    std::vector<std::string> names = {"Pano10.skl", "pano2.skl", "pano1.skl", "beach.SKL", "pano02.skl", "Zoo.skl"};
    // std::sort doesn't keep equal elements in their input order, so the result is fixed only
    // because no two different names here tie: "pano2.skl" precedes "pano02.skl" by its fewer
    // zeros, and "Pano10.skl" follows both by value despite its capital.
    std::sort(names.begin(), names.end(), naturalLess);
    const std::vector<std::string> expected = {"beach.SKL", "pano1.skl", "pano2.skl", "pano02.skl", "Pano10.skl",
                                               "Zoo.skl"};
    EXPECT_EQ(names, expected);
}

}  // namespace
