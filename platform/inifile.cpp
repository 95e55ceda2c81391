// The INI table on top of the inih parser.
#include "platform/inifile.h"
#include <ini.h>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include "core/text.h"

namespace platform {
namespace {

using SectionMap = std::map<std::string, std::map<std::string, std::string>>;

int storeEntry(void* user, const char* section, const char* name, const char* value) {
    auto& keys = (*static_cast<SectionMap*>(user))[asciiLower(section)];
    // emplace keeps the value already stored: the first occurrence of a key wins.
    keys.emplace(asciiLower(name), value);
    return 1;
}

// The parser's options are process-wide variables; every parse sets the ones these rules need,
// so that nothing else that uses the parser can change how the program's INI text is read.
void setParserRules() {
    ini_allow_inline_comments = false;
    ini_allow_multiline = false;
}

// inih answers 0 when every line was understood, the first bad line's number, -1 when the
// file cannot be opened and -2 when it runs out of memory.
int checkedResult(int result) {
    if (result == -2) throw std::bad_alloc();
    return result;
}

}  // namespace

IniFile IniFile::fromText(const std::string& text) {
    IniFile ini;
    setParserRules();
    ini.firstErrorLine = checkedResult(ini_parse_string(text.c_str(), storeEntry, &ini.sections));
    ini.text = text;
    return ini;
}

IniFile IniFile::fromFile(const std::string& path) {
    IniFile ini;
    setParserRules();
    int result = checkedResult(ini_parse(path.c_str(), storeEntry, &ini.sections));
    // A file that cannot be opened has no entries: every lookup gives its default.
    ini.firstErrorLine = result > 0 ? result : 0;
    if (result >= 0) {
        std::ifstream file(path, std::ios::binary);
        ini.text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return ini;
}

bool IniFile::has(const std::string& section, const std::string& key) const {
    auto found = sections.find(asciiLower(section));
    return found != sections.end() && found->second.count(asciiLower(key)) > 0;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    auto found = sections.find(asciiLower(section));
    if (found == sections.end()) return defaultValue;
    auto entry = found->second.find(asciiLower(key));
    return entry == found->second.end() ? defaultValue : entry->second;
}

int IniFile::lineOf(const std::string& section, const std::string& key) const {
    // The parser reports no line numbers: the lines are read again with the parser's own
    // rules for headers ("[name]") and entries ("name=value" or "name: value"), surrounding
    // blanks stripped, the first occurrence winning.
    auto strip = [](const std::string& part) {
        size_t first = part.find_first_not_of(" \t\r");
        if (first == std::string::npos) return std::string();
        return part.substr(first, part.find_last_not_of(" \t\r") - first + 1);
    };
    const std::string wantedSection = asciiLower(section), wantedKey = asciiLower(key);
    std::istringstream lines(text);
    std::string line, current;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string content = strip(line);
        if (number == 1 && content.compare(0, 3, "\xEF\xBB\xBF") == 0) content = strip(content.substr(3));
        if (content.empty() || content[0] == ';' || content[0] == '#') continue;
        if (content[0] == '[') {
            size_t end = content.find(']');
            if (end != std::string::npos) current = asciiLower(strip(content.substr(1, end - 1)));
            continue;
        }
        size_t separator = content.find_first_of("=:");
        if (separator != std::string::npos && current == wantedSection &&
            asciiLower(strip(content.substr(0, separator))) == wantedKey)
            return number;
    }
    return 0;
}

}  // namespace platform
