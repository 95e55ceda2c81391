// The command-line parser and the texts of --help and --version.
#include "app/commandline.h"
#include "skylumen_version.h"

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    bool optionsEnded = false;
    bool havePath = false;
    for (const std::string& argument : arguments) {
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
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (result.action != CommandLine::UsageError)
                result = CommandLine{CommandLine::UsageError, "", "unknown option \"" + argument + "\""};
            continue;
        }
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
    if (result.action != CommandLine::Run) result.path.clear();
    return result;
}

std::string usageText(const std::string& program) {
    return "Usage: " + program +
           " [PATH]\n"
           "Shows a cubic panorama (.skl file).\n"
           "\n"
           "  PATH       a .skl file to open, or a folder whose first .skl file is opened;\n"
           "             without it, the first .skl file of the working directory\n"
           "  --help     print this text and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "Keys: arrows turn, + and - zoom, Home returns to the start view, Page Down/Space and\n"
           "Page Up/Backspace step to the next and previous panorama of the folder, F toggles\n"
           "full screen, Ctrl+F1 opens a file, Escape closes the window. A file or folder dropped\n"
           "on the window is opened.\n";
}

std::string versionText() { return std::string("skylumen ") + SKYLUMEN_VERSION + "\n"; }
