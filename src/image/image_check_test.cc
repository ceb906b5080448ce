/*
 * Checks the fault texts, their order and whether each stops a download. Images are built with the
 * real image functions, then damaged by changing single bytes or cutting the end. A table runs the
 * cases that need only bytes; the file that goes on past the image has its own test, since it
 * needs the extra flag.
 */
#include "image/image_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image.h"
#include "support/image_bytes.h"

namespace {

using image_bytes::Bytes;
using image_bytes::cut;
using image_bytes::with;

/// An image as a compile writes it: `pages` pages, slave 1, the messages.
Bytes compiled(int pages,
               const std::vector<std::pair<int, std::string>>& messages = {}) {
  EpromImage image = createImage();
  for (const auto& [n, text] : messages) putMessage(image, n, text);
  // Set directly and not through finishPageCount, so that a case can have a count that is out of
  // range or too low for its messages.
  image.bytes[kPageCountByte] = static_cast<std::uint8_t>(pages);
  return Bytes(image.bytes.begin(), image.bytes.end());
}

// The two lists run in parallel: entry i of stops belongs to entry i of faults.
struct Case {
  const char* name;
  Bytes bytes;
  std::vector<std::string> faults;  ///< what each says
  std::vector<bool> stops;          ///< whether each stops a download
};

TEST(ImageCheckTest, NamesEachFaultAndWhetherItStopsADownload) {
  // Each case lists all its faults, so an extra one or a changed order fails too. The file cut to
  // 2 bytes still has its page count and slave judged, while its absent reserved bytes give no
  // fault.
  const Case cases[] = {
      {"as a compile writes it", compiled(1, {{0, "PRONTA"}}), {}, {}},
      {"empty", {}, {"the file is empty"}, {true}},
      {"a header cut short",
       cut(with(compiled(1), 1, 0), 2),
       {"the file is 2 bytes long, less than the 32-byte header",
        "page count 1 needs 256 bytes, but the file is 2 bytes long",
        "slave 0, not 1 to 31"},
       {true, true, true}},
      {"fewer bytes than the pages",
       cut(compiled(3), 700),
       {"the file is 700 bytes long, not 28672",
        "page count 3 needs 768 bytes, but the file is 700 bytes long"},
       {false, true}},
      {"page count 0", compiled(0), {"page count 0, not 1 to 112"}, {true}},
      {"page count 113",
       compiled(113),
       {"page count 113, not 1 to 112"},
       {true}},
      {"slave 32", with(compiled(1), 1, 32), {"slave 32, not 1 to 31"}, {true}},
      {"a reserved byte",
       with(with(compiled(1), 30, 0x7E), 31, 0),
       {"reserved bytes 2 to 31 not all 0xFF: byte 30 is 0x7E"},
       {true}},
      {"a message above the pages",
       compiled(1, {{7, "sette"}}),
       {"page count 1, but message 7 needs 2"},
       {false}},
      {"bytes no message file can say",
       compiled(1, {{2, "a\rb\nc\x1A"}, {3, "\n"}}),
       {"message 2 holds CR (0x0D), LF (0x0A) and 0x1A, which no message "
        "file can say",
        "message 3 holds LF (0x0A), which no message file can say"},
       {false, false}},
  };
  for (const Case& c : cases) {
    // Adds the case name to a failure's output, since all cases share the same two expectations.
    SCOPED_TRACE(c.name);
    std::vector<std::string> faults;
    std::vector<bool> stops;
    for (const ImageFault& fault : imageFaults(c.bytes)) {
      faults.push_back(fault.what);
      stops.push_back(stopsDownload(fault));
    }
    EXPECT_EQ(faults, c.faults);
    EXPECT_EQ(stops, c.stops);
  }
}

TEST(ImageCheckTest, AFileLongerThanTheImageIsNamedButStillGoesOut) {
  // The bytes are a complete, faultless image of 28672, so the flag alone causes the one fault.
  std::vector<ImageFault> faults = imageFaults(compiled(1), true);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].what, "the file is longer than 28672 bytes");
  EXPECT_FALSE(stopsDownload(faults[0]));
}

}  // namespace
