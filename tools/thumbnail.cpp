// The start-view thumbnail: the size table, the faces checked, the face ahead decoded at a
// reduced scale and averaged to the asked size.
#include "tools/thumbnail.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "core/cubefaces.h"
#include "core/panoramatable.h"
#include "core/parallel.h"
#include "document/panoramabudget.h"
#include "document/panoramaerror.h"
#include "images/jpegdecoder.h"
#include "platform/memorypolicy.h"
#include "tools/panoramacheck.h"
#include "tools/panoramafile.h"
#include "tools/viewrender.h"

namespace {

// The face the viewer looks at when it opens a panorama.
constexpr int startFace = 1;

// For each output position along one axis, the source pixels it covers and their weights.
struct AxisWeights {
    std::vector<int> first;
    std::vector<std::vector<double>> weights;
};

AxisWeights axisWeights(int source, int target) {
    AxisWeights axis;
    double step = double(source) / target;
    for (int i = 0; i < target; ++i) {
        std::vector<double> weights;
        if (step <= 1) {
            axis.first.push_back(std::min(source - 1, int((i + 0.5) * step)));
            weights.push_back(1);
        } else {
            double from = i * step, to = (i + 1) * step;
            int first = int(std::floor(from)), last = std::min(source - 1, int(std::ceil(to)) - 1);
            axis.first.push_back(first);
            for (int s = first; s <= last; ++s)
                weights.push_back((std::min(to, s + 1.0) - std::max(from, double(s))) / step);
        }
        axis.weights.push_back(std::move(weights));
    }
    return axis;
}

}  // namespace

TDecodedImage resizeByArea(const TDecodedImage& image, int width, int height) {
    AxisWeights across = axisWeights(image.width, width), down = axisWeights(image.height, height);
    // Across first, into one row of sums for every source row.
    std::vector<double> rows(size_t(image.height) * size_t(width) * 3);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* in = image.row(y);
        double* out = rows.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            const std::vector<double>& weights = across.weights[size_t(x)];
            const uint8_t* p = in + size_t(across.first[size_t(x)]) * 3;
            for (double w : weights) {
                out[3 * x] += w * p[0];
                out[3 * x + 1] += w * p[1];
                out[3 * x + 2] += w * p[2];
                p += 3;
            }
        }
    }
    TDecodedImage result;
    result.width = width;
    result.height = height;
    result.pixels.assign(size_t(width) * size_t(height) * 3, 0);
    for (int y = 0; y < height; ++y) {
        const std::vector<double>& weights = down.weights[size_t(y)];
        uint8_t* out = result.row(y);
        for (int c = 0; c < width * 3; ++c) {
            double sum = 0;
            for (size_t k = 0; k < weights.size(); ++k)
                sum += weights[k] * rows[(size_t(down.first[size_t(y)]) + k) * size_t(width) * 3 + size_t(c)];
            out[c] = uint8_t(std::clamp(std::lround(sum), 0L, 255L));
        }
    }
    return result;
}

TDecodedImage panoramaThumbnail(const std::string& bytes, const std::string& path, int size, int threads) {
    return panoramaThumbnail(panoramaContentsOf(bytes), path, size, threads);
}

TDecodedImage panoramaThumbnail(const PanoramaContents& contents, const std::string& path, int size, int threads) {
    std::vector<std::string> faces;
    try {
        faces = panoramaFaces(contents, path);
    } catch (const std::exception& error) {
        throw BadInput(error.what());
    }
    // A panorama the viewer would refuse from its headers gets no thumbnail, and costs no decode.
    PanoramaBudgetCheck check = checkPanoramaBudget(faces, platform::memoryBudget());
    if (!check.fits()) throw BadInput(path + ": " + check.problem);
    TDecodedImage ahead;
    parallelFor(panoramaFaceCount, threads, [&](int face) {
        try {
            if (face == startFace)
                ahead = decodeJpegBytes(faces[size_t(face)], largestFaceSide, size);
            else
                checkJpegStarts(faces[size_t(face)], largestFaceSide);
        } catch (const std::exception& error) {
            const std::string& bytes = faces[size_t(face)];
            throw BadInput(refusedPanoramaFace(path, face, bytes.data(), bytes.size(), error.what()).what());
        }
    });
    // The viewer stretches a face that is not square over the square side of the cube.
    int side = std::min(size, std::max(ahead.width, ahead.height));
    TDecodedImage face = ahead.width == side && ahead.height == side ? std::move(ahead) : resizeByArea(ahead, side, side);
    // The face image is laid out by the face table, not as the view shows it: each view pixel
    // takes the face pixel the table puts in its direction (right +X, up +Z, ahead +Y).
    TDecodedImage view;
    view.width = view.height = side;
    view.pixels.resize(face.pixels.size());
    for (int y = 0; y < side; ++y) {
        uint8_t* out = view.row(y);
        for (int x = 0; x < side; ++x, out += 3) {
            TCADVec3 direction(2 * (x + 0.5) / side - 1, 1, 1 - 2 * (y + 0.5) / side);
            int shown;
            double s, t;
            cubeFaceAt(direction, shown, s, t);
            int column = std::clamp(int(s * side), 0, side - 1), row = std::clamp(int(t * side), 0, side - 1);
            const uint8_t* in = face.row(row) + size_t(column) * 3;
            std::copy(in, in + 3, out);
        }
    }
    return view;
}

TDecodedImage pictureThumbnail(const std::string& path, int size) {
    ViewRequest request;
    request.width = request.height = size;
    request.atStartView = true;
    return renderPanoramaView(path, request);
}
