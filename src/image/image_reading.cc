/*
 * Finds the image file of a base name in any letter case and reads at most one image's worth of
 * it, noting whether the file goes on.
 */
#include "image/image_reading.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "files/file_failures.h"
#include "files/file_names.h"
#include "image/image.h"
#include "platform/files.h"

ImageFile readImageFile(const std::string& baseName) {
  const std::string imageFileName = baseName + ".EPR";
  std::optional<std::string> foundPath = findFile(imageFileName);
  // Must not return, as the lines below use the path found.
  if (!foundPath) failMissingFile(imageFileName);
  FileHandle file;
  if (int error = openForReading(*foundPath, file)) {
    failFile(error, *foundPath);
  }
  // One byte more than an image tells a longer file, without reading a
  // file that never ends.
  std::vector<std::uint8_t> bytes(kImageSize + 1);
  std::size_t have = 0;
  // A read may give less than asked, so only a read of nothing marks the end of the file.
  while (have < bytes.size()) {
    std::size_t got = 0;
    if (int error =
            readSome(file, bytes.data() + have, bytes.size() - have, got)) {
      failFile(error, *foundPath);
    }
    if (got == 0) break;
    have += got;
  }
  ImageFile image;
  image.foundPath = *foundPath;
  // True only when the extra byte was filled, at 28673 bytes; it is then cut off again.
  image.longer = have > kImageSize;
  bytes.resize(std::min(have, kImageSize));
  image.bytes = std::move(bytes);
  return image;
}
