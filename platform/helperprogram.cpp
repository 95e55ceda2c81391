// Helper programs are looked up from the running program's own file, never from the working
// directory or the environment: the viewer runs what was built or installed with it.
#include "platform/helperprogram.h"
#include <unistd.h>
#include <filesystem>
#include <system_error>
#include "platform/programpath.h"

// The helper folder relative to the folder of the installed viewer; CMake defines it from the
// install directories (cmake/install.cmake).
#ifndef SKYLUMEN_HELPER_DIR_FROM_PROGRAM
#error "SKYLUMEN_HELPER_DIR_FROM_PROGRAM must name the installed helper folder relative to the viewer's folder"
#endif

namespace platform {
namespace {

bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string helperProgramPath(const std::string& name, const std::string& self) {
    if (self.empty() || name.empty()) return std::string();
    const std::filesystem::path folder = std::filesystem::path(self).parent_path();
    for (const std::filesystem::path& candidate :
         {folder / name, folder / SKYLUMEN_HELPER_DIR_FROM_PROGRAM / name}) {
        if (isExecutableFile(candidate)) return candidate.string();
    }
    return std::string();
}

std::string helperProgramPath(const std::string& name) { return helperProgramPath(name, programPath()); }

}  // namespace platform
