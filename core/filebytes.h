// Whole files read into memory, for the panorama tool's inputs.
#pragma once
#include <string>

// Reads the whole file. Throws std::runtime_error naming the file when it cannot be read:
// "PATH: is a directory, not a file", "PATH: cannot open: reason" or "PATH: cannot read".
std::string readWholeFile(const std::string& path);
