// The tool manager: owns the tools (one arrow tool), names the active one, and keeps a
// shortcut text per tool read from the INI file beside the program.
#include "camera/toolmanager.h"
#include <filesystem>
#include "camera/toolarrow.h"
#include "platform/inifile.h"
#include "platform/programpath.h"

TToolManager::TToolManager() {
    tools.push_back(new TToolArrow());
    activeTool = tools[0];
    loadShortCuts();
}

TToolManager::~TToolManager() {
    for (ITool* tool : tools) delete tool;
}

void TToolManager::loadShortCuts() { loadShortCuts(shortCutsIniPath()); }

void TToolManager::loadShortCuts(const std::string& iniPath) {
    shortCuts.assign(tools.size(), std::string());
    // The file is the user's own: a line the parser does not understand is skipped and the
    // shortcuts on the other lines still apply.
    platform::IniFile ini = platform::IniFile::fromFile(iniPath);
    for (size_t i = 0; i < tools.size(); ++i) shortCuts[i] = ini.readString("ShortCuts", tools[i]->name(), "");
}

TToolManager* toolManager() {
    // Lives until the process ends.
    static TToolManager* manager = new TToolManager();
    return manager;
}

std::string shortCutsIniPath() {
    std::filesystem::path path = platform::programPath();
    if (path.empty()) return std::string();  // no file to read: every shortcut stays empty
    path.replace_extension(".INI");
    return path.string();
}
