// Looks up the program's own PNG images, which the build compiles into the executable,
// by name without regard to ASCII letter case.
#include "platform/resources.h"

namespace platform {
namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(const char* stored, const std::string& wanted) {
    size_t index = 0;
    for (; stored[index] != '\0'; ++index) {
        if (index >= wanted.size() || lowerAscii(stored[index]) != lowerAscii(wanted[index])) return false;
    }
    return index == wanted.size();
}

}  // namespace

const EmbeddedResource* findResource(const std::string& name) {
    for (const EmbeddedResource* entry = embeddedResources; entry->name != nullptr; ++entry) {
        if (equalIgnoringCase(entry->name, name)) return entry;
    }
    return nullptr;
}

}  // namespace platform
