// Probing a picture for a 360° panorama without decoding it: the format and size from its
// header, the photo-sphere (GPano) metadata of its XMP, and what they make of it: whether it is
// an equirectangular panorama, the part of the sphere it covers and the view it starts with.
#pragma once
#include <optional>
#include <string>
#include <vector>

enum class PictureFormat { Jpeg, Png, Tiff, Other };

// What a picture's photo-sphere (GPano) XMP says; fields absent from the XMP stay empty.
struct PhotoSphereMetadata {
    bool hasXmp = false;                       // any GPano field was present
    std::optional<std::string> projectionType; // GPano:ProjectionType, as written
    std::optional<bool> usePanoramaViewer;     // GPano:UsePanoramaViewer
    std::optional<int> fullWidth, fullHeight;  // FullPanoWidthPixels / FullPanoHeightPixels
    std::optional<int> croppedLeft, croppedTop, croppedWidth, croppedHeight; // CroppedArea*Pixels
    std::optional<double> initialHeading;      // InitialViewHeadingDegrees
    std::optional<double> initialPitch;        // InitialViewPitchDegrees
    std::optional<double> initialHorizontalFov;// InitialHorizontalFOVDegrees
    std::optional<double> poseHeading;         // PoseHeadingDegrees
};

// Where the picture lies on the sphere, in the full panorama's pixels, after validation.
struct SphereCoverage {
    int fullWidth = 0, fullHeight = 0;             // the whole sphere
    int left = 0, top = 0, width = 0, height = 0;  // the picture's rectangle in it
    bool whole() const { return left == 0 && top == 0 && width == fullWidth && height == fullHeight; }
};

// The start view the metadata gives, in the viewer's terms.
struct PictureStartView {
    bool fromMetadata = false;  // false: the picture's centre, level
    // Degrees, clockwise from the picture's centre column (0 = centre, 90 = three quarters across
    // the FULL panorama): InitialViewHeadingDegrees - PoseHeadingDegrees (pose 0 when absent).
    double heading = 0;
    double pitch = 0;           // degrees up
    std::optional<double> horizontalFov;  // degrees, as given (the viewer converts and clamps)
};

struct PanoramaPictureInfo {
    PictureFormat format = PictureFormat::Other;
    int width = 0, height = 0;       // from the header, nothing decoded
    int bitsPerSample = 8;
    PhotoSphereMetadata metadata;
    bool isPanorama = false;
    // Why it is or is not a panorama, one sentence without the file name, e.g.
    // "4000 × 3000 pixels and no photo-sphere metadata" (the caller prefixes "NAME is not a 360° panorama: ").
    std::string reason;
    SphereCoverage coverage;         // whole sphere unless valid cropped-area fields say otherwise
    PictureStartView startView;
    std::vector<std::string> warnings;  // e.g. inconsistent cropped area: fell back to the whole sphere
};

// True when `path`'s name has a picture extension this system reads (.jpg .jpeg .png .tif .tiff, any case).
bool hasPictureExtension(const std::string& path);
// Reads the header and the XMP of a JPEG, PNG or TIFF picture without decoding its pixels.
// A picture is a panorama when GPano:ProjectionType is "equirectangular" (case-insensitive) and
// UsePanoramaViewer is not false, or, with no such metadata, when width == 2*height (±1 pixel).
// Throws std::runtime_error with one sentence for a file that cannot be read or is not a picture.
PanoramaPictureInfo probePanoramaPicture(const std::string& path);
// The same from XMP text alone (the fuzz target and the table tests use it).
PhotoSphereMetadata parsePhotoSphereXmp(const std::string& xmpPacket);
