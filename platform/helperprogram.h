// Where the viewer finds the programs it runs as helpers (the open dialog's program).
#pragma once
#include <string>

namespace platform {

// The helper program `name` for the program whose executable is `self`: the file beside `self`
// when there is one (a build tree), else the one in the installed helper folder, which lies at
// the same place relative to `self` as the install rules put it relative to the installed
// viewer (by default ../libexec/skylumen). An empty text when neither is an executable file.
std::string helperProgramPath(const std::string& name, const std::string& self);

// The same for the running program.
std::string helperProgramPath(const std::string& name);

}  // namespace platform
