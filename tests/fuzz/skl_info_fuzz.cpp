// Fuzz target: what `skl info` reports about a panorama file. Whatever the bytes, the check
// and its report must neither crash nor read past the file, and the report is never empty.
#include <cstdint>
#include <cstdlib>
#include <string>
#include "tools/panoramacheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // A smaller side limit than the tool's keeps each run short: a few hundred bytes may declare
    // a face of 16384 x 16384 pixels, whose every row is decoded; the refusal path is the same.
    PanoramaReport report = checkPanorama(bytes, 2048);
    std::string text = formatReport("fuzz.skl", report);
    if (text.empty()) abort();
    return 0;
}
