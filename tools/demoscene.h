// The synthetic demonstration panorama: a sky with a sun, hills on the horizon, a field
// below, and the compass letters N, E, S, W standing on the horizon. Every pixel is
// computed from the direction it shows, so the six faces meet without seams.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "core/cadtypes.h"

struct DemoColour {
    double red, green, blue;  // 0..1
};

// The scene's colour seen along `direction` (any length, not zero). `pixelAngle` is the angle
// one pixel covers, in radians; edges are softened over about that width.
DemoColour demoSceneColour(const TCADVec3& direction, double pixelAngle);

// RGB rows, top row first, of face `face` (0..5) at size x size pixels.
std::vector<uint8_t> renderDemoFace(int face, int size);

// The six faces, each encoded as a JPEG file at `quality`.
std::vector<std::string> makeDemoFaces(int size, int quality);

// The scene as an equirectangular image `width` x width / 2 (RGB rows, top row first), laid out
// as the tool's equirectangular conversions expect: the centre column looks ahead (+Y), columns
// grow towards +X, the top row is the zenith. Each pixel shows the direction of its centre.
std::vector<uint8_t> renderDemoEquirect(int width);
