// INI reading on top of the inih parser.
#include "platform/inifile.h"
#include <ini.h>
#include <cctype>

namespace platform {
namespace {

std::string lowerCase(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

using SectionMap = std::map<std::string, std::map<std::string, std::string>>;

int storeEntry(void* user, const char* section, const char* name, const char* value) {
    auto& keys = (*static_cast<SectionMap*>(user))[lowerCase(section)];
    // The first occurrence of a key wins, as with the Windows profile functions.
    keys.emplace(lowerCase(name), value);
    return 1;
}

}  // namespace

IniFile::IniFile(const std::string& path) {
    // Windows profile files know neither inline comments nor continuation lines:
    // a ';' after the '=' belongs to the value.
    ini_allow_inline_comments = false;
    ini_allow_multiline = false;
    // A malformed line is skipped by the parser; the other entries are still read.
    ini_parse(path.c_str(), storeEntry, &sections);
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    auto found = sections.find(lowerCase(section));
    if (found == sections.end()) return defaultValue;
    auto entry = found->second.find(lowerCase(key));
    if (entry == found->second.end()) return defaultValue;
    return entry->second;
}

}  // namespace platform
