/*
 * Builds an EPROM image in memory and reads one back from raw bytes. Building starts from an
 * erased image, fills slots in it and sets the page count from the highest message number. Reading
 * works on a span of whatever length the file had.
 */
#include "image/image.h"

#include <algorithm>

EpromImage createImage() {
  EpromImage image;
  image.bytes.fill(kErasedByte);
  image.bytes[kSlaveByte] = 1;
  return image;
}

void setSlave(EpromImage& image, int number) {
  image.bytes[kSlaveByte] = static_cast<std::uint8_t>(number);
}

void putMessage(EpromImage& image, int n, std::string_view text) {
  // n must be 0 to 894: the last slot starts at 28640 and ends exactly at 28672.
  auto slot = image.bytes.begin() + static_cast<std::ptrdiff_t>(slotStart(n));
  std::size_t length = std::min(text.size(), kMaxMessageLength);
  auto end = std::copy_n(text.begin(), length, slot);
  std::fill(end, slot + kBlockSize, kErasedByte);
}

void finishPageCount(EpromImage& image, int highest) {
  image.bytes[kPageCountByte] =
      static_cast<std::uint8_t>(pageCountFor(highest));
}

std::string_view slotText(std::span<const std::uint8_t> bytes, int n) {
  // Both ends are clamped, so a slot past the end of a short file gives empty text. The view
  // points into the caller's bytes.
  std::size_t start = std::min(slotStart(n), bytes.size());
  std::size_t end = std::min(start + kBlockSize, bytes.size());
  while (end > start && bytes[end - 1] == kErasedByte) --end;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()) + start,
                          end - start);
}

int highestMessage(std::span<const std::uint8_t> bytes) {
  for (int n = kMessageCount - 1; n >= 0; --n) {
    if (!slotText(bytes, n).empty()) return n;
  }
  return -1;
}

std::size_t downloadLength(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return 0;
  std::int16_t length = pageBytes(bytes[kPageCountByte]);
  if (length <= 0) return 0;
  return std::min({static_cast<std::size_t>(length), bytes.size(), kImageSize});
}
