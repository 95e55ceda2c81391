// Measures between two RGB pictures of one size, and the box filter that makes a reference
// picture from one drawn several times larger: the figures by which the panorama's texture
// filtering is judged (sharpness against a reference, change between two nearby views).
#pragma once
#include "images/decodedimage.h"

// Peak signal-to-noise ratio in dB of `got` against `reference` over all channels of every
// pixel (peak 255). Infinity for equal pictures. Throws std::invalid_argument for pictures of
// different sizes or layouts.
double peakSignalToNoise(const TDecodedImage& got, const TDecodedImage& reference);

// The mean absolute difference of the two pictures' channel values (0..255). Throws like
// peakSignalToNoise.
double meanAbsoluteDifference(const TDecodedImage& a, const TDecodedImage& b);

// Each `factor` x `factor` block of `image` averaged into one pixel (rounded to nearest); the
// sides must be multiples of `factor`, else std::invalid_argument.
TDecodedImage boxShrink(const TDecodedImage& image, int factor);
