// Fuzz target: the panorama probe of pictures. The bytes go to the XMP parser as a packet and to
// the probe as a whole picture file (header, XMP found by exiv2, the photo-sphere fields, the
// decision); whatever they hold, neither may crash or read past them, a picture gets a reason
// and a refusal is one sentence.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include "images/panoramapicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    PhotoSphereMetadata metadata = parsePhotoSphereXmp(bytes);
    if (!metadata.hasXmp && (metadata.projectionType || metadata.fullWidth)) abort();
    try {
        PanoramaPictureInfo info = probePanoramaPictureBytes(bytes, "fuzz.jpg");
        if (info.reason.empty() || info.width <= 0 || info.height <= 0) abort();
        const SphereCoverage& area = info.coverage;
        if (area.width <= 0 || area.height <= 0 || area.left < 0 || area.top < 0 ||
            (long long)area.left + area.width > area.fullWidth || (long long)area.top + area.height > area.fullHeight)
            abort();
        if (!(info.startView.heading > -180.0001 && info.startView.heading <= 180)) abort();
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()).rfind("fuzz.jpg: ", 0) != 0) abort();
    }
    return 0;
}
