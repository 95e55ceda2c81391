// The class name of a scene object, its hash and its kind code.
#include "scene/tgrobject.h"

namespace {
struct ClassKindRow {
    const char* name;
    int kind;
};
// Kind 2 has no name.
const ClassKindRow classKinds[] = {
    {"TgrObject", 0},   {"TgrControlObject", 1}, {"TgrRoom", 3},        {"TgrWallGroup", 4},
    {"TgrWall", 5},     {"TgrStraightWall", 6},  {"TgrGrabPoint", 7},
};
}  // namespace

void TgrObject::setClassName(std::string name) {
    className = name;
    uint32_t hash = 0;
    for (char byte : name) {
        // Each byte counts as a signed 8-bit number, widened to 32 bits.
        uint32_t c = uint32_t(int32_t(static_cast<signed char>(byte)));
        hash ^= c + (hash << 6) + (hash >> 2) + 0x9e3779b9u;
    }
    classNameHash = hash;
    for (const ClassKindRow& row : classKinds) {
        if (name == row.name) {
            classKind = row.kind;
            break;
        }
    }
}
