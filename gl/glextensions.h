// OpenGL names beyond version 1.1 that the drawing code uses, for system headers that declare
// only 1.1. The values are fixed by the OpenGL registry.
#pragma once
#include <GL/gl.h>

// Multisampling (OpenGL 1.3): switched on for normal frames, off for plain ones.
#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif

// Mipmap generation by a texture parameter (OpenGL 1.4), for contexts without glGenerateMipmap.
#ifndef GL_GENERATE_MIPMAP
#define GL_GENERATE_MIPMAP 0x8191
#endif

// Anisotropic filtering (GL_EXT_texture_filter_anisotropic).
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif
