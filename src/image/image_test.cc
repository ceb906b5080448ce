/*
 * Checks the image's byte layout through the functions that fill it and read it back. Byte 0 holds
 * the page count, byte 1 the slave number, and message n has 32 bytes from 32 + 32 * n, with 0xFF
 * wherever nothing was written. Each test starts from its own createImage, so none depends on
 * another.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Message 0 starts at byte 32 and message 894 at 28640, so the latter's 32 bytes end exactly at
// 28672.
std::size_t slot(int n) { return 32 + 32 * static_cast<std::size_t>(n); }

// Half-open range: `to` itself is not looked at.
bool allFF(const EpromImage& image, std::size_t from, std::size_t to) {
  return std::all_of(image.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     image.bytes.begin() + static_cast<std::ptrdiff_t>(to),
                     [](std::uint8_t b) { return b == 0xFF; });
}

TEST(ImageTest, FreshImageIsAllFFWithSlaveOne) {
  EpromImage image = createImage();
  EXPECT_EQ(image.bytes.size(), 28672u);
  EXPECT_EQ(image.bytes[0], 0xFF);
  EXPECT_EQ(image.bytes[1], 1);
  EXPECT_TRUE(allFF(image, 2, kImageSize));
}

TEST(ImageTest, SlaveGoesToByteOneOnly) {
  EpromImage image = createImage();
  setSlave(image, 31);
  EXPECT_EQ(image.bytes[1], 31);
  EXPECT_EQ(image.bytes[0], 0xFF);
  EXPECT_TRUE(allFF(image, 2, kImageSize));
}

TEST(ImageTest, MessageStartsItsSlotAndFillsTheRestWithFF) {
  EpromImage image = createImage();
  putMessage(image, 12, "Hello");
  EXPECT_EQ(std::string(image.bytes.begin() + slot(12),
                        image.bytes.begin() + slot(12) + 5),
            "Hello");
  EXPECT_TRUE(allFF(image, 2, slot(12)));
  EXPECT_TRUE(allFF(image, slot(12) + 5, kImageSize));
}

TEST(ImageTest, ShorterRedefinitionLeavesNothingOfTheEarlierText) {
  EpromImage image = createImage();
  putMessage(image, 3, "0123456789");
  putMessage(image, 3, "ab");
  EXPECT_EQ(image.bytes[slot(3)], 'a');
  EXPECT_EQ(image.bytes[slot(3) + 1], 'b');
  EXPECT_TRUE(allFF(image, slot(3) + 2, slot(4)));
  // An empty text clears the slot, leaving the message area as in a fresh image.
  putMessage(image, 3, "");
  EXPECT_TRUE(allFF(image, 2, kImageSize));
}

TEST(ImageTest, FullTextFillsItsSlotAndLeavesTheNextAlone) {
  EpromImage image = createImage();
  std::string text(32, 'x');
  // The last slot is written first, so that a write to slot 5 running on past its 32 bytes would
  // show.
  putMessage(image, 894, text);
  putMessage(image, 5, text);
  EXPECT_TRUE(allFF(image, slot(6), slot(894)));
  EXPECT_EQ(image.bytes[kImageSize - 1], 'x');
  EXPECT_EQ(image.bytes[slot(894)], 'x');
  EXPECT_EQ(image.bytes[slot(5) + 31], 'x');
}

TEST(ImageTest, PageCountIsThePageOfTheHighestMessage) {
  // Pages are 256 bytes: message 6 ends at byte 256, still one page, while message 7 ends at 288
  // and needs a second. With -1, no message, one page remains.
  const std::pair<int, int> cases[] = {{-1, 1}, {6, 1},  {7, 2},    {8, 2},
                                       {14, 2}, {15, 3}, {894, 112}};
  for (auto [highest, pages] : cases) {
    EpromImage image = createImage();
    finishPageCount(image, highest);
    EXPECT_EQ(image.bytes[0], pages) << "highest " << highest;
    EXPECT_EQ(image.bytes[1], 1);
  }
}

TEST(ImageTest, SlotTextEndsAtTheLastByteThatIsNotFF) {
  EpromImage image = createImage();
  // The 0xFF bytes inside the text survive; only the trailing one is lost.
  putMessage(image, 4,
             "a\xFF\xFF"
             "b\xFF");
  putMessage(image, 894, "\xFF\xFF");
  EXPECT_EQ(slotText(image.bytes, 4),
            "a\xFF\xFF"
            "b");
  EXPECT_EQ(slotText(image.bytes, 5), "");
  EXPECT_EQ(slotText(image.bytes, 894), "");
  putMessage(image, 7, std::string(32, 'z'));
  EXPECT_EQ(slotText(image.bytes, 7), std::string(32, 'z'));
  // Of a short image, the bytes that are there; past its end nothing.
  std::span<const std::uint8_t> shortImage(image.bytes.data(), slot(4) + 2);
  EXPECT_EQ(slotText(shortImage, 4), "a");
  EXPECT_EQ(slotText(shortImage, 7), "");
}

TEST(ImageTest, DownloadLengthIsThePagesAsASigned16BitProduct) {
  // 113 * 256 is 28928, cut to the image's size; 128 * 256 wraps to -32768 and gives 0.
  const std::pair<int, std::size_t> cases[] = {
      {1, 256},     {16, 4096}, {112, 28672}, {113, 28672},
      {127, 28672}, {128, 0},   {255, 0},     {0, 0}};
  EpromImage image = createImage();
  for (auto [pages, length] : cases) {
    image.bytes[0] = static_cast<std::uint8_t>(pages);
    EXPECT_EQ(downloadLength(image.bytes), length) << "pages " << pages;
  }
  image.bytes[0] = 16;
  // Sixteen pages ask for 4096 bytes, but only the 1000 present count.
  EXPECT_EQ(downloadLength(std::span(image.bytes).first(1000)), 1000u);
  EXPECT_EQ(downloadLength({}), 0u);
}

}  // namespace
