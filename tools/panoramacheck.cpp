// The panorama checker behind `skl info`: the viewer's own size table reader (a complete table,
// no negative size, every face inside the file) and JPEG decoder (every face decodable),
// plus the facts the viewer needs but does not check (square faces of one power-of-two size).
#include "tools/panoramacheck.h"
#include <algorithm>
#include <sstream>
#include <stdexcept>
#include "core/panoramatable.h"
#include "document/panoramabudget.h"
#include "document/panoramaerror.h"
#include "platform/memorypolicy.h"

namespace {

constexpr int faceCount = panoramaFaceCount;

// A power of two has a single bit set, so clearing its lowest set bit leaves zero: 1024 & 1023 is
// 0, while 1500 & 1499 is 1496. The n > 0 test keeps out zero, which would pass the bit test, and
// negative numbers. A side of 1 counts as a power of two.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

std::string pixelSize(const JpegFacts& facts) {
    return std::to_string(facts.width) + " x " + std::to_string(facts.height);
}

}  // namespace

// Warnings and cut-short faces are not fatal, so a report can hold problems and still be viewable.
bool PanoramaReport::viewable() const {
    for (const PanoramaProblem& problem : problems)
        if (problem.fatal) return false;
    return true;
}

// The pointer refers into `problems`, so it holds only while the report lives and that vector is
// not changed.
const PanoramaProblem* PanoramaReport::cutShortFace() const {
    for (const PanoramaProblem& problem : problems)
        if (problem.cutShort) return &problem;
    return nullptr;
}

namespace {

// The table and where each face lies, as the viewer's loader reads it; problems of the table are
// fatal.
void readSizeTable(const PanoramaTable& table, PanoramaReport& report) {
    // The file size is set before the completeness test because the message for a short table
    // quotes it.
    report.fileSize = table.fileSize;
    // The entries made here leave namesFace false, so problemLine puts the face number in front of
    // the reason; -1 stands for the file as a whole.
    auto problem = [&](bool fatal, int face, std::string reason) {
        report.problems.push_back({fatal, face, std::move(reason)});
    };
    // Returning here leaves tableComplete false and every face at its defaults. With no face
    // backed, checkPanorama skips all six, and formatReport leaves out the table.
    if (!table.complete) {
        problem(true, -1,
                "file is " + std::to_string(report.fileSize) + " bytes, shorter than its " +
                    std::to_string(panoramaTableBytes) + "-byte size table");
        return;
    }
    report.tableComplete = true;
    for (int i = 0; i < faceCount; ++i) {
        FaceReport& face = report.faces[i];
        face.declaredSize = table.sizes[i];
        face.offset = table.offsets[i];
        face.backed = table.backed[i];
        // Only the first negative size gets this message. Any other face with a negative offset
        // adds no problem of its own, since where it starts is not known.
        if (i == table.firstNegative) {
            problem(true, i, "size " + std::to_string(face.declaredSize) + " is negative");
        } else if (face.offset >= 0 && !face.backed) {
            // The sum is made in 64 bits because the offset is an int64_t, so a size near the
            // int32_t limit does not overflow. The end is exclusive: a face of 1000 bytes at
            // offset 24 needs bytes 24 to 1024, and a file of 900 bytes does not back it.
            int64_t end = face.offset + face.declaredSize;
            problem(true, i,
                    "size " + std::to_string(face.declaredSize) + " is not backed by the file: bytes " +
                        std::to_string(face.offset) + " to " + std::to_string(end) + " are needed, the file has " +
                        std::to_string(report.fileSize));
        }
    }
    report.trailingBytes = table.trailingBytes();
}

}  // namespace

