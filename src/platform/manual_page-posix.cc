// The manual page on Linux: section 1 of man. Also linked into the fake
// platform, on every system.
#include "platform/manual_page.h"

std::string manualPageReference(std::string_view program) {
  return std::string(program) + "(1)";
}
