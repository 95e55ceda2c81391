// Decoding ahead: see app/decodingahead.h.
#include "app/decodingahead.h"
#include <string>
#include "app/folderbrowser.h"
#include "core/paths.h"
#include "core/widepath.h"
#include "document/simpleproject.h"

void DecodingAhead::startIfDue(const FolderBrowser& browser, SimpleProject& project) {
    if (!due) return;
    due = false;
    std::string next = browser.peek(lastDirection);
    if (next.empty() || next == browser.name()) return;
    project.prefetchPanorama(wideFromUtf8(joinPath(browser.folder(), next)));
}
