// Probing a picture file for a 360° panorama: the header's size and depth (libjpeg, libtiff, the
// PNG IHDR chunk), the XMP packet (found by exiv2 in JPEG and PNG files; in a TIFF file libtiff
// reads its tag along with the size, where exiv2 would map the whole file) and its GPano fields
// parsed by exiv2's XMP parser, then the decision, the covered part of the sphere and the start
// view. exiv2 is muted (its log would print to standard error) and every exception it throws
// becomes a warning.
#include "images/panoramapicture.h"
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <zlib.h>
#include "core/text.h"
#include "images/decodelimits.h"
#include "images/imagefile.h"
#include "images/jpegdecoder.h"
#include "images/tiffimage.h"

namespace {

const char* const panoramaNamespace = "http://ns.google.com/photos/1.0/panorama/";

// The XMP toolkit inside exiv2 keeps global state; its calls are serialised through this lock
// so that probes on several threads (the viewer's folder listing) stay apart.
std::mutex xmpToolkit;
void lockXmpToolkit(void* data, bool lock) {
    std::mutex* mutex = static_cast<std::mutex*>(data);
    if (lock) {
        mutex->lock();
    } else {
        mutex->unlock();
    }
}

void prepareExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpToolkit);
        bool known = false;
        try {
            known = Exiv2::XmpProperties::ns("GPano") == panoramaNamespace;
        } catch (const std::exception&) {
            known = false;
        }
        if (!known) Exiv2::XmpProperties::registerNs(panoramaNamespace, "GPano");
    });
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A value as a message quotes it: at most 40 bytes (cut at a character boundary), control
// characters shown as '?'.
std::string quoted(const std::string& value) {
    std::string text = value;
    if (text.size() > 40) {
        size_t cut = 40;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "...";
    }
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return "\"" + text + "\"";
}

// A number in XMP text ("4000", "-12.5", "+90", "1e3"), independent of the process's locale.
std::optional<double> numberOf(const std::string& value) {
    std::string text = trimmed(value);
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    double number = 0;
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, number);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(number)) return std::nullopt;
    return number;
}

std::string formatNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Reads one GPano field into `metadata`; a value that cannot be used becomes a warning.
void readField(const std::string& name, const std::string& value, PhotoSphereMetadata& metadata) {
    const std::string field = "GPano:" + name;
    auto pixels = [&](std::optional<int>& target) {
        std::optional<double> number = numberOf(value);
        if (!number || std::floor(*number) != *number) {
            metadata.warnings.push_back(field + " is " + quoted(value) +
                                        ", not a whole number of pixels; it is ignored");
        } else if (*number < INT_MIN || *number > INT_MAX) {
            metadata.warnings.push_back(field + " is " + quoted(value) + ", beyond any picture's size; it is ignored");
        } else {
            target = int(*number);
        }
    };
    auto degrees = [&](std::optional<double>& target, double lowest, double highest, bool lowestIncluded) {
        std::optional<double> number = numberOf(value);
        if (!number) {
            metadata.warnings.push_back(field + " is " + quoted(value) + ", not a number of degrees; it is ignored");
        } else if (*number > highest || *number < lowest || (!lowestIncluded && *number == lowest)) {
            metadata.warnings.push_back(field + " is " + quoted(value) + ", outside " + formatNumber(lowest) + " to " +
                                        formatNumber(highest) + " degrees; it is ignored");
        } else {
            target = *number;
        }
    };
    if (name == "ProjectionType") {
        metadata.projectionType = trimmed(value);
    } else if (name == "UsePanoramaViewer") {
        std::string word = asciiLower(trimmed(value));
        if (word == "true") {
            metadata.usePanoramaViewer = true;
        } else if (word == "false") {
            metadata.usePanoramaViewer = false;
        } else {
            metadata.warnings.push_back(field + " is " + quoted(value) + ", neither True nor False; it is ignored");
        }
    } else if (name == "FullPanoWidthPixels") {
        pixels(metadata.fullWidth);
    } else if (name == "FullPanoHeightPixels") {
        pixels(metadata.fullHeight);
    } else if (name == "CroppedAreaLeftPixels") {
        pixels(metadata.croppedLeft);
    } else if (name == "CroppedAreaTopPixels") {
        pixels(metadata.croppedTop);
    } else if (name == "CroppedAreaImageWidthPixels") {
        pixels(metadata.croppedWidth);
    } else if (name == "CroppedAreaImageHeightPixels") {
        pixels(metadata.croppedHeight);
    } else if (name == "InitialViewHeadingDegrees") {
        degrees(metadata.initialHeading, -360, 360, true);
    } else if (name == "InitialViewPitchDegrees") {
        degrees(metadata.initialPitch, -90, 90, true);
    } else if (name == "InitialHorizontalFOVDegrees") {
        degrees(metadata.initialHorizontalFov, 0, 360, false);
    } else if (name == "PoseHeadingDegrees") {
        degrees(metadata.poseHeading, -360, 360, true);
    }
}

