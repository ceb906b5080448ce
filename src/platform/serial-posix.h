// What the Linux serial port makes of the stream the kernel reads, apart
// from the calls, so that its tests can hand it what a pseudo-terminal
// never gives: a byte that came with a framing error.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/serial.h"

/// Where the decoding of the marked stream stands between two reads. The
/// kernel (INPCK|PARMRK) marks a byte c received with a framing error as
/// "\377 \0 c", a break as "\377 \0 \0", and sends a data byte 0xFF as
/// "\377 \377"; a read may end inside either, and the next read goes on
/// from there.
struct MarkDecoder {
  enum class State { kData, kAfterMark, kAfterMarkZero };
  State state = State::kData;
};

/// Decodes the marked bytes and appends the bytes they stand for to `out`.
void decodeMarked(MarkDecoder& decoder, std::span<const std::uint8_t> marked,
                  std::vector<ReceivedByte>& out);
