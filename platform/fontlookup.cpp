// Font file lookup through fontconfig.
#include "platform/fontlookup.h"
#include <fontconfig/fontconfig.h>

namespace platform {

// Asks fontconfig for the best match to a pattern built from the family name, a regular weight and
// an upright slant. The path and face index are copied into `out` only on success, so a false
// result leaves `out` as it was.
bool findFontFile(const std::string& family, FontFile& out) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Matching needs both substitutions done first: this one applies the configuration's rules,
    // the next fills in what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool found = false;
    FcChar8* file = nullptr;
    FcBool scalable = FcFalse;
    // `file` points into `match`, so the path is copied before `match` is destroyed. A match that
    // does not say whether it is scalable is accepted.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
        (FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) != FcResultMatch || scalable)) {
        out.path = reinterpret_cast<const char*>(file);
        int index = 0;
        out.index = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
        found = true;
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace platform
