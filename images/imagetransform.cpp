// The eight orientations of an image, on pixels and, through TurboJPEG, on JPEG coefficients.
#include "images/imagetransform.h"
#include <turbojpeg.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include "images/jpegdecoder.h"

// Maps positions of a result image back to the source image for the eight orientations, once in
// unit coordinates and once in pixel indexes. Composition is found by probing the unit mapping,
// while the pixel copy and the JPEG path each carry their own table, so all the tables must agree
// on the direction of every turn. The JPEG path checks the header, then lets TurboJPEG move the
// coefficients; when it returns false, the caller is left to decode and work on pixels. Nothing is
// kept between calls.
bool swapsSides(ImageTransform transform) {
    switch (transform) {
    case ImageTransform::Transpose:
    case ImageTransform::Rotate90:
    case ImageTransform::Rotate270:
    case ImageTransform::Transverse: return true;
    default: return false;
    }
}

const char* transformAction(ImageTransform transform) {
    switch (transform) {
    case ImageTransform::None: return "leave as it is";
    case ImageTransform::MirrorLeftRight: return "mirror left to right";
    case ImageTransform::MirrorTopBottom: return "mirror top to bottom";
    case ImageTransform::Rotate180: return "turn 180 degrees";
    case ImageTransform::Transpose: return "mirror across the top-left to bottom-right diagonal";
    case ImageTransform::Rotate90: return "turn 90 degrees clockwise";
    case ImageTransform::Rotate270: return "turn 90 degrees anticlockwise";
    case ImageTransform::Transverse: return "mirror across the top-right to bottom-left diagonal";
    }
    return "";
}

// Works backwards, from result to source. With Rotate90 the result's top-left (0, 0) gives (0, 1),
// the source's bottom-left corner, which a clockwise turn brings to the top.
void transformedPoint(ImageTransform transform, double u, double v, double& sourceU, double& sourceV) {
    switch (transform) {
    case ImageTransform::None: sourceU = u, sourceV = v; return;
    case ImageTransform::MirrorLeftRight: sourceU = 1 - u, sourceV = v; return;
    case ImageTransform::MirrorTopBottom: sourceU = u, sourceV = 1 - v; return;
    case ImageTransform::Rotate180: sourceU = 1 - u, sourceV = 1 - v; return;
    case ImageTransform::Transpose: sourceU = v, sourceV = u; return;
    case ImageTransform::Rotate90: sourceU = v, sourceV = 1 - u; return;
    case ImageTransform::Rotate270: sourceU = 1 - v, sourceV = u; return;
    case ImageTransform::Transverse: sourceU = 1 - v, sourceV = 1 - u; return;
    }
}

namespace {

// The transform that maps two probe points as `map` does.
template <typename Map>
ImageTransform transformLike(Map map) {
    for (ImageTransform candidate : allImageTransforms) {
        bool same = true;
        // The coordinates of a probe are neither equal, nor 0.5, nor sum to 1, so the eight
        // candidates send it to eight different points: (0.25, 0.1) goes to (0.1, 0.75) under
        // Rotate90 and to (0.9, 0.25) under Rotate270.
        for (auto [u, v] : {std::pair<double, double>{0.25, 0.1}, {0.1, 0.75}}) {
            double wantU, wantV, gotU, gotV;
            map(u, v, wantU, wantV);
            transformedPoint(candidate, u, v, gotU, gotV);
            // A tolerance is needed because 1 - (1 - 0.1) is not exactly 0.1 in floating point.
            same = same && std::fabs(wantU - gotU) < 1e-9 && std::fabs(wantV - gotV) < 1e-9;
        }
        if (same) return candidate;
    }
    // Composing two of the eight always gives one of the eight, so this is reached only by a map
    // of another kind.
    throw std::logic_error("no image transform matches");
}

}  // namespace

// Only the quarter turns need exchanging; the other six undo themselves. Transverse twice gives 1
// - (1 - u) and 1 - (1 - v), the starting point.
ImageTransform inverseTransform(ImageTransform transform) {
    if (transform == ImageTransform::Rotate90) return ImageTransform::Rotate270;
    if (transform == ImageTransform::Rotate270) return ImageTransform::Rotate90;
    return transform;
}

// Order matters: MirrorLeftRight then Rotate90 takes (0.25, 0.1) through (0.1, 0.75) to (0.9,
// 0.75), which is Transverse; the other way round gives Transpose.
ImageTransform composedTransform(ImageTransform first, ImageTransform second) {
    // The final image at p shows the intermediate one at second(p), which shows the source at
    // first(second(p)).
    return transformLike([&](double u, double v, double& su, double& sv) {
        double mu, mv;
        transformedPoint(second, u, v, mu, mv);
        transformedPoint(first, mu, mv, su, sv);
    });
}

