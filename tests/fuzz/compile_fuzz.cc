// The whole compile stage over arbitrary message-file bytes, on the fake
// terminal and the fake file system.
//
// Input: one byte that sets the length of the short reads below (16 to
// 1036 bytes), then the bytes of the message file. The compile runs twice,
// reading the file whole and in short reads, and must end the same way
// both times. Each run must end in RunEnded and nothing else:
// - exit 0 with "...OK" and an image file of exactly 28672 bytes whose
//   header holds (page count 1 to 112, slave 1 to 31, bytes 2 to 31 0xFF)
//   and which is 0xFF after its pages;
// - exit 1 with a line-error or failure message on row 22 and no image
//   file;
// and in both cases no file left open and no other file left behind.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "image/image.h"
#include "support/compile_on_fake.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Compiled compileOnce(const Bytes& source, std::size_t readChunk) {
  Compiled outcome =
      compileOnFake(std::string(source.begin(), source.end()), readChunk);
  check(fake::files().openHandles() == 0, "a file was left open");
  std::set<std::string> files;
  for (const auto& [path, node] : fake::files().nodes) {
    if (!node->isDirectory) files.insert(path);
  }
  std::set<std::string> expected = {"COMPILE.TXT"};
  if (outcome.exitStatus == kExitDone) expected.insert("COMPILE.EPR");
  check(files == expected, "files other than the source and image remain");
  return outcome;
}

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Walks bytes of the image: kept out of the coverage instrumentation,
// where it would cost more than the compile itself.
__attribute__((no_sanitize("coverage"))) bool allErased(const Bytes& bytes,
                                                        std::size_t from,
                                                        std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (bytes[i] != 0xFF) return false;
  }
  return true;
}

void checkFinishedImage(const Compiled& outcome) {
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

void checkEndingScreen(const Compiled& outcome) {
  static const std::string kReasons[] = {
      "Istruzione non valida.",
      "Numero SLAVE non valido.",
      "Usare sintassi:   SLAVE 1 \xF6 31",
      "Usare sintassi:   0 \xF6 894 >TESTO",
  };
  const std::string& row = outcome.row22;
  bool lineError = false;
  if (startsWith(row, "Errore: (LINEA = ")) {
    for (const std::string& reason : kReasons) {
      lineError = lineError || row.ends_with("): " + reason);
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
  // Short reads of 16 to 1036 bytes move the ends of the reads across the
  // lines and their CR LF pairs.
  std::size_t shortReads = 16 + 4 * std::size_t{data[0]};
  Bytes source(data + 1, data + size);

  Compiled whole = compileOnce(source, std::numeric_limits<std::size_t>::max());
  check(whole.exitStatus == kExitDone || whole.exitStatus == kExitFailed,
        "the run ended with an exit status other than 0 or 1");
  if (whole.exitStatus == kExitDone) {
    checkFinishedImage(whole);
  } else {
    checkEndingScreen(whole);
  }

  Compiled pieces = compileOnce(source, shortReads);
  check(pieces.exitStatus == whole.exitStatus && pieces.row22 == whole.row22 &&
            pieces.row24 == whole.row24 && pieces.image == whole.image,
        "short reads of the message file changed the result");
  return 0;
}
