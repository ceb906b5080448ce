/*
 * Joins three conditions on the window with one on unread text.
 */
#include "platform/console_window.h"

bool waitsForKeyBeforeClosing(const ConsoleWindowEnd& end) {
  return end.processes == 1 && end.outputIsConsole && end.inputIsConsole &&
         (!end.keyAfterLastScreen || end.linesAfterLastKey);
}
