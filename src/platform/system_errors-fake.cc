// The tests' system says of a refusal what the C library says of its errno,
// on every build, as Linux does.
#include <system_error>

#include "platform/system_errors.h"

std::string systemErrorText(int error) {
  if (const char* own = ownErrorText(error)) return own;
  return std::generic_category().message(error);
}
