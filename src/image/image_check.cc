/*
 * Compares an image file's bytes with what a compile would write and describes each difference as
 * a fault. The header checks each return at most one fault, and the slot check appends one for
 * each message with an unsayable byte. They share no state, so each has to cope with short input
 * by itself. Whether a fault blocks a download is decided separately, from its kind alone.
 */
#include "image/image_check.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/text.h"
#include "image/image.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

// Nothing when the file ends before the byte, so the checks built on this stay silent about it and
// leave it to lengthFault.
std::optional<int> headerByte(Bytes bytes, std::size_t position) {
  if (position >= bytes.size()) return std::nullopt;
  return bytes[position];
}

bool pageCountInRange(int pages) { return pages >= 1 && pages <= kMaxPages; }

/// The bytes that no message line can hold, as the faults name them.
struct UnsayableByte {
  char byte;
  std::string_view name;
};
// Faults name the bytes in this order. lineCanHold reads the same table, so the two agree on what
// is unsayable.
constexpr UnsayableByte kUnsayable[] = {
    {'\r', "CR (0x0D)"}, {'\n', "LF (0x0A)"}, {'\x1A', "0x1A"}};

/// "CR (0x0D)", "CR (0x0D) and 0x1A", ...: which of them a text holds, or "".
std::string unsayableBytes(std::string_view text) {
  std::vector<std::string_view> held;
  for (const UnsayableByte& unsayable : kUnsayable) {
    if (text.find(unsayable.byte) != std::string_view::npos) {
      held.push_back(unsayable.name);
    }
  }
  std::string out;
  for (std::size_t i = 0; i < held.size(); ++i) {
    // With three names held, a comma goes before the second and "and" before the third; with two,
    // only "and" is used.
    if (i > 0) out += i + 1 == held.size() ? " and " : ", ";
    out += held[i];
  }
  return out;
}

std::optional<ImageFault> lengthFault(Bytes bytes, bool longer) {
  if (bytes.empty()) {
    return ImageFault{ImageFaultKind::kEmpty, -1, "the file is empty"};
  }
  std::string size = std::to_string(bytes.size());
  if (bytes.size() < kHeaderSize) {
    return ImageFault{
        ImageFaultKind::kShortHeader, -1,
        "the file is " + size + " bytes long, less than the 32-byte header"};
  }
  // Tested before the exact size, because the bytes of a longer file are cut to the first 28672
  // and would otherwise pass as complete.
  if (longer) {
    return ImageFault{ImageFaultKind::kSize, -1,
                      "the file is longer than 28672 bytes"};
  }
  if (bytes.size() == kImageSize) return std::nullopt;
  return ImageFault{ImageFaultKind::kSize, -1,
                    "the file is " + size + " bytes long, not 28672"};
}

std::optional<ImageFault> pageCountFault(Bytes bytes) {
  std::optional<int> pages = headerByte(bytes, kPageCountByte);
  if (!pages || pageCountInRange(*pages)) return std::nullopt;
  return ImageFault{ImageFaultKind::kPageCount, -1,
                    "page count " + std::to_string(*pages) + ", not 1 to 112"};
}

std::optional<ImageFault> shortPagesFault(Bytes bytes) {
  std::optional<int> pages = headerByte(bytes, kPageCountByte);
  // A count out of range is left to pageCountFault, so that one bad byte is not reported twice.
  if (!pages || !pageCountInRange(*pages)) return std::nullopt;
  std::size_t needed = static_cast<std::size_t>(*pages) * kPageSize;
  if (bytes.size() >= needed) return std::nullopt;
  return ImageFault{ImageFaultKind::kShortPages, -1,
                    "page count " + std::to_string(*pages) + " needs " +
                        std::to_string(needed) + " bytes, but the file is " +
                        std::to_string(bytes.size()) + " bytes long"};
}

std::optional<ImageFault> slaveFault(Bytes bytes) {
  std::optional<int> slave = headerByte(bytes, kSlaveByte);
  if (!slave || (*slave >= 1 && *slave <= kMaxSlave)) return std::nullopt;
  return ImageFault{ImageFaultKind::kSlave, -1,
                    "slave " + std::to_string(*slave) + ", not 1 to " +
                        std::to_string(kMaxSlave)};
}

/// Names the first reserved byte that is not 0xFF.
std::optional<ImageFault> reservedFault(Bytes bytes) {
  // Bounded by the shorter of header and file, so a cut header is not read past its end.
  for (std::size_t i = kFirstReservedByte;
       i < std::min(kHeaderSize, bytes.size()); ++i) {
    if (bytes[i] == kErasedByte) continue;
    return ImageFault{ImageFaultKind::kReserved, -1,
                      "reserved bytes 2 to 31 not all 0xFF: byte " +
                          std::to_string(i) + " is " + hexByte(bytes[i])};
  }
  return std::nullopt;
}

std::optional<ImageFault> tooFewPagesFault(Bytes bytes) {
  std::optional<int> pages = headerByte(bytes, kPageCountByte);
  int highest = highestMessage(bytes);
  // Message 7 needs (7 + 1) / 8 + 1 = 2 pages, so a count of 1 is a fault. With no messages,
  // highest is -1 and needs 1 page, which every count in range meets.
  if (!pages || !pageCountInRange(*pages) || pageCountFor(highest) <= *pages) {
    return std::nullopt;
  }
  return ImageFault{ImageFaultKind::kTooFewPages, highest,
                    "page count " + std::to_string(*pages) + ", but message " +
                        std::to_string(highest) + " needs " +
                        std::to_string(pageCountFor(highest))};
}

void textByteFaults(Bytes bytes, std::vector<ImageFault>& faults) {
  // Slots past the end of a short file give empty text and so no fault. A message gets a single
  // fault however many unsayable bytes it holds.
  for (int n = 0; n < kMessageCount; ++n) {
    std::string held = unsayableBytes(slotText(bytes, n));
    if (held.empty()) continue;
    faults.push_back({ImageFaultKind::kTextByte, n,
                      "message " + std::to_string(n) + " holds " + held +
                          ", which no message file can say"});
  }
}

}  // namespace

bool lineCanHold(char byte) {
  for (const UnsayableByte& unsayable : kUnsayable) {
    if (byte == unsayable.byte) return false;
  }
  return true;
}

std::vector<ImageFault> imageFaults(std::span<const std::uint8_t> bytes,
                                    bool longer) {
  std::vector<ImageFault> faults;
  // The order of this list is the order of the report. All checks run even when the length is
  // already at fault, so one file can give several faults.
  for (std::optional<ImageFault> fault :
       {lengthFault(bytes, longer), pageCountFault(bytes),
        shortPagesFault(bytes), slaveFault(bytes), reservedFault(bytes),
        tooFewPagesFault(bytes)}) {
    if (fault) faults.push_back(*fault);
  }
  textByteFaults(bytes, faults);
  return faults;
}

bool stopsDownload(const ImageFault& fault) {
  // Without a default case, a compiler that warns about unhandled enumerators can point out a new
  // kind that has not been sorted here.
  switch (fault.kind) {
    case ImageFaultKind::kEmpty:
    case ImageFaultKind::kShortHeader:
    case ImageFaultKind::kPageCount:
    case ImageFaultKind::kShortPages:
    case ImageFaultKind::kSlave:
    case ImageFaultKind::kReserved:
      return true;
    case ImageFaultKind::kSize:
    case ImageFaultKind::kTooFewPages:
    case ImageFaultKind::kTextByte:
      return false;
  }
  return false;
}
