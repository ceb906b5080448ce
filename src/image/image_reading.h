// The one reading of an image file, for zolmar's download stage and
// zolmar-dump alike. It needs no run, so zolmar-dump takes it without the
// console; the download stage reads it in a step of its run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// An image file as read.
struct ImageFile {
  std::string foundPath;            ///< the file as findFile found it
  std::vector<std::uint8_t> bytes;  ///< its first 28672 bytes, or all of it
  bool longer = false;              ///< the file has more bytes after them
};

/// Reads the image file, the base name followed by ".EPR", found as
/// findFile finds it: its first 28672 bytes, or the whole file when it is
/// shorter, down to none. Opens it for reading only and never creates a
/// file. Raises the file's failure code with its cause (53 for a missing
/// one).
ImageFile readImageFile(const std::string& baseName);
