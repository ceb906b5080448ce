// The character sets the tool's output may be in, and code page 437 in them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class Charset { kUtf8, kLatin1, kLatin9, kAscii };

/// The set of a codeset name as nl_langinfo(CODESET) gives it; ASCII for
/// any set not known here.
Charset charsetOfCodeset(std::string_view codeset);

/// The code page 437 byte as the bytes of that character in `set`; empty
/// when the set lacks it.
std::string cp437InCharset(Charset set, std::uint8_t byte);
