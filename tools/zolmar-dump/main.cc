// zolmar-dump: the image file's contents on standard output, the causes of
// trouble on standard error, the exit status from the look inside.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "dump.h"
#include "platform/command_line.h"
#include "platform/locale.h"

namespace {

void complain(const std::string& what) {
  std::fprintf(stderr, "zolmar-dump: %s\n", what.c_str());
}

/// False, with errno, when standard output did not take it all.
bool writeOutput(const std::string& bytes) {
  bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  return std::fflush(stdout) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The message file that --txt writes has its CR LF line ends already; a
  // text-mode stream would make them CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  Charset set = charsetOfCodeset(localeCodeset());
  DumpResult result = runDump(commandArguments(argc, argv), set);
  int status = result.exitStatus;
  if (!writeOutput(result.output)) {
    complain(std::string("cannot write the output: ") + std::strerror(errno));
    status = kExitTrouble;
  }
  for (const std::string& line : result.diagnostics) complain(line);
  if (result.usageOnError) std::fputs(std::string(dumpUsage()).c_str(), stderr);
  return status;
}
