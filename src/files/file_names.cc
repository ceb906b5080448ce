#include "files/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "base/failure.h"
#include "base/text.h"
#include "files/file_failures.h"
#include "files/paths.h"
#include "platform/files.h"

namespace {

bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }

/// What the system's own look-up finds under the name: on Linux the exact
/// spelling alone, on Windows any letter case, spelled as the folder holds
/// it. Nothing when the folder holds no such name; its refusal (76 for a
/// missing folder) otherwise.
std::optional<std::string> lookUpFile(const std::string& askedName) {
  std::string spelled;
  int error = lookUpName(askedName, spelled);
  if (error == 0) return folderPrefixOf(askedName) + spelled;
  if (fileFailureAt(error, askedName) == failure::kFileNotFound)
    return std::nullopt;
  failFile(error, askedName);
}

/// A name that no folder can hold (longer than the system allows) is not
/// missing but wrong, 64; the system's own look-up of it says so.
void refuseBadName(const std::string& askedName) {
  std::string spelled;
  int error = lookUpName(askedName, spelled);
  if (error != 0 && fileFailureCode(error) == failure::kBadFileName) {
    failFile(error, askedName);
  }
}

/// FNV-1a of the name with a to z taken as A to Z: the same for every
/// spelling that a system without letter case takes for one name.
std::uint32_t nameHash(const std::string& name) {
  std::uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(asciiUpper(c));
    hash *= 16777619u;
  }
  return hash;
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

constexpr std::string_view kTemporaryStart = ".zolmar-";
constexpr std::string_view kTemporaryEnd = ".tmp";

/// A name in the folder that is the asked name with one extension more, in any
/// ASCII letter case ("Linea4.txt.txt" for "Linea4.TXT"), the first in byte
/// order; nothing when there is none or the folder cannot be listed.
std::optional<std::string> nameWithOneMoreExtension(
    const std::string& askedName) {
  const std::string folder = folderPrefixOf(askedName);
  const std::string name = finalComponentOf(askedName);
  std::vector<std::string> names;
  if (listFolder(folder.empty() ? "." : folder, names) != 0) {
    return std::nullopt;
  }
  std::optional<std::string> first;
  for (const std::string& listed : names) {
    const bool longer = listed.size() > name.size() + 1 &&
                        listed[name.size()] == '.' &&
                        listed.find('.', name.size() + 1) == std::string::npos;
    if (longer && equalIgnoringCase(listed.substr(0, name.size()), name) &&
        (!first || listed < *first)) {
      first = listed;
    }
  }
  return first;
}

}  // namespace

bool hasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

std::optional<std::string> pickName(const std::vector<std::string>& names,
                                    const std::string& askedName) {
  std::optional<std::string> best;
  for (const std::string& name : names) {
    if (name == askedName) return name;
    if (equalIgnoringCase(name, askedName) && (!best || name < *best)) {
      best = name;
    }
  }
  return best;
}

std::optional<std::string> findFile(const std::string& askedName) {
  if (hasWildcard(askedName)) {
    fail(failure::kBadFileName,
         outsideText(askedName) + ": a file name may not hold * or ?");
  }
  // Windows finds every letter case itself, and knows its own rules of
  // case (beyond ASCII) better than a comparison here would.
  if (lookUpIgnoresCase()) return lookUpFile(askedName);
  std::string prefix = folderPrefixOf(askedName);
  std::string folder = prefix.empty() ? "." : prefix;
  std::vector<std::string> names;
  if (int error = listFolder(folder, names)) {
    // A folder that may be passed through but not read (mode --x): only the
    // name as typed can be looked for there.
    if (error == EACCES || error == EPERM) return lookUpFile(askedName);
    // The folder itself is the thing missing here.
    fail(error == ENOENT ? failure::kPathNotFound : fileFailureCode(error),
         fileCause(folder, error));
  }
  std::optional<std::string> name =
      pickName(names, finalComponentOf(askedName));
  if (!name) {
    refuseBadName(askedName);
    return std::nullopt;
  }
  return prefix + *name;
}

std::string missingFileCause(const std::string& askedName) {
  std::string cause = fileCause(askedName, ENOENT);
  std::string folder;
  if (absolutePath(folderPrefixOf(askedName), folder) == 0) {
    cause += " in " + folder;
  }
  if (std::optional<std::string> near = nameWithOneMoreExtension(askedName)) {
    cause += "; " + *near + " is there";
    if (lastExtensionHidden()) {
      cause += ": Explorer hides its last extension; rename it";
    }
  }
  return cause;
}

void failMissingFile(const std::string& askedName) {
  fail(failure::kFileNotFound, missingFileCause(askedName));
}

std::string imageNameLike(const std::string& messageFileName) {
  if (messageFileName.size() < 4) return messageFileName + ".EPR";
  std::string stem = messageFileName.substr(0, messageFileName.size() - 4);
  std::string extension = messageFileName.substr(messageFileName.size() - 4);
  const std::string epr = ".EPR";
  std::string result = stem;
  for (std::size_t i = 0; i < epr.size(); ++i) {
    result += isAsciiLower(extension[i]) ? asciiLower(epr[i]) : epr[i];
  }
  return result;
}

std::optional<std::string> withoutExtension(std::string_view name) {
  constexpr std::size_t kExtensionLength = 4;
  if (name.size() < kExtensionLength) return std::nullopt;
  const Text extension = foldUpper(name.substr(name.size() - kExtensionLength));
  if (extension != ".TXT" && extension != ".EPR") return std::nullopt;
  return std::string(name.substr(0, name.size() - kExtensionLength));
}

std::string typedBaseName(const std::string& typed,
                          std::string_view firstExtension) {
  std::optional<std::string> shorter = withoutExtension(typed);
  if (!shorter || findFile(typed + std::string(firstExtension))) return typed;
  return *shorter;
}

std::string temporaryNameFor(const std::string& imageName, unsigned processId) {
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", nameHash(imageName));
  return std::string(kTemporaryStart) + std::to_string(processId) + "-" + hash +
         std::string(kTemporaryEnd);
}

std::optional<unsigned> temporaryOwnerOf(const std::string& name,
                                         const std::string& imageName) {
  std::string_view rest = name;
  if (!rest.starts_with(kTemporaryStart) || !rest.ends_with(kTemporaryEnd)) {
    return std::nullopt;
  }
  rest.remove_prefix(kTemporaryStart.size());
  rest.remove_suffix(kTemporaryEnd.size());
  // The owner has at most the ten digits of 4294967295; a name with no
  // dash at all (npos) is past them too.
  std::size_t dash = rest.find('-');
  if (dash > 10) return std::nullopt;
  std::string_view id = rest.substr(0, dash);
  if (!allDigits(id)) return std::nullopt;
  unsigned long long owner = std::stoull(std::string(id));
  if (owner > 0xFFFFFFFFull) return std::nullopt;
  if (name != temporaryNameFor(imageName, static_cast<unsigned>(owner))) {
    return std::nullopt;
  }
  return static_cast<unsigned>(owner);
}

bool isOldTemporaryOf(const std::string& name, const std::string& imageName) {
  std::string_view rest = name;
  std::string start = "." + imageName + ".";
  if (!rest.starts_with(start) || !rest.ends_with(kTemporaryEnd)) return false;
  rest.remove_prefix(start.size());
  if (rest.size() < kTemporaryEnd.size()) return false;
  rest.remove_suffix(kTemporaryEnd.size());
  return allDigits(rest);
}
