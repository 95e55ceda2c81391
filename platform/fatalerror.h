// An error after which the program cannot go on (no display, no OpenGL): it is shown like any
// other error, and the process then ends with a non-zero status.
#pragma once
#include <stdexcept>
#include <string>

namespace platform {

class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
