// Turning and mirroring images: the eight orientations of a rectangle, on decoded pixels and,
// losslessly, on JPEG files (TurboJPEG's transforms of the DCT coefficients).
#pragma once
#include <string>
#include "images/decodedimage.h"

// The eight orientations. For each, the pixel at (x, y) of the result comes from the source at
// (W and H the result's width and height):
//   None              (x, y)
//   MirrorLeftRight   (W-1-x, y)
//   MirrorTopBottom   (x, H-1-y)
//   Rotate180         (W-1-x, H-1-y)
//   Transpose         (y, x)            mirrored across the top-left to bottom-right diagonal
//   Rotate90          (y, W-1-x)        turned a quarter clockwise
//   Rotate270         (H-1-y, x)        turned a quarter anticlockwise
//   Transverse        (H-1-y, W-1-x)    mirrored across the top-right to bottom-left diagonal
enum class ImageTransform { None, MirrorLeftRight, MirrorTopBottom, Rotate180, Transpose, Rotate90, Rotate270, Transverse };

constexpr ImageTransform allImageTransforms[8] = {
    ImageTransform::None,      ImageTransform::MirrorLeftRight, ImageTransform::MirrorTopBottom,
    ImageTransform::Rotate180, ImageTransform::Transpose,       ImageTransform::Rotate90,
    ImageTransform::Rotate270, ImageTransform::Transverse};

// True for the four that exchange width and height.
bool swapsSides(ImageTransform transform);

// Words for the transform as an action: "turn 90 degrees clockwise", "mirror left to right", ...
const char* transformAction(ImageTransform transform);

// The point of the source (each coordinate 0..1, u to the right, v down) that the point (u, v) of
// the result shows.
void transformedPoint(ImageTransform transform, double u, double v, double& sourceU, double& sourceV);

// The transform that undoes `transform`.
ImageTransform inverseTransform(ImageTransform transform);

// The one transform that does `first`, then `second`.
ImageTransform composedTransform(ImageTransform first, ImageTransform second);

// The image turned or mirrored (any number of bytes a pixel).
TDecodedImage transformImage(const TDecodedImage& image, ImageTransform transform);

// Turns or mirrors the JPEG file in `jpeg` without decoding it (the DCT coefficients move, so no
// quality is lost) into `result`, and returns true; returns false, leaving `result` alone, when
// the image's sides are not whole numbers of MCUs where the transform needs them (TurboJPEG's
// TJXOPT_PERFECT), in which case only decoding and encoding again can do it. Markers are
// copied. Throws std::runtime_error with the reason when the image does not parse or a side
// exceeds `maxSide` (checked on the header before anything is transformed), as the decoder does.
bool transformJpegLossless(const std::string& jpeg, ImageTransform transform, int maxSide, std::string& result);
