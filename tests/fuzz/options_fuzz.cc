// The option scan over arbitrary command tails.
//
// Checks the flags and lastOptionPos against a search of its own on an
// upper-case copy made apart from the code under test, and that the file
// name is the trimmed part of the tail as typed after the right-most option.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/options.h"
#include "fuzz_check.h"

namespace {

/// a to z and the code page 437 letters with an upper-case twin.
std::string folded(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 'a' && byte <= 'z') c = static_cast<char>(byte - 32);
    constexpr std::array<std::array<std::uint8_t, 2>, 7> kPairs = {
        {{0x84, 0x8E},
         {0x94, 0x99},
         {0x81, 0x9A},
         {0x82, 0x90},
         {0xA4, 0xA5},
         {0x86, 0x8F},
         {0x87, 0x80}}};
    for (const auto& pair : kPairs) {
      if (byte == pair[0]) c = static_cast<char>(pair[1]);
    }
  }
  return copy;
}

std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view tail(reinterpret_cast<const char*>(data), size);
  std::string upper = folded(tail);
  constexpr std::array<std::string_view, 5> kOptions = {"/C", "/1", "/2", "/3",
                                                        "/4"};
  std::array<bool, 5> found{};
  std::size_t lastPos = 0;  // 1-based; 0 for none
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    std::size_t at = upper.find(kOptions[i]);
    found[i] = at != std::string::npos;
    if (found[i] && at + 1 > lastPos) lastPos = at + 1;
  }

  std::optional<RunOptions> options = scanOptions(tail);
  check(options.has_value() == (lastPos > 0),
        "an option found where there is none, or missed");
  if (!options) return 0;
  check(options->doCompile == found[0] && options->port1 == found[1] &&
            options->port2 == found[2] && options->port3 == found[3] &&
            options->port4 == found[4],
        "the flags differ from the first occurrences of the options");
  // lastOptionPos is a 16-bit counter; command tails are far shorter.
  if (lastPos <= 32767) {
    check(options->lastOptionPos == static_cast<std::int16_t>(lastPos),
          "lastOptionPos is not the right-most option's position");
  }
  check(tail.find(options->fileName) != std::string_view::npos,
        "the file name is not part of the tail");
  check(options->fileName == trimmed(tail.substr(lastPos + 1)),
        "the file name is not the trimmed text after the last option");
  int port = chosenPort(*options);
  int expectedPort = found[1]   ? 1
                     : found[2] ? 2
                     : found[3] ? 3
                     : found[4] ? 4
                                : 0;
  check(port == expectedPort, "the chosen port is not the lowest given");
  return 0;
}
