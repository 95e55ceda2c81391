// The panorama cube's face table: for each face, its four corners in drawing order with the
// texture coordinate (s, t) of each (t = 0 is the top row of the face image), the direction from
// the cube's centre that each point of a face image shows, and the face that shows a direction.
// The viewer draws by this table and the panorama tool resamples by it.
#pragma once
#include "core/cadtypes.h"

struct CubeCorner {
    double s, t;     // texture coordinate
    double x, y, z;  // corner of the cube spanning -1..1
};

// Faces 0..5: y = -1 (behind), y = +1 (ahead), x = +1 (right), x = -1 (left), z = +1 (above),
// z = -1 (below). Each quad winds counter-clockwise as seen from the centre.
extern const CubeCorner cubeFaceCorners[6][4];

// The point of the cube (each coordinate in -1..1) at texture coordinate (s, t) of `face`,
// interpolated between the face's corners; a direction from the centre, not normalized.
// Throws std::out_of_range for a face outside 0..5.
TCADVec3 cubeDirection(int face, double s, double t);

// A face as a plane of the cube: its corner at (s, t) = (0, 0), its edges along s and along t
// (each of length 2), and its outward axis.
struct CubeFacePlane {
    TCADVec3 origin, alongS, alongT, normal;
};

// The plane of `face` (0..5). Throws std::out_of_range for a face outside 0..5.
const CubeFacePlane& cubeFacePlane(int face);

// The face whose image shows `direction` (not zero): the face of the axis with the largest
// component; where faces meet, x wins over y and y over z.
int cubeFaceOf(const TCADVec3& direction);

// The face whose image shows `direction` (not zero), and the texture coordinate (s, t) of that
// point on it, each in 0..1; the inverse of cubeDirection. Where faces meet, the face of the
// axis with the largest component wins, in the order x, y, z.
void cubeFaceAt(const TCADVec3& direction, int& face, double& s, double& t);
