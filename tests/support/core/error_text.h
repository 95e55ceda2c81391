// The message of the error an action throws, for tests that check an error by its text.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>

namespace testsupport {

// What `action` throws as `Error` (std::runtime_error unless named), or "(no error)" when it
// returns; any other exception passes through and fails the test.
template <class Error = std::runtime_error>
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace testsupport
