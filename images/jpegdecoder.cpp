// The JPEG decoder, over a file or bytes in memory. libjpeg reports fatal errors through a
// callback that must not return; it long-jumps back into the plain C step that called libjpeg,
// and the C++ side throws only after that step has returned, so no C++ frame is ever skipped by
// the jump. libjpeg's state is released by the Decoder's destructor however the decode ends.
#include "images/jpegdecoder.h"
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>
#include <jerror.h>
#include "images/jpegguard.h"

namespace {

// Where the compressed bytes come from: an open file, or bytes in memory.
struct JpegSource {
    std::FILE* file = nullptr;
    const std::string* bytes = nullptr;
};

// Where the image's data really ended, noted from libjpeg's warnings as they are raised. The
// source running dry (the file's end) makes libjpeg act as if an end-of-image marker came there;
// the entropy decoder warns when it meets that marker (or a real one) while it still needs bits,
// and pads what follows (grey blocks). The rows of blocks above the one it was decoding then are
// the file's own. A file that lacks only its final marker runs dry without missing a bit.
struct DataEnd {
    void (*passOn)(j_common_ptr, int) = nullptr;  // the guard's own handler, which counts the warning
    bool makingRows = false;  // set once the decompression has started and rows are being read
    bool bitsMissing = false;  // the entropy decoder needed data past the end
    bool duringRows = false;   // ... while rows were being made, so `wholeRows` says where
    // The image rows whose blocks all lie above the row of blocks being decoded then: the same at
    // every scale, as the entropy decoding is.
    long long wholeRows = 0;
    bool ranDry = false;            // the source was asked for bytes past the file's end
    bool ranDryDuringRows = false;  // ... while rows were being made
};

constexpr int endOfImageMarker = 0xD9;

void noteDataEnd(j_common_ptr common, int level) {
    auto* end = static_cast<DataEnd*>(common->client_data);
    if (level < 0 && common->is_decompressor) {
        auto* info = reinterpret_cast<j_decompress_ptr>(common);
        const int code = common->err->msg_code;
        if (code == JWRN_HIT_MARKER && info->unread_marker == endOfImageMarker && !end->bitsMissing) {
            end->bitsMissing = true;
            end->duringRows = end->makingRows;
            end->wholeRows = (long long)info->input_iMCU_row * info->max_v_samp_factor * DCTSIZE;
        }
        if (code == JWRN_JPEG_EOF && !end->ranDry) {
            end->ranDry = true;
            end->ranDryDuringRows = end->makingRows;
        }
    }
    end->passOn(common, level);
}

// Converts one row of libjpeg's CMYK output to RGB. Files with an Adobe marker store CMYK
// inverted (255 means no ink).
void convertCmykRow(const unsigned char* cmyk, unsigned char* rgb, size_t width, bool adobeInverted) {
    for (size_t x = 0; x < width; ++x) {
        unsigned cyan = cmyk[x * 4], magenta = cmyk[x * 4 + 1], yellow = cmyk[x * 4 + 2], black = cmyk[x * 4 + 3];
        if (!adobeInverted) {
            cyan = 255 - cyan;
            magenta = 255 - magenta;
            yellow = 255 - yellow;
            black = 255 - black;
        }
        rgb[x * 3] = (unsigned char)(cyan * black / 255);
        rgb[x * 3 + 1] = (unsigned char)(magenta * black / 255);
        rgb[x * 3 + 2] = (unsigned char)(yellow * black / 255);
    }
}

// The steps below are the only places that call into libjpeg. Each sets its own jump target and
// holds nothing that needs destruction, so a long jump out of libjpeg lands in a plain C frame
// that returns false.

bool readHeader(jpeg_decompress_struct* info, JpegGuard* guard, const JpegSource* source,
                const DecodeLimits* limits) {
    if (setjmp(guard->jump)) return false;
    jpeg_create_decompress(info);
    limitJpegDecoder(info, guard, limits);
    if (source->file) {
        jpeg_stdio_src(info, source->file);
    } else {
        jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(source->bytes->data()),
                     (unsigned long)(source->bytes->size()));
    }
    jpeg_read_header(info, TRUE);
    // libjpeg converts grey-scale and colour YCbCr to RGB itself; CMYK and YCCK it can only
    // hand over as CMYK, which is converted row by row.
    if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) {
        info->out_color_space = JCS_CMYK;
    } else {
        info->out_color_space = JCS_RGB;
    }
    return true;
}

