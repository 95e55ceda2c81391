// The test switch that picks how the viewer filters the panorama faces it loads, in the spirit
// of SKYLUMEN_STATUS_FILE (app/statusreport.h): with SKYLUMEN_FACE_FILTER=single every face is
// loaded as one level read bilinearly (FaceFiltering::mipmapped = false), the filtering the
// viewer had before the mip chains, so that an end-to-end test can compare the two on the real
// viewer. Unset or empty keeps the default (the mip chain); any other value is reported on
// standard error and ignored.
#pragma once
#include <string>
#include "materials/materialmanager.h"

// The name of the environment variable.
extern const char* const faceFilterVariable;

struct FaceFilterSwitch {
    FaceFiltering filtering;
    // Empty when the value was understood (or absent); otherwise the one-line report, naming
    // the variable and its value, without a line break.
    std::string warning;
};

// The filtering for the variable's value; `value` is nullptr when the variable is not set.
// Pure: prints nothing.
FaceFilterSwitch parseFaceFilterSwitch(const char* value);

// Reads SKYLUMEN_FACE_FILTER and prints its warning, if any, on standard error. The viewer
// calls it once, when the main window is made.
FaceFiltering faceFilteringFromEnvironment();
