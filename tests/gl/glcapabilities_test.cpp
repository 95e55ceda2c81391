// The context's version and extension queries against the tests' real context.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include "gl/glcapabilities.h"
#include "tests/support/platform/gl_test_context.h"

namespace {

TEST(GLCapabilities, VersionComparesMajorThenMinor) {
    testsupport::ensureGLContext();
    std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    char dot = 0;
    // Extraction stops at the first character that cannot belong to the number, so "4.5
    // (Compatibility Profile)" gives 4, the dot and 5.
    std::istringstream(version) >> major >> dot >> minor;
    // A string that does not start with a number leaves major at 0 and ends the test here, before
    // the comparisons.
    ASSERT_GE(major, 1) << "version string " << version;
    EXPECT_TRUE(glVersionAtLeast(major, minor)) << version;
    EXPECT_TRUE(glVersionAtLeast(1, 1)) << version;
    EXPECT_FALSE(glVersionAtLeast(major, minor + 1)) << version;
    EXPECT_FALSE(glVersionAtLeast(major + 1, 0)) << version;
}

TEST(GLCapabilities, ExtensionsMatchOnlyWholeNames) {
    testsupport::ensureGLContext();
    std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::istringstream words(all);
    std::string first, last, word;
    words >> first;
    // A list of one name has no second word, so that name is also the last.
    last = first;
    while (words >> word) last = word;
    ASSERT_GT(first.size(), 4u) << "extension string: " << all;
    EXPECT_TRUE(hasGLExtension(first.c_str())) << first;
    EXPECT_TRUE(hasGLExtension(last.c_str())) << last;
    // The shortened name may itself be listed, so the expected answer is computed. The added
    // spaces let the first and last names match whole too.
    std::string shortened = first.substr(0, first.size() - 1);
    EXPECT_EQ(hasGLExtension(shortened.c_str()), (" " + all + " ").find(" " + shortened + " ") != std::string::npos)
        << shortened << " is a name only if the string lists it whole";
    EXPECT_FALSE(hasGLExtension((first + "_more").c_str()));
    // A plain substring search would find the empty name in every list.
    EXPECT_FALSE(hasGLExtension(""));
}

}  // namespace
