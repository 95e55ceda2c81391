// Why a panorama cannot be shown, as one sentence for the user that names the file opened (the
// path as the user gave it: the start-up file's name, the command line's path, the dialog's
// choice) and, when one face is at fault, that face by number and name:
//   hall.skl: face 3 (left) is not a JPEG image (it starts with "th")
// The loader (document/simpleproject.cpp) throws these; the error box shows what() as it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include "core/panoramatable.h"

class PanoramaError : public std::runtime_error {
public:
    // `face` is -1 when the file as a whole is at fault.
    PanoramaError(const std::string& sentence, std::string fileName, int face);
    const std::string fileName;
    const int face;
};

// "face 3 (left)": faces 0..5 are behind, ahead, right, left, up, down.
std::string panoramaFaceLabel(int face);

// 3000000 as "3,000,000".
std::string groupedNumber(int64_t number);

// The file cannot be opened or read at all; `reason` is the system's text.
PanoramaError unreadablePanorama(const std::string& path, const std::string& reason);

// The size table refuses the file (`table.valid()` is false): the first fact that fails.
PanoramaError refusedPanoramaTable(const std::string& path, const PanoramaTable& table);

// Face `face`, whose `size` bytes start with `bytes`, could not be made into a picture; the
// decoder said `decoderMessage`. The sentence says what is wrong with the bytes when that is
// plain from them (empty, not a JPEG image), else the decoder's own words. The viewer and `skl`
// both say it so; faceRefusal is the sentence after the file's name:
//   face 3 (left) is not a JPEG image (it starts with "th")
std::string faceRefusal(int face, const char* bytes, size_t size, const std::string& decoderMessage);
PanoramaError refusedPanoramaFace(const std::string& path, int face, const char* bytes, size_t size,
                                  const std::string& decoderMessage);

// Face `face` claims `size` bytes in the size table, far more than a JPEG image of its frame's
// `width` x `height` pixels can need (core/panoramaface.h), so it is not read:
//   hall.skl: face 1 (ahead) claims 2,147,483,000 bytes, far more than its 64 x 64 pixels can need
PanoramaError oversizedPanoramaFace(const std::string& path, int face, int64_t size, int width, int height);
// The same sentence after the file's name: "face 1 (ahead) claims ... can need".
std::string oversizedFaceRefusal(int face, int64_t size, int width, int height);

// The decoder's message about a face file of the private temporary directory as the user's
// words: without a leading "JPEG error in FILE: ", and with the face file's path, which names
// nothing the user opened, said as "the face" ("Image the face of ..." as "the face of ...").
std::string faceDecoderWords(const std::string& message, const std::string& facePath);

// Face `face` could not be copied out of the file into its face file; `reason` says why.
PanoramaError unpackFailed(const std::string& path, int face, const std::string& reason);
