// Whether the six faces of a panorama meet: the mean difference of the border pixels of the two
// faces that share each of the cube's twelve edges, measured on the faces decoded at reduced
// scale, and, when some edge is far off, the turn, mirror or swap of one face (or the cube-map
// order of all six) that makes every edge meet.
#pragma once
#include <string>
#include <vector>
#include "tools/cubelayouts.h"
#include "tools/panoramacheck.h"

struct SeamEdge {
    int faceA = 0, faceB = 0;  // faceA < faceB
    double difference = 0;     // mean absolute difference of the border pixels, 8-bit levels
    double limit = 0;          // the most taken as meeting, from the texture along the edge
    bool off() const { return difference > limit; }
};

struct SeamCheck {
    bool measured = false;        // false when the faces are not six squares of one size
    int scaledSide = 0;           // the side of the faces as measured
    std::vector<SeamEdge> edges;  // the twelve edges
    bool fixFound = false;
    CubePlacements fix;  // new face k = the old face fix[k].square, with fix[k].transform applied
    std::string fixText;

    bool meets() const;
};

// Measures the edges of the six JPEG faces; when one is off, searches the fixes. Never throws
// for any content (faces that do not decode are not measured).
SeamCheck checkSeams(const std::vector<std::string>& faceJpegs, int maxSide);

// The problems (warnings) that `info` reports for the check: one for each edge that is off, and
// one naming the fix or saying that none was found. None when the faces meet.
std::vector<PanoramaProblem> seamProblems(const SeamCheck& check);

// The line `info` prints about the edges: "edges: the twelve edges meet (mean difference at
// most D levels)", or how many are off; empty when they were not measured.
std::string seamLine(const SeamCheck& check);
