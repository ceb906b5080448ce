/*
 * Adopts the environment's LC_CTYPE first, because nl_langinfo answers for the current locale.
 */
#include "platform/locale.h"

#include <langinfo.h>

#include <clocale>

std::string localeCodeset() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}