bool startDecompress(jpeg_decompress_struct* info, JpegGuard* guard) {
    if (setjmp(guard->jump)) return false;
    jpeg_start_decompress(info);
    return true;
}

// Reads every row into `image` (3 bytes a pixel, or 4 when libjpeg adds alpha), or only
// through `scratchRow` when `image` is null. `scratchRow` holds one row of libjpeg's output; it
// is null when rows go straight into the image.
// With `stopAt` set, stops (unfinished) once data is missing: what follows is padding.
bool readRows(jpeg_decompress_struct* info, JpegGuard* guard, TDecodedImage* image, unsigned char* scratchRow,
              const DataEnd* stopAt) {
    if (setjmp(guard->jump)) return false;
    size_t width = info->output_width;
    bool cmyk = info->out_color_space == JCS_CMYK;
    while (info->output_scanline < info->output_height) {
        if (stopAt && stopAt->bitsMissing) return true;
        int y = int(info->output_scanline);
        JSAMPROW row = scratchRow ? scratchRow : image->row(y);
        // A source that runs dry is padded by libjpeg, so no row is ever missing here.
        if (jpeg_read_scanlines(info, &row, 1) != 1) break;
        if (image && cmyk) convertCmykRow(scratchRow, image->row(y), width, info->saw_Adobe_marker);
    }
    jpeg_finish_decompress(info);
    return true;
}

// Reads up to `count` rows into `rows` (or through `scratchRow` for CMYK, converted into
// `rows`); `done` gets the rows read. Finishes the decompression after the last row.
bool readRowBand(jpeg_decompress_struct* info, JpegGuard* guard, unsigned char* const* rows, int count,
                 unsigned char* scratchRow, int* done) {
    if (setjmp(guard->jump)) return false;
    bool cmyk = info->out_color_space == JCS_CMYK;
    *done = 0;
    while (*done < count && info->output_scanline < info->output_height) {
        JSAMPROW row = cmyk ? scratchRow : rows[*done];
        if (jpeg_read_scanlines(info, &row, 1) != 1) break;
        if (cmyk) convertCmykRow(scratchRow, rows[*done], info->output_width, info->saw_Adobe_marker);
        ++*done;
    }
    if (info->output_scanline >= info->output_height) jpeg_finish_decompress(info);
    return true;
}

const char* colourSpaceName(J_COLOR_SPACE space) {
    switch (space) {
    case JCS_GRAYSCALE: return "grey";
    case JCS_YCbCr: return "YCbCr";
    case JCS_RGB: return "RGB";
    case JCS_CMYK: return "CMYK";
    case JCS_YCCK: return "YCCK";
    default: return "unknown";
    }
}

