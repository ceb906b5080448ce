// The entry point: takes the console, runs the tool and gives the console
// back, whatever way the run ended.
#include <string>

#include "console/run_control.h"
#include "download/port_listing.h"
#include "driver/help.h"
#include "driver/options.h"
#include "driver/sequence.h"
#include "platform/serial_ports.h"
#include "platform/terminal.h"

namespace {

/// The ports the system shows, on standard output, and on standard error
/// where to look for one when it shows none. Opens no port.
void listSerialPorts() {
  const SerialPortsFound found = lookForSerialPorts();
  writeLines(portListing(found));
  const std::string notice = noSerialPortNotice(found);
  if (!notice.empty()) writeDiagnostics("zolmar: " + notice + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tail = commandTail(argc, argv);
  // The version, the help and the ports are text for standard output: no
  // screen, and the terminal is left alone.
  switch (requestOf(tail)) {
    case TailRequest::kVersion:
      writeLines(versionLine());
      return kExitDone;
    case TailRequest::kHelp:
      writeLines(helpText());
      return kExitDone;
    case TailRequest::kPorts:
      listSerialPorts();
      return kExitDone;
    default:
      break;
  }
  Run run;
  int status = kExitFailed;
  try {
    setUpConsole(run);
    runZolmar(run, tail);
  } catch (const RunEnded& ended) {
    status = ended.exitStatus;
  } catch (...) {
    // Nothing but RunEnded should get here; whatever does, the terminal is
    // still given back below and the run counts as failed.
    status = kExitFailed;
    explainFailure(run,
                   "the run ended on an error the tool did not expect: "
                   "report it, with the command line");
  }
  giveConsoleBack(run);
  return status;
}
