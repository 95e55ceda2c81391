// The panoramas of one folder in the order a file manager lists them, and the steps to the
// next and previous one with wrap-around. Reads the folder anew at every step, so files that
// came or went since the last step are taken into account.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the listing learnt of each picture of a folder, so that a step reads again only the
// pictures that changed: a file is known by its size and modification time.
struct PictureVerdicts {
    struct Verdict {
        uint64_t size = 0;
        int64_t modified = 0;
        bool panorama = false;
    };
    std::map<std::string, Verdict> byPath;
};

// The names of the panoramas of `folder` in natural order (core/naturalorder.h): the "*.skl"
// entries and the pictures (JPEG, PNG, TIFF) that are 360° panoramas, decided from their header
// and metadata without decoding them (images/panoramapicture.h); ordinary pictures are passed
// over, and so is every entry that is not a regular file (a named pipe named "a.skl" would
// block its open). Extensions are matched without regard to case. Empty when the folder has
// none or cannot be read. `verdicts`, when given, keeps what was learnt of the pictures for the next listing.
std::vector<std::string> panoramasIn(const std::string& folder, PictureVerdicts* verdicts = nullptr);

class FolderBrowser {
public:
    // Browses `folder`, standing at `name` (which may be empty: before the first entry).
    void setPosition(const std::string& folder, const std::string& name);
    // Browses the folder of `filePath`, standing at its file name.
    void setFile(const std::string& filePath);
    const std::string& folder() const { return currentFolder; }
    const std::string& name() const { return currentName; }

    // The name after (direction > 0) or before (direction < 0) the current one in the folder's
    // listing, wrapping at the ends; the current name need not exist any more: the step goes
    // from where it would be listed. Empty when the folder holds no panorama. Moves to it.
    std::string step(int direction);
    // The name step(direction) would give, without moving.
    std::string peek(int direction) const;

private:
    std::string currentFolder = ".";
    std::string currentName;
    mutable PictureVerdicts verdicts;
};
