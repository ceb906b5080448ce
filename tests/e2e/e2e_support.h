// What the end-to-end tests share besides the terminal session: the
// programs under test, the example file, images, and the check that a run
// gave the terminal back.
#pragma once

#include <string>

#include "terminal_session.h"

inline const std::string kZolmar = ZOLMAR_BINARY;
inline const std::string kPressAKey = "Premere un tasto...";
inline const std::string kPrompt =
    "Fornire alimentazione al Terminale ZOLMAR ed attendere...";

/// The bytes of examples/DEMO.TXT.
std::string demoSource();

/// An image file of `pages` pages with a slave number and one message.
std::string imageFile(int pages, int slave = 1);

bool contains(const std::string& text, const std::string& part);

/// After every end of a run: the terminal settings as they were before the
/// run and the cursor visible again.
void expectTerminalGivenBack(TerminalSession& session);
