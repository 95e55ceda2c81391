// Owns the input tools, knows the active one, and reads a shortcut text per tool from the INI file.
#pragma once
#include <string>
#include <vector>
#include "camera/tool.h"

class TToolManager {
public:
    TToolManager();
    ~TToolManager();
    TToolManager(const TToolManager&) = delete;
    TToolManager& operator=(const TToolManager&) = delete;
    // Reads the shortcut texts from shortCutsIniPath().
    void loadShortCuts();
    // Reads them from the given INI file: one text per tool, empty when missing.
    void loadShortCuts(const std::string& iniPath);

    ITool* activeTool = nullptr;
    std::vector<ITool*> tools;
    std::vector<std::string> shortCuts;
};

TToolManager* toolManager();
// The INI file beside the program: its path with the extension replaced by ".INI".
std::string shortCutsIniPath();