PanoramaContents readPanoramaContents(int64_t fileSize, const std::function<size_t(int64_t, char*, size_t)>& read) {
    PanoramaContents contents;
    unsigned char start[panoramaTableBytes] = {};
    // An empty file is not read at all. After a short read `available` tells how many bytes of the
    // zeroed buffer came from the file, so that padding is not taken for table entries.
    size_t available = fileSize > 0 ? read(0, reinterpret_cast<char*>(start), sizeof start) : 0;
    contents.table = panoramaTableOf(start, available, fileSize);
    // A face that is not backed keeps its default FaceBytes, so the index in `faces` stays the
    // face number of the table.
    for (int i = 0; i < faceCount; ++i)
        if (contents.table.backed[size_t(i)])
            contents.faces[size_t(i)] = readFaceBytes(contents.table.offsets[size_t(i)], contents.table.sizes[size_t(i)], read);
    return contents;
}

PanoramaContents panoramaContentsOf(const std::string& bytes) {
    return readPanoramaContents(int64_t(bytes.size()), [&bytes](int64_t offset, char* into, size_t count) {
        // std::string::copy throws when the offset is past the end, so a read from there gives 0
        // bytes instead. A read that runs over the end is clipped by copy: 5 bytes asked for at
        // offset 8 of a 10-byte string give 2.
        if (offset >= int64_t(bytes.size())) return size_t(0);
        return bytes.copy(into, count, size_t(offset));
    });
}

PanoramaReport checkPanorama(const std::string& bytes, int maxSide) {
    return checkPanorama(panoramaContentsOf(bytes), maxSide);
}

