// Reading and writing the cube-map, cross and strip layouts.
#include "tools/layoutfiles.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include "core/filebytes.h"
#include "core/parallel.h"
#include "images/imagetransform.h"
#include "images/jpegdecoder.h"
#include "images/jpegencoder.h"
#include "images/pngimage.h"
#include "tools/panoramacheck.h"
#include "tools/panoramafile.h"

namespace {

// Packs the image into three bytes per pixel with no row padding, because encodeJpeg is given only
// a width and height. Bytes after a pixel's third are dropped, so a source with four bytes per
// pixel works too.
std::vector<uint8_t> rgbOf(const TDecodedImage& image) {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(image.width) * size_t(image.height) * 3);
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = image.row(y);
        for (int x = 0; x < image.width; ++x)
            rgb.insert(rgb.end(), row + size_t(x) * size_t(image.bytesPerPixel), row + size_t(x) * size_t(image.bytesPerPixel) + 3);
    }
    return rgb;
}

std::string encodeImage(const TDecodedImage& image, int quality) {
    return encodeJpeg(rgbOf(image), image.width, image.height, quality, true);
}

// The squares of a one-image layout, and the cell (column, row) of each.
std::array<LayoutSquare, 6> layoutSquares(CubeLayout layout, CubemapAhead ahead) {
    return layout == CubeLayout::Cross ? crossSquares() : cubemapSquares(ahead);
}

// Gives the cell where a square sits, counted in squares rather than pixels. A strip is one row in
// square order, so square 4 is at column 4, row 0; the cross looks its cells up in crossCells.
void cellOf(CubeLayout layout, int square, int& column, int& row) {
    if (layout == CubeLayout::Cross) {
        column = crossCells[square][0];
        row = crossCells[square][1];
    } else {
        column = square;
        row = 0;
    }
}


}  // namespace

// Looks at the last four characters only and ignores case, so "a.PNG" counts. The cast to unsigned
// char is needed because std::tolower is undefined for negative values.
bool endsWithPng(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png";
}

// Builds panorama face k from the source that placements[k].square names, so `sources` and `names`
// are indexed by square and the result by face. The two lists must run in step, since messages
// take the name from the same index.
std::vector<std::string> rearrangeJpegs(const std::vector<std::string>& sources, const CubePlacements& placements,
                                        const std::vector<std::string>& names, std::ostream& notes) {
    std::vector<std::string> result(6);
    for (int k = 0; k < 6; ++k) {
        const FacePlacement& placement = placements[size_t(k)];
        const std::string& source = sources[size_t(placement.square)];
        const std::string& name = names[size_t(placement.square)];
        try {
            // The lossless way comes first, as it costs no quality. When it succeeds the result is
            // already in place and the note below is skipped; when it returns false the image is
            // decoded, turned and encoded again.
            if (transformJpegLossless(source, placement.transform, largestFaceSide, result[size_t(k)])) continue;
            TDecodedImage image = decodeJpegBytes(source, largestFaceSide);
            result[size_t(k)] = encodeImage(transformImage(image, placement.transform), reencodeQuality);
        } catch (const BadInput&) {
            // BadInput passes through unchanged, while other exceptions are turned into BadInput
            // with the source's name in front.
            throw;
        } catch (const std::exception& error) {
            throw BadInput(name + ": " + error.what());
        }
        notes << "skl: " << name << ": not a whole number of JPEG blocks (MCUs) for a lossless \""
              << transformAction(placement.transform) << "\"; decoded and encoded again at quality " << reencodeQuality
              << "\n";
    }
    return result;
}

// Reads and checks every file before the first one is turned, so a wrong size is reported without
// any transform work. The paths must be in the square order of cubemapSquares.
std::vector<std::string> facesFromCubemap(const std::vector<std::string>& paths, CubemapAhead ahead,
                                          std::ostream& notes) {
    std::vector<std::string> sources;
    JpegFacts first;
    for (size_t i = 0; i < paths.size(); ++i) {
        sources.push_back(readJpegFace(paths[i]));
        JpegFacts facts = readJpegFacts(sources.back());
        if (facts.width != facts.height)
            throw BadInput(paths[i] + ": is " + std::to_string(facts.width) + " x " + std::to_string(facts.height) +
                           " pixels; a cube-map face is square");
        // Each file has already been found square here, so comparing widths is enough to compare
        // sizes.
        if (i == 0) first = facts;
        else if (facts.width != first.width)
            throw BadInput(paths[i] + ": is " + std::to_string(facts.width) + " pixels square, " + paths[0] + " is " +
                           std::to_string(first.width) + "; the faces of a cube map are of one size");
    }
    return rearrangeJpegs(sources, placementsOf(cubemapSquares(ahead)), paths, notes);
}

