// Resampling between an equirectangular panorama and the six cube faces of the face table.
//
// Equirectangular layout: the image's centre column looks ahead (+Y, the viewer's start view),
// columns grow to the right (towards +X), the top row is the zenith; pixel (i, j) covers
// azimuth ((i + 0.5) / width - 0.5) * 360 degrees and elevation (0.5 - (j + 0.5) / height) * 180.
//
// Every output pixel is filtered from the source with a Lanczos-3 kernel whose width follows the
// pixel's footprint on the source (from the mapping's derivatives, separately along the source's
// two axes): where the output enlarges the source (or nearly keeps its scale) this is plain
// interpolation, sharper than bicubic; where it reduces it the kernel widens to average over
// the footprint. Source pixels beyond an edge are
// taken from where they really are (across the poles, around the seam, on the neighbouring face),
// so no seam appears. Rows are shared among `threads` threads. Faces and directions follow the
// cube's face table (core/cubefaces).
#pragma once
#include <functional>
#include <vector>
#include "images/decodedimage.h"
#include "images/panoramapicture.h"

// The face size `skl from-equirect` picks for an equirectangular image `width` pixels wide: the
// power of two nearest to width / pi (nearest on a log scale), from 1 to 4096.
int defaultFaceSize(int equirectWidth);

// Called, from any of the threads, each time an output row is done, with the number of rows
// done so far (rows are handed out in order: face 0's first, then face 1's, ...).
using RowsDone = std::function<void(int rowsDone)>;

// Where an equirectangular picture lies on the sphere, and where the face ahead looks.
struct EquirectPlacement {
    // The picture's rectangle in the full panorama; all zero: the picture is the whole sphere.
    SphereCoverage coverage;
    // Degrees clockwise from the full panorama's centre column: the direction the face ahead
    // looks at (the cube stays level).
    double heading = 0;
};

// The six faces, `faceSize` pixels square, in face order and laid out for the face table.
// Directions the picture does not cover are black; the picture's own edges are kept sharp
// there (filtered against their own pixels), and wrap around or cross a pole only where the
// picture itself goes all the way round.
std::vector<TDecodedImage> cubeFromEquirect(const TDecodedImage& equirect, int faceSize, int threads,
                                            const RowsDone& rowsDone = {}, const EquirectPlacement& placement = {});

// The equirectangular image `width` x width / 2 of six square faces of one size.
TDecodedImage equirectFromCube(const std::vector<TDecodedImage>& faces, int width, int threads,
                               const RowsDone& rowsDone = {});
