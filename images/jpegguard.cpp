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

// libjpeg calls this between steps of its work; it long-jumps like a fatal error.
void onProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number <= maxScans) return;
    auto* guard = reinterpret_cast<JpegGuard*>(info->err);
    std::snprintf(guard->message, sizeof guard->message, "more than %d scans", maxScans);
    std::longjmp(guard->jump, 1);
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
    guard->progress = jpeg_progress_mgr{};
    guard->progress.progress_monitor = onProgress;
    return &guard->base;
}

void limitJpegDecoder(jpeg_decompress_struct* info, JpegGuard* guard) {
    info->mem->max_memory_to_use = maxWorkingMemory;
    info->progress = &guard->progress;
}
