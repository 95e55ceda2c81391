// The panorama's memory told from its faces' headers (see document/panoramabudget.h).
#include "document/panoramabudget.h"
#include <algorithm>
#include <exception>
#include "document/panoramaerror.h"
#include "images/decodelimits.h"
#include "images/jpegdecoder.h"

namespace {

// The bytes read for a face's header first: its markers before the first scan (tables, and
// metadata segments of up to 64 KiB each) mostly fit; a face whose header reaches further is read
// whole.
constexpr int64_t headerBytes = 256 * 1024;

// Tries a prefix of the face first and parses the whole face only if that fails, so a large image
// normally costs one bounded read. False means no facts could be had, whether from an empty face,
// a short read or a header that does not parse.
bool readFacts(const ReadAt& read, int64_t offset, int64_t size, JpegFacts& facts) {
    // A face of 600,000 bytes is tried at 262,144 and then at 600,000; one of 100,000 bytes gives
    // the same count twice.
    for (int64_t count : {std::min(size, headerBytes), size}) {
        std::string bytes(size_t(count), '\0');
        if (count == 0 || read(offset, &bytes[0], size_t(count)) != size_t(count)) return false;
        try {
            facts = readJpegFacts(bytes);
            return true;
        } catch (const std::exception&) {
            // When the prefix already was the whole face, a second read would bring the same
            // bytes, so the failure is final.
            if (count == size) return false;
        }
    }
    return false;
}

}  // namespace

unsigned long long faceTextureBytes(long long width, long long height) {
    // Negative sides are clamped before the cast, since they would otherwise turn into huge
    // unsigned numbers.
    unsigned long long base = 4ULL * (unsigned long long)std::max(0LL, width) * (unsigned long long)std::max(0LL, height);
    return base + base / 3;
}

namespace {

// The check over faces whose header `factsOf(face, facts)` reads (false when it cannot) and whose
// bytes number `sizeOf(face)`.
template <class FactsOf, class SizeOf>
PanoramaBudgetCheck checkFaces(FactsOf factsOf, SizeOf sizeOf, unsigned long long budget) {
    PanoramaBudgetCheck check;
    for (int i = 0; i < panoramaFaceCount; ++i) {
        JpegFacts facts;
        // A skipped face adds nothing to textureBytes, so the total may leave faces out.
        if (!factsOf(i, facts)) continue;
        // Tested before the sum, so that a header declaring more pixels than its data can hold is
        // reported as damage and not as a budget problem.
        std::string shortfall = jpegDataShortfall(facts, sizeOf(i));
        if (!shortfall.empty()) {
            check.face = i;
            check.problem = panoramaFaceLabel(i) + " cannot be decoded (" + shortfall + ")";
            return check;
        }
        check.textureBytes += faceTextureBytes(facts.width, facts.height);
        // Reaching the budget exactly still fits. At 16384 × 16384 a face takes 1,431,655,765
        // bytes: three total 4,294,967,295, one below a 4 GiB budget, and face 3 crosses it.
        if (check.textureBytes > budget) {
            check.face = i;
            check.problem = panoramaFaceLabel(i) + " of " + std::to_string(facts.width) + " × " +
                            std::to_string(facts.height) + " pixels brings the faces to " +
                            memorySizeText(check.textureBytes) + " as textures, more than the memory budget of " +
                            memorySizeText(budget);
            return check;
        }
    }
    return check;
}

}  // namespace

PanoramaBudgetCheck checkPanoramaBudget(const ReadAt& read, const PanoramaTable& table, unsigned long long budget) {
    // An invalid table may hold negative sizes or offsets of -1, which readFacts must not get. The
    // result then says fits() with 0 bytes, so it tells nothing about the table.
    if (!table.valid()) return PanoramaBudgetCheck();
    return checkFaces([&](int i, JpegFacts& facts) { return readFacts(read, table.offsets[size_t(i)], table.sizes[size_t(i)], facts); },
                      [&](int i) { return (long long)table.sizes[size_t(i)]; }, budget);
}

PanoramaBudgetCheck checkPanoramaBudget(std::istream& in, const PanoramaTable& table, unsigned long long budget) {
    ReadAt read = [&in](int64_t offset, char* into, size_t count) -> size_t {
        // An earlier read that ran into the end leaves the stream failed, and seekg would then do
        // nothing.
        in.clear();
        in.seekg(std::streamoff(offset), std::ios::beg);
        in.read(into, std::streamsize(count));
        return size_t(std::max<std::streamsize>(0, in.gcount()));
    };
    return checkPanoramaBudget(read, table, budget);
}

PanoramaBudgetCheck checkPanoramaBudget(const std::vector<std::string>& faces, unsigned long long budget) {
    if (faces.size() != size_t(panoramaFaceCount)) return PanoramaBudgetCheck();
    return checkFaces(
        [&](int i, JpegFacts& facts) {
            try {
                facts = readJpegFacts(faces[size_t(i)]);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        },
        [&](int i) { return (long long)faces[size_t(i)].size(); }, budget);
}
