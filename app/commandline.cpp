// The command-line parser and the texts of --help and --version.
#include "app/commandline.h"
#include "skylumen_version.h"

// Turns the arguments into one action in a single pass from left to right, and builds the texts
// that go with --help and --version. Problems are recorded in the result rather than thrown, and
// the scan goes on after one, because a later --help still overrides it. Among errors the first is
// kept, and an error outranks --version wherever the two stand.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    bool optionsEnded = false;
    bool havePath = false;
    for (const std::string& argument : arguments) {
        // Only the first "--" is dropped; after it even "--help" or a second "--" is taken as a
        // path.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            // Help wins over everything else on the line, errors included.
            return CommandLine{CommandLine::Help, "", ""};
        }
        if (!optionsEnded && argument == "--version") {
            if (result.action != CommandLine::UsageError) result.action = CommandLine::Version;
            continue;
        }
        // A lone "-" is not an option: it fails the length test and becomes the path.
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (result.action != CommandLine::UsageError)
                result = CommandLine{CommandLine::UsageError, "", "unknown option \"" + argument + "\""};
            continue;
        }
        // Rejected because an empty path in the result means that none was given.
        if (argument.empty()) {
            if (result.action != CommandLine::UsageError)
                result = CommandLine{CommandLine::UsageError, "", "an empty path"};
            continue;
        }
        if (havePath) {
            if (result.action != CommandLine::UsageError)
                result = CommandLine{CommandLine::UsageError, "", "more than one path (\"" + argument + "\")"};
            continue;
        }
        havePath = true;
        result.path = argument;
    }
    // A path may have been stored before or after --version or an error, as in "--version a.skl";
    // only Run hands one on.
    if (result.action != CommandLine::Run) result.path.clear();
    return result;
}

std::string usageText(const std::string& program) {
    return "Usage: " + program +
           " [PATH]\n"
           "Shows a panorama and lets you look around in it: a .skl file (six JPEG faces of a\n"
           "cube) or a 360° picture (an equirectangular JPEG, PNG or TIFF, as phones'\n"
           "photo-sphere modes and 360° cameras save them).\n"
           "\n"
           "  PATH       a .skl file or a 360° picture to open, or a folder whose first\n"
           "             panorama is opened; without it, the first panorama of the working\n"
           "             directory\n"
           "  --help     print this text and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "Keys: arrows turn, + and - zoom, Home returns to the start view, Page Down/Space and\n"
           "Page Up/Backspace step to the next and previous panorama of the folder, F toggles\n"
           "full screen, Ctrl+F1 opens a file, Escape closes the window. A file or folder dropped\n"
           "on the window is opened.\n";
}

std::string versionText() { return std::string("skylumen ") + SKYLUMEN_VERSION + "\n"; }
