// One whole compile stage on the fake terminal and the fake file system:
// message-file bytes in, the image file's bytes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "compiler/compile.h"
#include "console/run_control.h"
#include "platform/fake_files.h"
#include "platform/fake_terminal.h"

/// How a compile ended.
struct Compiled {
  int exitStatus = -1;
  std::string row22;                ///< where an error screen puts its message
  std::string row24;                ///< the line counter and "...OK"
  std::vector<std::uint8_t> image;  ///< empty when none was written
};

/// Compiles the bytes as COMPILE.TXT into COMPILE.EPR on fresh fakes, the
/// message file handed out at most `readChunk` bytes a read. Standard input
/// has ended, so an error screen's key wait ends at once.
inline Compiled compileOnFake(
    const std::string& source,
    std::size_t readChunk = std::numeric_limits<std::size_t>::max()) {
  fake::resetFiles();
  fake::files().addFile("COMPILE.TXT", source);
  fake::files().readChunk = readChunk;
  fake::resetTerminal();
  fake::terminal().inputEnds = true;
  Run run;
  Compiled compiled;
  setUpConsole(run);
  installFailureHandler(run);
  setUpTimeout(run, 20);
  try {
    compile(run, "COMPILE");
    endRun(run, kExitDone);
  } catch (const RunEnded& ended) {
    compiled.exitStatus = ended.exitStatus;
  }
  giveConsoleBack(run);
  compiled.row22 = rowText(run.screen, 22);
  compiled.row24 = rowText(run.screen, 24);
  compiled.image = fake::files().bytesOf("COMPILE.EPR");
  return compiled;
}
