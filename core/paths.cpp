// Joining a folder and a file name.
#include "core/paths.h"

std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory == ".") return name;
    size_t end = directory.find_last_not_of('/');
    if (end == std::string::npos) return "/" + name;
    return directory.substr(0, end + 1) + "/" + name;
}
