// Reading an INI file as the Windows profile functions do: section and key names match
// without regard to letter case, and a missing file, section or key gives the default.
#pragma once
#include <map>
#include <string>

namespace platform {

class IniFile {
public:
    // Reads the whole file at once; a missing or unreadable file leaves it empty.
    explicit IniFile(const std::string& path);
    // The value of `key` in `section`, or `defaultValue` when there is none.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;

private:
    // Keyed by lower-case section and key names.
    std::map<std::string, std::map<std::string, std::string>> sections;
};

}  // namespace platform
