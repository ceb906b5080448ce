/*
 * Finds files without regard to ASCII letter case and derives the image file's name from the
 * message file's. A lookup splits the path after its last slash, lists that folder and matches
 * only the final component; the folder part is used as given. If permission to list the folder is
 * refused, the lookup falls back to the name exactly as typed. An absent file is an empty result,
 * while other errors go to the failure calls.
 */
#include "image/file_names.h"

#include <algorithm>
#include <cerrno>

#include "console/failure.h"
#include "image/file_failures.h"
#include "platform/files.h"

namespace {

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }

/// The path itself when something is there under exactly that name.
std::optional<std::string> findExactName(const std::string& path) {
  PathFacts facts;
  if (int error = statPath(path, facts)) failFile(error, path);
  if (!facts.exists) return std::nullopt;
  return path;
}

}  // namespace

bool hasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiUpper(x) == asciiUpper(y);
         });
}

std::optional<std::string> pickName(const std::vector<std::string>& names,
                                    const std::string& wanted) {
  // An exact match wins wherever it stands in the list. Otherwise the smallest name in byte order
  // is kept, so the listing order does not matter: for a.epr, A.EPR beats A.epr.
  std::optional<std::string> best;
  for (const std::string& name : names) {
    if (name == wanted) return name;
    if (equalIgnoringCase(name, wanted) && (!best || name < *best)) {
      best = name;
    }
  }
  return best;
}

std::string folderPrefixOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string finalComponentOf(const std::string& path) {
  return path.substr(folderPrefixOf(path).size());
}

std::optional<std::string> findFile(const std::string& fullName) {
  if (hasWildcard(fullName)) {
    fail(failure::kBadFileName, fullName + ": a file name may not hold * or ?");
  }
  std::string prefix = folderPrefixOf(fullName);
  // A bare name is looked up in the current folder, but the result gets no "./" in front.
  std::string folder = prefix.empty() ? "." : prefix;
  std::vector<std::string> names;
  if (int error = listFolder(folder, names)) {
    // A folder that may be passed through but not read (mode --x): only the
    // name as typed can be looked for there.
    if (error == EACCES || error == EPERM) return findExactName(fullName);
    // The folder itself is the thing missing here.
    fail(error == ENOENT ? failure::kPathNotFound : fileFailureCode(error),
         fileCause(folder, error));
  }
  std::optional<std::string> name = pickName(names, finalComponentOf(fullName));
  if (!name) return std::nullopt;
  return prefix + *name;
}

std::string imageNameLike(const std::string& messageFile) {
  if (messageFile.size() < 4) return messageFile + ".EPR";
  std::string stem = messageFile.substr(0, messageFile.size() - 4);
  // The last four characters are taken as the extension without a check for a dot.
  std::string extension = messageFile.substr(messageFile.size() - 4);
  const std::string epr = ".EPR";
  std::string result = stem;
  // Case is copied position by position: .Txt gives .Epr, since T is not lower case but x and t
  // are.
  for (std::size_t i = 0; i < epr.size(); ++i) {
    result += isAsciiLower(extension[i]) ? asciiLower(epr[i]) : epr[i];
  }
  return result;
}
