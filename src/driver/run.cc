#include "driver/run.h"

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/compile.h"
#include "run/run_control.h"
#include "download/download.h"
#include "driver/options.h"
#include "image/file_failures.h"
#include "image/file_names.h"
#include "image/image_file.h"
#include "platform/files.h"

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

/// The options of the tail, with the name as the files know it.
std::optional<RunOptions> optionsOf(std::string_view tail) {
  std::optional<RunOptions> options = scanOptions(tail);
  if (options) {
    options->fileName =
        withoutShellQuotes(options->fileName, fileNamesHoldQuotes());
  }
  return options;
}

/// The file the first stage reads: NAME.TXT for a compile, NAME.EPR for
/// a download alone.
std::string firstFileOf(const RunOptions& options, const std::string& name) {
  return name + (options.doCompile ? ".TXT" : ".EPR");
}

/// The base name the stages use (typedBaseName): the first stage reads
/// NAME.TXT for a compile, NAME.EPR for a download alone.
std::string baseNameOf(Run& run, const RunOptions& options) {
  if (!withoutExtension(options.fileName)) return options.fileName;
  return runStep(run, [&] {
    return typedBaseName(options.fileName,
                         options.doCompile ? ".TXT" : ".EPR");
  });
}

/// Options typed after the name ("/C PRESSA7 /1") are part of it. When no
/// file has that name, the failure says so as the stage would, and its
/// cause says where the options go.
void checkOptionsAfterName(Run& run, std::string_view tail,
                           const RunOptions& options,
                           const std::string& baseName) {
  const std::optional<std::string> command = optionsFirstCommand(tail, options);
  if (!command) return;
  const std::string firstFile = firstFileOf(options, baseName);
  runStep(run, [&] {
    try {
      if (findFile(firstFile)) return;
      fail(failure::kFileNotFound, fileCause(firstFile, ENOENT));
    } catch (Failure& failed) {
      // Caught only to be raised on with its cause made longer.
      if (failed.code == failure::kFileNotFound ||
          failed.code == failure::kPathNotFound) {
        failed.cause += "; options go before the name: " + *command;
      }
      throw;
    }
  });
}

}  // namespace

void runZolmar(Run& run, std::string_view tail) {
  installFailureHandler(run);
  setUpTimeout(run, 20);
  if (requestOf(tail) == TailRequest::kUsage) showUsage(run);

  const std::optional<RunOptions> options =
      runStep(run, [&] { return optionsOf(tail); });
  if (!options) {
    explainFailure(run,
                   "no option (/C, /1 to /4) before the name: the command "
                   "line is \"zolmar [/C] [/n] NAME\", as in \"zolmar /C /1 "
                   "DEMO\"");
    showErrorScreen(run,
                    "Errore: /opzioni non trovate prima del nome del file.",
                    Disarm::kNowhere);
  }
  const std::string baseName = baseNameOf(run, *options);
  checkOptionsAfterName(run, tail, *options, baseName);
  if (options->doCompile) compile(run, baseName);
  writeNoticesSoFar(run);
  if (const int port = chosenPort(*options); port != 0) {
    if (!options->doCompile) noteImageOlderThanMessageFile(run, baseName);
    download(run, baseName, port);
  }
  endRun(run, kExitDone);
}