std::vector<std::string> facesFromLayoutImage(const std::string& path, CubeLayout layout, CubemapAhead ahead,
                                              int quality) {
    std::string bytes;
    TDecodedImage image;
    try {
        bytes = readWholeFile(path);
    } catch (const std::exception& error) {
        throw BadInput(error.what());
    }
    // A strip is six faces wide, so this is the widest image that can be valid. The limit for a
    // single face is checked once the side is known.
    const int largestSide = 6 * largestFaceSide;
    try {
        // The content decides the format, not the file name. Testing the size first keeps memcmp
        // inside the buffer.
        if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0)
            image = decodePngMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path,
                                    largestSide, false);
        else
            image = decodeJpegBytes(bytes, largestSide);
    } catch (const std::exception& error) {
        throw BadInput(path + ": not a decodable JPEG or PNG image: " + error.what());
    }
    bytes.clear();
    const int columns = layout == CubeLayout::Cross ? 4 : 6, rows = layout == CubeLayout::Cross ? 3 : 1;
    // The division rounds down, and multiplying back below catches a remainder: a cross 4102
    // pixels wide gives side 1025, but 4 * 1025 is 4100, so it is refused.
    const int side = image.width / columns;
    if (side < 1 || image.width != columns * side || image.height != rows * side || side > largestFaceSide)
        throw BadInput(path + ": is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                       " pixels; a " + (layout == CubeLayout::Cross ? "cross" : "strip") + " is " +
                       std::to_string(columns) + " x " + std::to_string(rows) + " squares of one size, at most " +
                       std::to_string(largestFaceSide) + " pixels each");
    CubePlacements placements = placementsOf(layoutSquares(layout, ahead));
    std::vector<std::string> faces(6);
    // The jobs share `image` for reading only and each writes its own faces[k], so no lock is
    // needed.
    parallelFor(6, 6, [&](int k) {
        int column, row;
        cellOf(layout, placements[size_t(k)].square, column, row);
        TDecodedImage square;
        square.width = square.height = side;
        square.bytesPerPixel = 3;
        allocatePixels(square, path);
        for (int y = 0; y < side; ++y) {
            // With side 512, the cell at column 2, row 1 starts at pixel column 1024 of image row
            // 512.
            const unsigned char* from = image.row(row * side + y) + size_t(column) * size_t(side) * size_t(image.bytesPerPixel);
            unsigned char* to = square.row(y);
            for (int x = 0; x < side; ++x) std::memcpy(to + 3 * x, from + size_t(x) * size_t(image.bytesPerPixel), 3);
        }
        faces[size_t(k)] = encodeImage(transformImage(square, placements[size_t(k)].transform), quality);
    });
    return faces;
}

// All six squares are ready before the first file is written, so a face that cannot be turned
// leaves the directory untouched.
void writeCubemap(const std::vector<std::string>& faces, CubemapAhead ahead, const std::string& directory,
                  std::ostream& out, std::ostream& notes) {
    CubePlacements placements = placementsOf(cubemapSquares(ahead));
    // Square j is panorama face k turned back.
    CubePlacements back;
    // If face 2 comes from square 4 by some transform, back[4] becomes face 2 with the inverse
    // transform. This fills all six entries only if the placements use each square once.
    for (int k = 0; k < 6; ++k)
        back[size_t(placements[size_t(k)].square)] = {k, inverseTransform(placements[size_t(k)].transform)};
    std::vector<std::string> names;
    for (int k = 0; k < 6; ++k) names.push_back("face " + std::to_string(k));
    std::vector<std::string> squares = rearrangeJpegs(faces, back, names, notes);
    for (int j = 0; j < 6; ++j) {
        std::string target = directory + "/" + cubemapFaceNames[j] + ".jpg";
        writeFileAtomically(target, squares[size_t(j)]);
        out << "wrote " << target << "\n";
    }
}

void writeLayoutImage(const std::vector<std::string>& faces, CubeLayout layout, CubemapAhead ahead,
                      const std::string& path, int quality) {
    std::vector<TDecodedImage> decoded(6);
    parallelFor(6, 6, [&](int k) {
        try {
            decoded[size_t(k)] = decodeJpegBytes(faces[size_t(k)], largestFaceSide);
        } catch (const std::exception& error) {
            throw BadInput("face " + std::to_string(k) + ": does not decode: " + error.what());
        }
    });
    // The loop includes face 0 so that its height is checked against its own width.
    const int side = decoded[0].width;
    for (int k = 0; k < 6; ++k)
        if (decoded[size_t(k)].width != side || decoded[size_t(k)].height != side)
            throw BadInput("face " + std::to_string(k) + ": is " + std::to_string(decoded[size_t(k)].width) + " x " +
                           std::to_string(decoded[size_t(k)].height) + " pixels; a layout needs six squares of one "
                           "size (face 0 is " + std::to_string(side) + " x " + std::to_string(decoded[0].height) + ")");
    const int columns = layout == CubeLayout::Cross ? 4 : 6, rows = layout == CubeLayout::Cross ? 3 : 1;
    TDecodedImage image;
    image.width = columns * side;
    image.height = rows * side;
    image.bytesPerPixel = 3;
    allocatePixels(image, path);
    // Six squares cannot fill the cross's twelve cells, so the cells left over stay black.
    std::fill(image.pixels.begin(), image.pixels.end(), 0);
    CubePlacements placements = placementsOf(layoutSquares(layout, ahead));
    for (int k = 0; k < 6; ++k) {
        // Undoes the turn that facesFromLayoutImage applies, so reading the written layout gives
        // the faces their orientation back.
        TDecodedImage square = transformImage(decoded[size_t(k)], inverseTransform(placements[size_t(k)].transform));
        int column, row;
        cellOf(layout, placements[size_t(k)].square, column, row);
        for (int y = 0; y < side; ++y)
            std::memcpy(image.row(row * side + y) + size_t(column) * size_t(side) * 3, square.row(y), size_t(side) * 3);
    }
    // Frees the decoded faces before encoding, which needs memory of its own: the JPEG branch
    // copies the whole image in rgbOf.
    decoded.clear();
    // Any ending other than .png gives a JPEG; `quality` has no effect on a PNG.
    writeFileAtomically(path, endsWithPng(path) ? encodePng(image.pixels, image.width, image.height, 3)
                                                : encodeImage(image, quality));
}
