// What Linux says of a refusal: the C library's text of its errno.
#include <system_error>

#include "platform/system_errors.h"

std::string systemErrorText(int error) {
  if (const char* own = ownErrorText(error)) return own;
  return std::generic_category().message(error);
}
