// Files read into memory, only when they are regular files: a named pipe would block the reader
// for ever and a device (/dev/zero) would never end, so the type is looked at on the open
// descriptor before a byte is read.
#pragma once
#include <sys/types.h>
#include <cstdint>
#include <stdexcept>
#include <string>

// The sentence that refuses a path that is not a regular file, from its st_mode:
// "PATH: is a directory, not a file" or "PATH is not a regular file (it is a named pipe)"
// (a character device, a block device, a socket).
std::string notRegularFileSentence(const std::string& path, mode_t mode);

// Why a file could not be opened: the system's error (systemError), or, when it opened, its type
// (mode) that is not a regular file. what() is the sentence.
class FileOpenError : public std::runtime_error {
public:
    FileOpenError(const std::string& sentence, int error, mode_t fileMode)
        : std::runtime_error(sentence), systemError(error), mode(fileMode) {}
    const int systemError;
    const mode_t mode;
};

// A file opened for reading (without blocking, so that a named pipe without a writer does not
// hang the open) and kept only when fstat on its descriptor says it is a regular file.
class RegularFile {
public:
    // Throws FileOpenError naming the file: notRegularFileSentence, or
    // "PATH: cannot open: reason".
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    const std::string& path() const { return name; }
    int64_t size() const { return bytes; }
    dev_t device() const { return deviceNumber; }
    ino_t inode() const { return inodeNumber; }

    // Reads up to `count` bytes at `offset` (fewer only at the end of the file). Throws
    // "PATH: cannot read: reason".
    size_t readAt(int64_t offset, char* into, size_t count) const;
    // The same as a string.
    std::string readAt(int64_t offset, size_t count) const;

private:
    std::string name;
    int descriptor = -1;
    int64_t bytes = 0;
    dev_t deviceNumber = 0;
    ino_t inodeNumber = 0;
};

// Writes all `count` bytes to the open `descriptor`, again after an interruption or a short
// write. 0 when all are written, else the system's error number (EIO for a write of nothing).
int writeAll(int descriptor, const char* bytes, size_t count);

// Reads the whole file, which must be a regular file. Throws std::runtime_error naming the
// file when it cannot be read (see RegularFile).
std::string readWholeFile(const std::string& path);
