// Image file bytes changed by hand, for the tests of what reads them: one
// byte set, or the file cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image_bytes {

using Bytes = std::vector<std::uint8_t>;

inline Bytes with(Bytes bytes, std::size_t position, std::uint8_t value) {
  bytes[position] = value;
  return bytes;
}

inline Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

}  // namespace image_bytes
