// An image's messages as people read them: the one listing that the dump
// tool prints and the terminal simulator prints of what it received.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/charset.h"

/// A code page 437 text in `set`, so that every byte can be read back:
/// printable ASCII as it is, a backslash as "\\", control bytes (below 0x20,
/// and 0x7F) and the characters the set lacks as "\xNN", every other byte
/// as the set writes its character.
std::string listingText(Charset set, std::string_view text);

/// The text between double quotes, a quote inside it as "\x22".
std::string quotedListingText(Charset set, std::string_view text);

/// "n >text" and a line feed.
std::string messageLine(Charset set, int n, std::string_view text);

/// "Messages: N" and the line of each of the N messages whose text is not
/// empty, in number order, of an image as far as its bytes go.
std::string messageListing(Charset set, std::span<const std::uint8_t> bytes);