// The format, size and sample depth a picture's header declares.
struct PictureHeader {
    PictureFormat format = PictureFormat::Other;
    long long width = 0, height = 0;
    int bitsPerSample = 8;
};

PictureFormat formatOf(const std::string& name) {
    if (name == "JPEG") return PictureFormat::Jpeg;
    if (name == "PNG") return PictureFormat::Png;
    if (name == "TIFF") return PictureFormat::Tiff;
    return PictureFormat::Other;
}

// Refuses what is not a JPEG, PNG or TIFF picture, with the sentences the tool's decoders give.
PictureFormat pictureFormat(const std::string& firstBytes, const std::string& source) {
    if (firstBytes.empty()) throw std::runtime_error(source + ": is an empty file");
    std::string name = imageFormatOf(firstBytes);
    PictureFormat format = formatOf(name);
    if (format != PictureFormat::Other) return format;
    if (!name.empty())
        throw std::runtime_error(source + ": is a " + name + " image; JPEG, PNG and TIFF images are read");
    throw std::runtime_error(source + ": not a JPEG, PNG or TIFF image");
}

// The PNG signature and IHDR chunk: the first 33 bytes of every PNG file.
constexpr size_t pngHeaderBytes = 33;
void readPngHeader(const std::string& start, const std::string& source, PictureHeader& header) {
    auto big = [&](size_t at) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(start.data()) + at;
        return (unsigned long long)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    if (start.size() < pngHeaderBytes || big(8) != 13 || start.compare(12, 4, "IHDR") != 0)
        throw std::runtime_error(source + ": is a PNG picture cut short or damaged before its size (no IHDR chunk)");
    header.width = (long long)big(16);
    header.height = (long long)big(20);
    header.bitsPerSample = static_cast<unsigned char>(start[24]);
}

void checkDeclaredSize(const PictureHeader& header, const std::string& source) {
    if (header.width <= 0 || header.height <= 0 || header.width > INT_MAX || header.height > INT_MAX)
        throw std::runtime_error(source + ": declares a size of " + pictureSizeText(header.width, header.height) +
                                 " pixels, which no picture has");
}

std::string formatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Tiff: return "TIFF";
    default: return "";
    }
}

[[noreturn]] void headerUnreadable(PictureFormat format, const std::string& source, const std::exception& error) {
    throw std::runtime_error(source + ": is a " + formatName(format) +
                             " picture whose header cannot be read (" + error.what() + ")");
}

// The XMP packet exiv2 finds in the picture; "" when there is none. An exiv2 failure (damaged
// metadata segments and the like) leaves the picture without metadata and says so in `warnings`.
template <class Open>
std::string readXmpPacket(Open open, std::vector<std::string>& warnings) {
    try {
        prepareExiv2();
        auto image = open();
        if (!image.get()) throw std::runtime_error("the file type is not known");
        image->readMetadata();
        return image->xmpPacket();
    } catch (const std::exception& error) {
        warnings.push_back(std::string("its metadata cannot be read (") + trimmed(error.what()) +
                           "); it is taken as having none");
    }
    return "";
}

// The largest XMP packet read: a larger one is passed over with a warning, so that the probe,
// which the viewer runs on every file of a folder, stays cheap. Real packets take kilobytes.
constexpr size_t largestXmpPacket = 1024 * 1024;

std::string passedOverXmp() {
    return "its XMP metadata is larger than " + memorySizeText(largestXmpPacket) + " and is passed over";
}

// The bytes the deflate stream `compressed` inflates to, counted up to `limit` + 1 (a stream
// that would make more is not inflated further).
unsigned long long inflatedSize(const std::string& compressed, unsigned long long limit) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    unsigned char scratch[16384];
    unsigned long long total = 0;
    for (;;) {
        stream.next_out = scratch;
        stream.avail_out = sizeof scratch;
        int result = inflate(&stream, Z_NO_FLUSH);
        total += sizeof scratch - stream.avail_out;
        if (result != Z_OK || total > limit) break;
    }
    inflateEnd(&stream);
    return total;
}

