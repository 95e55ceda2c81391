// Listing a folder's panoramas and stepping through them.
#include "app/folderbrowser.h"
#include <algorithm>
#include <filesystem>
#include <system_error>
#include "core/naturalorder.h"
#include "core/text.h"

std::vector<std::string> panoramasIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (name.size() > 4 && asciiLower(name.substr(name.size() - 4)) == ".skl") names.push_back(name);
    }
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

void FolderBrowser::setPosition(const std::string& folder, const std::string& name) {
    currentFolder = folder.empty() ? "." : folder;
    currentName = name;
}

void FolderBrowser::setFile(const std::string& filePath) {
    std::filesystem::path path(filePath);
    setPosition(path.parent_path().string(), path.filename().string());
}

std::string FolderBrowser::peek(int direction) const {
    std::vector<std::string> names = panoramasIn(currentFolder);
    if (names.empty() || direction == 0) return std::string();
    if (direction > 0) {
        // The first name listed after the current one, or the first of all.
        auto next = std::upper_bound(names.begin(), names.end(), currentName, naturalLess);
        return next == names.end() ? names.front() : *next;
    }
    // The last name listed before the current one, or the last of all.
    auto first = std::lower_bound(names.begin(), names.end(), currentName, naturalLess);
    return first == names.begin() ? names.back() : *(first - 1);
}

std::string FolderBrowser::step(int direction) {
    std::string chosen = peek(direction);
    if (!chosen.empty()) currentName = chosen;
    return chosen;
}
