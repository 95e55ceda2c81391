// The thumbnail of a panorama, for file managers: the viewer's start view, made from the face
// ahead decoded at a reduced scale, with no display and no OpenGL.
#pragma once
#include <string>
#include "images/decodedimage.h"
#include "tools/panoramacheck.h"

// The thumbnail sizes `skl thumbnail -s` takes.
constexpr int smallestThumbnail = 8;
constexpr int largestThumbnail = 4096;

// The start view of the panorama whose file's bytes are `bytes`. The viewer opens a panorama
// looking at the face ahead (face 1) with a vertical field of view of 90 degrees, and a square
// view at that angle shows exactly that face, edge to edge; so the thumbnail is the face ahead,
// `size` x `size` pixels (the face's larger side when the face is smaller: it is not enlarged).
// The face is decoded at the smallest libjpeg scale that still holds `size` pixels, then
// averaged down to `size`. Every other face is checked as far as it goes without decoding its
// rows (header, size, memory, scans: checkJpegStarts), so that a file the viewer would refuse
// gets no thumbnail while the check costs little beside the face ahead. Throws BadInput naming
// `path` and the face when the table or a face is broken.
TDecodedImage panoramaThumbnail(const std::string& bytes, const std::string& path, int size, int threads);
// The same from the file read through its size table (tools/panoramacheck.h).
TDecodedImage panoramaThumbnail(const PanoramaContents& contents, const std::string& path, int size, int threads);

// `image` resized to width x height by averaging the source area under each output pixel
// (where the output enlarges, the pixel under its centre).
TDecodedImage resizeByArea(const TDecodedImage& image, int width, int height);

// The start view of the 360° picture `path` (a JPEG, PNG or TIFF file), `size` x `size` pixels,
// drawn by the viewer's own document code on a headless OpenGL context: the viewer's picture at
// the view it opens with. Throws the document's error, which names the file, when the viewer
// would not show it.
TDecodedImage pictureThumbnail(const std::string& path, int size);
