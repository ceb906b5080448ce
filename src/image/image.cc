#include "image/image.h"

#include <algorithm>

namespace {

constexpr std::size_t slotStart(int n) {
  return kBlockSize + kBlockSize * static_cast<std::size_t>(n);
}

}  // namespace

EpromImage createImage() {
  EpromImage image;
  image.bytes.fill(0xFF);
  image.bytes[1] = 1;
  return image;
}

void setSlave(EpromImage& image, int number) {
  image.bytes[1] = static_cast<std::uint8_t>(number);
}

void putMessage(EpromImage& image, int n, std::string_view text) {
  auto slot = image.bytes.begin() + static_cast<std::ptrdiff_t>(slotStart(n));
  std::size_t length = std::min(text.size(), kMaxMessageLength);
  auto end = std::copy_n(text.begin(), length, slot);
  std::fill(end, slot + kBlockSize, 0xFF);
}

void finishPageCount(EpromImage& image, int highest) {
  image.bytes[0] = static_cast<std::uint8_t>((highest + 1) / 8 + 1);
}
