// The decoder of the marked serial input (the kernel's PARMRK marking:
// 0xFF as "\377 \377", a byte c with a framing error or break as
// "\377 \0 c").
//
// Input: one byte that seeds the cut points, then bytes. Two checks:
// - the bytes read as received bytes (value, and the low bit of the next
//   byte as the error flag) are marked as the kernel marks them, cut into
//   pieces, and must decode back to exactly themselves;
// - the bytes taken as a raw marked stream decode the same however they
//   are cut, to no more bytes than came, and the same as a reference.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "platform/serial-posix.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes marked(const std::vector<ReceivedByte>& received) {
  Bytes stream;
  for (const ReceivedByte& byte : received) {
    if (byte.lineError) {
      stream.insert(stream.end(), {0xFF, 0x00, byte.value});
    } else if (byte.value == 0xFF) {
      stream.insert(stream.end(), {0xFF, 0xFF});
    } else {
      stream.push_back(byte.value);
    }
  }
  return stream;
}

/// Decodes the stream in pieces whose lengths come from a small generator
/// seeded by the input, so that the cuts fall anywhere, also inside marks.
std::vector<ReceivedByte> decodedInPieces(const Bytes& stream,
                                          std::uint32_t seed) {
  MarkDecoder decoder;
  std::vector<ReceivedByte> out;
  std::span<const std::uint8_t> rest(stream);
  while (!rest.empty()) {
    seed = seed * 1664525u + 1013904223u;
    std::size_t piece =
        std::min<std::size_t>(1 + (seed >> 24) % 5, rest.size());
    decodeMarked(decoder, rest.first(piece), out);
    rest = rest.subspan(piece);
  }
  return out;
}

std::vector<ReceivedByte> decodedWhole(const Bytes& stream) {
  MarkDecoder decoder;
  std::vector<ReceivedByte> out;
  decodeMarked(decoder, stream, out);
  return out;
}

/// The marking read back by position. A mark followed by anything other
/// than 0xFF or 0 is not sent by the kernel; both bytes are taken as data
/// then, so that nothing received is lost.
std::vector<ReceivedByte> referenceDecoded(const Bytes& stream) {
  std::vector<ReceivedByte> out;
  std::size_t at = 0;
  while (at < stream.size()) {
    if (stream[at] != 0xFF) {
      out.push_back({stream[at++], false});
    } else if (at + 1 == stream.size()) {
      break;  // an unfinished mark waits for the next read
    } else if (stream[at + 1] == 0x00) {
      if (at + 2 == stream.size()) break;
      out.push_back({stream[at + 2], true});
      at += 3;
    } else {
      out.push_back({0xFF, false});
      if (stream[at + 1] != 0xFF) out.push_back({stream[at + 1], false});
      at += 2;
    }
  }
  return out;
}

bool same(const std::vector<ReceivedByte>& a,
          const std::vector<ReceivedByte>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].value != b[i].value || a[i].lineError != b[i].lineError) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::uint32_t seed = data[0];
  Bytes bytes(data + 1, data + size);

  std::vector<ReceivedByte> received;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    received.push_back({bytes[i], (bytes[i + 1] & 1) != 0});
  }
  check(same(decodedInPieces(marked(received), seed), received),
        "a marked stream does not decode back to what was received");

  std::vector<ReceivedByte> whole = decodedWhole(bytes);
  check(whole.size() <= bytes.size(), "more bytes decoded than came");
  check(same(decodedInPieces(bytes, seed), whole),
        "the decoded bytes depend on where the reads ended");
  check(same(whole, referenceDecoded(bytes)),
        "the decoded bytes differ from the reference");
  return 0;
}
