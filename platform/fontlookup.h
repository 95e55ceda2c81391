// Finds the font file that the system's font configuration offers for a family name.
#pragma once
#include <string>

namespace platform {

struct FontFile {
    std::string path;
    int index = 0;  // face index inside a font collection file
};

// The best match for `family` at regular weight and upright slant; the configuration
// substitutes an installed family when the named one is missing. False when no
// scalable font file is available at all.
bool findFontFile(const std::string& family, FontFile& out);

}  // namespace platform
