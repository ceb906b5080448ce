/*
 * Turns code page 437 text into text of the chosen character set, escaping what cannot be shown,
 * and builds the numbered message list from it, with one shared loop behind both the plain and the
 * quoted form.
 */
#include "image/image_listing.h"

#include <cstdio>

#include "image/image.h"

namespace {

std::string escaped(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

std::string shown(Charset set, std::string_view text, bool quoted) {
  std::string out;
  // Unsigned, because a plain char may be signed, and then no byte would reach 0x80.
  for (unsigned char byte : text) {
    // Doubled so that a backslash in the text cannot be taken for the start of an escape.
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x80) {
      std::string character = cp437InCharset(set, byte);
      // An empty result means that the set lacks the character: 0xB3 in Latin-1 becomes \xB3.
      out += character.empty() ? escaped(byte) : character;
    } else if (byte < 0x20 || byte == 0x7F || (quoted && byte == '"')) {
      out += escaped(byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace

std::string listingText(Charset set, std::string_view text) {
  return shown(set, text, false);
}

std::string quotedListingText(Charset set, std::string_view text) {
  return '"' + shown(set, text, true) + '"';
}

std::string messageLine(Charset set, int n, std::string_view text) {
  return std::to_string(n) + " >" + listingText(set, text) + "\n";
}

std::string messageListing(Charset set, std::span<const std::uint8_t> bytes) {
  // Collected apart, since the count stands before the lines but is known only after the last
  // slot.
  std::string lines;
  int count = 0;
  for (int n = 0; n < kMessageCount; ++n) {
    std::string_view text = slotText(bytes, n);
    if (text.empty()) continue;
    ++count;
    lines += messageLine(set, n, text);
  }
  return "Messages: " + std::to_string(count) + "\n" + lines;
}
