// UTF-8 and wide strings through the C library's UTF-8 locale, used privately by the calling
// thread so the process locale does not matter.
#include "core/widepath.h"
#include <locale.h>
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

}  // namespace

std::wstring wideFromUtf8(const std::string& utf8) {
    Utf8Locale locale;
    std::mbstate_t state{};
    const char* source = utf8.c_str();
    size_t length = mbsrtowcs(nullptr, &source, 0, &state);
    if (length == size_t(-1)) throw std::runtime_error("The file name \"" + utf8 + "\" is not valid UTF-8 text.");
    std::wstring wide(length, L'\0');
    source = utf8.c_str();
    state = std::mbstate_t{};
    mbsrtowcs(&wide[0], &source, length, &state);
    return wide;
}

std::string utf8FromWide(const std::wstring& wide) {
    Utf8Locale locale;
    std::mbstate_t state{};
    const wchar_t* source = wide.c_str();
    size_t length = wcsrtombs(nullptr, &source, 0, &state);
    if (length == size_t(-1)) throw std::runtime_error("A file name holds a character that is not Unicode.");
    std::string utf8(length, '\0');
    source = wide.c_str();
    state = std::mbstate_t{};
    wcsrtombs(&utf8[0], &source, length, &state);
    return utf8;
}
