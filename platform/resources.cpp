// Looks up the program's own PNG images, which the build compiles into the executable,
// by name without regard to ASCII letter case.
#include "platform/resources.h"
#include "core/text.h"

namespace platform {

const EmbeddedResource* findResource(const std::string& name) {
    for (const EmbeddedResource* entry = embeddedResources; entry->name != nullptr; ++entry) {
        if (equalIgnoringAsciiCase(entry->name, name)) return entry;
    }
    return nullptr;
}

}  // namespace platform
