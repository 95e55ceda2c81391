// The commands of the panorama tool, callable without a process of their own.
#pragma once
#include <ostream>
#include <string>
#include <vector>

// Exit statuses of the tool.
enum SklStatus { SklOk = 0, SklBadInput = 1, SklUsage = 2 };

// Runs the tool with `arguments` (without the program name): pack, unpack, info, from-equirect,
// to-equirect, render, demo, thumbnail, or --version. Messages go to `out` and `errors`; with
// `errorsOnTerminal` the long commands also show their progress on `errors`.
int runSkl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors,
           bool errorsOnTerminal = false);