class Decoder {
public:
    // `file` names the file in the errors; null for bytes in memory, whose errors are libjpeg's
    // own words for the caller to place.
    Decoder(const JpegSource& source, const std::string* file, const DecodeLimits& limits = DecodeLimits())
        : source(source), file(file), limits(limits) {
        info.err = initJpegGuard(&guard);
        dataEnd.passOn = guard.base.emit_message;
        guard.base.emit_message = noteDataEnd;
        info.client_data = &dataEnd;
    }
    ~Decoder() {
        jpeg_destroy_decompress(&info);
        if (source.file) std::fclose(source.file);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    void readHeader() {
        if (!::readHeader(&info, &guard, &source, &limits)) fail();
    }

    JpegFacts facts() const {
        JpegFacts facts;
        facts.width = int(info.image_width);
        facts.height = int(info.image_height);
        facts.colourSpace = colourSpaceName(info.jpeg_color_space);
        facts.progressive = info.progressive_mode != 0;
        facts.arithmetic = info.arith_code != 0;
        const long long mcuWidth = 8LL * std::max(1, info.max_h_samp_factor);
        const long long mcuHeight = 8LL * std::max(1, info.max_v_samp_factor);
        facts.mcus = ((long long)info.image_width + mcuWidth - 1) / mcuWidth *
                     (((long long)info.image_height + mcuHeight - 1) / mcuHeight);
        return facts;
    }

    // Decodes the rows into `image` (sized here, its buffer reused), or only reads them when
    // `image` is null; with `rows` false it stops after starting the decompression. Returns the
    // warning count. Call after readHeader.
    // With `opaqueAlpha` the image gets RGBA rows with alpha 255 (see decodeJpegFile).
    // With `refuseCutShort` an image whose data ends before its last row throws JpegCutShort.
    int decode(int maxSide, int reservedBytesPerPixel, TDecodedImage* image, int atLeast = 0, bool rows = true,
               bool opaqueAlpha = false, bool refuseCutShort = false) {
        checkSides(maxSide);
        info.scale_num = 1;
        info.scale_denom = unsigned(jpegScaleDenominator(int(info.image_width), int(info.image_height), atLeast));
        checkData();
        if (image) checkMemory(int(info.scale_denom), opaqueAlpha ? 4 : std::max(3, reservedBytesPerPixel));
        // libjpeg writes the alpha itself for what it converts; CMYK rows are converted here
        // to RGB and given their alpha afterwards.
        const bool rgbaFromDecoder = opaqueAlpha && image && info.out_color_space == JCS_RGB;
        if (rgbaFromDecoder) info.out_color_space = JCS_EXT_RGBA;
        if (!startDecompress(&info, &guard)) fail();
        if (!rows) return guard.warnings;
        if (refuseCutShort) refuseIfCutShort();
        bool cmyk = info.out_color_space == JCS_CMYK;
        if (image) {
            image->width = int(info.output_width);
            image->height = int(info.output_height);
            image->bytesPerPixel = rgbaFromDecoder ? 4 : 3;
            image->hasTransparency = false;
            allocatePixels(*image, file ? *file : std::string(), opaqueAlpha ? 4 : reservedBytesPerPixel);
        }
        std::vector<unsigned char> scratch;
        if (cmyk || !image) scratch.resize(size_t(info.output_width) * size_t(info.out_color_components));
        dataEnd.makingRows = true;
        if (!readRows(&info, &guard, image, scratch.empty() ? nullptr : scratch.data(),
                      refuseCutShort ? &dataEnd : nullptr))
            fail();
        if (refuseCutShort) refuseIfCutShort();
        if (image && opaqueAlpha) addOpaqueAlpha(*image);
        return guard.warnings;
    }

    // Decodes at 1/denominator band by band (see decodeJpegFileInBands). Call after readHeader.
    void decodeBands(int maxSide, int denominator, const std::function<unsigned char*(int, int)>& start,
                     const std::function<void(int)>& rowsDone) {
        checkSides(maxSide);
        info.scale_num = 1;
        info.scale_denom = unsigned(denominator);
        checkData();
        checkMemory(denominator, 3);
        if (!startDecompress(&info, &guard)) fail();
        // A file of several scans is read whole while starting: cut short, it is refused here.
        refuseIfCutShort();
        dataEnd.makingRows = true;
        const int width = int(info.output_width), height = int(info.output_height);
        unsigned char* pixels = start(width, height);
        std::vector<unsigned char> scratch;
        if (info.out_color_space == JCS_CMYK) scratch.resize(size_t(width) * 4);
        // About a quarter of a megabyte of rows a band: a band is uploaded while the next one
        // decodes, and smaller bands would cost more in calls than they gain in overlap.
        const int band = std::max(16, int((256 * 1024) / (size_t(width) * 3)));
        std::vector<unsigned char*> rows(static_cast<size_t>(band));
        int finished = 0;
        while (finished < height) {
            int count = std::min(band, height - finished);
            for (int i = 0; i < count; ++i) rows[size_t(i)] = pixels + size_t(finished + i) * size_t(width) * 3;
            int done = 0;
            if (!readRowBand(&info, &guard, rows.data(), count, scratch.empty() ? nullptr : scratch.data(), &done))
                fail();
            refuseIfCutShort();
            if (done == 0) break;
            finished += done;
            rowsDone(finished);
        }
    }

private:
    // Throws JpegCutShort when the data ended before the image's last row: with the first image
    // row of the row of blocks being decoded then (whatever the scale), when that happened while
    // rows were being made; without one when it happened while a file of several scans (a progressive
    // one) was read whole before its first row.
    void refuseIfCutShort() const {
        int row = -1;
        if (dataEnd.bitsMissing) {
            if (dataEnd.duringRows) row = int(std::min<long long>(dataEnd.wholeRows, info.image_height));
        } else if (!dataEnd.ranDry || dataEnd.ranDryDuringRows) {
            // Whole, or a single scan whose data is all there and only its final marker is missing.
            return;
        }
        // Else a file of several scans that ran dry between two of them: later scans are missing.
        throw JpegCutShort(row, int(info.image_height), file ? "JPEG error in " + *file + ": " : std::string());
    }

    [[noreturn]] void fail() const {
        if (guard.stopped) throw DecodeStopped();
        if (file) throw std::runtime_error("JPEG error in " + *file + ": " + guard.message);
        throw std::runtime_error(guard.message);
    }

    // Refuses a declared size above the limit before anything of the image is allocated.
    void checkSides(int maxSide) const {
        if (file) return checkImageSize(info.image_width, info.image_height, maxSide, *file);
        if (info.image_width > JDIMENSION(maxSide) || info.image_height > JDIMENSION(maxSide)) {
            throw std::runtime_error("image of " + std::to_string(info.image_width) + " x " +
                                     std::to_string(info.image_height) + " pixels is larger than " +
                                     std::to_string(maxSide) + " on a side");
        }
    }

    [[noreturn]] void refuse(const std::string& words) const {
        throw std::runtime_error(file ? "JPEG error in " + *file + ": " + words : words);
    }

    // Refuses a Huffman-coded file whose bytes cannot hold the blocks its header declares.
    void checkData() const {
        long long bytes = 0;
        if (source.bytes) {
            bytes = (long long)source.bytes->size();
        } else {
            struct stat facts {};
            if (fstat(fileno(source.file), &facts) != 0 || !S_ISREG(facts.st_mode)) return;
            bytes = (long long)facts.st_size;
        }
        std::string problem = jpegDataShortfall(this->facts(), bytes);
        if (!problem.empty()) refuse(problem);
    }

    // Refuses pixels above the memory limit at scale 1/denominator, before they are allocated.
    void checkMemory(int denominator, int bytesPerPixel) const {
        if (limits.memoryBytes == 0) return;
        const long long width = ((long long)info.image_width + denominator - 1) / denominator;
        const long long height = ((long long)info.image_height + denominator - 1) / denominator;
        const unsigned long long bytes = (unsigned long long)(width * height) * (unsigned long long)bytesPerPixel;
        if (bytes > limits.memoryBytes) refuse(overBudgetText(width, height, bytes, limits.memoryBytes));
    }

    JpegSource source;
    const std::string* file;
    DecodeLimits limits;
    jpeg_decompress_struct info{};
    JpegGuard guard{};
    DataEnd dataEnd;
};

JpegSource memorySource(const std::string& bytes) {
    JpegSource source;
    source.bytes = &bytes;
    return source;
}

}  // namespace

