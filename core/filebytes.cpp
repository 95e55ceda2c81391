// Reading a whole file into memory, with the system's reason when it cannot be opened.
#include "core/filebytes.h"
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

std::string readWholeFile(const std::string& path) {
    // A directory opens as a stream on Linux and fails only on the first read, with the stream
    // library's own words; it is named plainly before that.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) throw std::runtime_error(path + ": is a directory, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open: " + std::strerror(errno));
    std::string bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        // The stream buffer throws on a failed read; errno holds the system's reason.
        throw std::runtime_error(path + ": cannot read: " + std::strerror(errno));
    }
    if (in.bad()) throw std::runtime_error(path + ": cannot read");
    return bytes;
}
