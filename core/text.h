// Text helpers that depend on no locale.
#pragma once
#include <string>
#include <string_view>

// `c` turned into a to z when it is one of the ASCII letters A to Z, otherwise unchanged.
char asciiLower(char c);
// `text` with the ASCII letters A to Z turned into a to z; every other byte, including the
// bytes of UTF-8 sequences, is kept as it is. Used wherever names or file extensions are
// compared without regard to letter case.
std::string asciiLower(std::string text);
// Whether `a` and `b` are the same text once both are lower-cased by asciiLower.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);

// A file name as a message shows it: unchanged when it holds no control character; otherwise in
// double quotes with each control character (a newline, an escape, DEL) written as \n, \t, \r
// or \xHH, and a quote or backslash escaped, so that a name cannot break a message's line or
// drive the terminal ("a\nb.skl" is shown as "a\nb.skl" in quotes, on one line).
std::string displayName(std::string_view name);
