// Conversion between the wide paths the panorama loader takes and the paths of the system, which
// are bytes: UTF-8 by convention, but any bytes but '/' and NUL are allowed in a Linux file name.
#pragma once
#include <string>

// The wide form of `bytes`: each valid UTF-8 sequence becomes its code point, and each byte that
// is not part of one becomes the reserved code point U+DC80 + byte (U+DC80..U+DCFF, lone
// surrogates, which valid UTF-8 never encodes), so that every name converts and comes back as it
// was. Never fails.
std::wstring wideFromUtf8(const std::string& bytes);
// The bytes of `wide`: code points as UTF-8, U+DC80..U+DCFF as the byte they stand for. Raises
// std::runtime_error for any other surrogate or a value beyond Unicode, which no name gives.
std::string utf8FromWide(const std::wstring& wide);

// `name` as valid UTF-8 text on one line, for a caption, the status file or a message: each byte
// that is not part of a valid UTF-8 sequence becomes "\xHH" (lower-case hexadecimal), each control
// character (U+0000..U+001F, U+007F, U+0080..U+009F) "\xHH" or "\u00HH"; the rest is kept as it
// is. A valid UTF-8 name without control characters comes back unchanged.
std::string displayableName(const std::string& name);
// The same for a whole message, whose line breaks and tabs are kept.
std::string displayableText(const std::string& text);
