// TIFF decoding through libtiff's client interface: the file is read from memory, and libtiff's
// errors go to a handler of this one open file (not the process-wide one), so that decodes on
// several threads keep their messages apart.
#include "images/tiffimage.h"
#include <tiffio.h>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct MemoryFile {
    const std::string* bytes;
    toff_t position = 0;
    std::string error;  // libtiff's first error message
};

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->position >= file->bytes->size()) return 0;
    size_t count = std::min(size_t(size), size_t(file->bytes->size() - file->position));
    std::memcpy(buffer, file->bytes->data() + file->position, count);
    file->position += count;
    return tmsize_t(count);
}

tmsize_t writeMemory(thandle_t, void*, tmsize_t) { return 0; }  // opened for reading only

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    toff_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? toff_t(file->bytes->size()) : 0;
    file->position = base + offset;
    return file->position;
}

int closeMemory(thandle_t) { return 0; }
toff_t sizeOfMemory(thandle_t handle) { return toff_t(static_cast<MemoryFile*>(handle)->bytes->size()); }
int mapMemory(thandle_t, void**, toff_t*) { return 0; }  // no mapping: libtiff reads instead
void unmapMemory(thandle_t, void*, toff_t) {}

// Keeps the first error; it is what the decode failed of and becomes the exception's message.
int keepError(TIFF*, void* handle, const char* module, const char* format, va_list arguments) {
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    if (file->error.empty()) {
        char message[512];
        std::vsnprintf(message, sizeof message, format, arguments);
        (void)module;  // libtiff's function names say nothing to a user
        file->error = message;
    }
    return 1;
}

bool mentions(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

// What libtiff's message says about the file, in the program's words and without libtiff's
// names of its functions: "the file is cut short", "is too large to decode", "its data is
// damaged", or the reason a layout is not read.
std::string tiffWords(const std::string& message) {
    if (mentions(message, "Can not read") || mentions(message, "Cannot read") || mentions(message, "Read error") ||
        mentions(message, "Seek error") || mentions(message, "Not enough data") || mentions(message, "EOF") ||
        mentions(message, "end of file") || mentions(message, "past end") || mentions(message, "beyond"))
        return "the file is cut short";
    if (mentions(message, "Maximum") || mentions(message, "too large") || mentions(message, "memory") ||
        mentions(message, "Memory") || mentions(message, "overflow"))
        return "is too large to decode";
    if (mentions(message, "Sorry, can not handle")) {
        size_t from = message.find("can not handle") + std::string("can not handle ").size();
        return "is a kind of TIFF picture that is not read (" + message.substr(from) + ")";
    }
    if (mentions(message, "not a TIFF file") || mentions(message, "Not a TIFF")) return "is not a TIFF file";
    return "its data is damaged";
}

// Warnings (unknown tags and the like, common in files from image editors) do not stop a decode
// whose pixels come out, and would only clutter the tool's output.
int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

}  // namespace

