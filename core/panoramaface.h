// Reading one face of a ".skl" file by its offset and size in the size table, without trusting
// the size: the bytes end at the JPEG image's end-of-image marker, and a size far beyond what the
// pixels of its frame header could need is refused before it is read. A file of a few kilobytes
// whose table claims 2 GiB for a face (a sparse hole after a valid JPEG) is thus neither read
// into memory nor copied out whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include "core/panoramatable.h"

// Follows a JPEG image's marker segments and entropy-coded data as its bytes pass, to find where
// the image ends and the size of its frame. Bytes that do not follow the JPEG layout stop the
// following: every byte is then taken as the image's.
class JpegEndFinder {
public:
    // Looks at the next `count` bytes; returns how many belong to the image: all of them, or as
    // far as the end-of-image marker included.
    size_t take(const unsigned char* bytes, size_t count);
    bool ended() const { return state == State::ended; }
    // A frame header (SOFn) was read: the image's sides and colour components.
    bool hasFrame() const { return frameRead; }
    int width() const { return frameWidth; }
    int height() const { return frameHeight; }
    int components() const { return frameComponents; }

private:
    enum class State { start0, start1, between, marker, length0, length1, segment, entropy, entropyMarker, ended, lost };
    void markerCode(unsigned char code);
    State state = State::start0;
    unsigned char currentMarker = 0;
    size_t segmentLeft = 0;
    size_t segmentRead = 0;
    unsigned char frame[6] = {};
    bool frameRead = false;
    int frameWidth = 0, frameHeight = 0, frameComponents = 0;
};

// The most bytes a JPEG image of `width` x `height` pixels and `components` colour components
// can need: 8 bytes a sample (over twice the worst case of baseline Huffman coding with byte
// stuffing) and 1 MiB of markers and metadata.
int64_t largestJpegBytes(int width, int height, int components);

// The bytes read of a face before its frame header is found, at most.
constexpr int64_t faceBytesBeforeFrame = 16 << 20;

struct FaceBytes {
    std::string bytes;        // the image as far as its end marker (or its size, or what may be read)
    bool oversized = false;   // the table claims far more bytes than the frame's pixels can need
    int width = 0, height = 0, components = 0;  // from the frame header, when there is one
};

// Reads `size` bytes at `offset` with `read` (which returns the bytes it read, fewer only at the
// end of the file, and throws on a read error), stopping at the JPEG end-of-image marker; stops
// early with `oversized` set when the frame header shows that `size` exceeds largestJpegBytes,
// and reads at most faceBytesBeforeFrame bytes of an image whose frame header is not found.
FaceBytes readFaceBytes(int64_t offset, int32_t size, const std::function<size_t(int64_t, char*, size_t)>& read);
