/*
 * Checks the escaping of single bytes in each character set and then the listing of whole, cut and
 * empty images.
 */
#include "image/image_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image.h"

namespace {

TEST(ListingTextTest, ShowsEveryByteReadablyInEachSet) {
  struct Case {
    Charset set;
    std::string bytes;
    std::string shown;
  };
  // The literal is split before "C" because a hex escape takes in every hex digit that follows.
  // The text with a zero byte is given its length, 3, since it would otherwise end at that byte.
  for (const Case& c : std::vector<Case>{
           {Charset::kUtf8, "Pompa 1 OK", "Pompa 1 OK"},
           {Charset::kUtf8,
            "Temperatura \x85 \xF8"
            "C",
            "Temperatura \u00E0 \u00B0C"},
           {Charset::kUtf8, "\xF6\x80\xB3\xFE\xFF",
            "\u00F7\u00C7\u2502\u25A0\u00A0"},
           {Charset::kUtf8, std::string("a\0b", 3), "a\\x00b"},
           {Charset::kUtf8, "\t\r\n\x1A\x7F", "\\x09\\x0D\\x0A\\x1A\\x7F"},
           {Charset::kUtf8, "C:\\x", "C:\\\\x"},
           {Charset::kLatin1, "\x85\xF8\xAB\xB3", "\xE0\xB0\xBD\\xB3"},
           // Latin-9 has the euro sign where Latin-1 has the one-half.
           {Charset::kLatin9, "\x85\xF8\xAB", "\xE0\xB0\\xAB"},
           {Charset::kAscii, "caf\x82 \\", "caf\\x82 \\\\"},
       }) {
    EXPECT_EQ(listingText(c.set, c.bytes), c.shown) << c.bytes;
  }
}

TEST(ListingTextTest, QuotedTextEscapesItsQuotes) {
  EXPECT_EQ(quotedListingText(Charset::kUtf8, "say \"no\" \x85"),
            "\"say \\x22no\\x22 \u00E0\"");
}

TEST(MessageListingTest, ListsTheMessagesThatAreNotEmpty) {
  EpromImage image = createImage();
  putMessage(image, 0, "MACCHINA PRONTA");
  // The 0xFF before the a is kept and shown as a no-break space, while the one after it is dropped
  // as filling.
  putMessage(image, 7,
             "\xFF"
             "a\xFF");
  putMessage(image, 894, "fine");
  EXPECT_EQ(messageListing(Charset::kUtf8, image.bytes),
            "Messages: 3\n0 >MACCHINA PRONTA\n7 >\u00A0a\n894 >fine\n");
  // As far as the bytes go: a cut slot gives what is there of it.
  EXPECT_EQ(messageListing(Charset::kUtf8,
                           std::span(image.bytes).first(slotStart(7) + 1)),
            "Messages: 1\n0 >MACCHINA PRONTA\n");
  EXPECT_EQ(messageListing(Charset::kUtf8, {}), "Messages: 0\n");
}

}  // namespace
