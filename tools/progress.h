// Progress of the tool's long commands on standard error: one line, rewritten in place, with the
// percent done and the faces done. Shown only on a terminal, where a rewritten line reads as a
// counter; in a log file or a pipe it would be clutter, so nothing is written there.
#pragma once
#include <mutex>
#include <ostream>
#include <string>

// Whether progress goes to the file `descriptor`: true when it is a terminal.
bool showsProgress(int descriptor);

class Progress {
public:
    // Writes to `stream`, or nothing at all when `stream` is null. `task` names the work
    // ("from-equirect"), `unit` what is counted ("faces"), `total` how many there are.
    Progress(std::ostream* stream, std::string task, std::string unit, int total);
    // Ends the line when anything was written, so that a message after it starts on its own.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Reports `fraction` (0..1) of the whole work done, `done` of the units and what they went
    // through (`step`, e.g. "resampled"). Safe to call from several threads; the line is
    // rewritten only when the percent, the count or the step changes.
    void update(double fraction, int done, const std::string& step);

    // The line as update writes it (after the carriage return), for the tests.
    static std::string line(const std::string& task, int percent, int done, int total, const std::string& unit,
                            const std::string& step);

private:
    std::ostream* stream;
    std::string task, unit;
    int total;
    std::mutex mutex;
    int lastPercent = -1, lastDone = -1;
    std::string lastStep;
    size_t lastLength = 0;
};
