// Checking a panorama file's bytes the way the viewer reads them: the size table, each face's
// JPEG image, and what the viewer needs of the faces. Works on bytes in memory, so that a test or
// a fuzzer can call it without a process or a file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <array>
#include "core/panoramaface.h"
#include "core/panoramatable.h"
#include "images/jpegdecoder.h"

// The largest face side the tool accepts: the largest texture of Mesa's drivers.
constexpr int largestFaceSide = 16384;

struct FaceReport {
    int32_t declaredSize = 0;  // from the table (0 when the table is incomplete)
    int64_t offset = 0;        // where the face's bytes start in the file
    bool backed = false;       // all its bytes are in the file
    bool decodes = false;      // the JPEG image decodes completely
    int warnings = 0;          // recoverable damage the decoder reported
    JpegFacts facts;           // valid when the header could be read
    bool hasFacts = false;
};

struct PanoramaProblem {
    bool fatal;          // the viewer would not show the file
    int face;            // 0..5, or -1 for the file as a whole
    std::string reason;  // without the file's name or, unless `namesFace`, the face number
    // The reason is the viewer's sentence, which names the face itself ("face 3 (left) is not a
    // JPEG image ..."), so the line is the file's name and the reason.
    bool namesFace = false;
    // The face's data ends before its last row: the viewer shows it, grey where the data is
    // missing, but the file is damaged, which the tool's check counts as a failure.
    bool cutShort = false;
};

struct PanoramaReport {
    int64_t fileSize = 0;
    bool tableComplete = false;
    FaceReport faces[6];
    int64_t trailingBytes = 0;  // bytes after the last face (when every face is backed)
    std::vector<PanoramaProblem> problems;
    std::string edgesLine;  // how the faces meet along the cube's edges, printed after the table

    // True when no problem stops the viewer from showing the file.
    bool viewable() const;
    // The first face cut short (see PanoramaProblem::cutShort), or null.
    const PanoramaProblem* cutShortFace() const;
};

// A panorama file as read through its size table: the table first, then each face the file backs
// by its offset, as far as its JPEG end marker (core/panoramaface.h), never the whole file.
struct PanoramaContents {
    PanoramaTable table;
    std::array<FaceBytes, 6> faces;  // empty for a face the file does not back
};

// The contents of a file whose bytes are all in `bytes`.
PanoramaContents panoramaContentsOf(const std::string& bytes);
// The contents read with `read` (as for readFaceBytes) from a file of `fileSize` bytes.
PanoramaContents readPanoramaContents(int64_t fileSize, const std::function<size_t(int64_t, char*, size_t)>& read);

// Checks the panorama file's contents (or bytes). Never throws for any content; `maxSide` is the largest face
// side taken as drawable.
PanoramaReport checkPanorama(const PanoramaContents& contents, int maxSide = largestFaceSide);
PanoramaReport checkPanorama(const std::string& bytes, int maxSide = largestFaceSide);

// One problem as a line of text: "NAME: face N: reason" (or "NAME: reason" for the whole file).
std::string problemLine(const std::string& name, const PanoramaProblem& problem);

// The report as the `skl info` command prints it: the size table with each face's pixels, colour
// space and progressive flag, then the problems, one a line, and "the viewer shows this
// panorama" when it does (a refusal is the command's error message).
std::string formatReport(const std::string& name, const PanoramaReport& report);

// The six face images of a panorama whose table is complete and backed by the file. Throws
// std::runtime_error naming `name` and the face otherwise.
// A face whose table size is far more than its pixels can need is refused in the viewer's words.
std::vector<std::string> panoramaFaces(const PanoramaContents& contents, const std::string& name);
std::vector<std::string> panoramaFaces(const std::string& bytes, const std::string& name);
