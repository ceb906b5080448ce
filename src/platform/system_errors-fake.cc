// The tests' system says of a refusal what the C library says of its errno,
// on every build, as Linux does.
#include <system_error>

#include "platform/system_errors.h"

std::string systemErrorText(int error) {
  return std::generic_category().message(error);
}
