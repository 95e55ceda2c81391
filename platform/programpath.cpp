// The program's own path, read from the process's link to its executable.
#include "platform/programpath.h"
#include <filesystem>
#include <system_error>

namespace platform {

std::string programPath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::string();
    return path.string();
}

}  // namespace platform