// The largest text (tEXt, zTXt, iTXt: where XMP lives) of a PNG file, found by walking its chunk
// headers, a compressed one by the size it inflates to (counted up to just above `limit`);
// `read(offset, count)` gives up to `count` bytes at `offset`. Stops at IEND or at the first
// header that cannot be read.
template <class Read>
unsigned long long largestPngText(Read read, unsigned long long limit) {
    unsigned long long largest = 0, offset = 8;
    for (int chunks = 0; chunks < 1000000; ++chunks) {
        std::string header = read(offset, 8);
        if (header.size() < 8) break;
        const unsigned long long length = (unsigned long long)(static_cast<unsigned char>(header[0])) << 24 |
                                          (unsigned long long)(static_cast<unsigned char>(header[1])) << 16 |
                                          (unsigned long long)(static_cast<unsigned char>(header[2])) << 8 |
                                          (unsigned long long)(static_cast<unsigned char>(header[3]));
        const std::string kind = header.substr(4, 4);
        if (kind == "IEND") break;
        if (kind == "tEXt" || kind == "zTXt" || kind == "iTXt") {
            unsigned long long size = length;
            if (length <= limit && kind != "tEXt") {
                // zTXt: keyword, 0, method, data; iTXt: keyword, 0, flag, method, language, 0,
                // translated keyword, 0, text (compressed when the flag is 1).
                std::string body = read(offset + 8, size_t(length));
                size_t at = body.find('\0');
                bool compressed = kind == "zTXt";
                if (at != std::string::npos && kind == "zTXt") {
                    at += 2;
                } else if (at != std::string::npos && at + 2 < body.size()) {
                    compressed = body[at + 1] == 1;
                    at = body.find('\0', at + 3);
                    if (at != std::string::npos) at = body.find('\0', at + 1);
                    if (at != std::string::npos) ++at;
                }
                if (compressed && at != std::string::npos && at <= body.size())
                    size = std::max(size, inflatedSize(body.substr(at), limit));
            }
            largest = std::max(largest, size);
        }
        offset += 12 + length;
    }
    return largest;
}

std::string projectionSentence(const std::string& projection) {
    return "photo-sphere metadata of " + (projection.empty() ? std::string("an empty") : "a " + quoted(projection)) +
           " projection; only equirectangular pictures are shown as panoramas";
}

