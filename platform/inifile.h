// INI text as a table of sections and keys, read with the inih parser. The program reads two
// kinds of it: the form resource compiled into the program and the shortcut file beside the
// program. Both follow the same rules: section and key names match without regard to ASCII
// letter case, the first occurrence of a key in a section wins, and a value runs to the end of
// its line, so a ';' or '#' after the '=' belongs to the value and an indented line does not
// continue the value above it.
#pragma once
#include <map>
#include <string>

namespace platform {

class IniFile {
public:
    // Parses INI text held in memory.
    static IniFile fromText(const std::string& text);
    // Reads a file; a missing or unreadable file gives a table without sections.
    static IniFile fromFile(const std::string& path);

    // The number of the first line (counted from 1) that is neither a section header, an entry,
    // a comment nor blank; 0 when every line was understood. Such lines are skipped and the
    // entries around them are still read; whether that is an error is the reader's decision.
    int errorLine() const { return firstErrorLine; }

    bool has(const std::string& section, const std::string& key) const;
    // The value of `key` in `section`, or `defaultValue` when there is none.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;

    // The number of the line (counted from 1) that holds the entry readString() gives for
    // `key` in `section`, so that a value the reader cannot use can be reported with it; 0 when
    // there is no such entry.
    int lineOf(const std::string& section, const std::string& key) const;

private:
    IniFile() = default;
    // Keyed by lower-case section and key names.
    std::map<std::string, std::map<std::string, std::string>> sections;
    int firstErrorLine = 0;
    // The text that was parsed, for lineOf().
    std::string text;
};

}  // namespace platform
