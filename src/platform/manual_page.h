// Where a program's manual page is, as the system's user finds it: on
// Linux the page that man shows; on Windows the pages the zip holds beside
// the program, since Windows has no man.
#pragma once

#include <string>
#include <string_view>

/// The manual page of the program named, for "See ...": "zolmar(1)", or
/// on Windows "zolmar.html (or zolmar.txt), beside zolmar.exe".
std::string manualPageReference(std::string_view program);
