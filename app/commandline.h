// The viewer's command line: `skylumen [PATH]`, `--help`, `--version`. Parsing is pure (no
// output, no file system), so that main() decides what is printed and the exit status.
#pragma once
#include <string>
#include <vector>

struct CommandLine {
    enum Action { Run, Help, Version, UsageError };
    Action action = Run;
    // The file or folder to open at start; empty: the first panorama of the working directory.
    std::string path;
    // For UsageError: what was wrong, without the usage text.
    std::string error;
};

// `arguments` without the program name. "--" ends the options, so a path that starts with '-'
// can still be given.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The usage text (several lines, ending with a line break) for `program`.
std::string usageText(const std::string& program);
// "skylumen VERSION" and a line break.
std::string versionText();
