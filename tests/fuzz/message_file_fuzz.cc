// The message-file reader over arbitrary bytes, held to the reading rules
// written out plainly in tests/support/message_file_rules.h: the data split
// at every CR LF, lone CR and lone LF.
//
// Input: see message_file_input.h; the short reads are 1 to 256 bytes
// long, so that they split CR LF pairs, byte-order marks and UTF-8
// characters anywhere. The file is read as the compile stage reads it,
// whole and in short reads. Both times the lines must be those of the
// rules (with failure 15 where a line is too long, after the lines before
// it), with the same notices, lines of printable ASCII; and a DOS file,
// whose data holds a CR, no lone LF and is not converted, must give the
// lines of the old rule, which it has always given.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "message_file_input.h"
#include "support/message_file_rules.h"

namespace {

/// How one reading of the file ended.
struct Outcome {
  int exitStatus = -1;
  std::string row22;
  std::vector<std::string> lines;
  std::vector<std::string> notices;
};

Outcome readOnce(std::size_t readChunk) {
  Run run;
  startRun(run, readChunk);
  Outcome outcome;
  outcome.exitStatus = exitStatusOf([&] {
    MessageFileReader reader;
    openMessageFile(run, reader, "FUZZ");
    while (!atEnd(run, reader)) {
      outcome.lines.push_back(readLine(run, reader));
    }
    closeMessageFile(reader);
    return kExitDone;
  });
  outcome.row22 = rowText(run.screen, 22);
  outcome.notices = std::move(run.notices);
  checkNotices(outcome.notices);
  check(fake::files().openHandles() == 0, "the message file was left open");
  return outcome;
}

bool sameReading(const Outcome& outcome, const Reading& reading) {
  bool ending = reading.tooLong ? outcome.exitStatus == kExitFailed &&
                                      outcome.row22 == "Errore fatale (15)"
                                : outcome.exitStatus == kExitDone;
  return ending && outcome.lines == reading.lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::size_t shortReads = 1 + std::size_t{data[0]};
  Bytes file = messageFileOf(data, size);
  std::string_view text = textOf(file);
  startInput(file);

  Reading expected = linesOf(text);
  Outcome whole = readOnce(std::numeric_limits<std::size_t>::max());
  check(sameReading(whole, expected), "the lines differ from the rules");
  if (isDosFile(text) && !text.starts_with("\xEF\xBB\xBF")) {
    Reading dos = dosLinesOf(text);
    check(dos.tooLong == expected.tooLong && dos.lines == expected.lines,
          "a DOS file read otherwise than by the old rule");
  }

  if (file.size() > shortReads) {
    Outcome pieces = readOnce(shortReads);
    check(pieces.exitStatus == whole.exitStatus &&
              pieces.row22 == whole.row22 && pieces.lines == whole.lines &&
              pieces.notices == whole.notices,
          "short reads of the message file changed the lines or notices");
  }
  endInput();
  return 0;
}
