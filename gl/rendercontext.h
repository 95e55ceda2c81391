// The per-frame context: puts back the baseline OpenGL state and publishes the view parameters.
#pragma once

class TMyOpenGL;
struct ViewParameters;

class TRenderContext {
public:
    TRenderContext(int mode, ViewParameters* parameters);
    virtual ~TRenderContext() = default;
    virtual int renderMode() { return mode; }
    bool isPlainMode() const { return mode == 1; }

    int mode;
    TMyOpenGL* gl;
};
