// The path of the running program's own file.
#pragma once
#include <string>

namespace platform {

// The absolute path of the program's executable, or an empty text when it cannot be found.
std::string programPath();

}  // namespace platform
