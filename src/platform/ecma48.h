// ECMA-48 terminals (xterm and its kin, the Linux console): the frames the
// console hands over, as the control sequences that draw them, and the
// bytes the keyboard sends, as keys.
//
// Principles of operation. A frame goes out as the difference between it
// and what the terminal was last sent (Ecma48Screen), built in one buffer,
// so that a counter that changed a thousand times between two frames costs
// one update and the cursor is always known. Keys come from the bytes the
// terminal sends; an ESC alone is the Escape key only once the terminal has
// been quiet for 50 ms, since it also starts the sequences of the keys
// without a character. Pure functions, no system calls: terminal-posix.cc
// drives them with standard output and input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

/// What an ECMA-48 terminal was last sent.
struct Ecma48Screen {
  /// The cells and cursor it shows; a size of 0 is unknown (given back to
  /// the shell, which may have written anything), redrawn whole next time.
  int rows = 0;
  int cols = 0;
  std::vector<std::uint8_t> cells;
  int row = 1;
  int col = 1;
  bool taken = false;        ///< cursor hidden, light grey on black
  bool bellToneSet = false;  ///< the Linux console's bell tone was changed
};

/// A terminal as the tool finds it: taken for blank, cursor home, its own
/// cursor and attributes.
Ecma48Screen ecma48ScreenAsFound(int rows, int cols);

/// After the shell had the terminal: it may show anything, with any cursor
/// and attributes, so the next frame is drawn whole, from taking it on. A
/// bell tone that was set stays set.
void forgetWhatWasShown(Ecma48Screen& shown);

/// The bytes that turn what `shown` says the terminal shows into `frame`:
/// the hidden cursor and the colour when the run takes the terminal, a
/// clear when the frame asks for one (or is of another size), cursor
/// positioning and the changed cells, each as cp437ForTerminal gives it in
/// the frame's set, the cursor put where the frame has it, the bell (with
/// the Linux console's tone first), and, when the frame gives the terminal
/// back, the line break it asks for and the attributes, the tone and the
/// cursor as they were. `shown` becomes what the bytes make.
std::string renderFrame(const Frame& frame, Ecma48Screen& shown);

/// What decodeKey made of the front of the input.
struct DecodedKey {
  std::size_t consumed = 0;  ///< bytes taken from the front
  std::optional<Key> key;    ///< the key they make, if any
};

/// Decodes the first key of `bytes`. `quiet` says the terminal has sent
/// nothing for 50 ms: only then is a lone ESC, or an unfinished sequence,
/// taken as it stands. With nothing decodable yet, consumes nothing.
DecodedKey decodeKey(std::string_view bytes, bool quiet);

/// Silence after which a lone ESC is the Escape key.
constexpr std::int64_t kEscapeQuietNs = 50'000'000;

/// Keyboard bytes on their way to keys.
struct KeyBytes {
  std::string bytes;             ///< read, not yet made into keys
  std::int64_t lastInputNs = 0;  ///< when the last of them came
  bool ended = false;            ///< the input has ended
};

/// Appends every key the bytes make at `nowNs` to `keys` and drops their
/// bytes; an ESC or an unfinished sequence at the end stands as it is once
/// the terminal has been quiet for 50 ms, or the input has ended. True when
/// a key came.
bool takeKeys(KeyBytes& pending, std::int64_t nowNs, std::deque<Key>& keys);

/// When the bytes left undecided make a key on their own (50 ms after the
/// last came); nothing when none are left or the input has ended.
std::optional<std::int64_t> undecidedUntilNs(const KeyBytes& pending);

/// A keyboard that sends bytes, as a key wait reads it.
struct ByteKeyboard {
  /// Waits up to waitNs (0: not at all) and appends the bytes that came;
  /// kNone early when a signal cuts the wait short.
  std::function<InputStatus(std::string& bytes, std::int64_t waitNs)> read;
  std::function<std::int64_t()> nowNs;
};

/// readKeys (terminal.h) over such a keyboard: waits up to waitNs for a
/// key, ending at the moment undecided bytes make one on their own, and
/// early, with no key, when a signal cuts the read short.
InputStatus readKeysFrom(KeyBytes& pending, std::deque<Key>& keys,
                         std::int64_t waitNs, const ByteKeyboard& keyboard);

/// Where sleepUntilInput over such a keyboard stops: the deadline, or
/// earlier the moment undecided bytes make a key on their own.
std::int64_t sleepEndNs(const KeyBytes& pending, std::int64_t deadlineNs);
