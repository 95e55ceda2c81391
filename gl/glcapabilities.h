// What the current OpenGL context offers: its version and its extensions, asked of the
// context itself, since the same program runs on contexts of different versions.
#pragma once

// Whether the current context's version is at least major.minor (false without a context).
bool glVersionAtLeast(int major, int minor);

// Whether the current context's extension string names `extension` as a whole word.
bool hasGLExtension(const char* extension);
