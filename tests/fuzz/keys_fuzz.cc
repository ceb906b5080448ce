// The key decoder over arbitrary terminal bytes.
//
// Input: one byte that picks where the bytes seen so far end (the rest
// "arrives later"), then the bytes. Checks that each decode consumes no
// more than it was given, makes progress once the terminal is quiet, gives
// keys of one character or 0 and a scan code, and that a key decided
// before the later bytes came is the key decided with them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "platform/ecma48.h"

namespace {

void checkShape(const DecodedKey& decoded, std::string_view bytes, bool quiet) {
  check(decoded.consumed <= bytes.size(), "consumed more than given");
  if (quiet && !bytes.empty()) {
    check(decoded.consumed > 0, "no progress although quiet");
  }
  if (decoded.key) {
    check(decoded.consumed > 0, "a key out of no bytes");
    const Key& key = *decoded.key;
    check(key.size() == 1 || (key.size() == 2 && key[0] == '\0'),
          "a key is neither one character nor 0 and a scan code");
  }
  if (!bytes.empty() && bytes[0] != '\x1b') {
    check(decoded.consumed == 1 && decoded.key == Key(1, bytes[0]),
          "a byte other than ESC is not its own key");
  }
}

bool same(const DecodedKey& a, const DecodedKey& b) {
  return a.consumed == b.consumed && a.key == b.key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string_view seen = all.substr(0, data[0] % (all.size() + 1));

  DecodedKey early = decodeKey(seen, false);
  checkShape(early, seen, false);
  checkShape(decodeKey(seen, true), seen, true);
  if (early.consumed > 0) {
    check(same(early, decodeKey(all, false)),
          "later bytes changed a key already decided");
    check(same(early, decodeKey(seen, true)),
          "quiet changed a key already decided");
  }

  // The console's loop over the whole input: decode while keys come, then
  // once quiet; it must come to the end of the bytes.
  std::string_view rest = all;
  while (!rest.empty()) {
    DecodedKey decoded = decodeKey(rest, false);
    checkShape(decoded, rest, false);
    if (decoded.consumed == 0) {
      decoded = decodeKey(rest, true);
      checkShape(decoded, rest, true);
    }
    rest.remove_prefix(decoded.consumed);
  }
  return 0;
}
