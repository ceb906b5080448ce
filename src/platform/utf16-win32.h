// Texts between the tool, which keeps them as UTF-8, and the Windows calls
// ending in W, which take and give UTF-16.
#pragma once

#include <string>
#include <string_view>

/// The UTF-16 of a UTF-8 text; false when the text is no valid UTF-8.
bool toUtf16(std::string_view utf8, std::wstring& wide);

/// The UTF-8 of a UTF-16 text (an unpaired surrogate becomes U+FFFD).
std::string toUtf8(std::wstring_view wide);
