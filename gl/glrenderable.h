// The interface of everything a frame can draw.
#pragma once

class TRenderContext;

class IGLRenderable {
public:
    virtual ~IGLRenderable() = default;
    virtual void render(TRenderContext* context) = 0;
};