PanoramaReport checkPanorama(const PanoramaContents& contents, int maxSide) {
    PanoramaReport report;
    auto problem = [&](bool fatal, int face, std::string reason) {
        report.problems.push_back({fatal, face, std::move(reason)});
    };
    // A face the viewer refuses is said in the viewer's own words.
    auto refused = [&](int face, const std::string& image, const std::string& decoderMessage) {
        // These reasons name the face themselves, so the last value sets namesFace and problemLine
        // does not add the number a second time.
        report.problems.push_back({true, face, faceRefusal(face, image.data(), image.size(), decoderMessage), true});
    };
    readSizeTable(contents.table, report);
    // A panorama the viewer refuses from its headers (over the memory budget, or a face whose
    // bytes cannot hold its pixels) is said in the viewer's words, and its faces are not decoded.
    bool overBudget = false;
    // The budget is checked only for a valid table; otherwise readSizeTable has the problem and
    // the faces that are backed are still examined one by one below.
    if (contents.table.valid()) {
        std::vector<std::string> images;
        for (const FaceBytes& face : contents.faces) images.push_back(face.bytes);
        PanoramaBudgetCheck check = checkPanoramaBudget(images, platform::memoryBudget());
        if (!check.fits()) {
            report.problems.push_back({true, check.face, check.problem, true});
            // The loop still runs when the budget is exceeded: the headers are read so that
            // formatReport can print each face's pixels, but decoding and the checks of shape and
            // size are skipped.
            overBudget = true;
        }
    }
    int referenceFace = -1;
    // The faces with a side that is not a power of two, said once for the panorama.
    std::vector<int> unevenFaces;
    std::vector<std::string> unevenSizes;
    for (int i = 0; i < faceCount; ++i) {
        FaceReport& face = report.faces[i];
        // readSizeTable has dealt with the faces the file does not back, and there are no bytes to
        // look at.
        if (!face.backed) continue;
        const FaceBytes& read = contents.faces[size_t(i)];
        // An oversized face is refused with the width and height found while reading it. Its facts
        // are never filled in, so its row in formatReport shows a dash for the pixels.
        if (read.oversized) {
            report.problems.push_back(
                {true, i, oversizedFaceRefusal(i, face.declaredSize, read.width, read.height), true});
            continue;
        }
        const std::string& image = read.bytes;
        // An empty face is refused without asking the decoder, hence the empty decoder message.
        if (face.declaredSize == 0) {
            refused(i, image, "");
            continue;
        }
        try {
            // The header is read apart from the full decode, so a face whose pixels are damaged
            // still has its size and colour space in the report.
            face.facts = readJpegFacts(image);
            face.hasFacts = true;
        } catch (const std::exception& error) {
            refused(i, image, error.what());
            continue;
        }
        if (overBudget) continue;
        try {
            // The cut-short case has its own handler ahead of the general one, because it is a
            // non-fatal problem. After it the loop goes on to the shape checks with `decodes`
            // still false and `warnings` still 0; any other failure is fatal and ends the work on
            // this face.
            face.warnings = checkJpegDecodes(image, maxSide);
            face.decodes = true;
        } catch (const JpegCutShort& cut) {
            // The viewer pads what is missing with grey blocks; the face's sizes are checked on.
            std::string where = cut.row > 0   ? ": its data ends before row " + std::to_string(cut.row) + " of " +
                                                  std::to_string(cut.height)
                                : cut.row == 0 ? ": its data ends within its first rows"
                                               : "";
            PanoramaProblem problem{false, i,
                                    panoramaFaceLabel(i) + " is cut short" + where +
                                        " (the viewer shows grey where its data is missing)",
                                    true};
            // The flag is what cutShortFace looks for, and it keeps formatReport from marking the
            // line as a mere warning.
            problem.cutShort = true;
            report.problems.push_back(std::move(problem));
        } catch (const std::exception& error) {
            refused(i, image, error.what());
            continue;
        }
        if (face.warnings > 0)
            problem(false, i,
                    "decodes with " + std::to_string(face.warnings) + " warning(s) of corrupt data; the viewer " +
                        "shows what the decoder recovers");
        const JpegFacts& facts = face.facts;
        if (facts.width != facts.height) problem(false, i, "is " + pixelSize(facts) + " pixels, not square");
        // One uneven side is enough: 1024 x 1500 is listed. Each distinct size is kept once, in
        // the order first met, for the single sentence built after the loop.
        if (!isPowerOfTwo(facts.width) || !isPowerOfTwo(facts.height)) {
            unevenFaces.push_back(i);
            if (std::find(unevenSizes.begin(), unevenSizes.end(), pixelSize(facts)) == unevenSizes.end())
                unevenSizes.push_back(pixelSize(facts));
        }
        // The reference is the first face that gets this far, not always face 0: if face 0 is
        // refused, face 1 takes its place. Later faces are compared with it alone, so one odd
        // reference makes each face of another size report a problem.
        if (referenceFace < 0) {
            referenceFace = i;
        } else {
            const JpegFacts& reference = report.faces[referenceFace].facts;
            if (facts.width != reference.width || facts.height != reference.height)
                problem(false, i,
                        "is " + pixelSize(facts) + " pixels, face " + std::to_string(referenceFace) + " is " +
                            pixelSize(reference) + ": the faces differ in size");
        }
    }
    if (!unevenFaces.empty()) {
        // "the faces are 1500 x 1500 pixels" when all are alike, else which faces are what.
        std::string which;
        if (unevenFaces.size() == size_t(faceCount)) {
            which = "the faces are ";
        } else {
            which = unevenFaces.size() == 1 ? "face " : "faces ";
            // The separator depends on the place in the list: faces 1, 2 and 5 give "faces 1, 2
            // and 5 are ".
            for (size_t k = 0; k < unevenFaces.size(); ++k)
                which += (k == 0 ? "" : k + 1 == unevenFaces.size() ? " and " : ", ") + std::to_string(unevenFaces[k]);
            which += unevenFaces.size() == 1 ? " is " : " are ";
        }
        std::string sizes;
        // Two different sizes read as "1500 x 1500 or 1000 x 1000", without saying which face has
        // which.
        for (size_t k = 0; k < unevenSizes.size(); ++k) sizes += (k == 0 ? "" : " or ") + unevenSizes[k];
        problem(false, -1,
                which + sizes + " pixels: a side is not a power of two, which drivers limited to OpenGL 1.1 cannot draw");
    }
    if (report.trailingBytes > 0)
        problem(false, -1, std::to_string(report.trailingBytes) + " byte(s) after the last face, which are ignored");
    return report;
}

