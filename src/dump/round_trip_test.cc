// Message file, image, message file again: compiling what --txt writes of
// an image, in UTF-8 and in code page 437, gives the same 28672 bytes, for
// thousands of generated files.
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

/// What was written of a compiled image, in the coding asked for.
struct Written {
  std::string source;  ///< the generated message file
  std::vector<std::uint8_t> image;
  std::string file;  ///< what --txt wrote of the image
};

/// A code page 437 file whose bytes are UTF-8 throughout, with more than
/// ASCII in them: only its declaration tells the tool to keep the bytes.
bool readsAsUtf8(const std::string& file) {
  return isValidUtf8(file) && file.find_first_of(kHighBytes) != file.npos;
}

/// Compiles what was written; it must give the image it was written of.
void expectSameImage(const Written& written) {
  Compiled again = compileOnFake(written.file);
  ASSERT_EQ(again.exitStatus, 0) << again.row22 << "\n" << shown(written.file);
  ASSERT_EQ(again.image, written.image)
      << "from:\n"
      << shown(written.source) << "\nwritten:\n"
      << shown(written.file);
}

/// Generated message files, compiled, each image written back in both
/// codings; `check` sees each.
template <class Check>
void forGeneratedFiles(int files, Check check) {
  std::mt19937 engine(20261222);  // the same files on every run
  generator::NextByte next = [&] {
    return static_cast<std::uint8_t>(engine());
  };
  for (int i = 0; i < files; ++i) {
    std::string source = generator::messageFile(next, 30);
    Compiled first = compileOnFake(source);
    ASSERT_EQ(first.exitStatus, 0) << first.row22 << "\n" << shown(source);
    ImageFile image{"COMPILE.EPR", first.image};
    std::vector<ImageFault> faults = faultsOf(image);
    ASSERT_TRUE(faults.empty()) << faults[0].what << "\n" << shown(source);
    for (MessageCoding coding : {MessageCoding::kUtf8, MessageCoding::kCp437}) {
      check(coding, Written{source, first.image, messageFileOf(image, coding)});
      if (testing::Test::HasFailure()) return;
    }
  }
}

constexpr int kFiles = 5000;

TEST(RoundTripTest, GeneratedMessageFilesComeBackAsTheSameImage) {
  int paddedWithAPageLine = 0;
  int utf8 = 0;
  int utf8BeyondAscii = 0;
  forGeneratedFiles(kFiles, [&](MessageCoding coding, const Written& w) {
    const bool declaredUtf8 = w.file.starts_with("' coding: utf-8;");
    if (coding == MessageCoding::kCp437) {
      ASSERT_TRUE(w.file.starts_with("' coding: cp437;")) << shown(w.file);
      // Those the declaration alone keeps: the next test.
      if (readsAsUtf8(w.file)) return;
    } else if (declaredUtf8) {
      // Any editor takes it for UTF-8, and so does the tool.
      ASSERT_TRUE(isValidUtf8(w.file)) << shown(w.file);
      ++utf8;
      if (w.file.find_first_of(kHighBytes) != w.file.npos) ++utf8BeyondAscii;
    }
    expectSameImage(w);
    // Only the page line is a message line with an empty text.
    if (w.file.ends_with(" >\r\n")) ++paddedWithAPageLine;
  });
  // The files exercise the page line, UTF-8 beyond ASCII, and the texts
  // with 0xFF that only code page 437 can say.
  EXPECT_GT(paddedWithAPageLine, kFiles / 10);
  EXPECT_GT(utf8BeyondAscii, kFiles / 4);
  EXPECT_LT(utf8, kFiles);
}

// A code page 437 file whose bytes happen to read as UTF-8 (a box-drawing
// sign before an accented letter, say) is read as code page 437 because it
// says so on its first line.
TEST(RoundTripTest, Cp437FilesThatReadAsUtf8ComeBackByTheirDeclaration) {
  int readAsUtf8 = 0;
  forGeneratedFiles(kFiles, [&](MessageCoding coding, const Written& w) {
    if (coding != MessageCoding::kCp437 || !readsAsUtf8(w.file)) return;
    ++readAsUtf8;
    expectSameImage(w);
  });
  EXPECT_GT(readAsUtf8, kFiles / 20);
}

}  // namespace
