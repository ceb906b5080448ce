// Whether a run's console window waits for a key before it closes.
//
// A console window that the system made for the tool alone (the tool
// started from Explorer) closes the moment the tool ends, so a screen
// nobody answered with a key (the usage screen, a compile that worked)
// would flash by unread, and so would a line on standard error written
// after the key that answered an error screen (the cause of the failure).
// Such a window has the tool as its one process; a Command Prompt,
// PowerShell or a script shares its window with the tool, and the screen
// stays there after the end. Pure code, no system calls, so that
// terminal-win32.cc's decision is tested on every system.
#pragma once

/// What the end of a run knows of its console window.
struct ConsoleWindowEnd {
  /// The processes attached to the console (GetConsoleProcessList), the
  /// tool included; 0 where the system could not tell.
  unsigned processes = 0;
  bool outputIsConsole = false;
  bool inputIsConsole = false;
  /// A key was taken after the screen last changed: the reader answered
  /// the last screen, as at the key wait of an error screen or with Escape.
  bool keyAfterLastScreen = false;
  /// Standard error got lines after the last key was taken: nobody has had
  /// a key's time to read them.
  bool linesAfterLastKey = false;
};

/// True where the window was made for the tool alone, shows the last
/// screen, can give a key, and nobody pressed one since that screen came
/// or since the last lines on standard error.
bool waitsForKeyBeforeClosing(const ConsoleWindowEnd& end);
