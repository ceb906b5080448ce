// The character set of the text a Windows program writes: the console's
// output code page where standard output is a console, else UTF-8, which
// the tool writes into pipes and files there.
#include <windows.h>

#include <string>

#include "platform/locale.h"

std::string localeCodeset() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return "UTF-8";
  switch (UINT page = GetConsoleOutputCP()) {
    case CP_UTF8:
      return "UTF-8";
    case 28591:
      return "ISO-8859-1";
    case 28605:
      return "ISO-8859-15";
    default:
      // Code page 437, 850, 1252 and the like: a set the listing does not
      // know, which gives its ASCII form.
      return "CP" + std::to_string(page);
  }
}
