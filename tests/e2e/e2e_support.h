// What the end-to-end tests share besides the terminal session: the
// programs under test, the example file, images, the checks of an error
// screen, of the timeout's moment and of a run that gave the terminal back.
#pragma once

#include <chrono>
#include <string>

#include "terminal_session.h"

inline const std::string kZolmar = ZOLMAR_BINARY;
inline const std::string kPressAKey = "Premere un tasto...";
inline const std::string kPrompt =
    "Fornire alimentazione al Terminale ZOLMAR ed attendere...";
inline const std::string kTimeoutMessage =
    "Timeout: il TERMINALE non risponde.";

/// When the timeout screen may come, counted in the time the 20-second
/// timeout was armed (from the prompt on): it is due 19.94 to 19.99 s
/// later, never sooner; a busy machine may take a little longer to show it.
inline constexpr std::chrono::seconds kExpiryEarliest{19};
inline constexpr std::chrono::seconds kExpiryLatest{25};

/// The bytes of a file of the source tree (empty when it is not there).
std::string sourceFile(const std::string& relative);
/// The bytes of examples/DEMO.TXT.
std::string demoSource();

/// An image file of `pages` pages with a slave number and one message.
std::string imageFile(int pages, int slave = 1);

bool contains(const std::string& text, const std::string& part);

/// A pseudo-terminal standing for a serial port; the test holds both ends,
/// which the programs it starts do not inherit.
struct PortDevice {
  PortDevice();
  ~PortDevice();
  PortDevice(const PortDevice&) = delete;
  PortDevice& operator=(const PortDevice&) = delete;

  int master = -1;
  int slave = -1;
  std::string path;  ///< the slave's, "/dev/pts/3"; empty when none was made
};

/// The command name of this test's process, as /proc tells it.
std::string thisCommand();

/// After every end of a run: the terminal settings as they were before the
/// run and the cursor visible again.
void expectTerminalGivenBack(TerminalSession& session);

/// Waits for an error screen: the message on row 22 and the prompt on row
/// 24 and nothing else, with the tool waiting for a key (cursor hidden, raw
/// keyboard). Then `key` ends the run with status 1 and the terminal given
/// back.
void expectErrorScreenAndKey(TerminalSession& session,
                             const std::string& message,
                             const std::string& key = "x");

/// Holds the time the timeout was armed before its screen came to the
/// expiry window.
void expectExpiryWindow(std::chrono::steady_clock::duration armed);
