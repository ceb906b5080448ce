// zolmar-dump: what an image file holds, as the terminal would get it, and
// the image turned back into a message file. The image is read through the
// tool's own layout (image/image.h) and listed by the tool's own listing
// (image/image_listing.h); the file is found as the tool finds its files.
// Everything but readImage is pure; main.cc owns standard output and error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_check.h"
#include "image/image_reading.h"
#include "platform/charset.h"

/// Everything in the image that no compile writes (image/image_check.h),
/// in the order of the header, then of the message numbers.
std::vector<ImageFault> faultsOf(const ImageFile& image);

/// The listing: name, slave number, page count, the bytes a download sends,
/// the messages that are sent, those that are not, then the faults.
std::string listing(const ImageFile& image, Charset set);

/// How the characters of a message file that --txt writes are coded.
enum class MessageCoding : std::uint8_t {
  /// Each byte above 0x7F as the character code page 437 shows for it, in
  /// UTF-8, as editors of today read it; every other byte as it is.
  kUtf8,
  /// The bytes as the image holds them, as the DOS tool's files held them.
  kCp437,
};

/// A message file with CR LF line ends that compiles to the same 28672
/// bytes for every image a compile can write; what it cannot say stands in
/// comments. Its first line declares its coding: `asked`, unless a text
/// holds 0xFF (the no-break space), which only code page 437 can say.
std::string messageFileOf(const ImageFile& image,
                          MessageCoding asked = MessageCoding::kUtf8);

/// That message file shown to people in `set` as the listing shows texts,
/// each line ended by a line feed.
std::string messageFileShown(const ImageFile& image, MessageCoding asked,
                             Charset set);

/// What differs between what a download of each would send; empty when
/// they send the same.
std::string differences(const ImageFile& before, const ImageFile& after,
                        Charset set);

/// Reads the image file the user named, `typedName` with or without ".EPR"
/// (or ".TXT"), as the tool reads its own: the base name of what was typed
/// (typedBaseName), then readImageFile. Raises the file's failure code with
/// its cause.
ImageFile readImage(const std::string& typedName);

/// What one run of zolmar-dump prints and how it ends.
struct DumpResult {
  std::string output;         ///< for standard output
  bool outputIsFile = false;  ///< a message file's bytes, not text to show
  std::vector<std::string> diagnostics;  ///< lines for standard error
  bool usageOnError = false;             ///< the usage text follows them there
  int exitStatus = 0;
};

inline constexpr int kExitGood = 0;     ///< as a compile writes it; the same
inline constexpr int kExitFaults = 1;   ///< not so; they differ
inline constexpr int kExitTrouble = 2;  ///< unreadable file, wrong usage

/// The whole program over its arguments (without the program name), the
/// output in `set`. A message file for a terminal is shown in `set` too;
/// anywhere else it is the file's bytes. The file that --output names is
/// written here.
DumpResult runDump(const std::vector<std::string>& args, Charset set,
                   bool outputIsTerminal = false);

/// The usage text printed by --help and after a command-line error.
std::string_view dumpUsage();
