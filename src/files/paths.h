// A path split into its folder part and its final component, where the
// system separates them (platform/files.h: "/" here, also "\\" and a drive
// letter on Windows). The file names and the file failures both name
// folders by it.
#pragma once

#include <string>

/// The folder part of a path, with its final separator ("" for none).
std::string folderPrefixOf(const std::string& path);

/// The final component of a path.
std::string finalComponentOf(const std::string& path);
