// The one libjpeg error manager of the program, used by the JPEG decoder and the encoder: fatal
// errors never end the process, warnings are counted and never printed. Also the limits that
// keep a hostile file from taking unbounded memory or time.
#pragma once
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include "images/decodelimits.h"

struct JpegGuard {
    jpeg_error_mgr base;  // first, so that libjpeg's pointer to it leads back here
    std::jmp_buf jump;    // where a fatal error long-jumps to; set by the caller with setjmp
    char message[JMSG_LENGTH_MAX];
    int warnings;  // recoverable corrupt-data warnings: counted, never printed
    bool endedEarly;  // the data ran out before the image's end (libjpeg padded the rest)
    bool stopped;     // the decode ended because its limits' stop was set
    jpeg_progress_mgr progress;
    // The decode's limits (null: none) and the work counted so far: the blocks of every scan
    // begun, each scan a pass over the blocks of its components.
    const DecodeLimits* limits;
    int scansCounted;
    long long blocksRead;
};

// Resets `guard` and returns its error manager, to be set as the `err` of a compressor or a
// decompressor before jpeg_create_compress or jpeg_create_decompress. A fatal error keeps
// libjpeg's message in guard->message and long-jumps to guard->jump, which must lead into a
// plain C frame that holds nothing needing destruction; libjpeg's state is released after it.
jpeg_error_mgr* initJpegGuard(JpegGuard* guard);

// Caps libjpeg's working memory and the work it does on the scans; call right after
// jpeg_create_decompress, inside the caller's setjmp-protected frame. A progressive file may
// repeat its scans without end, each one a pass over the blocks of its components: the blocks
// of all scans read may add up to maxJpegPasses times the image's blocks (ordinary progressive
// files make four to seven passes), and there may be at most 500 scans. The coefficient memory
// of a progressive or arithmetic-coded image is what a tiny file can make huge; the pixels
// themselves are bounded by the callers' side and memory limits. With `limits` (kept, not
// copied) a set stop request ends the decode at the next row or the next piece of a scan, with
// guard->stopped set.
void limitJpegDecoder(jpeg_decompress_struct* info, JpegGuard* guard, const DecodeLimits* limits = nullptr);

// How many passes over every block of an image the scans of one file may make together.
constexpr int maxJpegPasses = 20;
