// The progress line of the tool's long commands.
#include "tools/progress.h"
#include <unistd.h>
#include <algorithm>
#include <cmath>

// Draws a one-line counter by rewriting it after a carriage return: update clamps the fraction,
// drops repeats under the mutex and pads over the previous text, and the destructor adds the
// closing newline once anything was drawn.
bool showsProgress(int descriptor) { return isatty(descriptor) == 1; }

Progress::Progress(std::ostream* stream, std::string task, std::string unit, int total)
    : stream(stream), task(std::move(task)), unit(std::move(unit)), total(total) {}

Progress::~Progress() {
    if (stream && lastLength > 0) *stream << "\n" << std::flush;
}

std::string Progress::line(const std::string& task, int percent, int done, int total, const std::string& unit,
                           const std::string& step) {
    return "skl: " + task + ": " + std::to_string(percent) + "% (" + std::to_string(done) + " of " +
           std::to_string(total) + " " + unit + " " + step + ")";
}

void Progress::update(double fraction, int done, const std::string& step) {
    if (!stream) return;
    int percent = int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
    std::lock_guard<std::mutex> lock(mutex);
    if (percent == lastPercent && done == lastDone && step == lastStep) return;
    lastPercent = percent;
    lastDone = done;
    lastStep = step;
    std::string text = line(task, percent, done, total, unit, step);
    // Spaces clear what a longer earlier line left behind.
    size_t length = text.size();
    if (length < lastLength) text += std::string(lastLength - length, ' ');
    // The length kept is that of the text before padding. After a 50-character line, a
    // 45-character one gets 5 spaces; the next line then pads only against 45, since those cells
    // are already blank.
    lastLength = length;
    *stream << "\r" << text << std::flush;
}
