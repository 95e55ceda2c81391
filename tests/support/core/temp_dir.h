// Private temporary directories for tests, removed when the test program ends.
#pragma once
#include <string>

namespace testsupport {

// A fresh private temporary directory, removed when the test program ends.
std::string makeTempDir();

}  // namespace testsupport
