// Owns the test program's private temporary directories and removes them at its end.
#include "tests/support/core/temp_dir.h"
#include <stdlib.h>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs() {
        std::error_code ignored;
        for (auto& path : paths) std::filesystem::remove_all(path, ignored);
    }
};
TempDirs tempDirs;

}  // namespace

std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skylumen-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    tempDirs.paths.push_back(buffer.data());
    return buffer.data();
}

}  // namespace testsupport
