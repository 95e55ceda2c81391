// Opening regular files only, and reading them into memory with the system's reason when they
// cannot be read.
#include "core/filebytes.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

std::string notRegularFileSentence(const std::string& path, mode_t mode) {
    if (S_ISDIR(mode)) return path + ": is a directory, not a file";
    const char* kind = "not a file";
    if (S_ISFIFO(mode)) kind = "a named pipe";
    else if (S_ISCHR(mode)) kind = "a character device";
    else if (S_ISBLK(mode)) kind = "a block device";
    else if (S_ISSOCK(mode)) kind = "a socket";
    return path + " is not a regular file (it is " + kind + ")";
}

RegularFile::RegularFile(const std::string& path) : name(path) {
    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a writer.
    descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        int error = errno;
        throw FileOpenError(path + ": cannot open: " + std::strerror(error), error, 0);
    }
    struct stat facts {};
    if (fstat(descriptor, &facts) != 0) {
        int error = errno;
        close(descriptor);
        throw FileOpenError(path + ": cannot open: " + std::strerror(error), error, 0);
    }
    if (!S_ISREG(facts.st_mode)) {
        close(descriptor);
        throw FileOpenError(notRegularFileSentence(path, facts.st_mode), 0, facts.st_mode);
    }
    bytes = int64_t(facts.st_size);
    deviceNumber = facts.st_dev;
    inodeNumber = facts.st_ino;
}

RegularFile::~RegularFile() {
    if (descriptor >= 0) close(descriptor);
}

size_t RegularFile::readAt(int64_t offset, char* into, size_t count) const {
    size_t done = 0;
    while (done < count) {
        ssize_t got = pread(descriptor, into + done, count - done, off_t(offset) + off_t(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error(name + ": cannot read: " + std::strerror(errno));
        if (got == 0) break;
        done += size_t(got);
    }
    return done;
}

std::string RegularFile::readAt(int64_t offset, size_t count) const {
    std::string text(count, '\0');
    text.resize(count ? readAt(offset, &text[0], count) : 0);
    return text;
}

std::string readWholeFile(const std::string& path) {
    RegularFile file(path);
    // A file that grows while it is read is read as far as its size when it was opened.
    return file.readAt(0, size_t(file.size()));
}

int writeAll(int descriptor, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        bytes += written;
        count -= size_t(written);
    }
    return 0;
}
