// The current context's version and extension string, read with the OpenGL 1.x queries that
// every context (compatibility profile) answers.
#include "gl/glcapabilities.h"
#include <GL/gl.h>
#include <cstdio>
#include <cstring>

bool glVersionAtLeast(int major, int minor) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int gotMajor = 0, gotMinor = 0;
    if (!version || std::sscanf(version, "%d.%d", &gotMajor, &gotMinor) != 2) return false;
    return gotMajor > major || (gotMajor == major && gotMinor >= minor);
}

bool hasGLExtension(const char* extension) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all || !*extension) return false;
    size_t length = std::strlen(extension);
    // A name may be the start of a longer one (GL_EXT_foo in GL_EXT_foo_bar): only a match
    // bounded by spaces or the ends of the string counts.
    for (const char* at = std::strstr(all, extension); at; at = std::strstr(at + 1, extension)) {
        bool startsWord = at == all || at[-1] == ' ';
        bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}
