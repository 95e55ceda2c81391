// The one set of shared flags of the process.
#include "app/sharedglobals.h"

TSharedGlobals* sharedGlobals() {
    // Made on the first call (by the entry function) and kept until the process ends.
    static TSharedGlobals* globals = new TSharedGlobals();
    return globals;
}
