// Decoding ahead: see app/decodingahead.h.
#include "app/decodingahead.h"
#include <cstdio>
#include <exception>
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
    std::string path = joinPath(browser.folder(), next);
    try {
        project.prefetchPanorama(wideFromUtf8(path));
    } catch (const std::exception& error) {
        // Nobody asked for that panorama yet: no error box. The step to it opens it as any
        // open does, and that open says what is wrong.
        std::fprintf(stderr, "The panorama \"%s\" cannot be decoded ahead (%s); it is read when it opens.\n",
                     displayableName(path).c_str(), displayableText(error.what()).c_str());
    }
}
