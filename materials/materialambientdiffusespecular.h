// A lit material with ambient, diffuse and specular terms and an optional texture.
#pragma once
#include "core/cadtypes.h"
#include "materials/material.h"

// Carries the colour terms and the texture name that apply reads. Whether a texture is present
// decides how the diffuse term is computed, and any transparency above 0 switches the material to
// blending.
class TMaterialAmbientDiffuseSpecular : public TMaterial {
public:
    TMaterialAmbientDiffuseSpecular(const TCADVec3& ambient, int texture, const TCADVec3& specular,
                                    double shininess, double specularLevel, const TCADVec3& diffuse,
                                    double transparency);
    bool isTransparent() override { return transparency > 0.0; }
    int passCount() override { return 1; }
    void apply(int pass) override;
    bool refresh() override;
    virtual double firstFactor() { return factors[0]; }
    virtual double secondFactor() { return factors[1]; }
    virtual void setFactors(double first, double second) { factors[0] = first; factors[1] = second; }

    TCADVec3 ambient;
    TCADVec3 diffuse;
    // Once this is -1, apply no longer calls refresh, so the material stays untextured until
    // something else sets it.
    int texture;
    TCADVec3 specular;
    double shininess;
    double specularLevel;
    // 0 is opaque; 0.25 gives alpha 0.75.
    double transparency;
    double factors[2] = {1.0, 1.0};
};
