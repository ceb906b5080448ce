// What an image file holds that no compile writes, and which of it keeps a
// download from sending the image: the one list that the download stage
// checks before it sends and that zolmar-dump names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// The things an image file may hold that no compile writes. The first six
/// keep a download from sending it; the rest the terminal takes.
enum class ImageFaultKind {
  kEmpty,        ///< not one byte
  kShortHeader,  ///< fewer than the 32 bytes of the header
  kPageCount,    ///< a page count of 0 or over 112
  kShortPages,   ///< the file is shorter than the pages it says are sent
  kSlave,        ///< a slave number outside 1 to 31
  kReserved,     ///< bytes 2 to 31 not all 0xFF
  kSize,         ///< a file of the whole header that is not 28672 bytes
  kTooFewPages,  ///< a message lies above the pages that are sent
  kTextByte,     ///< a text holds a byte no message file can say
};

/// One thing found, said in English for people.
struct ImageFault {
  ImageFaultKind kind;
  int message = -1;  ///< the message it concerns, or -1
  std::string what;
};

/// False for the bytes that no message line can hold: CR and LF end a
/// line, and 0x1A ends the file's data.
bool lineCanHold(char byte);

/// Everything in the image file's bytes that no compile writes, in the
/// order of the header, then of the message numbers. `bytes` are the file's
/// first 28672 bytes at most; `longer`: the file goes on after them. A byte
/// that the file does not hold is named only by kEmpty or kShortHeader.
std::vector<ImageFault> imageFaults(std::span<const std::uint8_t> bytes,
                                    bool longer = false);

/// Whether the fault keeps a download from sending the image. A length
/// other than 28672, messages above the pages sent and the bytes of the
/// slots do not: images written by earlier versions, whose slots may keep
/// the tail of an earlier longer text, still go out.
bool stopsDownload(const ImageFault& fault);