// The decision and everything that follows from the header and the metadata.
PanoramaPictureInfo describe(const PictureHeader& header, const std::string& xmpPacket,
                             std::vector<std::string> readWarnings) {
    PanoramaPictureInfo info;
    info.format = header.format;
    info.width = int(header.width);
    info.height = int(header.height);
    info.bitsPerSample = header.bitsPerSample;
    info.warnings = std::move(readWarnings);
    if (!xmpPacket.empty()) info.metadata = parsePhotoSphereXmp(xmpPacket);
    for (const std::string& warning : info.metadata.warnings) info.warnings.push_back(warning);
    const PhotoSphereMetadata& m = info.metadata;
    const std::string size = pictureSizeText(info.width, info.height) + " pixels";

    const bool declined = m.usePanoramaViewer == false;
    if (m.projectionType) {
        bool equirectangular = asciiLower(*m.projectionType) == "equirectangular";
        info.isPanorama = equirectangular && !declined;
        if (!equirectangular) {
            info.reason = size + " and " + projectionSentence(*m.projectionType);
        } else if (declined) {
            info.reason = size + " and photo-sphere metadata that asks not to show it as a panorama "
                                 "(GPano:UsePanoramaViewer False)";
        } else {
            info.reason = size + " with photo-sphere metadata of an equirectangular projection";
        }
    } else {
        const std::string metadataText =
            m.hasXmp ? "photo-sphere metadata without a projection" : "no photo-sphere metadata";
        bool twoToOne = std::llabs(header.width - 2 * header.height) <= 1;
        info.isPanorama = twoToOne && !declined;
        if (declined) {
            info.reason = size + " and photo-sphere metadata that asks not to show it as a panorama "
                                 "(GPano:UsePanoramaViewer False)";
        } else if (twoToOne) {
            info.reason = size + ", twice as wide as high, and " + metadataText;
        } else {
            info.reason = size + " and " + metadataText;
        }
    }
    if (info.isPanorama && (info.width < smallestPanoramaWidth || info.height < smallestPanoramaHeight)) {
        info.isPanorama = false;
        info.reason = size + ", too small to look around in (a panorama has at least " +
                      pictureSizeText(smallestPanoramaWidth, smallestPanoramaHeight) + " pixels)";
    }

    // The covered part of the sphere: all six cropped-area fields, consistent, or the whole sphere.
    info.coverage = SphereCoverage{info.width, info.height, 0, 0, info.width, info.height};
    const std::optional<int>* crop[] = {&m.fullWidth,   &m.fullHeight,   &m.croppedLeft,
                                        &m.croppedTop,  &m.croppedWidth, &m.croppedHeight};
    const char* cropNames[] = {"FullPanoWidthPixels",        "FullPanoHeightPixels",
                               "CroppedAreaLeftPixels",      "CroppedAreaTopPixels",
                               "CroppedAreaImageWidthPixels", "CroppedAreaImageHeightPixels"};
    int given = 0;
    std::string missing;
    for (int i = 0; i < 6; ++i) {
        if (crop[i]->has_value()) {
            ++given;
        } else {
            missing += (missing.empty() ? "GPano:" : ", GPano:") + std::string(cropNames[i]);
        }
    }
    if (info.isPanorama && given > 0 && given < 6) {
        info.warnings.push_back("the photo-sphere metadata gives only part of the cropped area (no " + missing +
                                "); the picture is shown over the whole sphere");
    } else if (info.isPanorama && given == 6) {
        long long fullWidth = *m.fullWidth, fullHeight = *m.fullHeight, left = *m.croppedLeft, top = *m.croppedTop,
                  width = *m.croppedWidth, height = *m.croppedHeight;
        std::string problem;
        if (fullWidth <= 0 || fullHeight <= 0 || width <= 0 || height <= 0) {
            problem = "a size of zero or less";
        } else if (left < 0 || top < 0) {
            problem = "a negative position";
        } else if (left + width > fullWidth || top + height > fullHeight) {
            problem = "a rectangle outside the full panorama";
        } else if (std::llabs(fullWidth - 2 * fullHeight) > 1) {
            problem = "a full panorama not twice as wide as high";
        }
        if (problem.empty()) {
            info.coverage =
                SphereCoverage{int(fullWidth), int(fullHeight), int(left), int(top), int(width), int(height)};
        } else {
            info.warnings.push_back("the photo-sphere metadata's cropped area (" + pictureSizeText(width, height) +
                                    " pixels at left " + std::to_string(left) + ", top " + std::to_string(top) +
                                    " of a full panorama of " + pictureSizeText(fullWidth, fullHeight) +
                                    " pixels) has " + problem + "; the picture is shown over the whole sphere");
        }
    }

    // The start view: an initial view field makes one; the pose alone does not.
    if (m.initialHeading || m.initialPitch || m.initialHorizontalFov) {
        info.startView.fromMetadata = true;
        if (m.initialHeading) {
            double heading = std::fmod(*m.initialHeading - m.poseHeading.value_or(0.0), 360.0);
            if (heading > 180) heading -= 360;
            if (heading <= -180) heading += 360;
            info.startView.heading = heading;
        }
        info.startView.pitch = m.initialPitch.value_or(0.0);
        info.startView.horizontalFov = m.initialHorizontalFov;
    }
    return info;
}

}  // namespace

std::string pictureSizeText(long long width, long long height) {
    return std::to_string(width) + " × " + std::to_string(height);
}

bool hasPictureExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = asciiLower(path.substr(dot));
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png" || extension == ".tif" ||
           extension == ".tiff";
}

PhotoSphereMetadata parsePhotoSphereXmp(const std::string& xmpPacket) {
    PhotoSphereMetadata metadata;
    if (trimmed(xmpPacket).empty()) return metadata;
    Exiv2::XmpData data;
    try {
        prepareExiv2();
        if (Exiv2::XmpParser::decode(data, xmpPacket) != 0) {
            metadata.warnings.push_back("its XMP metadata is not well formed and is ignored");
            return metadata;
        }
    } catch (const std::exception& error) {
        metadata.warnings.push_back("its XMP metadata is not well formed and is ignored (" + trimmed(error.what()) +
                                    ")");
        return metadata;
    }
    // The fields are read in one fixed order, whatever order the packet gives them in, so that
    // the warnings come out the same for the two forms.
    std::vector<std::pair<std::string, std::string>> fields;
    for (const Exiv2::Xmpdatum& datum : data) {
        try {
            if (datum.groupName() != "GPano") continue;
            metadata.hasXmp = true;
            fields.emplace_back(datum.tagName(), datum.toString());
        } catch (const std::exception& error) {
            metadata.warnings.push_back("a photo-sphere field cannot be read (" + trimmed(error.what()) +
                                        "); it is ignored");
        }
    }
    static const char* const order[] = {"ProjectionType",
                                        "UsePanoramaViewer",
                                        "FullPanoWidthPixels",
                                        "FullPanoHeightPixels",
                                        "CroppedAreaLeftPixels",
                                        "CroppedAreaTopPixels",
                                        "CroppedAreaImageWidthPixels",
                                        "CroppedAreaImageHeightPixels",
                                        "InitialViewHeadingDegrees",
                                        "InitialViewPitchDegrees",
                                        "InitialHorizontalFOVDegrees",
                                        "PoseHeadingDegrees"};
    for (const char* name : order)
        for (const auto& field : fields)
            if (field.first == name) readField(field.first, field.second, metadata);
    return metadata;
}