TDecodedImage transformImage(const TDecodedImage& image, ImageTransform transform) {
    TDecodedImage result;
    bool swaps = swapsSides(transform);
    result.width = swaps ? image.height : image.width;
    result.height = swaps ? image.width : image.height;
    result.bytesPerPixel = image.bytesPerPixel;
    result.hasTransparency = image.hasTransparency;
    allocatePixels(result, std::string());
    const int W = result.width, H = result.height, bytes = image.bytesPerPixel;
    // Walks the result and fetches from the source, so each result pixel is written exactly once.
    for (int y = 0; y < H; ++y) {
        unsigned char* out = result.row(y);
        for (int x = 0; x < W; ++x) {
            // W and H belong to the result. Where the sides swap, W is the source's height: a 3 x
            // 2 source under Rotate90 has W = 2, so result (0, 0) reads column 0 of row 1, the
            // last row.
            int sx = x, sy = y;
            switch (transform) {
            case ImageTransform::None: break;
            case ImageTransform::MirrorLeftRight: sx = W - 1 - x; break;
            case ImageTransform::MirrorTopBottom: sy = H - 1 - y; break;
            case ImageTransform::Rotate180: sx = W - 1 - x, sy = H - 1 - y; break;
            case ImageTransform::Transpose: sx = y, sy = x; break;
            case ImageTransform::Rotate90: sx = y, sy = W - 1 - x; break;
            case ImageTransform::Rotate270: sx = H - 1 - y, sy = x; break;
            case ImageTransform::Transverse: sx = H - 1 - y, sy = W - 1 - x; break;
            }
            // Copies a whole pixel whatever its size; the offsets are computed in size_t so that
            // wide rows do not overflow int.
            std::memcpy(out + size_t(x) * size_t(bytes), image.row(sy) + size_t(sx) * size_t(bytes), size_t(bytes));
        }
    }
    return result;
}

namespace {

// TurboJPEG's ROT90 is clockwise too, so the names pair up without exchanging the quarter turns.
int turboOperation(ImageTransform transform) {
    switch (transform) {
    case ImageTransform::None: return TJXOP_NONE;
    case ImageTransform::MirrorLeftRight: return TJXOP_HFLIP;
    case ImageTransform::MirrorTopBottom: return TJXOP_VFLIP;
    case ImageTransform::Rotate180: return TJXOP_ROT180;
    case ImageTransform::Transpose: return TJXOP_TRANSPOSE;
    case ImageTransform::Rotate90: return TJXOP_ROT90;
    case ImageTransform::Rotate270: return TJXOP_ROT270;
    case ImageTransform::Transverse: return TJXOP_TRANSVERSE;
    }
    return TJXOP_NONE;
}

// Releases the TurboJPEG instance on every return and throw. The handle is null when creation
// failed, so test it before use.
struct TurboHandle {
    tjhandle handle = tjInitTransform();
    ~TurboHandle() {
        if (handle) tjDestroy(handle);
    }
};

// TurboJPEG allocates this memory, so it has to go back through tjFree.
struct TurboBuffer {
    unsigned char* data = nullptr;
    ~TurboBuffer() {
        if (data) tjFree(data);
    }
};

}  // namespace

bool transformJpegLossless(const std::string& jpeg, ImageTransform transform, int maxSide, std::string& result) {
    // The header through the program's own guarded decoder: the same messages and the side
    // limit before TurboJPEG allocates anything for the image.
    JpegFacts facts = readJpegFacts(jpeg);
    if (facts.width > maxSide || facts.height > maxSide)
        throw std::runtime_error("image of " + std::to_string(facts.width) + " x " + std::to_string(facts.height) +
                                 " pixels is larger than " + std::to_string(maxSide) + " on a side");
    // Tested after the header check, so an unreadable or oversized file throws even when nothing
    // is to be done.
    if (transform == ImageTransform::None) {
        result = jpeg;
        return true;
    }
    TurboHandle turbo;
    if (!turbo.handle) throw std::runtime_error(std::string("TurboJPEG: ") + tjGetErrorStr2(nullptr));
    tjtransform operation;
    // Zeroing also clears the custom filter pointer, which TurboJPEG would call if it held
    // garbage.
    std::memset(&operation, 0, sizeof operation);
    operation.op = turboOperation(transform);
    // With 16-pixel MCUs, a width of 1008 (63 x 16) can be mirrored left to right, but 1000 leaves
    // half an MCU at the edge and is refused.
    operation.options = TJXOPT_PERFECT;
    TurboBuffer output;
    unsigned long outputSize = 0;
    int status = tjTransform(turbo.handle, reinterpret_cast<const unsigned char*>(jpeg.data()),
                             (unsigned long)jpeg.size(), 1, &output.data, &outputSize, &operation, 0);
    if (status != 0) {
        // TJXOPT_PERFECT refuses partial MCUs at an edge the transform moves: not an error of the
        // file, the caller decodes instead.
        std::string message = tjGetErrorStr2(turbo.handle);
        // Recognised by its text, as the error code only tells warnings from fatal errors.
        if (message.find("perfect") != std::string::npos || message.find("Perfect") != std::string::npos) return false;
        // A warning also gives a nonzero status, though the output may be complete; it is accepted
        // if there is any.
        if (tjGetErrorCode(turbo.handle) == TJERR_WARNING && output.data && outputSize > 0) {
            result.assign(reinterpret_cast<const char*>(output.data), outputSize);
            return true;
        }
        throw std::runtime_error("lossless transform failed: " + message);
    }
    result.assign(reinterpret_cast<const char*>(output.data), outputSize);
    return true;
}
