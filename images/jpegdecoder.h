// The program's one JPEG decoder, for the texture loaders (from a file) and the panorama tool
// (from bytes in memory): header facts without decoding, and decoding to RGB rows (or, for
// panorama faces, RGBA rows with alpha 255, which drivers upload without converting) with the
// guards against hostile files (the side limit checked before anything is allocated, a cap on
// libjpeg's working memory, a limit on progressive scans). Grey-scale, CMYK and YCCK images are
// converted to RGB; recoverable corrupt-data warnings do not stop a decode and print nothing.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include "images/decodedimage.h"
#include "images/decodelimits.h"

// What a JPEG header says, read without decoding the pixels.
struct JpegFacts {
    int width = 0;
    int height = 0;
    std::string colourSpace;  // "grey", "YCbCr", "RGB", "CMYK", "YCCK" or "unknown"
    bool progressive = false;
    bool arithmetic = false;  // arithmetic-coded: no floor on the bytes a block takes
    long long mcus = 0;       // the minimum coded units of an interleaved scan over the image
};

// A JPEG image whose data ends before its last row: the file cut short, or an end-of-image
// marker met before the last row's data. what() is "the file is cut short: its data ends before
// row N of M" (after "JPEG error in PATH: " for a file), the rows counted in the full image at
// whatever scale it was decoded: the rows above N are the file's own. A progressive file (of
// several scans, all read before its first row is made) says "the file is cut short" alone. A
// single-scan file that lacks only its final marker holds all its data and is not refused.
class JpegCutShort : public std::runtime_error {
public:
    JpegCutShort(int row, int height, const std::string& prefix);
    const int row;     // -1 when not known (a file of several scans)
    const int height;  // the image's declared height
};

// Decodes the JPEG file `path` into 8-bit RGB rows, top row first. `reservedBytesPerPixel` 4
// leaves room to add alpha in place afterwards. Throws std::runtime_error naming the file when
// it cannot be opened ("Cannot open image file PATH"), when libjpeg reports a fatal error
// ("JPEG error in PATH: " and libjpeg's message), or when the declared size exceeds `maxSide`
// on either side or cannot be allocated.
// Every decode below also takes DecodeLimits: pixels that would take more than
// `limits.memoryBytes` are refused before anything is allocated ("...: " + overBudgetText), and a
// set `limits.stop` ends the decode with DecodeStopped within a row or a piece of a scan. A
// Huffman-coded file that declares more blocks than its bytes can hold (every block takes at least
// a bit; the floor is one bit a whole MCU, so no real file meets it) is refused as damaged before
// its decoding starts ("it is damaged: its header declares W × H pixels, which take at least N of
// data, and it holds M").
TDecodedImage decodeJpegFile(const std::string& path, int maxSide, int reservedBytesPerPixel = 3,
                             const DecodeLimits& limits = DecodeLimits());

// The same into `image`, whose pixel buffer is reused when it is large enough: decoding faces
// of one size one after another then allocates and clears no memory after the first. With
// `opaqueAlpha` the rows are RGBA with alpha 255 (4 bytes a pixel, made by libjpeg itself):
// OpenGL drivers take such rows for an RGBA texture as they are, where RGB rows are converted
// pixel by pixel, many times slower than the copy.
void decodeJpegFile(const std::string& path, int maxSide, int reservedBytesPerPixel, TDecodedImage& image,
                    bool opaqueAlpha = false, const DecodeLimits& limits = DecodeLimits());

// Decodes the JPEG file `path` at libjpeg's scale 1/`scaleDenominator` (1, 2, 4 or 8) in bands
// of rows, for a caller that uses the rows while the rest decodes (an upload on another thread).
// `start` gets the output size before any row and returns where the rows go (row y at
// y * width * 3, tightly packed RGB; it may throw to refuse the size); `rowsDone` is called with
// the number of rows finished after every band and may throw to stop the decode. A file whose
// data ends before its last row (cut short, or an early end-of-image marker) throws JpegCutShort,
// unlike decodeJpegFile, which pads it: a picture shown on its own must not end in grey. Throws
// as decodeJpegFile otherwise, with the declared size checked against `maxSide`.
void decodeJpegFileInBands(const std::string& path, int scaleDenominator, int maxSide,
                           const std::function<unsigned char*(int width, int height)>& start,
                           const std::function<void(int rowsDone)>& rowsDone,
                           const DecodeLimits& limits = DecodeLimits());

// Decodes the JPEG image held in `bytes` into 8-bit RGB rows, top row first. Throws
// std::runtime_error with libjpeg's own message when it does not decode, or "image of W x H
// pixels is larger than N on a side" when a side exceeds `maxSide`; the caller names the input.
// With `atLeast` above 0 the image is decoded at the smallest of libjpeg's scales 1/8, 1/4, 1/2
// and 1 that still gives at least `atLeast` pixels on both sides (full size when none smaller
// does): libjpeg then makes only those pixels, with a smaller inverse DCT, which is what makes a
// thumbnail of a large image cheap. `maxSide` applies to the declared size.
TDecodedImage decodeJpegBytes(const std::string& bytes, int maxSide, int atLeast = 0,
                              const DecodeLimits& limits = DecodeLimits());

// Decodes every row of the JPEG image in `bytes` without keeping the pixels (one row of memory)
// and returns the number of recoverable corrupt-data warnings. Throws as decodeJpegBytes, and
// JpegCutShort when its data ends before its last row; `atLeast` picks the scale as there (1:
// the smallest, which still reads every coefficient and so finds where the data ends).
int checkJpegDecodes(const std::string& bytes, int maxSide, int atLeast = 0,
                     const DecodeLimits& limits = DecodeLimits());

// Reads the header of the JPEG image in `bytes` and starts decompression at the smallest scale
// without making any pixel rows: a damaged or truncated header, an unsupported sample precision,
// a declared size above `maxSide` or beyond the decoder's memory cap fail here, as does a
// progressive file with endless scans (starting one reads all its scans). What it leaves out is
// damage inside the scan data of a single-scan file, which a full decode mostly passes over
// with warnings. For checks that must not cost a whole decode. Throws as decodeJpegBytes.
void checkJpegStarts(const std::string& bytes, int maxSide, const DecodeLimits& limits = DecodeLimits());

// Why a JPEG of `fileBytes` bytes whose header declares `facts` cannot hold the pixels it
// declares (see above), or "" when it may.
std::string jpegDataShortfall(const JpegFacts& facts, long long fileBytes);

// The denominator d of the scale 1/d (8, 4, 2 or 1) decodeJpegBytes uses for an image of
// width x height pixels and `atLeast` (0: full size).
int jpegScaleDenominator(int width, int height, int atLeast);

// The header facts of the JPEG image in `bytes`. Throws std::runtime_error with libjpeg's
// message when the header cannot be read.
JpegFacts readJpegFacts(const std::string& bytes);

// The header facts of the JPEG file `path`, read from the file up to its first scan (the pixels
// are not read). Throws std::runtime_error: "cannot open" with the system's reason, or libjpeg's
// message when the header cannot be read; the caller names the file.
JpegFacts readJpegFileFacts(const std::string& path);
