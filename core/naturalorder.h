// The order in which file names are listed to a person: letters without regard to ASCII case,
// runs of digits by their value ("pano2" before "pano10"). Pure: no locale, no file system.
#pragma once
#include <string_view>

// Negative when `a` comes before `b`, positive when after, 0 only when the texts are equal byte
// for byte. Digit runs compare by value (leading zeros ignored); equal values with more leading
// zeros come after. Other bytes compare after asciiLower, as unsigned bytes (so UTF-8 sequences
// come after every ASCII character). Texts that differ only in letter case are ordered by
// their bytes, so that the order is total and stable between runs.
int naturalCompare(std::string_view a, std::string_view b);

// naturalCompare(a, b) < 0, for sorting.
inline bool naturalLess(std::string_view a, std::string_view b) { return naturalCompare(a, b) < 0; }
