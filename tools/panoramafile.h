// Writing panorama files: six JPEG images behind the table of their sizes.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>
#include "tools/panoramacheck.h"

// An input the tool refuses (a file that is missing, unreadable or not a JPEG image).
class BadInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of `path` after checking that it starts with the JPEG start-of-image marker and
// decodes as a JPEG image. Throws BadInput naming the file otherwise.
std::string readJpegFace(const std::string& path);

// The panorama file at `path` read through its size table (tools/panoramacheck.h): only a regular
// file, and of it only the table and each face as far as its JPEG end marker. Throws BadInput
// naming the file when it cannot be opened or is not a regular file.
PanoramaContents readPanoramaFile(const std::string& path);

// The inputs of the command running on this thread, for as long as it lives: writeFileAtomically
// refuses a target that is one of them (the same device and inode, through any link or spelling
// of the path) with BadInput "the output would replace the input x.skl".
class ProtectedInputs {
public:
    explicit ProtectedInputs(std::vector<std::string> inputs);
    ~ProtectedInputs();
};

// The file's bytes: six little-endian signed 32-bit sizes, then the six images back to back.
// Throws std::invalid_argument unless there are six images, each shorter than 2^31 bytes.
std::string panoramaBytes(const std::vector<std::string>& faces);

// Writes `bytes` to `path` through a temporary file of a short name of its own (".skl-XXXXXX")
// in the same directory that is renamed
// over the target, so that the target is either the old file or the complete new one. A target
// that is one of the ProtectedInputs is refused before anything is written.
// Throws std::runtime_error naming the file when it cannot be written.
void writeFileAtomically(const std::string& path, const std::string& bytes);
