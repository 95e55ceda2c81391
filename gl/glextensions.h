// OpenGL names beyond version 1.1 that the drawing code uses, for system headers that declare
// only 1.1. The values are fixed by the OpenGL registry.
#pragma once
#include <GL/gl.h>

// Multisampling (OpenGL 1.3): switched on for normal frames, off for plain ones.
#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif
