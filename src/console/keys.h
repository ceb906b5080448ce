// Turning the bytes a terminal sends into keys.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// One key: a text of one character (Escape is 27, Ctrl+C is 3, Enter 13) or
/// of two (0 followed by the PC scan code of a key without a character).
using Key = std::string;

inline const Key kEscapeKey = Key(1, '\x1b');

/// What decodeKey made of the front of the input.
struct DecodedKey {
  std::size_t consumed = 0;  ///< bytes taken from the front
  std::optional<Key> key;    ///< the key they make, if any
};

/// Decodes the first key of `bytes`. `quiet` says the terminal has sent
/// nothing for 50 ms: only then is a lone ESC, or an unfinished sequence,
/// taken as it stands. With nothing decodable yet, consumes nothing.
DecodedKey decodeKey(std::string_view bytes, bool quiet);
