// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The scanned command tail: filled by scanOptions, its name then made the
/// one the files know (the run sequence's optionsOf), read-only afterwards.
struct RunOptions {
  bool doCompile = false;
  bool port1 = false;
  bool port2 = false;
  bool port3 = false;
  bool port4 = false;
  std::int16_t lastOptionPos = -2;  ///< 1-based, of the right-most option
  /// The name after the right-most option: as typed, letter case and an
  /// extension typed with it kept, until the run sequence takes off the
  /// quotes cmd leaves in it (withoutShellQuotes). The stages get its base
  /// name (typedBaseName), which may lose that extension.
  std::string fileName;
};

/// What follows the program name, leading spaces removed: the command line
/// as typed where the system keeps it so (tailOfCommandLine), else the
/// arguments joined with single spaces.
std::string commandTail(int argc, const char* const* argv);

/// What follows the program name in a command line as typed, leading spaces
/// removed. The program name ends as DOS ended it (dosProgramNameLength):
/// right after "zolmar" or "zolmar.exe" before a "/", else at the first
/// space or tab outside double quotes, as Windows reads it; the quotes are
/// not part of the tail.
std::string tailOfCommandLine(std::string_view line);

/// What a whole tail asks for: a run, the usage screen (nothing or "/?"),
/// the help text ("--help", "-h"), the version line ("--version", "-V") or
/// the list of ports ("--ports"). Blanks after the word are ignored: cmd
/// keeps the one before a ">" or "|" ("zolmar /? > uso.txt").
enum class TailRequest { kRun, kUsage, kHelp, kVersion, kPorts };
TailRequest requestOf(std::string_view tail);

/// "zolmar 0.2.0" and a line feed, for standard output.
std::string versionLine();

/// The options and file name of a non-empty tail; nothing when the tail
/// holds no option.
///
/// The tail is read word by word, words separated by spaces (a tab belongs
/// to its word). Each leading word made only of option texts ("/C",
/// "/c/1/3") gives its options. The first word that is not starts the name;
/// it gives the option texts at its own start only when the rest of it
/// holds no "/" ("/CDEMO" is /C and DEMO, "/2024/DEMO" is a name), and none
/// when it holds a port option the tool does not have ("/12" is no /1 and
/// 2: see unknownPortOption). The name
/// is the rest of the tail after the right-most option taken, trimmed of
/// spaces.
std::optional<RunOptions> scanOptions(std::string_view tail);

/// For a name whose last words, separated by blanks, are all options, the
/// command line that puts those options before the name: of the tail
/// "/C PRESSA7 /1", "zolmar /C /1 PRESSA7" (the options typed before the
/// name, those typed after it, the rest of the name). Nothing for any
/// other name.
std::optional<std::string> optionsFirstCommand(std::string_view tail,
                                               const RunOptions& options);

/// A port option the tool does not have ("/7": COM5 to COM99), typed where
/// an option could stand, and the command that reaches that port through
/// /1 instead.
struct UnknownPortOption {
  std::string typed;    ///< "/7", as typed
  int number = 0;       ///< 7
  std::string command;  ///< "zolmar /C /1 DEMO": the options but the ports
                        ///< typed with it, /1, the rest ("NAME" for none)
};

/// The first word of the tail's leading options, or the first word after
/// them, that is made of option texts and "/N" with N from 5 to 99 and holds
/// one of those ("/7", "/c/12"); nothing when there is none. scanOptions
/// takes no option of such a word: it starts the name.
std::optional<UnknownPortOption> unknownPortOption(std::string_view tail);

/// The lowest port number given, 0 when none.
int chosenPort(const RunOptions& options);
