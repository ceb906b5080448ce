// Runs a program the way a user would: in a pseudo-terminal (of 80x25
// unless a test asks for another size), its output read back as a screen
// through libvterm.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

/// A scratch working folder, removed with everything in it when destroyed.
struct ScratchFolder {
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  /// Writes `bytes` to a file of the folder.
  void write(const std::string& name, const std::string& bytes) const;
  /// The whole content of a file of the folder, or nothing when it is absent.
  std::optional<std::string> read(const std::string& name) const;

  std::filesystem::path path;
};

/// How long a wait for the program may take before the test gives up. Each
/// wait is generous; the program is normally far faster.
inline constexpr std::chrono::seconds kDeadline{20};

/// The rows and columns of a pseudo-terminal's window.
struct WindowSize {
  unsigned short rows = 25;
  unsigned short cols = 80;
};

/// One run of a program in a pseudo-terminal: a child in its own session
/// with the pseudo-terminal as its controlling terminal and standard input
/// and output, and its standard error in a pipe of its own, so that what
/// it says there is read apart from the screen; the parent keeps the master
/// for the screen and the keys and the slave to read the terminal settings,
/// also after the child has gone. Owns the pseudo-terminal, the pipe, the
/// child and the libvterm screen.
class TerminalSession {
 public:
  /// Starts `program` with `args` in `folder` with TERM=xterm and
  /// LANG=C.UTF-8, every COM port pointing to a path that does not exist.
  /// `environment` entries ("NAME=value") are added last and replace an
  /// entry of the same name, a COM port's included. The window is `size`.
  TerminalSession(const std::string& program,
                  const std::vector<std::string>& args,
                  const std::filesystem::path& folder,
                  const std::vector<std::string>& environment = {},
                  WindowSize size = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  /// Sends bytes as if typed.
  void type(const std::string& keys);

  /// Reads output until `done` holds; false when the deadline passed first.
  bool waitFor(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = kDeadline);
  /// Reads output until `row` (1-based) reads `text`.
  bool waitForRow(int row, const std::string& text,
                  std::chrono::milliseconds deadline = kDeadline);

  /// Reads output until the child has ended, then returns its exit status
  /// (-1 when it did not end in time or was killed by a signal).
  int waitForExit();
  bool running();

  /// Everything the child wrote to standard error, once it has ended (read
  /// until the pipe's end, at most a deadline).
  std::string standardError();

  pid_t pid() const { return child_; }
  /// Sends a signal to the child, as kill(1) would.
  void signal(int number);
  /// Waits until a signal sent to the child is no longer pending: its
  /// handler has run, or is the next thing the child runs. False when it
  /// stayed pending until the deadline.
  bool waitUntilDelivered(int number);
  /// Reads output until the child has stopped (SIGSTOP or the like); false
  /// when it did not stop in time or ended instead.
  bool waitUntilStopped();
  /// Closes the master side, as a terminal window being closed does: the
  /// kernel hangs the terminal up. The screen is no longer read after it.
  void hangUp();
  /// Blanks the screen the test reads, as if someone else had drawn over
  /// it, so that only what the program writes afterwards shows.
  void forgetScreen();

  /// A row of the window, from 1, as UTF-8, trailing blanks removed.
  std::string row(int row) const;
  bool cursorVisible() const { return cursorVisible_; }

  termios settingsAtStart() const { return atStart_; }
  /// The terminal's settings now, read on the slave side.
  termios settingsNow() const;

 private:
  /// Feeds what output is there to libvterm, waiting up to `waitMs` for it,
  /// and takes what standard error holds.
  void pump(int waitMs);
  /// Takes what the standard error pipe holds without waiting; false at
  /// its end.
  bool takeErrors();

  int master_ = -1;
  int errors_ = -1;  ///< the read end of the child's standard error
  std::string errorText_;
  int slave_ = -1;
  pid_t child_ = -1;
  WindowSize size_;
  int exitStatus_ = -1;
  bool exited_ = false;
  termios atStart_{};
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
};

/// The result of a run with standard output and error pipes and standard
/// input /dev/null.
struct PipedRun {
  std::string output;
  std::string errors;
  int exitStatus = -1;
};

/// `environment` as for TerminalSession.
PipedRun runPiped(const std::string& program,
                  const std::vector<std::string>& args,
                  const std::filesystem::path& folder,
                  const std::vector<std::string>& environment = {});

/// Whether two terminal settings agree in every mode, character and speed.
bool sameSettings(const termios& a, const termios& b);
