// zolmar-dump over generated message files and over images no compile
// writes, on the fake terminal and the fake file system.
//
// Input: one byte whose lowest bit picks the mode, then the choices.
// - Message file (bit clear): a message file made from the choices is
//   compiled; its image must show no fault, and compiling what --txt writes
//   of it must give the same 28672 bytes.
// - Image (bit set): an image is made from the choices: any header bytes,
//   slots written with any bytes, the file perhaps cut short. It is listed
//   in every character set and compared with itself, which must show no
//   difference; what --txt writes of it must compile without an error, and
//   to the same bytes when the image shows no fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dump/dump.h"
#include "fuzz_check.h"
#include "image/image.h"
#include "support/compile_on_fake.h"
#include "support/message_file_generator.h"

namespace {

using generator::below;
using generator::NextByte;

void checkMessageFile(const NextByte& next) {
  Compiled first = compileOnFake(generator::messageFile(next, 40));
  check(first.exitStatus == kExitDone, "a generated file did not compile");
  ImageFile image{"FUZZ.EPR", first.image};
  check(faultsOf(image).empty(), "a compiled image shows a fault");
  Compiled second = compileOnFake(messageFileOf(image));
  check(second.exitStatus == kExitDone, "the written file did not compile");
  check(second.image == first.image, "the written file compiles otherwise");
}

/// An image from the choices; the page count and slave often as a compile
/// would set them, so that some of the images show no fault at all.
ImageFile imageFrom(const NextByte& next) {
  EpromImage image = createImage();
  int highest = -1;
  for (unsigned i = 0, writes = below(next, 24); i < writes; ++i) {
    int n = static_cast<int>(below(next, kMessageCount));
    std::string text;
    for (unsigned k = 0, length = below(next, 33); k < length; ++k) {
      text += static_cast<char>(next());
    }
    putMessage(image, n, text);
    if (!slotText(image.bytes, n).empty()) highest = std::max(highest, n);
  }
  int needed = pageCountFor(highest);
  image.bytes[kPageCountByte] = static_cast<std::uint8_t>(
      next() & 1
          ? needed + static_cast<int>(below(next, kMaxPages - needed + 1))
          : next());
  image.bytes[kSlaveByte] = static_cast<std::uint8_t>(
      next() & 1 ? 1 + below(next, kMaxSlave) : next());
  if (below(next, 8) == 0) {
    image.bytes[kFirstReservedByte + below(next, 30)] = next();
  }
  ImageFile file{"FUZZ.EPR", {image.bytes.begin(), image.bytes.end()}};
  if (below(next, 8) == 0) file.bytes.resize(below(next, kImageSize));
  return file;
}

void checkImage(const NextByte& next) {
  ImageFile image = imageFrom(next);
  std::vector<ImageFault> faults = faultsOf(image);
  for (Charset set :
       {Charset::kUtf8, Charset::kLatin1, Charset::kLatin9, Charset::kAscii}) {
    check(!listing(image, set).empty(), "an empty listing");
    check(differences(image, image, set).empty(),
          "an image differs from itself");
  }
  Compiled compiled = compileOnFake(messageFileOf(image));
  check(compiled.exitStatus == kExitDone,
        "the file written of an odd image did not compile");
  if (faults.empty()) {
    check(compiled.image == image.bytes,
          "an image without faults compiles back otherwise");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::size_t position = 1;
  // Past the end of the input every choice is 0, which ends every list.
  NextByte next = [&]() -> std::uint8_t {
    return position < size ? data[position++] : 0;
  };
  if (data[0] & 1) {
    checkImage(next);
  } else {
    checkMessageFile(next);
  }
  return 0;
}
