// UTF-8 and wide strings through the C library's UTF-8 locale, used privately by the calling
// thread so the process locale does not matter; the bytes that are not UTF-8 are carried over
// as reserved code points (see core/widepath.h).
#include "core/widepath.h"
#include <locale.h>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <stdexcept>

namespace {

// Makes the C.UTF-8 character set current for this thread while it lives.
class Utf8Locale {
public:
    Utf8Locale() : utf8(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0))) {
        if (!utf8) throw std::runtime_error("The UTF-8 character set is not available.");
        previous = uselocale(utf8);
    }
    ~Utf8Locale() {
        uselocale(previous);
        freelocale(utf8);
    }

private:
    locale_t utf8;
    locale_t previous;
};

// The code points that stand for the bytes 0x80..0xFF that are not part of a UTF-8 sequence
// (bytes below 0x80 are always valid UTF-8 on their own).
constexpr wchar_t escapedByteBase = 0xDC00;
constexpr wchar_t firstEscapedByte = 0xDC80;
constexpr wchar_t lastEscapedByte = 0xDCFF;
constexpr wchar_t lastCodePoint = 0x10FFFF;

// Reads the UTF-8 sequences of `bytes` in turn: `sequence(position, length, codePoint)` for each
// valid one, `invalid(position)` for each byte that begins none. The C library refuses overlong
// forms and surrogates; it takes values beyond Unicode, which are refused here.
template <typename Sequence, typename Invalid>
void readUtf8(const std::string& bytes, Sequence sequence, Invalid invalid) {
    Utf8Locale locale;
    size_t position = 0;
    while (position < bytes.size()) {
        std::mbstate_t state{};
        wchar_t codePoint = 0;
        size_t length = std::mbrtowc(&codePoint, bytes.data() + position, bytes.size() - position, &state);
        if (length == size_t(-1) || length == size_t(-2) || codePoint > lastCodePoint) {
            // Not a sequence, one cut short by the end of the text, or beyond Unicode: that one
            // byte alone.
            invalid(position);
            ++position;
            continue;
        }
        // A NUL byte gives 0; it is one byte long.
        if (length == 0) length = 1;
        sequence(position, length, codePoint);
        position += length;
    }
}

std::string hexadecimalEscape(const char* prefix, unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%0*x", prefix, digits, value);
    return text;
}

std::string displayable(const std::string& text, bool keepLineBreaks) {
    std::string shown;
    shown.reserve(text.size());
    readUtf8(
        text,
        [&](size_t position, size_t length, wchar_t codePoint) {
            bool control = codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F);
            if (control && keepLineBreaks && (codePoint == L'\n' || codePoint == L'\t')) control = false;
            if (!control) shown.append(text, position, length);
            else if (codePoint < 0x80) shown += hexadecimalEscape("\\x", unsigned(codePoint), 2);
            else shown += hexadecimalEscape("\\u", unsigned(codePoint), 4);
        },
        [&](size_t position) { shown += hexadecimalEscape("\\x", static_cast<unsigned char>(text[position]), 2); });
    return shown;
}

}  // namespace

std::wstring wideFromUtf8(const std::string& bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    readUtf8(
        bytes, [&](size_t, size_t, wchar_t codePoint) { wide += codePoint; },
        [&](size_t position) { wide += wchar_t(escapedByteBase + static_cast<unsigned char>(bytes[position])); });
    return wide;
}

std::string utf8FromWide(const std::wstring& wide) {
    Utf8Locale locale;
    std::string bytes;
    bytes.reserve(wide.size());
    for (wchar_t codePoint : wide) {
        if (codePoint >= firstEscapedByte && codePoint <= lastEscapedByte) {
            bytes += char(codePoint - escapedByteBase);
            continue;
        }
        char sequence[MB_LEN_MAX];
        std::mbstate_t state{};
        size_t length = codePoint > lastCodePoint ? size_t(-1) : std::wcrtomb(sequence, codePoint, &state);
        if (length == size_t(-1)) throw std::runtime_error("A file name holds a character that is not Unicode.");
        bytes.append(sequence, length);
    }
    return bytes;
}

std::string displayableName(const std::string& name) { return displayable(name, false); }

std::string displayableText(const std::string& text) { return displayable(text, true); }
