// The paths of the files the tool writes into a directory the user names.
#pragma once
#include <string>

// `directory` and `name` joined by one slash, however many slashes `directory` ends with
// ("faces/" and "faces" both give "faces/face0.jpg"; "/" gives "/face0.jpg"). Nothing else of
// the path is rewritten: ".." and symbolic links keep their meaning.
std::string joinPath(const std::string& directory, const std::string& name);
