/*
 * Cuts a path where folderPartLength says, so that prefix plus final component is the path again.
 */
#include "files/paths.h"

#include "platform/files.h"

std::string folderPrefixOf(const std::string& path) {
  return path.substr(0, folderPartLength(path));
}

std::string finalComponentOf(const std::string& path) {
  return path.substr(folderPrefixOf(path).size());
}