namespace {

std::string cutShortWords(int row, int height) {
    if (row < 0) return "the file is cut short";
    if (row == 0) return "the file is cut short: its data ends within its first rows";
    return "the file is cut short: its data ends before row " + std::to_string(row) + " of " + std::to_string(height);
}

}  // namespace

JpegCutShort::JpegCutShort(int row, int height, const std::string& prefix)
    : std::runtime_error(prefix + cutShortWords(row, height)), row(row), height(height) {}

TDecodedImage decodeJpegFile(const std::string& path, int maxSide, int reservedBytesPerPixel,
                             const DecodeLimits& limits) {
    TDecodedImage image;
    decodeJpegFile(path, maxSide, reservedBytesPerPixel, image, false, limits);
    return image;
}

void decodeJpegFile(const std::string& path, int maxSide, int reservedBytesPerPixel, TDecodedImage& image,
                    bool opaqueAlpha, const DecodeLimits& limits) {
    JpegSource source;
    source.file = std::fopen(path.c_str(), "rb");
    if (!source.file) throw std::runtime_error("Cannot open image file " + path);
    Decoder decoder(source, &path, limits);
    decoder.readHeader();
    decoder.decode(maxSide, reservedBytesPerPixel, &image, 0, true, opaqueAlpha);
}

void decodeJpegFileInBands(const std::string& path, int scaleDenominator, int maxSide,
                           const std::function<unsigned char*(int width, int height)>& start,
                           const std::function<void(int rowsDone)>& rowsDone, const DecodeLimits& limits) {
    if (scaleDenominator != 1 && scaleDenominator != 2 && scaleDenominator != 4 && scaleDenominator != 8)
        throw std::invalid_argument("a JPEG scale is 1/1, 1/2, 1/4 or 1/8, not 1/" + std::to_string(scaleDenominator));
    JpegSource source;
    source.file = std::fopen(path.c_str(), "rb");
    if (!source.file) throw std::runtime_error("Cannot open image file " + path);
    Decoder decoder(source, &path, limits);
    decoder.readHeader();
    decoder.decodeBands(maxSide, scaleDenominator, start, rowsDone);
}