void decodeTiffRows(const std::string& bytes, const std::string& source, int maxSide, const DecodeLimits& limits,
                    const std::function<void(int width, int height)>& start,
                    const std::function<void(int y, const unsigned char* rgb)>& row) {
    MemoryFile file{&bytes, 0, std::string()};
    auto fail = [&](const std::string& what) -> std::runtime_error {
        return std::runtime_error(source + ": " + tiffWords(file.error.empty() ? what : file.error));
    };
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) throw std::runtime_error(source + ": is too large to decode (there is no memory left)");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, &file);
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt(source.c_str(), "rm", &file, readMemory, writeMemory,
                                                             seekMemory, closeMemory, sizeOfMemory, mapMemory,
                                                             unmapMemory, options.get()));
    if (!tiff) throw fail("not a TIFF file");
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        throw fail("no image size");
    checkImageSize(width, height, maxSide, source);
    char reason[1024] = "";
    if (!TIFFRGBAImageOK(tiff.get(), reason)) {
        // The reason is libtiff's sentence about the layout, not an error it reported.
        file.error.clear();
        throw fail(reason);
    }
    TIFFRGBAImage reader;
    if (!TIFFRGBAImageBegin(&reader, tiff.get(), 1, reason)) throw fail(reason);
    struct EndReader {
        TIFFRGBAImage& reader;
        ~EndReader() { TIFFRGBAImageEnd(&reader); }
    } endReader{reader};
    reader.req_orientation = ORIENTATION_TOPLEFT;

    // A band is what the file stores together (a strip, or a row of tiles), so that each is read
    // once; a file of one huge strip is read in bands of at most 16 MiB of pixels.
    uint32_t band = 0;
    if (TIFFIsTiled(tiff.get())) TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &band);
    else TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &band);
    const uint32_t largestBand = std::max<uint32_t>(1, uint32_t((16u << 20) / (size_t(width) * 4)));
    band = std::max<uint32_t>(1, std::min({band, largestBand, height}));
    // A picture stored in another row order than top row first is turned by libtiff across the
    // rows read together: it is read in one band, within the memory limit.
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    if (orientation != ORIENTATION_TOPLEFT) {
        const unsigned long long bytes = 4ULL * width * height;
        if (limits.memoryBytes && bytes > limits.memoryBytes)
            throw std::runtime_error(source + ": " + overBudgetText(width, height, bytes, limits.memoryBytes));
        band = height;
    }
    std::vector<uint32_t> raster;
    std::vector<unsigned char> line(size_t(width) * 3);
    try {
        raster.resize(size_t(width) * band);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(source + ": is too large to decode (no memory for a band of " + std::to_string(width) +
                                 " × " + std::to_string(band) + " pixels)");
    }
    start(int(width), int(height));
    for (uint32_t first = 0; first < height; first += band) {
        if (limits.stopRequested()) throw DecodeStopped();
        const uint32_t rows = std::min(band, height - first);
        reader.row_offset = int(first);
        reader.col_offset = 0;
        if (!TIFFRGBAImageGet(&reader, raster.data(), width, rows)) throw fail("the pixels do not decode");
        for (uint32_t y = 0; y < rows; ++y) {
            const uint32_t* in = raster.data() + size_t(y) * width;
            for (size_t x = 0; x < width; ++x) {
                line[3 * x] = uint8_t(TIFFGetR(in[x]));
                line[3 * x + 1] = uint8_t(TIFFGetG(in[x]));
                line[3 * x + 2] = uint8_t(TIFFGetB(in[x]));
            }
            row(int(first + y), line.data());
        }
    }
}

TDecodedImage decodeTiffMemory(const std::string& bytes, const std::string& source, int maxSide,
                               const DecodeLimits& limits) {
    TDecodedImage image;
    decodeTiffRows(
        bytes, source, maxSide, limits,
        [&](int width, int height) { reserveDecodedPixels(image, width, height, 3, limits, source); },
        [&](int, const unsigned char* rgb) { image.pixels.insert(image.pixels.end(), rgb, rgb + size_t(image.width) * 3); });
    return image;
}

namespace {

// Opens with this file's error handlers (errors kept in `file`, warnings dropped) and reads the
// size and depth of the first directory. Mode "rm": libtiff reads instead of mapping, so a file
// cut short under it gives an error, not a fault.
template <class Open>
TiffFacts readFacts(MemoryFile& file, Open open) {
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) throw std::runtime_error("out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, &file);
    std::unique_ptr<TIFF, TiffCloser> tiff(open(options.get()));
    auto fail = [&](const std::string& what) { return std::runtime_error(tiffWords(file.error.empty() ? what : file.error)); };
    if (!tiff) throw fail("not a TIFF file");
    uint32_t width = 0, height = 0;
    uint16_t bits = 1;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        throw fail("no image size");
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TiffFacts facts;
    uint32_t xmpBytes = 0;
    void* xmp = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_XMLPACKET, &xmpBytes, &xmp) && xmp)
        facts.xmpPacket.assign(static_cast<const char*>(xmp), xmpBytes);
    facts.width = width;
    facts.height = height;
    facts.bitsPerSample = bits;
    if (file.bytes) {
        const uint64_t size = file.bytes->size();
        const uint32_t striles = TIFFIsTiled(tiff.get()) ? TIFFNumberOfTiles(tiff.get()) : TIFFNumberOfStrips(tiff.get());
        for (uint32_t i = 0; i < striles && !facts.cutShort; ++i) {
            const uint64_t offset = TIFFGetStrileOffset(tiff.get(), i), count = TIFFGetStrileByteCount(tiff.get(), i);
            facts.cutShort = offset > size || count > size - offset;
        }
    }
    return facts;
}

}  // namespace

TiffFacts readTiffFacts(const std::string& bytes) {
    MemoryFile file{&bytes, 0, std::string()};
    return readFacts(file, [&](TIFFOpenOptions* options) {
        return TIFFClientOpenExt("memory", "rm", &file, readMemory, writeMemory, seekMemory, closeMemory, sizeOfMemory,
                                 mapMemory, unmapMemory, options);
    });
}

TiffFacts readTiffFileFacts(const std::string& path) {
    MemoryFile file{nullptr, 0, std::string()};
    return readFacts(file, [&](TIFFOpenOptions* options) { return TIFFOpenExt(path.c_str(), "rm", options); });
}
