// Owns the input tools, knows the active one, and reads a shortcut text per tool from the INI file.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>
#include "camera/tool.h"
#include "camera/toolarrow.h"

class TToolManager {
public:
    // The tools move the camera that `camera` names (none when it is empty).
    explicit TToolManager(CameraSource camera = nullptr);
    ~TToolManager();
    TToolManager(const TToolManager&) = delete;
    TToolManager& operator=(const TToolManager&) = delete;
    // Reads the shortcut texts from shortCutsIniPath().
    void loadShortCuts();
    // Reads them from the given INI file: one text per tool, empty when missing. A text that
    // is not a shortcut (platform/shortcuttext.h), and a line the file's parser did not
    // understand, are reported on `errors` with the file and line; the other entries apply.
    void loadShortCuts(const std::string& iniPath, std::ostream& errors);
    void loadShortCuts(const std::string& iniPath);
    // Makes the tool whose shortcut is `value` the active one; false when no tool has it.
    bool selectToolForShortCut(int value);

    ITool* activeTool = nullptr;
    std::vector<ITool*> tools;
    std::vector<std::string> shortCuts;
    // The shortcut value of each text (0: none or unusable).
    std::vector<int> shortCutValues;
};

// The viewer's tool manager: the one the last makeToolManager made, or, before any, one whose
// tools have no camera to move.
TToolManager* toolManager();
// Makes the viewer's tool manager anew, its tools moving the camera that `camera` names.
TToolManager* makeToolManager(CameraSource camera);
// The INI file beside the program: its path with the extension replaced by ".INI".
std::string shortCutsIniPath();
