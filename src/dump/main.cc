// zolmar-dump: the image file's contents on standard output, the causes of
// trouble on standard error, the exit status from the look inside.
#include <string>

#include "base/text.h"
#include "dump/dump.h"
#include "platform/command_line.h"
#include "platform/locale.h"
#include "platform/standard_streams.h"
#include "platform/system_errors.h"

namespace {

/// One line; the names in it are made printable where they are put in, and
/// this keeps one that was not from breaking the line.
void complain(const std::string& what) {
  writeErrorLines("zolmar-dump: " + outsideText(what) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  Charset set = charsetOfCodeset(localeCodeset());
  DumpResult result =
      runDump(commandArguments(argc, argv), set, outputIsTerminal());
  int status = result.exitStatus;
  // The message file of --txt is a file's bytes, with its CR LF line ends
  // already, unless it goes to a terminal; everything else is text for
  // people.
  int error = result.outputIsFile ? writeOutputBytes(result.output)
                                  : writeOutputText(result.output);
  if (error != 0) {
    complain("cannot write the output: " + systemErrorText(error));
    status = kExitTrouble;
  }
  for (const std::string& line : result.diagnostics) complain(line);
  if (result.usageOnError) writeErrorLines(dumpUsage());
  return status;
}
