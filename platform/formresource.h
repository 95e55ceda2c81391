// Form resources: the settings of a window and its components, as INI text compiled into the
// program (resources/form.ini), one section per component, read by the rules of IniFile.
#pragma once
#include <string>
#include "platform/inifile.h"

namespace platform {

class FormResource {
public:
    // Parses INI text; throws std::runtime_error naming the line of a syntax error.
    explicit FormResource(const std::string& text);
    // The form resource compiled into the program.
    static const FormResource& embedded();

    bool has(const std::string& section, const std::string& key) const;
    // The value, or `defaultValue` when the section or key is missing. Names match without
    // regard to letter case.
    std::string text(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // A decimal number; throws std::runtime_error when the value is not one.
    int number(const std::string& section, const std::string& key, int defaultValue) const;

private:
    IniFile ini;
};

}  // namespace platform
