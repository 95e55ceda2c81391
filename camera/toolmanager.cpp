// The tool manager: owns the tools (one arrow tool), names the active one, and keeps a
// shortcut text per tool read from the INI file beside the program.
#include "camera/toolmanager.h"
#include <filesystem>
#include <iostream>
#include <memory>
#include <utility>
#include "camera/toolarrow.h"
#include "platform/inifile.h"
#include "platform/shortcuttext.h"
#include "platform/programpath.h"

TToolManager::TToolManager(CameraSource camera) {
    tools.push_back(new TToolArrow(std::move(camera)));
    activeTool = tools[0];
    loadShortCuts();
}

TToolManager::~TToolManager() {
    for (ITool* tool : tools) delete tool;
}

void TToolManager::loadShortCuts() { loadShortCuts(shortCutsIniPath()); }

void TToolManager::loadShortCuts(const std::string& iniPath) { loadShortCuts(iniPath, std::cerr); }

void TToolManager::loadShortCuts(const std::string& iniPath, std::ostream& errors) {
    shortCuts.assign(tools.size(), std::string());
    shortCutValues.assign(tools.size(), 0);
    // The file is the user's own: a line the parser does not understand is skipped and the
    // shortcuts on the other lines still apply, but it is reported, so that a typing error
    // does not go unnoticed.
    platform::IniFile ini = platform::IniFile::fromFile(iniPath);
    if (ini.errorLine() > 0)
        errors << "skylumen: " << iniPath << ":" << ini.errorLine()
               << ": not a section header, an entry or a comment; the line is skipped\n";
    for (size_t i = 0; i < tools.size(); ++i) {
        shortCuts[i] = ini.readString("ShortCuts", tools[i]->name(), "");
        std::string problem;
        if (!platform::shortCutFromText(shortCuts[i], shortCutValues[i], problem))
            errors << "skylumen: " << iniPath << ":" << ini.lineOf("ShortCuts", tools[i]->name())
                   << ": cannot use the shortcut \"" << shortCuts[i] << "\" for " << tools[i]->name() << ": "
                   << problem << "\n";
    }
}

bool TToolManager::selectToolForShortCut(int value) {
    if (value == 0) return false;
    for (size_t i = 0; i < tools.size() && i < shortCutValues.size(); ++i)
        if (shortCutValues[i] == value) {
            activeTool = tools[i];
            return true;
        }
    return false;
}

namespace {
// Lives until the process ends or the next makeToolManager.
std::unique_ptr<TToolManager> theToolManager;
}  // namespace

TToolManager* toolManager() {
    if (!theToolManager) theToolManager = std::make_unique<TToolManager>();
    return theToolManager.get();
}

TToolManager* makeToolManager(CameraSource camera) {
    theToolManager = std::make_unique<TToolManager>(std::move(camera));
    return theToolManager.get();
}

std::string shortCutsIniPath() {
    std::filesystem::path path = platform::programPath();
    if (path.empty()) return std::string();  // no file to read: every shortcut stays empty
    path.replace_extension(".INI");
    return path.string();
}
