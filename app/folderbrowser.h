// The panoramas of one folder in the order a file manager lists them, and the steps to the
// next and previous one with wrap-around. Reads the folder anew at every step, so files that
// came or went since the last step are taken into account.
#pragma once
#include <string>
#include <vector>

// The names of the "*.skl" entries (extension without regard to case) of `folder` in natural
// order (core/naturalorder.h); empty when the folder has none or cannot be read.
std::vector<std::string> panoramasIn(const std::string& folder);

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
};
