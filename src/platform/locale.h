// The character set the user's locale says text is in: asked by the
// terminal when the tool takes it, and by zolmar-dump for its listing.
#pragma once

#include <string>

/// The codeset of the locale the environment sets (LC_ALL, LC_CTYPE,
/// LANG), as nl_langinfo(CODESET) names it: "UTF-8", "ISO-8859-1", or
/// "ANSI_X3.4-1968" for the C locale. "UTF-8" on Windows, whose platform
/// writes text for people to a console as UTF-16 whatever its code page.
std::string localeCodeset();
