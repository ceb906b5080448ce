#include "driver/sequence.h"

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "compiler/compile.h"
#include "console/run_control.h"
#include "download/download.h"
#include "download/port_refusal.h"
#include "driver/driver_steps.h"
#include "driver/options.h"
#include "files/file_failures.h"
#include "files/file_names.h"
#include "files/paths.h"
#include "image/image_file.h"
#include "platform/command_line_words.h"
#include "platform/files.h"
#include "platform/port_variable.h"
#include "platform/serial.h"
#include "platform/serial_refusal.h"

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

std::string unknownPortCause(const UnknownPortOption& unknown) {
  return unknownPortOptionCause(unknown.typed, unknown.number, unknown.command,
                                userTerms(), firstUsbSerialDevice());
}

/// A compile or download run tells of each variable that the user meant
/// for a port but named with a blank, since the port keeps its device
/// without a word.
void noteBlankNamedPortVariables(Run& run) {
  for (const EnvironmentVariable& variable : blankNamedPortVariables()) {
    addNotice(run,
              blankNamedVariableNotice(
                  variable.name, portOfBlankNamedVariable(variable.name),
                  portVariableDevice(variable.value, fileNamesHoldQuotes()),
                  userTerms()));
  }
}

/// The options of the tail, the name without the quotes that cmd leaves in
/// it (withoutShellQuotes), as the files know it.
std::optional<RunOptions> optionsOf(std::string_view tail) {
  std::optional<RunOptions> options = scanOptions(tail);
  if (options) {
    options->fileName =
        withoutShellQuotes(options->fileName, fileNamesHoldQuotes());
  }
  return options;
}

/// The extension of the file the first stage reads: NAME.TXT for a
/// compile, NAME.EPR for a download alone.
std::string_view firstExtensionOf(const RunOptions& options) {
  return options.doCompile ? ".TXT" : ".EPR";
}

/// The base name the stages are given: the name typed, less an extension
/// typed with it where typedBaseName takes it off.
std::string baseNameOf(Run& run, const RunOptions& options) {
  if (!withoutExtension(options.fileName)) return options.fileName;
  return runStep(run, driver_step::kFindBaseName, [&] {
    return typedBaseName(options.fileName, firstExtensionOf(options));
  });
}

/// The path of the file asked for as found, or nothing; a folder that
/// cannot be looked into counts as holding nothing.
std::optional<std::string> foundQuietly(const std::string& askedName) {
  try {
    return findFile(askedName);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

/// The other file of the pair, when it is there, and the command line that
/// takes it: the message file of a download alone, the image of a compile
/// that goes on to a download.
std::string otherFileAdvice(const RunOptions& options,
                            const std::string& baseName) {
  if (!options.doCompile) {
    const std::optional<std::string> messageFilePath =
        foundQuietly(baseName + ".TXT");
    if (!messageFilePath) return "";
    return "; " + finalComponentOf(*messageFilePath) +
           " is there: add /C to compile it first";
  }
  if (chosenPort(options) == 0) return "";
  const std::optional<std::string> imageFilePath =
      foundQuietly(baseName + ".EPR");
  if (!imageFilePath) return "";
  return "; " + finalComponentOf(*imageFilePath) +
         " is there: leave out /C to download it as it is";
}

/// The first stage's file is looked for before the stage starts, so that
/// the cause of a missing one can say what to type: a port option the tool
/// does not have ("/C /7 DEMO" looks for "/7 DEMO.TXT"), the options typed
/// after the name ("/C PRESSA7 /1", which are part of it), the other file
/// of the pair. The failure is the one the stage would raise.
void checkFirstFile(Run& run, std::string_view tail, const RunOptions& options,
                    const std::string& baseName) {
  const std::string firstFileName =
      baseName + std::string(firstExtensionOf(options));
  runStep(run, driver_step::kLookForOptionsAfterName, [&] {
    try {
      if (findFile(firstFileName)) return;
      fail(failure::kFileNotFound, missingFileCause(firstFileName) +
                                       otherFileAdvice(options, baseName));
    } catch (Failure& failed) {
      // Caught only to be raised on with a cause that says more.
      if (failed.code != failure::kFileNotFound &&
          failed.code != failure::kPathNotFound) {
        throw;
      }
      if (std::optional<UnknownPortOption> unknown = unknownPortOption(tail)) {
        failed.cause = unknownPortCause(*unknown);
      } else if (std::optional<std::string> command =
                     optionsFirstCommand(tail, options)) {
        failed.cause +=
            "; options go before the name: " + outsideText(*command);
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
      runStep(run, driver_step::kReadOptions, [&] { return optionsOf(tail); });
  if (!options) {
    const std::optional<UnknownPortOption> unknown = unknownPortOption(tail);
    explainFailure(run, unknown ? unknownPortCause(*unknown)
                                : "no option (/C, /1 to /4) before the name: "
                                  "the command line is \"zolmar [/C] [/n] "
                                  "NAME\", as in \"zolmar /C /1 DEMO\"");
    showErrorScreen(run,
                    "Errore: /opzioni non trovate prima del nome del file.",
                    Disarm::kNowhere);
  }
  noteBlankNamedPortVariables(run);
  const std::string baseName = baseNameOf(run, *options);
  checkFirstFile(run, tail, *options, baseName);
  if (options->doCompile) compile(run, baseName);
  writeNoticesSoFar(run);
  if (const int port = chosenPort(*options); port != 0) {
    if (!options->doCompile) noteImageOlderThanMessageFile(run, baseName);
    download(run, baseName, port);
  }
  endRun(run, kExitDone);
}
