// Joining a folder and a file name into one path, for the files the tool writes and the
// panoramas the viewer steps through.
#pragma once
#include <string>

// `directory` and `name` joined by one slash, however many slashes `directory` ends with
// ("faces/" and "faces" both give "faces/face0.jpg"; "/" gives "/face0.jpg"); an empty
// directory or "." gives `name` alone, so a caption shows "a.skl" rather than "./a.skl".
// Nothing else of the path is rewritten: ".." and symbolic links keep their meaning.
std::string joinPath(const std::string& directory, const std::string& name);
