// Reads the SKYLUMEN_FACE_FILTER test switch (see app/facefilterswitch.h).
#include "app/facefilterswitch.h"
#include <cstdio>
#include <cstdlib>

// Maps the variable's text to a filtering plus an optional warning; the parser stays free of
// output, and the environment reader prints what it returns.
const char* const faceFilterVariable = "SKYLUMEN_FACE_FILTER";

FaceFilterSwitch parseFaceFilterSwitch(const char* value) {
    FaceFilterSwitch result;
    // Unset and empty both give the default without a warning.
    if (!value || !*value) return result;
    if (std::string(value) == "single") {
        result.filtering.mipmapped = false;
        return result;
    }
    // The filtering keeps its default here; the match is exact, so "Single" also ends up with this
    // warning.
    result.warning = std::string("ignoring ") + faceFilterVariable + "=\"" + value +
                     "\": the only value understood is \"single\" (one bilinear level instead of the mip chain)";
    return result;
}

FaceFiltering faceFilteringFromEnvironment() {
    FaceFilterSwitch parsed = parseFaceFilterSwitch(std::getenv(faceFilterVariable));
    if (!parsed.warning.empty()) {
        std::fprintf(stderr, "skylumen: %s\n", parsed.warning.c_str());
        std::fflush(stderr);
    }
    return parsed.filtering;
}
