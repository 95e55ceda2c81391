// Conversion between the wide paths the panorama loader takes and the UTF-8 paths of the system.
#pragma once
#include <string>

// Both raise std::runtime_error naming the text when it is not valid Unicode.
std::string utf8FromWide(const std::wstring& wide);
std::wstring wideFromUtf8(const std::string& utf8);
