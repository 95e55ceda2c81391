// Command-line handling of the panorama tool: argument checks, then pack or demo.
#include "tools/sklcommands.h"
#include <cstdlib>
#include "tools/demoscene.h"
#include "tools/panoramafile.h"

namespace {

const char* const usageText =
    "usage: skl pack FACE0 FACE1 FACE2 FACE3 FACE4 FACE5 -o OUT.skl\n"
    "       skl demo -o OUT.skl [--size N]\n"
    "\n"
    "pack  writes a panorama from six JPEG images, in face order: behind (y = -1), ahead\n"
    "      (y = +1), right (x = +1), left (x = -1), above (z = +1), below (z = -1).\n"
    "demo  writes a synthetic panorama with faces of N x N pixels (default 1024).\n"
    "\n"
    "Exit status: 0 done, 1 an input or the output could not be used, 2 wrong usage.\n";

constexpr int defaultDemoSize = 1024;
constexpr int demoQuality = 90;
constexpr int smallestDemoSize = 8;
constexpr int largestDemoSize = 8192;

int usageError(std::ostream& errors, const std::string& message) {
    errors << "skl: " << message << "\n" << usageText;
    return SklUsage;
}

// Splits "-o OUT" (and "--size N" where allowed) from the positional arguments.
struct ParsedArguments {
    std::vector<std::string> positional;
    std::string output;
    std::string size;
    std::string error;
};

ParsedArguments parse(const std::vector<std::string>& arguments, bool sizeAllowed) {
    ParsedArguments parsed;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        bool isOutput = argument == "-o", isSize = sizeAllowed && argument == "--size";
        if (isOutput || isSize) {
            std::string& slot = isOutput ? parsed.output : parsed.size;
            if (i + 1 >= arguments.size()) {
                parsed.error = argument + " needs a value";
                return parsed;
            }
            if (!slot.empty()) {
                parsed.error = argument + " given twice";
                return parsed;
            }
            slot = arguments[++i];
            if (slot.empty()) {
                parsed.error = argument + " needs a value";
                return parsed;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            parsed.error = "unknown option " + argument;
            return parsed;
        } else {
            parsed.positional.push_back(argument);
        }
    }
    if (parsed.output.empty()) parsed.error = "no output file (-o OUT.skl)";
    return parsed;
}

int pack(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors) {
    ParsedArguments parsed = parse(arguments, false);
    if (!parsed.error.empty()) return usageError(errors, parsed.error);
    if (parsed.positional.size() != 6)
        return usageError(errors, "pack takes six face images, got " + std::to_string(parsed.positional.size()));
    std::vector<std::string> faces;
    try {
        for (const std::string& path : parsed.positional) faces.push_back(readJpegFace(path));
        writeFileAtomically(parsed.output, panoramaBytes(faces));
    } catch (const std::exception& error) {
        errors << "skl: " << error.what() << "\n";
        return SklBadInput;
    }
    out << "wrote " << parsed.output << "\n";
    return SklOk;
}

int demo(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors) {
    ParsedArguments parsed = parse(arguments, true);
    if (!parsed.error.empty()) return usageError(errors, parsed.error);
    if (!parsed.positional.empty()) return usageError(errors, "unexpected argument " + parsed.positional.front());
    int size = defaultDemoSize;
    if (!parsed.size.empty()) {
        char* end = nullptr;
        long value = std::strtol(parsed.size.c_str(), &end, 10);
        if (*end != '\0' || value < smallestDemoSize || value > largestDemoSize)
            return usageError(errors, "--size takes a whole number from " + std::to_string(smallestDemoSize) +
                                          " to " + std::to_string(largestDemoSize) + ", got " + parsed.size);
        size = int(value);
    }
    try {
        writeFileAtomically(parsed.output, panoramaBytes(makeDemoFaces(size, demoQuality)));
    } catch (const std::exception& error) {
        errors << "skl: " << error.what() << "\n";
        return SklBadInput;
    }
    out << "wrote " << parsed.output << "\n";
    return SklOk;
}

}  // namespace

int runSkl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors) {
    if (arguments.empty()) return usageError(errors, "no command");
    const std::string& command = arguments.front();
    if (command == "--help" || command == "-h" || command == "help") {
        out << usageText;
        return SklOk;
    }
    if (command == "pack") return pack(arguments, out, errors);
    if (command == "demo") return demo(arguments, out, errors);
    return usageError(errors, "unknown command " + command);
}
