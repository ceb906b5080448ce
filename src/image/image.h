// The flash EPROM image: its byte layout and the operations that build it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr std::size_t kImageSize = 28672;
constexpr std::size_t kBlockSize = 32;
constexpr std::size_t kPageSize = 256;
constexpr int kMessageCount = 895;  ///< message numbers 0 to 894
constexpr std::size_t kMaxMessageLength = 32;

/// The 28672 bytes the terminal's flash EPROM receives: byte 0 the page
/// count, byte 1 the slave number, bytes 2 to 31 reserved (0xFF), then one
/// 32-byte slot per message number from 0 to 894.
struct EpromImage {
  std::array<std::uint8_t, kImageSize> bytes;
};

/// All 0xFF, slave number 1.
EpromImage createImage();

void setSlave(EpromImage& image, int number);

/// Copies the text to the start of slot n. The caller has cut the text to
/// 32 bytes. The text then fills the slot: the rest of it becomes 0xFF, so
/// that a later, shorter definition leaves nothing of an earlier one.
void putMessage(EpromImage& image, int n, std::string_view text);

/// Byte 0 = floor((highest + 1) / 8) + 1, for highest from -1 (none) to 894.
void finishPageCount(EpromImage& image, int highest);
