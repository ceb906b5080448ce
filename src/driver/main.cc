// The entry point: takes the console, runs the tool and gives the console
// back, whatever way the run ended.
#include "console/run_control.h"
#include "driver/options.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  Run run;
  int status = kExitFailed;
  try {
    setUpConsole(run);
    runZolmar(run, commandTail(argc, argv));
  } catch (const RunEnded& ended) {
    status = ended.exitStatus;
  } catch (...) {
    // Nothing but RunEnded should get here; whatever does, the terminal is
    // still given back below and the run counts as failed.
    status = kExitFailed;
  }
  giveConsoleBack(run);
  return status;
}