// The probe of a picture whose first bytes are `start`, the same for a file and for bytes in
// memory: `jpegFacts` and `tiffFacts` read the header, `openForXmp` opens it for exiv2.
template <typename ReadJpeg, typename ReadTiff, typename OpenForXmp, typename ReadAt>
static PanoramaPictureInfo probeWith(const std::string& start, const std::string& source, ReadJpeg jpegFacts,
                                     ReadTiff tiffFacts, OpenForXmp openForXmp, ReadAt readAt) {
    PictureHeader header;
    header.format = pictureFormat(start, source);
    std::string xmp;  // the XMP packet: libtiff's for a TIFF file, exiv2's otherwise
    try {
        if (header.format == PictureFormat::Jpeg) {
            JpegFacts facts = jpegFacts();
            header.width = facts.width;
            header.height = facts.height;
        } else if (header.format == PictureFormat::Tiff) {
            TiffFacts facts = tiffFacts();
            xmp = std::move(facts.xmpPacket);
            header.width = facts.width;
            header.height = facts.height;
            header.bitsPerSample = facts.bitsPerSample;
        }
    } catch (const std::exception& error) {
        headerUnreadable(header.format, source, error);
    }
    if (header.format == PictureFormat::Png) readPngHeader(start, source, header);
    checkDeclaredSize(header, source);
    std::vector<std::string> warnings;
    // Text above the largest packet (stored, or once inflated) is passed over before exiv2 reads
    // (and parses) it.
    unsigned long long largeText = header.format == PictureFormat::Png ? largestPngText(readAt, largestXmpPacket) : 0;
    if (largeText > largestXmpPacket) warnings.push_back(passedOverXmp());
    else if (header.format != PictureFormat::Tiff) xmp = readXmpPacket(openForXmp, warnings);
    if (xmp.size() > largestXmpPacket) {
        warnings.push_back(passedOverXmp());
        xmp.clear();
    }
    return describe(header, xmp, std::move(warnings));
}

PanoramaPictureInfo probePanoramaPicture(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        throw std::runtime_error(path + ": cannot open: " + std::strerror(errno));
    if (S_ISDIR(status.st_mode)) throw std::runtime_error(path + ": is a directory, not a file");
    // A pipe or a device would block the probe or never end.
    if (!S_ISREG(status.st_mode)) throw std::runtime_error(path + ": is not a regular file");
    std::string start(pngHeaderBytes, '\0');
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
        if (!file) throw std::runtime_error(path + ": cannot open: " + std::strerror(errno));
        start.resize(std::fread(&start[0], 1, start.size(), file.get()));
        if (std::ferror(file.get())) throw std::runtime_error(path + ": cannot read");
    }
    return probeWith(
        start, path, [&] { return readJpegFileFacts(path); }, [&] { return readTiffFileFacts(path); },
        [&] { return Exiv2::ImageFactory::open(path); },
        [&, file = std::shared_ptr<std::FILE>()](unsigned long long offset, size_t count) mutable {
            std::string bytes(count, '\0');
            if (!file) file = std::shared_ptr<std::FILE>(std::fopen(path.c_str(), "rb"), [](std::FILE* open) {
                if (open) std::fclose(open);
            });
            if (!file || fseeko(file.get(), off_t(offset), SEEK_SET) != 0) return std::string();
            bytes.resize(std::fread(&bytes[0], 1, count, file.get()));
            return bytes;
        });
}

PanoramaPictureInfo probePanoramaPictureBytes(const std::string& bytes, const std::string& source) {
    return probeWith(
        bytes.substr(0, pngHeaderBytes), source, [&] { return readJpegFacts(bytes); },
        [&] { return readTiffFacts(bytes); },
        [&] {
            return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()), long(bytes.size()));
        },
        [&](unsigned long long offset, size_t count) {
            return offset < bytes.size() ? bytes.substr(size_t(offset), count) : std::string();
        });
}
