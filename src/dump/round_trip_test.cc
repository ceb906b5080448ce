// Message file, image, message file again: compiling what --txt writes of
// an image gives the same 28672 bytes, for thousands of generated files.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dump/dump.h"
#include "image/image_listing.h"
#include "support/compile_on_fake.h"
#include "support/message_file_generator.h"

namespace {

/// True when the bytes are UTF-8 throughout (shortest forms, no surrogates).
bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    std::size_t length = byte < 0x80   ? 1
                         : byte < 0xC2 ? 0
                         : byte < 0xE0 ? 2
                         : byte < 0xF0 ? 3
                         : byte < 0xF5 ? 4
                                       : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    unsigned code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    bool shortest = length < 3 || code >= (length == 3 ? 0x800u : 0x10000u);
    if (!shortest || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) {
      return false;
    }
    i += length;
  }
  return true;
}

/// Every byte from 0x80 up.
const std::string kHighBytes = [] {
  std::string bytes;
  for (int byte = 0x80; byte <= 0xFF; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}();

std::string shown(const std::string& bytes) {
  return listingText(Charset::kAscii, bytes);
}

TEST(RoundTripTest, ValidUtf8CheckKnowsTheForms) {
  EXPECT_TRUE(isValidUtf8("plain \xC3\xA0 \xE2\x94\x82 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(isValidUtf8("lone \x85"));
  EXPECT_FALSE(isValidUtf8("overlong \xC0\xAF"));
  EXPECT_FALSE(isValidUtf8("cut \xE2\x94"));
  EXPECT_FALSE(isValidUtf8("surrogate \xED\xA0\x80"));
}

TEST(RoundTripTest, GeneratedMessageFilesComeBackAsTheSameImage) {
  constexpr int kFiles = 5000;
  std::mt19937 engine(20261222);  // the same files on every run
  generator::NextByte next = [&] {
    return static_cast<std::uint8_t>(engine());
  };
  int paddedWithAPageLine = 0;
  int utf8ButTheFirstLine = 0;
  for (int i = 0; i < kFiles; ++i) {
    std::string source = generator::messageFile(next, 30);
    Compiled first = compileOnFake(source);
    ASSERT_EQ(first.exitStatus, 0) << first.row22 << "\n" << shown(source);

    ImageFile image{"COMPILE.EPR", first.image};
    std::vector<ImageFault> faults = faultsOf(image);
    ASSERT_TRUE(faults.empty()) << faults[0].what << "\n" << shown(source);
    std::string written = messageFileOf(image);
    // However the texts' bytes happen to read, the file is no UTF-8, so a
    // reader that converts UTF-8 files takes it as it is.
    ASSERT_FALSE(isValidUtf8(written)) << shown(written);
    std::string_view rest =
        std::string_view(written).substr(written.find('\n'));
    if (isValidUtf8(rest) && rest.find_first_of(kHighBytes) != rest.npos) {
      ++utf8ButTheFirstLine;
    }

    Compiled second = compileOnFake(written);
    ASSERT_EQ(second.exitStatus, 0) << second.row22 << "\n" << shown(written);
    ASSERT_EQ(second.image, first.image) << "from:\n"
                                         << shown(source) << "\nwritten:\n"
                                         << shown(written);
    // Only the page line is a message line with an empty text.
    if (written.ends_with(" >\r\n")) ++paddedWithAPageLine;
  }
  // The files exercise the page line, not only texts that fill the pages,
  // and texts whose bytes read as UTF-8 with more than ASCII in them.
  EXPECT_GT(paddedWithAPageLine, kFiles / 10);
  EXPECT_GT(utf8ButTheFirstLine, kFiles / 20);
}

}  // namespace