std::string problemLine(const std::string& name, const PanoramaProblem& problem) {
    std::string line = name + ": ";
    // A problem of the whole file (-1) or one whose reason already names the face gets no number
    // here.
    if (problem.face >= 0 && !problem.namesFace) line += "face " + std::to_string(problem.face) + ": ";
    return line + problem.reason;
}

std::string formatReport(const std::string& name, const PanoramaReport& report) {
    std::ostringstream text;
    text << name << ": " << report.fileSize << " bytes\n";
    if (report.tableComplete) {
        text << "face  bytes       offset      pixels         colour  progressive\n";
        for (int i = 0; i < faceCount; ++i) {
            const FaceReport& face = report.faces[i];
            std::ostringstream row;
            // One digit and five spaces fill the six characters of the "face  " heading.
            row << i << "     ";
            std::string size = std::to_string(face.declaredSize);
            std::string offset = face.offset >= 0 ? std::to_string(face.offset) : "-";
            // Each value is padded to its heading's width: "48213" gets 7 spaces to make 12. A
            // value as wide as the column or wider still gets one space, which also keeps the
            // unsigned subtraction from wrapping round.
            row << size << std::string(size.size() < 12 ? 12 - size.size() : 1, ' ');
            row << offset << std::string(offset.size() < 12 ? 12 - offset.size() : 1, ' ');
            if (face.hasFacts) {
                std::string pixels = pixelSize(face.facts);
                row << pixels << std::string(pixels.size() < 15 ? 15 - pixels.size() : 1, ' ');
                row << face.facts.colourSpace << std::string(face.facts.colourSpace.size() < 8 ? 8 - face.facts.colourSpace.size() : 1, ' ');
                row << (face.facts.progressive ? "yes" : "no");
            } else {
                row << "-";
            }
            text << row.str() << "\n";
        }
    }
    // checkPanorama leaves edgesLine empty, so the line appears only when a caller has filled it
    // in.
    if (!report.edgesLine.empty()) text << report.edgesLine << "\n";
    if (report.problems.empty()) {
        text << "no problems\n";
    } else {
        text << "problems:\n";
        // A cut-short face is not fatal, yet it gets no "(warning)" because the tool counts it as
        // a failure.
        for (const PanoramaProblem& problem : report.problems)
            text << problemLine(name, problem) << (problem.fatal || problem.cutShort ? "" : " (warning)") << "\n";
    }
    // The refusal is the command's error message; the report says only the good verdict, so
    // that a terminal shows each line once.
    if (report.viewable()) text << "the viewer shows this panorama\n";
    return text.str();
}

std::vector<std::string> panoramaFaces(const PanoramaContents& contents, const std::string& name) {
    PanoramaReport report;
    // The report here serves only to run the table checks. Each problem they find is fatal, and
    // the first one is thrown with the wording formatReport would use. The faces are not decoded,
    // so a returned image may still be damaged, and a face of size 0 comes back as an empty
    // string.
    readSizeTable(contents.table, report);
    if (!report.problems.empty()) throw std::runtime_error(problemLine(name, report.problems.front()));
    std::vector<std::string> faces;
    for (int i = 0; i < faceCount; ++i) {
        const FaceBytes& face = contents.faces[size_t(i)];
        if (face.oversized)
            throw std::runtime_error(name + ": " + oversizedFaceRefusal(i, contents.table.sizes[size_t(i)], face.width,
                                                                          face.height));
        faces.push_back(face.bytes);
    }
    return faces;
}

std::vector<std::string> panoramaFaces(const std::string& bytes, const std::string& name) {
    return panoramaFaces(panoramaContentsOf(bytes), name);
}
