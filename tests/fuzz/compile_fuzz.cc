// The whole compile stage over arbitrary message-file bytes, on the fake
// terminal and the fake file system.
//
// Input: see message_file_input.h; the short reads are 16 to 1036 bytes
// long. The compile runs twice, reading the file whole and in short reads,
// and must end the same way both times (a file that fits in one short read
// is read alike both times, and compiled once). Each run must end in
// RunEnded or return, and nothing else:
// - exit 0 with "...OK" and an image file of exactly 28672 bytes whose
//   header holds (page count 1 to 112, slave 1 to 31, bytes 2 to 31 0xFF)
//   and which is 0xFF after its pages;
// - exit 1 with a line-error or failure message on row 22 and no image
//   file;
// and in both cases no file left open and no other file left behind, and
// notices for standard error that are lines of printable ASCII, the same
// both times. How the lines are read is held to the rules by
// message_file_fuzz.cc.
//
// What an input costs is one or two compiles, so the harness adds little:
// no frames are drawn and the console is not given back (the checks read
// the screen model and the notices), the image is moved out of the fake
// file rather than copied, a successful compile returns instead of
// unwinding through endRun, and the fakes are emptied after each input.
// The code that runs alike for every input is left out of the coverage
// instrumentation (coverage-ignore.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "compiler/compile.h"
#include "image/image.h"
#include "message_file_input.h"

namespace {

/// How one compile ended.
struct Outcome {
  int exitStatus = -1;
  std::string row22;
  std::string row24;
  Bytes image;
  std::vector<std::string> notices;  ///< the lines for standard error
};

Outcome compileOnce(std::size_t readChunk) {
  Run run;
  startRun(run, readChunk);
  Outcome outcome;
  outcome.exitStatus = exitStatusOf([&] {
    compile(run, "FUZZ");
    return kExitDone;  // what endRun would throw for main to catch
  });
  // The console is not given back: that would only draw the screen and
  // write the notices, which are looked at here.
  outcome.row22 = rowText(run.screen, 22);
  outcome.row24 = rowText(run.screen, 24);
  outcome.notices = std::move(run.notices);
  checkNotices(outcome.notices);
  if (auto image = fake::files().nodes.find(kImage);
      image != fake::files().nodes.end()) {
    outcome.image = std::move(image->second->bytes);
  }

  check(fake::files().openHandles() == 0, "a file was left open");
  std::size_t files = 0;
  for (const auto& [path, node] : fake::files().nodes) {
    files += node->isDirectory ? 0 : 1;
  }
  bool imageWritten = fake::files().nodes.count(kImage) != 0;
  check(fake::files().nodes.count(kSource) == 1 &&
            imageWritten == (outcome.exitStatus == kExitDone) &&
            files == 1 + std::size_t{imageWritten},
        "files other than the source and image remain");
  return outcome;
}

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

/// Whether bytes [from, to) of the image are all 0xFF: one compare of the
/// whole range, where a loop would cost more than the compile itself.
bool allErased(const Bytes& bytes, std::size_t from, std::size_t to) {
  static const Bytes erased(kImageSize, 0xFF);
  return to <= bytes.size() && from <= to &&
         std::memcmp(bytes.data() + from, erased.data(), to - from) == 0;
}

void checkFinishedImage(const Outcome& outcome) {
  const Bytes& image = outcome.image;
  check(image.size() == kImageSize, "the image file is not 28672 bytes");
  check(image[0] >= 1 && image[0] <= 112, "page count outside 1 to 112");
  check(image[1] >= 1 && image[1] <= 31, "slave number outside 1 to 31");
  check(allErased(image, 2, 32), "header bytes 2 to 31 are not 0xFF");
  check(allErased(image, image[0] * kPageSize, image.size()),
        "a byte after the last page is not 0xFF");
  check(
      startsWith(outcome.row24, "LINEA = ") && outcome.row24.ends_with("...OK"),
      "row 24 does not end with the count and ...OK");
}

void checkEndingScreen(const Outcome& outcome) {
  static const std::string kReasonEnds[] = {
      "): Istruzione non valida.",
      "): Numero SLAVE non valido.",
      "): Usare sintassi:   SLAVE 1 \xF6 31",
      "): Usare sintassi:   0 \xF6 894 >TESTO",
  };
  const std::string& row = outcome.row22;
  bool lineError = false;
  if (startsWith(row, "Errore: (LINEA = ")) {
    for (const std::string& end : kReasonEnds) {
      lineError = lineError || row.ends_with(end);
    }
  }
  bool failureScreen = startsWith(row, "Errore fatale (");
  check(lineError || failureScreen,
        "exit 1 without a line-error or failure message on row 22");
  check(outcome.image.empty(), "an image file written by a failed compile");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  // Short reads move the ends of the reads across the lines, their CR LF
  // pairs and UTF-8 characters.
  std::size_t shortReads = 16 + 4 * std::size_t{data[0]};
  Bytes file = messageFileOf(data, size);
  startInput(file);
  Outcome whole = compileOnce(std::numeric_limits<std::size_t>::max());
  check(whole.exitStatus == kExitDone || whole.exitStatus == kExitFailed,
        "the run ended with an exit status other than 0 or 1");
  if (whole.exitStatus == kExitDone) {
    checkFinishedImage(whole);
  } else {
    checkEndingScreen(whole);
  }

  // A file that fits in one short read is read the same way both times.
  if (file.size() > shortReads) {
    Outcome pieces = compileOnce(shortReads);
    check(pieces.exitStatus == whole.exitStatus &&
              pieces.row22 == whole.row22 && pieces.row24 == whole.row24 &&
              pieces.image == whole.image && pieces.notices == whole.notices,
          "short reads of the message file changed the result");
  }

  endInput();
  return 0;
}
