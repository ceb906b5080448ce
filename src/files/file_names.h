// The names of the tool's two files: the base name followed by ".TXT" or
// ".EPR", looked up in its folder without regard to letter case (ASCII's
// here, or the system's own where it finds names in any case itself), as
// the tool's users know them from systems whose names have no case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// True when the name holds a '*' or a '?', which no file of the tool may.
bool hasWildcard(std::string_view name);

/// Of the names in a folder, the one that is `askedName` (a name without a
/// folder): the exact spelling when it is there, else the first in byte
/// order that differs from it in ASCII letter case only. Nothing when none
/// does.
std::optional<std::string> pickName(const std::vector<std::string>& names,
                                    const std::string& askedName);

/// The name without a final ".TXT" or ".EPR" in any letter case, or nothing
/// when it ends in neither.
std::optional<std::string> withoutExtension(std::string_view name);

/// The base name of a name as typed. One typed with its extension, as tab
/// completion gives it ("DEMO.TXT", "demo.epr"), loses it once when no file
/// `typed + firstExtension` is there (findFile): the file the first reading
/// asks for ("DEMO.TXT.TXT" for a compile, "demo.epr.EPR" for a download
/// or a dump).
std::string typedBaseName(const std::string& typed,
                          std::string_view firstExtension);

/// The path of the existing file whose name is `askedName` (a base name and
/// its extension, with any folder before it) without regard to letter
/// case, spelled as the folder holds it; or nothing. Where the system finds
/// names in any case itself (Windows) its look-up decides; elsewhere the
/// folder's names are compared as pickName does, and in a folder that this user
/// may not list, only the exact name is looked for. Raises 64 for a wildcard
/// and the folder's own refusal (76 for a missing folder) when its folder
/// cannot be listed for any other reason.
std::optional<std::string> findFile(const std::string& askedName);

/// The cause of a file that findFile did not find: its name, what the
/// system says, and the folder that was searched, from the root
/// ("DEMO.TXT: No such file or directory in /home/carlo"); and, when the
/// folder holds the name with one extension more, which the file manager
/// may show as the name itself, that file ("; Linea4.txt.txt is there",
/// where Explorer hides it with what to do).
std::string missingFileCause(const std::string& askedName);

/// Raises 53, file not found, with missingFileCause.
[[noreturn]] void failMissingFile(const std::string& askedName);

/// The name for a new image file beside the message file of the name
/// `messageFileName` as found (ending in ".TXT" in any letter case): its
/// stem, then ".EPR" with each letter in the case of the matching letter of
/// ".TXT".
std::string imageNameLike(const std::string& messageFileName);

/// The name of the temporary file that process `processId` writes a new
/// image named `imageName` into, next to it: ".zolmar-PID-HASH.tmp", HASH
/// being eight hex digits of the name with a to z taken as A to Z. Of one
/// short length whatever the image's name, so that any name the folder
/// holds has a temporary it can hold too.
std::string temporaryNameFor(const std::string& imageName, unsigned processId);

/// The process whose temporary for the image `imageName` the name is
/// (temporaryNameFor); nothing for any other name.
std::optional<unsigned> temporaryOwnerOf(const std::string& name,
                                         const std::string& imageName);

/// True for the name of a temporary that earlier versions wrote the image
/// `imageName` into: ".IMAGENAME.n.tmp", n a number.
bool isOldTemporaryOf(const std::string& name, const std::string& imageName);
