// Bringing faces in from the cube-map, cross and strip layouts (tools/cubelayouts) and sending
// them out again, as JPEG images: whole-face turns and mirrors are lossless where the JPEG
// allows it; cutting squares out of one image or putting them into one decodes and encodes.
#pragma once
#include <ostream>
#include <string>
#include <vector>
#include "tools/cubelayouts.h"

// Whether an output's name asks for a PNG (".png" in any letter case); other names get JPEG.
bool endsWithPng(const std::string& path);

// The JPEG quality of a face that had to be decoded and encoded again to be turned.
constexpr int reencodeQuality = 95;

// The JPEG images `sources` rearranged: image k of the result is sources[placements[k].square]
// turned or mirrored by placements[k].transform, losslessly when the image is whole MCUs where
// the transform needs them; otherwise decoded, transformed and encoded at reencodeQuality, which
// is said on `notes` with the name from `names`. Throws BadInput naming the image when one does
// not decode.
std::vector<std::string> rearrangeJpegs(const std::vector<std::string>& sources, const CubePlacements& placements,
                                        const std::vector<std::string>& names, std::ostream& notes);

// The six panorama faces from the six cube-map files px nx py ny pz nz (JPEG; each square, all of
// one size). Throws BadInput naming the file otherwise.
std::vector<std::string> facesFromCubemap(const std::vector<std::string>& paths, CubemapAhead ahead,
                                          std::ostream& notes);

// The six panorama faces cut out of one JPEG or PNG image laid out as `layout` (Cross or Strip),
// encoded at `quality`. Throws BadInput naming the file when it does not decode or its size does
// not fit the layout.
std::vector<std::string> facesFromLayoutImage(const std::string& path, CubeLayout layout, CubemapAhead ahead,
                                              int quality);

// Writes the panorama's faces as DIR/px.jpg .. DIR/nz.jpg.
void writeCubemap(const std::vector<std::string>& faces, CubemapAhead ahead, const std::string& directory,
                  std::ostream& out, std::ostream& notes);

// Writes the panorama's faces as one image laid out as `layout` (Cross or Strip): PNG when
// `path` ends in .png (any letter case), JPEG at `quality` otherwise. The cross's empty cells
// are black.
void writeLayoutImage(const std::vector<std::string>& faces, CubeLayout layout, CubemapAhead ahead,
                      const std::string& path, int quality);
