// The character set of the text a Windows program writes: UTF-8 always.
// The platform hands text for people to a console as UTF-16, which shows
// every character whatever the console's output code page (437, 850,
// 1252...), and to pipes and files as UTF-8 (standard_streams.h).
#include <string>

#include "platform/locale.h"

std::string localeCodeset() { return "UTF-8"; }
