// The run record, the console room's: one record of the run, from the
// console taken to the console given back, kept by the console's
// operations (console.h) and the step frame (run_control.h) alike.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "platform/terminal.h"

/// The 20-second countdown while the tool waits for the terminal. Counts
/// whole ticks of the PC clock (base/pc_clock.h) of armed time.
struct TerminalTimeout {
  unsigned period = 364;
  unsigned remaining = 364;
  bool armed = false;
  bool expired = false;
  bool showing = false;
  std::int64_t lastTick = 0;  ///< the tick counted up to, while counting
};

/// How many notices of one kind about one file came (addCountedNotice),
/// and where the line that counts those beyond the bound stands.
struct NoticeTally {
  std::string file;
  std::string kind;
  std::int64_t count = 0;
  std::size_t moreLine = 0;  ///< its index in the notices, once there is one
};

/// What a notice tells of the texts a terminal would get. A doubt (a
/// character replaced, a text cut, a message given again, an image older
/// than its message file) says that they may not be what the file's author
/// meant: a run about to download with one stops before the prompt where
/// someone can answer (stopAtDoubts in console/console.h).
enum class Notice { kNote, kDoubt };

/// The ends that come to a run from outside the flow of its stages.
enum class OutsideEnd {
  kTimeout,  ///< the terminal timeout expired
  kStopped,  ///< a break request, or a request to end (SIGTERM, SIGHUP)
};

/// The run: what the console shows and has taken, the keys, the failure
/// handling, the timeout and what is left to say on standard error, from
/// setUpConsole to giveConsoleBack. Only the main thread touches it.
struct Run {
  // The terminal as found and what was taken of it.
  TerminalFacts terminal;
  Charset charset = Charset::kUtf8;  ///< the one the terminal shows
  bool consoleTaken = false;

  // The frame: the screen model, and what the next frame must bring.
  Screen screen;
  bool clearPending = false;  ///< a clear must precede the next frame
  bool frameStale = false;    ///< the model changed since the last frame
  bool bellPending = false;   ///< the next frame rings the bell
  std::int64_t lastFlushNs = 0;

  // Output that is not a terminal gets plain lines instead of frames.
  Screen loggedScreen;      ///< the screen as the lines last written had it
  bool logPending = false;  ///< the model changed since the log looked

  // The keyboard.
  std::deque<Key> keys;     ///< keys that came, not yet taken
  bool inputEnded = false;  ///< standard input reached its end
  /// When a sleep last found nothing typed, for pollKey to take as its own
  /// look (sleepWatchingKeyboard); -1 once taken.
  std::int64_t keyboardEmptyNs = -1;
  bool breakRequested = false;

  // Failure handling.
  bool handling = false;  ///< a failure screen is being shown

  // The terminal timeout, on the PC clock that starts with the run.
  TerminalTimeout timeout;
  std::int64_t clockOriginNs = 0;

  // What the tool has to say besides its screens: one line each, written
  // to standard error once the console has been given back.
  std::vector<std::string> notices;
  std::vector<NoticeTally> noticeTallies;  ///< of the counted notices
  bool doubtful = false;  ///< a notice of the run is a doubt, written or not
  /// Notices go to standard error as they come, not at the end: standard
  /// error is not the terminal the screens are on, and the compile is over.
  bool noticesAsKnown = false;
  /// The terminal holds standard error's lines below the last frame, given
  /// back for a question (stopAtDoubts): no frame goes to it meanwhile.
  bool screenLent = false;
  /// The notice that says why the run failed, empty until one does. The
  /// first cause stands: a key, a break or a signal that then ends an error
  /// screen adds none.
  std::string failureCause;
  int exitStatus = -1;  ///< as endRun was given it; -1 until then
  /// What the stage at work makes of an end from outside its flow, as the
  /// line that explains it (`by`: "a break request", "SIGTERM", ...; empty
  /// for the timeout). Unset where the run's own line says all there is.
  std::function<std::string(OutsideEnd end, std::string_view by)>
      outsideEndCause;
};
