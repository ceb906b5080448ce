// The limits that more than one room states: the one that keeps to a limit
// and the one that explains a failure met at it take the number from here.
#pragma once

#include <cstddef>

/// The longest line of a message file, in bytes of the text it gives
/// (after any conversion); a longer one ends the compile with failure 15.
constexpr std::size_t kMaxLineLength = 32750;

/// The bytes the serial link holds that the tool has not asked for yet; one
/// more is failure 69.
constexpr std::size_t kReceiveCapacity = 256;
