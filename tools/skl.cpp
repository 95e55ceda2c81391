// The panorama tool's entry point: hands the command line to runSkl, which makes, checks,
// converts and draws panoramas (pack, unpack, info, from-equirect, to-equirect, render, demo,
// thumbnail). Needs no display.
#include <unistd.h>
#include <iostream>
#include "tools/progress.h"
#include "tools/sklcommands.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return runSkl(arguments, std::cout, std::cerr, showsProgress(STDERR_FILENO));
}
