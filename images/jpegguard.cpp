// The libjpeg error manager shared by the decoder and the encoder, and the decoder's limits.
// Fatal errors long-jump back into the plain C frame that called libjpeg, with the message
// kept; nothing here may return to libjpeg after a fatal error.
#include "images/jpegguard.h"
#include <jerror.h>

namespace {

constexpr int maxScans = 500;
constexpr long maxWorkingMemory = 512L * 1024 * 1024;

[[noreturn]] void onFatalError(j_common_ptr info) {
    auto* guard = reinterpret_cast<JpegGuard*>(info->err);
    if (info->err->msg_code == JERR_NO_BACKING_STORE) {
        // Raised when the working memory cap is reached: say so rather than libjpeg's words.
        std::snprintf(guard->message, sizeof guard->message, "decoding would need more than %ld MiB",
                      maxWorkingMemory / (1024 * 1024));
    } else {
        (*info->err->format_message)(info, guard->message);
    }
    std::longjmp(guard->jump, 1);
}

void onEmitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    auto* guard = reinterpret_cast<JpegGuard*>(info->err);
    ++guard->warnings;
    if (info->err->msg_code == JWRN_JPEG_EOF) guard->endedEarly = true;
}

void onOutputMessage(j_common_ptr) {}

// The blocks of every component of the image: one pass over all of them.
long long imageBlocks(j_decompress_ptr info) {
    long long blocks = 0;
    for (int i = 0; i < info->num_components; ++i)
        blocks += (long long)info->comp_info[i].width_in_blocks * (long long)info->comp_info[i].height_in_blocks;
    return blocks;
}

// libjpeg calls this between steps of its work: before each row it hands out, and while it
// reads the scans of a multi-scan file, before each row of blocks and at each new scan. It
// long-jumps like a fatal error.
void onProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    auto* guard = reinterpret_cast<JpegGuard*>(info->err);
    if (guard->limits && guard->limits->stopRequested()) {
        guard->stopped = true;
        std::snprintf(guard->message, sizeof guard->message, "the decoding was stopped");
        std::longjmp(guard->jump, 1);
    }
    if (decompress->input_scan_number > maxScans) {
        std::snprintf(guard->message, sizeof guard->message, "more than %d scans", maxScans);
        std::longjmp(guard->jump, 1);
    }
    // Each scan begun adds the blocks of its components; the scan's header is read by now.
    while (guard->scansCounted < decompress->input_scan_number) {
        ++guard->scansCounted;
        for (int i = 0; i < decompress->comps_in_scan; ++i) {
            const jpeg_component_info* component = decompress->cur_comp_info[i];
            if (component)
                guard->blocksRead += (long long)component->width_in_blocks * (long long)component->height_in_blocks;
        }
        long long limit = imageBlocks(decompress) * maxJpegPasses;
        if (guard->blocksRead > limit) {
            std::snprintf(guard->message, sizeof guard->message,
                          "its %d scans make more than %d passes over the image's blocks", guard->scansCounted,
                          maxJpegPasses);
            std::longjmp(guard->jump, 1);
        }
    }
}

}  // namespace

jpeg_error_mgr* initJpegGuard(JpegGuard* guard) {
    jpeg_std_error(&guard->base);
    guard->base.error_exit = onFatalError;
    guard->base.emit_message = onEmitMessage;
    guard->base.output_message = onOutputMessage;
    guard->message[0] = '\0';
    guard->warnings = 0;
    guard->endedEarly = false;
    guard->stopped = false;
    guard->limits = nullptr;
    guard->scansCounted = 0;
    guard->blocksRead = 0;
    guard->progress = jpeg_progress_mgr{};
    guard->progress.progress_monitor = onProgress;
    return &guard->base;
}

void limitJpegDecoder(jpeg_decompress_struct* info, JpegGuard* guard, const DecodeLimits* limits) {
    info->mem->max_memory_to_use = maxWorkingMemory;
    guard->limits = limits;
    info->progress = &guard->progress;
}