void checkJpegStarts(const std::string& bytes, int maxSide, const DecodeLimits& limits) {
    Decoder decoder(memorySource(bytes), nullptr, limits);
    decoder.readHeader();
    decoder.decode(maxSide, 0, nullptr, 1, false);
}

std::string jpegDataShortfall(const JpegFacts& facts, long long fileBytes) {
    // Every block of a Huffman-coded scan takes at least one bit (its DC difference, or its end of
    // block); an MCU holds one to ten blocks, so one bit a whole MCU is far below any real file.
    if (facts.arithmetic || fileBytes < 0) return "";
    const long long leastBytes = (facts.mcus + 7) / 8;
    if (fileBytes >= leastBytes) return "";
    return "it is damaged: its header declares " + std::to_string(facts.width) + " × " + std::to_string(facts.height) +
           " pixels, which take at least " + memorySizeText((unsigned long long)leastBytes) + " of data, and it holds " +
           memorySizeText((unsigned long long)fileBytes);
}

int jpegScaleDenominator(int width, int height, int atLeast) {
    if (atLeast <= 0) return 1;
    // libjpeg's output side at scale 1/d is the declared side divided by d, rounded up.
    for (int denominator : {8, 4, 2}) {
        long long scaledWidth = (static_cast<long long>(width) + denominator - 1) / denominator;
        long long scaledHeight = (static_cast<long long>(height) + denominator - 1) / denominator;
        if (scaledWidth >= atLeast && scaledHeight >= atLeast) return denominator;
    }
    return 1;
}

TDecodedImage decodeJpegBytes(const std::string& bytes, int maxSide, int atLeast, const DecodeLimits& limits) {
    Decoder decoder(memorySource(bytes), nullptr, limits);
    decoder.readHeader();
    TDecodedImage image;
    decoder.decode(maxSide, 0, &image, atLeast);
    return image;
}

int checkJpegDecodes(const std::string& bytes, int maxSide, int atLeast, const DecodeLimits& limits) {
    Decoder decoder(memorySource(bytes), nullptr, limits);
    decoder.readHeader();
    return decoder.decode(maxSide, 0, nullptr, atLeast, true, false, true);
}

JpegFacts readJpegFacts(const std::string& bytes) {
    Decoder decoder(memorySource(bytes), nullptr);
    decoder.readHeader();
    return decoder.facts();
}

JpegFacts readJpegFileFacts(const std::string& path) {
    JpegSource source;
    source.file = std::fopen(path.c_str(), "rb");
    if (!source.file) throw std::runtime_error(std::string("cannot open: ") + std::strerror(errno));
    Decoder decoder(source, nullptr);
    decoder.readHeader();
    return decoder.facts();
}
