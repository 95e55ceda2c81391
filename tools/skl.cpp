// The panorama tool's entry point: packs six JPEG images into a panorama file, or writes
// the synthetic demonstration panorama. Needs no display.
#include <iostream>
#include "tools/sklcommands.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return runSkl(arguments, std::cout, std::cerr);
}
