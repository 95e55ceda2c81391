// The hidden window's OpenGL context for test programs that make windows too (the desktop and
// the viewer's tests): linked into such a program, it is also what ensureGLContext falls back
// to when no headless context can be made.
#pragma once
#include "tests/support/platform/gl_test_context.h"

namespace testsupport {

// Makes (once) and makes current a hidden 256 x 256 GL window on the test display. Fails the
// calling test with the reason when no display or context is available, or when the program
// already draws on the headless context.
void ensureWindowGLContext();

}  // namespace testsupport
