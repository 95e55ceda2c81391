// Listing a folder's panoramas and stepping through them.
#include "app/folderbrowser.h"
#include <algorithm>
#include <filesystem>
#include <system_error>
#include "core/naturalorder.h"
#include "core/text.h"
#include "images/panoramapicture.h"

namespace {

// Whether the picture at `path` is a panorama; a picture that cannot be read is not one here
// (opening it directly says why).
bool pictureIsPanorama(const std::filesystem::directory_entry& entry, PictureVerdicts* verdicts) {
    std::error_code error;
    const std::string path = entry.path().string();
    uint64_t size = entry.file_size(error);
    if (error) return false;
    int64_t modified = int64_t(entry.last_write_time(error).time_since_epoch().count());
    if (error) return false;
    if (verdicts) {
        auto known = verdicts->byPath.find(path);
        if (known != verdicts->byPath.end() && known->second.size == size && known->second.modified == modified)
            return known->second.panorama;
    }
    bool panorama = false;
    try {
        panorama = probePanoramaPicture(path).isPanorama;
    } catch (...) {
        // Passed over here without an error box: opening the picture by its name says why.
        panorama = false;
    }
    if (verdicts) verdicts->byPath[path] = {size, modified, panorama};
    return panorama;
}

}  // namespace

std::vector<std::string> panoramasIn(const std::string& folder, PictureVerdicts* verdicts) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // A named pipe, a device or a folder named like a panorama is passed over: opening it
        // would block or never end. A symbolic link counts as what it points to.
        std::error_code typeError;
        if (!entry->is_regular_file(typeError)) continue;
        std::string name = entry->path().filename().string();
        if (name.size() > 4 && asciiLower(name.substr(name.size() - 4)) == ".skl") names.push_back(name);
        else if (hasPictureExtension(name) && pictureIsPanorama(*entry, verdicts)) names.push_back(name);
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
    std::vector<std::string> names = panoramasIn(currentFolder, &verdicts);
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
