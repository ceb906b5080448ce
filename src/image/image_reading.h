// The one reading of an image file, for zolmar and zolmar-dump alike. It
// needs no run, so zolmar-dump takes it without the console.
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

/// Reads the image file `imageFileName`, found as findFile finds it: opens it
/// for reading only and never creates a file. Raises the file's failure
/// code with its cause.
ImageFile readImageFileNamed(const std::string& imageFileName);
