// The one OpenGL owner: the context on the drawing surface, the viewport, the frame clock and
// its overlay tick hook, clearing and the buffer swap.
#include "gl/myopengl.h"
#include <GL/gl.h>
#include "platform/drawingsurface.h"
#include "platform/ticks.h"

TMyOpenGL* glOwner() {
    // Lives until the process ends.
    static TMyOpenGL* owner = new TMyOpenGL();
    return owner;
}

void TMyOpenGL::releaseContext() {
    if (renderingContext && window) window->deleteContext(renderingContext);
    renderingContext = nullptr;
}

void TMyOpenGL::attachWindow(platform::DrawingSurface* drawingWindow) { window = drawingWindow; }

void TMyOpenGL::createContext() {
    contextReady = setUpPixelFormat();
    // The base state is set whatever the result; without a context these calls do nothing.
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glClearColor(1, 1, 1, 1);
}

bool TMyOpenGL::setUpPixelFormat() {
    pixelFormatDescriptor = PixelFormatRequest();
    if (!window) {
        contextError = "there is no drawing window";
        return false;
    }
    platform::PixelFormat format;
    format.redBits = format.greenBits = format.blueBits = pixelFormatDescriptor.colorBits / 3;
    format.alphaBits = pixelFormatDescriptor.alphaBits;
    format.depthBits = pixelFormatDescriptor.depthBits;
    format.stencilBits = pixelFormatDescriptor.stencilBits;
    format.doubleBuffer = pixelFormatDescriptor.doubleBuffer;
    // The platform takes the closest format it has and makes the context current for good.
    renderingContext = window->createContext(format);
    if (!renderingContext) {
        contextError = window->lastError();
        return false;
    }
    contextError.clear();
    pixelFormat = window->pixelFormatId();
    return true;
}

void TMyOpenGL::setViewport(int width, int height) {
    glViewport(0, 0, width, height);
    surfaceWidth = width;
    surfaceHeight = height;
}

void TMyOpenGL::surfaceSize(int& width, int& height) const {
    width = surfaceWidth;
    height = surfaceHeight;
}

void TMyOpenGL::clear(int packedColor) {
    uint32_t color = uint32_t(packedColor);
    glClearColor((color & 0xff) / 255.0f, ((color >> 8) & 0xff) / 255.0f, ((color >> 16) & 0xff) / 255.0f,
                 ((color >> 24) & 0xff) / 255.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void TMyOpenGL::swap() {
    if (window) window->swapBuffers();
    stopFrameClock();
}

void TMyOpenGL::startFrameClock() {
    tickNow = clock ? clock() : platform::tickCount();
    inFrame = true;
    if (frameTick) frameTick();
}

void TMyOpenGL::resetFrameClock() {
    tickPrevious = tickNow = 0;
    inFrame = false;
    if (frameTick) frameTick();
}

void TMyOpenGL::stopFrameClock() {
    tickPrevious = tickNow;
    inFrame = false;
}

double TMyOpenGL::elapsedSeconds() const {
    if (tickNow < tickPrevious) return 0.0;
    return (tickNow - tickPrevious) * 0.001;
}
