// The flash EPROM image: its byte layout and the operations that build it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

constexpr std::size_t kImageSize = 28672;
constexpr std::size_t kBlockSize = 32;
constexpr std::size_t kPageSize = 256;
constexpr int kMessageCount = 895;  ///< message numbers 0 to 894
constexpr std::size_t kMaxMessageLength = 32;
constexpr int kMaxPages = 112;  ///< kImageSize / kPageSize
constexpr int kSlotsPerPage = kPageSize / kBlockSize;  ///< 8
constexpr int kMaxSlave = 31;  ///< slave numbers 1 to 31

// The header, block 0.
constexpr std::size_t kPageCountByte = 0;
constexpr std::size_t kSlaveByte = 1;
constexpr std::size_t kFirstReservedByte = 2;  ///< reserved up to byte 31
constexpr std::size_t kHeaderSize = kBlockSize;

/// The value of an erased byte, which the slots are filled up with.
constexpr std::uint8_t kErasedByte = 0xFF;

/// The 28672 bytes the terminal's flash EPROM receives: byte 0 the page
/// count, byte 1 the slave number, bytes 2 to 31 reserved (0xFF), then one
/// 32-byte slot per message number from 0 to 894.
struct EpromImage {
  std::array<std::uint8_t, kImageSize> bytes;
};

/// Where the slot of message n starts.
constexpr std::size_t slotStart(int n) {
  return kHeaderSize + kBlockSize * static_cast<std::size_t>(n);
}

/// The page count that holds messages up to `highest` (-1: none):
/// floor((highest + 1) / 8) + 1, so also the page that holds message n.
constexpr int pageCountFor(int highest) {
  return (highest + 1) / kSlotsPerPage + 1;
}

/// The bytes a download counts for a page count: the count times 256 as a
/// signed 16-bit product, so a count of 128 or more gives a negative number
/// (nothing is sent).
constexpr std::int16_t pageBytes(std::uint8_t pageCount) {
  return static_cast<std::int16_t>(pageCount * kPageSize);
}

/// All 0xFF, slave number 1.
EpromImage createImage();

void setSlave(EpromImage& image, int number);

/// Copies the text to the start of slot n. The caller has cut the text to
/// 32 bytes. The text then fills the slot: the rest of it becomes 0xFF, so
/// that a later, shorter definition leaves nothing of an earlier one.
void putMessage(EpromImage& image, int n, std::string_view text);

/// Byte 0 = pageCountFor(highest), for highest from -1 (none) to 894.
void finishPageCount(EpromImage& image, int highest);

// Reading an image as it was read from a file, which may be shorter than
// 28672 bytes: what is not there counts as erased.

/// The text of slot n: its bytes up to the last one that is not 0xFF. Only
/// the trailing 0xFF bytes are the slot's fill, since 0xFF is also a text
/// byte (the non-breaking space).
std::string_view slotText(std::span<const std::uint8_t> bytes, int n);

/// The highest message whose text is not empty, or -1 when there is none.
int highestMessage(std::span<const std::uint8_t> bytes);

/// How many bytes a download sends of these: pageBytes of the page count,
/// so a page count of 0 or of 128 and more sends none, and never more than
/// there are.
std::size_t downloadLength(std::span<const std::uint8_t> bytes);
