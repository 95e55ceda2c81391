// An unlit, untextured colour: the overlay's text.
#pragma once
#include "core/cadtypes.h"
#include "materials/material.h"

class TMaterialFlatColor : public TMaterial {
public:
    explicit TMaterialFlatColor(const TCADVec4& color) : color(color) {}
    int passCount() override { return 1; }
    void apply(int pass) override;

    TCADVec4 color;
};
