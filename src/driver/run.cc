#include "driver/run.h"

#include <array>
#include <optional>
#include <string_view>

#include "compiler/compile.h"
#include "console/run_control.h"
#include "download/download.h"
#include "driver/options.h"

namespace {

/// The usage screen, one line each, shown for an empty command line. The
/// help line says "(n=1/2)" although "/1" to "/4" are accepted; that is the
/// text users of the tool know.
constexpr std::array<std::string_view, 11> kUsageLines = {
    "",
    "ZOLMAR [/C] [/n] NomeFile",
    "",
    "Lista comandi:",
    "/C          Compila il file NomeFile.TXT generando il file NomeFile.EPR",
    "/n          Trasferisce NomeFile.EPR sulla FLASH-EPROM tramite COMn "
    "(n=1/2)",
    "NomeFile    Nome del file senza estensione .TXT",
    "",
    "Esempio:",
    "ZOLMAR /C /1 DEMO",
    "Compila DEMO.TXT e trasferisce DEMO.EPR tramite la COM1",
};

[[noreturn]] void showUsage(Run& run) {
  clearScreen(run);
  for (std::string_view line : kUsageLines) {
    writeText(run, line);
    newLine(run);
  }
  endRun(run, kExitDone);
}

}  // namespace

void runZolmar(Run& run, std::string_view tail) {
  installFailureHandler(run);
  setUpTimeout(run, 20);
  if (tail.empty()) showUsage(run);

  const std::optional<RunOptions> options =
      runStep(run, [&] { return scanOptions(tail); });
  if (!options) {
    showErrorScreen(run,
                    "Errore: /opzioni non trovate prima del nome del file.",
                    Disarm::kNowhere);
  }
  if (options->doCompile) compile(run, options->fileName);
  if (const int port = chosenPort(*options); port != 0) {
    download(run, options->fileName, port);
  }
  endRun(run, kExitDone);
}
