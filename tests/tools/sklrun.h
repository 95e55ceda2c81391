// Running the panorama tool's commands in-process, and writing files, for the tool's tests.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tools/sklcommands.h"

struct ToolRun {
    int status;
    std::string out, errors;
};

// One command of the tool, as its entry point would run it.
inline ToolRun skl(const std::vector<std::string>& arguments) {
    std::ostringstream out, errors;
    int status = runSkl(arguments, out, errors);
    return {status, out.str(), errors.str()};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}
