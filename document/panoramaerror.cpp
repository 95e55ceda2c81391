// The sentences of the loader's errors (see document/panoramaerror.h).
#include "document/panoramaerror.h"
#include <cstdio>
#include <utility>

namespace {

// Indexed by face number, in the order of the size table. A larger panoramaFaceCount without a new
// name here would leave a null pointer for panoramaFaceLabel to append.
const char* const faceNames[panoramaFaceCount] = {"behind", "ahead", "right", "left", "up", "down"};

// The first bytes of a face as the user can recognise them: as letters when they are printable
// ASCII ("th" of a text file), otherwise as hexadecimal bytes (0x89 0x50 of a PNG image).
std::string firstBytes(const char* bytes, size_t size) {
    size_t count = size < 2 ? size : 2;
    bool printable = true;
    // Holds whether char is signed or not: a byte from 0x80 up is either negative, failing the
    // first test, or too large for the second.
    for (size_t i = 0; i < count; ++i) printable = printable && bytes[i] >= 0x20 && bytes[i] < 0x7f;
    if (printable) return "\"" + std::string(bytes, count) + "\"";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        char hex[8];
        // Without the cast to unsigned char, a signed 0x89 would be widened and printed as
        // 0xFFFFFF89.
        std::snprintf(hex, sizeof hex, "%s0x%02X", i ? " " : "", unsigned(static_cast<unsigned char>(bytes[i])));
        text += hex;
    }
    return text;
}

// The decoder's message without a leading "JPEG error in FILE: ", which would name the face
// file in the private directory, not anything the user opened.
std::string decoderWords(const std::string& message) {
    const std::string prefix = "JPEG error in ";
    if (message.compare(0, prefix.size(), prefix) == 0) {
        // The search starts behind the prefix, so "JPEG error in f.jpg: bad marker" gives "bad
        // marker". A message with no colon after the prefix is returned whole.
        size_t colon = message.find(": ", prefix.size());
        if (colon != std::string::npos) return message.substr(colon + 2);
    }
    return message;
}

// "1 byte", "742 bytes".
std::string byteCount(int64_t count) { return groupedNumber(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

PanoramaError::PanoramaError(const std::string& sentence, std::string name, int faceIndex)
    : std::runtime_error(sentence), fileName(std::move(name)), face(faceIndex) {}

std::string panoramaFaceLabel(int face) {
    // An index outside the table still gets a label, such as "face 7", instead of reading past
    // faceNames.
    if (face < 0 || face >= panoramaFaceCount) return "face " + std::to_string(face);
    return "face " + std::to_string(face) + " (" + faceNames[face] + ")";
}

std::string groupedNumber(int64_t number) {
    std::string digits = std::to_string(number < 0 ? -number : number);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: 1234567 gets them at i = 1 and i = 4. The test on i keeps 123 from becoming
        // ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    // The sign is added last so that it is not counted as a digit in the grouping.
    return number < 0 ? "-" + text : text;
}

PanoramaError unreadablePanorama(const std::string& path, const std::string& reason) {
    const std::string& name = path;
    return PanoramaError(name + ": the file cannot be read (" + reason + ")", name, -1);
}

PanoramaError refusedPanoramaTable(const std::string& path, const PanoramaTable& table) {
    const std::string& name = path;
    // An empty file is also incomplete, so this test has to come first to give the plainer
    // sentence.
    if (table.fileSize == 0) return PanoramaError(name + ": the file is empty", name, -1);
    if (!table.complete)
        return PanoramaError(name + ": the file ends after " + byteCount(table.fileSize) +
                                 ", inside its size table of " + std::to_string(panoramaTableBytes) + " bytes",
                             name, -1);
    // The faces are checked in file order and the first fault found is the one reported, even when
    // later faces have faults too.
    for (int i = 0; i < panoramaFaceCount; ++i) {
        // Tested before `backed`, because the offsets after a negative size are -1. Returning here
        // keeps the subtraction below from using one.
        if (i == table.firstNegative)
            return PanoramaError(name + ": the size table gives " + panoramaFaceLabel(i) + " a negative size (" +
                                     byteCount(table.sizes[i]) + ")",
                                 name, i);
        if (!table.backed[i]) {
            // In a file of 1,000 bytes, an image of 500 bytes starting at 624 ends "after 376
            // bytes of it". An image that would start at or past the end gives 0 or less, hence
            // "before it".
            int64_t left = table.fileSize - table.offsets[i];
            std::string end = left > 0 ? "after " + byteCount(left) + " of it" : std::string("before it");
            return PanoramaError(name + ": the size table promises " + byteCount(table.sizes[i]) + " for " +
                                     panoramaFaceLabel(i) + " but the file ends " + end,
                                 name, i);
        }
    }
    // Reached only by a complete table in which no face shows a fault.
    return PanoramaError(name + ": the size table cannot be read", name, -1);
}

std::string faceRefusal(int face, const char* bytes, size_t size, const std::string& decoderMessage) {
    std::string label = panoramaFaceLabel(face);
    if (size == 0) return label + " is empty";
    // A JPEG stream starts with the bytes 0xFF 0xD8. The size test guards bytes[1], and the casts
    // are needed because a signed 0xFF would compare as -1. The decoder's message is used only
    // once this test has passed.
    if (size < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
        return label + " is not a JPEG image (it starts with " + firstBytes(bytes, size) + ")";
    return label + " cannot be decoded (" + decoderWords(decoderMessage) + ")";
}

PanoramaError refusedPanoramaFace(const std::string& path, int face, const char* bytes, size_t size,
                                  const std::string& decoderMessage) {
    return PanoramaError(path + ": " + faceRefusal(face, bytes, size, decoderMessage), path, face);
}

std::string oversizedFaceRefusal(int face, int64_t size, int width, int height) {
    return panoramaFaceLabel(face) + " claims " + byteCount(size) + ", far more than its " + std::to_string(width) +
           " x " + std::to_string(height) + " pixels can need";
}

PanoramaError oversizedPanoramaFace(const std::string& path, int face, int64_t size, int width, int height) {
    return PanoramaError(path + ": " + oversizedFaceRefusal(face, size, width, height), path, face);
}

std::string faceDecoderWords(const std::string& message, const std::string& facePath) {
    std::string words = decoderWords(message);
    // An empty path would be found at every position and replaced without end.
    if (facePath.empty()) return words;
    // The longer form goes first; otherwise "Image " would be left standing in front of "the
    // face".
    for (const std::string& named : {"Image " + facePath, facePath}) {
        for (size_t at = words.find(named); at != std::string::npos; at = words.find(named, at))
            words.replace(at, named.size(), "the face");
    }
    return words;
}

PanoramaError unpackFailed(const std::string& path, int face, const std::string& reason) {
    const std::string& name = path;
    return PanoramaError(name + ": " + panoramaFaceLabel(face) + " cannot be unpacked (" + reason + ")", name, face);
}
