// Standard output and error on POSIX systems: the terminal takes the
// locale's bytes, so text and a file's bytes go alike, through stdio.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/standard_streams.h"

bool outputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

int writeOutputBytes(std::string_view bytes) {
  errno = 0;
  bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (std::fflush(stdout) == 0 && written) return 0;
  return errno != 0 ? errno : EIO;
}

int writeOutputText(std::string_view utf8) { return writeOutputBytes(utf8); }

void writeErrorLines(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}
