// The folder part of a path on Linux. Also linked into the fake platform,
// whose files are named as Linux names them, on every system.
#include "platform/files.h"

std::size_t folderPartLength(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}
