// Joining an output directory and a file name.
#include "tools/outputpath.h"

std::string joinPath(const std::string& directory, const std::string& name) {
    size_t end = directory.find_last_not_of('/');
    if (end == std::string::npos) return directory.empty() ? name : "/" + name;
    return directory.substr(0, end + 1) + "/" + name;
}
