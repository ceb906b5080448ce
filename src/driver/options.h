// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The scanned command tail; filled once, read-only afterwards.
struct RunOptions {
  bool doCompile = false;
  bool port1 = false;
  bool port2 = false;
  bool port3 = false;
  bool port4 = false;
  std::int16_t lastOptionPos = -2;  ///< 1-based, of the right-most option
  std::string fileName;             ///< as typed, without extension
};

/// The arguments after the program name joined with single spaces, leading
/// spaces removed.
std::string commandTail(int argc, const char* const* argv);

/// The options and file name of a non-empty tail; nothing when the tail
/// holds no option.
std::optional<RunOptions> scanOptions(std::string_view tail);

/// The lowest port number given, 0 when none.
int chosenPort(const RunOptions& options);
