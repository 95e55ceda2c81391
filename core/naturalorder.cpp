// Natural order of names: a single pass over both texts, digit runs taken whole.
#include "core/naturalorder.h"
#include "core/text.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the digit run that starts at `i`.
size_t digitRunEnd(std::string_view text, size_t i) {
    while (i < text.size() && isDigit(text[i])) ++i;
    return i;
}

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

int naturalCompare(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    // The first difference in leading zeros, used when nothing else tells the names apart.
    int zerosTieBreak = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t endA = digitRunEnd(a, i), endB = digitRunEnd(b, j);
            size_t startA = i, startB = j;
            // Compare the values without converting: skip leading zeros, then the longer run
            // is the larger number, and runs of one length compare digit by digit.
            while (startA + 1 < endA && a[startA] == '0') ++startA;
            while (startB + 1 < endB && b[startB] == '0') ++startB;
            size_t lengthA = endA - startA, lengthB = endB - startB;
            if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
            int digits = a.substr(startA, lengthA).compare(b.substr(startB, lengthB));
            if (digits != 0) return sign(digits);
            // More leading zeros come after: "7" before "007".
            if (zerosTieBreak == 0 && (endA - i) != (endB - j)) zerosTieBreak = (endA - i) < (endB - j) ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        unsigned char ca = static_cast<unsigned char>(asciiLower(a[i]));
        unsigned char cb = static_cast<unsigned char>(asciiLower(b[j]));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    if (zerosTieBreak != 0) return zerosTieBreak;
    // Same letters ignoring case, same numbers: the plain bytes decide ("A" before "a").
    return sign(a.compare(b));
}
