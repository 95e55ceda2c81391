// The ways other tools lay out the six faces of a cube, and how each face of the panorama file
// (core/cubefaces) is found in them: which square of the layout it is, turned or mirrored how.
//
// A layout is six squares, each a view of the cube from its centre given by three directions in
// the viewer's frame (x right, y ahead, z up): the face's outward axis, the direction of the
// image's columns (left to right) and of its rows (top to bottom). Where each panorama face lies
// in a layout is derived from those and the face table, never written by hand.
//
// cubemap: the OpenGL cube map (px nx py ny pz nz; the face of the major axis, and s, t as
//   OpenGL's cube-map table gives them, t = 0 the first row). The cube map's frame has +Y up; the
//   `ahead` face is the viewer's start view:
//     pz  +Z ahead, +X right (the faces are pictures seen from the centre, as in the horizontal
//         cross of cube-map tools and in left-handed engines)
//     nz  -Z ahead, -X right (pz turned half round: the forward face of engines that look down
//         -z, whose left face is px)
//     px  +X ahead, -Z right (pz turned a quarter to the right)
//     nx  -X ahead, +Z right (pz turned a quarter to the left)
//   Each is a turn about +Y of the pz frame, never a reflection, so no face comes out mirrored.
// cross: one image of 4 x 3 squares, each upright as seen from the centre:
//            [up]
//     [left][ahead][right][behind]
//            [down]
//   up has its bottom edge on ahead's top edge, down its top edge on ahead's bottom edge.
// strip: one image of six squares side by side, the cube map's px nx py ny pz nz.
#pragma once
#include <array>
#include <string>
#include "core/cadtypes.h"
#include "images/imagetransform.h"

enum class CubeLayout { Faces, Cubemap, Cross, Strip };
enum class CubemapAhead { PZ, NZ, PX, NX };

// Parses "faces" (the panorama's own order) / "cubemap" / "cross" / "strip"; false otherwise.
bool parseCubeLayout(const std::string& text, CubeLayout& layout);
// Parses "pz" / "nz" / "px" / "nx"; false otherwise.
bool parseCubemapAhead(const std::string& text, CubemapAhead& ahead);

// One square of a layout as a view from the cube's centre, in the viewer's frame.
struct LayoutSquare {
    TCADVec3 outward;  // the face's axis
    TCADVec3 right;    // the direction of the image's columns, left to right
    TCADVec3 down;     // the direction of its rows, top to bottom
};

// The cube-map faces px nx py ny pz nz, by the OpenGL table, in the viewer's frame.
std::array<LayoutSquare, 6> cubemapSquares(CubemapAhead ahead);
// The cube-map's names of the faces in order: "px", "nx", "py", "ny", "pz", "nz".
extern const char* const cubemapFaceNames[6];

// The squares of the cross in the order up, left, ahead, right, behind, down, and the column
// and row of each in the 4 x 3 grid.
std::array<LayoutSquare, 6> crossSquares();
extern const int crossCells[6][2];

// Where panorama face `face` comes from: the image of square `square` with `transform` applied.
struct FacePlacement {
    int square = 0;
    ImageTransform transform = ImageTransform::None;
};
using CubePlacements = std::array<FacePlacement, 6>;

// For each panorama face 0..5, the square of `squares` that shows it and the transform that
// turns that square's image into the face's. Throws std::logic_error when the squares are not
// the six faces of a cube.
CubePlacements placementsOf(const std::array<LayoutSquare, 6>& squares);

// The square's texture coordinate (each 0..1) of `direction` (a point on the cube's surface).
void squarePoint(const LayoutSquare& square, const TCADVec3& direction, double& s, double& t);

// The name of a panorama face: "behind", "ahead", "right", "left", "up", "down".
extern const char* const sklFaceNames[6];
