#include "dump/dump.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>

#include "base/text.h"
#include "base/failure.h"
#include "files/file_failures.h"
#include "files/file_names.h"
#include "image/image.h"
#include "image/image_listing.h"
#include "platform/files.h"
#include "zolmar_version.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

/// The first line of a written message file. The lone 0x85 (a grave in
/// code page 437) is no UTF-8, so that a reader that takes a file of valid
/// UTF-8 for UTF-8 takes this one as it is.
constexpr std::string_view kFirstLineStart = "' Image ";
constexpr std::string_view kFirstLineEnd =
    " as a message file, by zolmar-dump; code page 437 (\x85 = a grave)";

/// A file name with its control bytes as "\xNN", so that it cannot break a
/// line; its other bytes stay, in whatever set the system names files.
std::string nameText(std::string_view name) {
  std::string out;
  for (unsigned char byte : name) {
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x" + hexByte(byte).substr(2);
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

Bytes sentPart(const ImageFile& image) {
  return Bytes(image.bytes).first(downloadLength(image.bytes));
}

std::optional<int> headerByte(Bytes bytes, std::size_t position) {
  if (position >= bytes.size()) return std::nullopt;
  return bytes[position];
}

std::string valueText(std::optional<int> value) {
  return value ? std::to_string(*value) : "none";
}

const ImageFault* faultOfKind(const std::vector<ImageFault>& faults,
                              ImageFaultKind kind, int message = -1) {
  for (const ImageFault& fault : faults) {
    if (fault.kind == kind && (message < 0 || fault.message == message)) {
      return &fault;
    }
  }
  return nullptr;
}

/// The messages that are not empty but lie beyond what a download sends.
std::string unsentListing(const ImageFile& image, Charset set) {
  std::size_t sent = downloadLength(image.bytes);
  std::string lines;
  int count = 0;
  for (int n = 0; n < kMessageCount; ++n) {
    std::string_view text = slotText(image.bytes, n);
    if (text.empty() || slotStart(n) < sent) continue;
    ++count;
    lines += messageLine(set, n, text);
  }
  if (count == 0) return "";
  return "Not sent: " + std::to_string(count) + "\n" + lines;
}

/// A message file line: the text less the bytes no line can hold.
std::string messageFileLine(int n, std::string_view text) {
  std::string line = std::to_string(n) + " >";
  for (char byte : text) {
    if (lineCanHold(byte)) line += byte;
  }
  return line;
}

/// The empty message that makes a compile give `pages` pages: the first
/// message of the last page.
std::string pageLine(int pages) {
  return std::to_string(kSlotsPerPage * (pages - 1) - 1) + " >";
}

void differingByte(Bytes before, Bytes after, std::size_t position,
                   std::string_view label, std::string& out) {
  std::optional<int> a = headerByte(before, position);
  std::optional<int> b = headerByte(after, position);
  if (a == b) return;
  out +=
      std::string(label) + ": " + valueText(a) + " -> " + valueText(b) + "\n";
}

Bytes reservedPart(Bytes bytes) {
  std::size_t from = std::min(kFirstReservedByte, bytes.size());
  std::size_t to = std::min(kHeaderSize, bytes.size());
  return bytes.subspan(from, to - from);
}

std::string differingMessages(Bytes before, Bytes after, Charset set) {
  std::string out;
  for (int n = 0; n < kMessageCount; ++n) {
    std::string_view a = slotText(before, n);
    std::string_view b = slotText(after, n);
    if (a == b) continue;
    out += std::to_string(n) + ": ";
    if (a.empty()) {
      out += "added " + quotedListingText(set, b);
    } else if (b.empty()) {
      out += "removed " + quotedListingText(set, a);
    } else {
      out += quotedListingText(set, a) + " -> " + quotedListingText(set, b);
    }
    out += "\n";
  }
  return out;
}

/// A message file being written, and the faults it says in comments.
struct MessageFileLines {
  const std::vector<ImageFault>& faults;
  std::vector<std::string> lines;

  void comment(const ImageFault* fault, std::string_view more = "") {
    if (fault) lines.push_back("' " + fault->what + std::string(more));
  }
};

/// The SLAVE line; none for a file too short to hold the number, which
/// its length's comment says.
void slaveLine(Bytes bytes, MessageFileLines& file) {
  if (const ImageFault* fault =
          faultOfKind(file.faults, ImageFaultKind::kSlave)) {
    file.comment(fault, ": no SLAVE line");
  } else if (std::optional<int> slave = headerByte(bytes, kSlaveByte)) {
    file.lines.push_back("SLAVE " + std::to_string(*slave));
  }
}

/// The messages in number order, a comment before the first one not sent
/// and before each whose text holds what no line can.
void messageLines(Bytes bytes, MessageFileLines& file) {
  std::size_t sent = downloadLength(bytes);
  const ImageFault* tooFew =
      faultOfKind(file.faults, ImageFaultKind::kTooFewPages);
  for (int n = 0; n < kMessageCount; ++n) {
    std::string_view text = slotText(bytes, n);
    if (text.empty()) continue;
    if (tooFew && slotStart(n) >= sent) {
      file.comment(tooFew,
                   ": the terminal gets none of the messages from here on");
      tooFew = nullptr;
    }
    file.comment(faultOfKind(file.faults, ImageFaultKind::kTextByte, n),
                 ": the line below leaves it out");
    file.lines.push_back(messageFileLine(n, text));
  }
}

/// The page line where the page count is more than the messages need.
void pageCountLine(Bytes bytes, MessageFileLines& file) {
  if (const ImageFault* fault =
          faultOfKind(file.faults, ImageFaultKind::kPageCount)) {
    file.comment(fault, ": the messages give the page count");
    return;
  }
  if (faultOfKind(file.faults, ImageFaultKind::kTooFewPages)) return;
  std::optional<int> pages = headerByte(bytes, kPageCountByte);
  if (pages && *pages > pageCountFor(highestMessage(bytes))) {
    file.lines.push_back(pageLine(*pages));
  }
}

/// The image file for what the user typed, as the tool forms it: the name
/// with ".EPR" added, but without its own ".EPR" or ".TXT" (in any letter
/// case) when no file of the name as typed is there.
std::string imageFileName(const std::string& name) {
  return typedBaseName(name, ".EPR") + ".EPR";
}

/// The command line, read.
struct DumpCommand {
  bool help = false;
  bool version = false;
  bool txt = false;
  bool diff = false;
  std::vector<std::string> names;
  std::string error;  ///< empty when the command line was good
};

DumpCommand parseCommand(const std::vector<std::string>& args) {
  DumpCommand command;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      command.names.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      command.help = true;
    } else if (arg == "--version" || arg == "-V") {
      command.version = true;
    } else if (arg == "--txt") {
      command.txt = true;
    } else if (arg == "--diff") {
      command.diff = true;
    } else {
      command.error = "unknown option " + arg;
      return command;
    }
  }
  std::size_t wanted = command.diff ? 2 : 1;
  if (command.help || command.version) return command;
  if (command.txt && command.diff) {
    command.error = "--txt and --diff do not go together";
  } else if (command.names.size() != wanted) {
    command.error = command.diff ? "--diff takes two image files"
                                 : "one image file, please";
  }
  return command;
}

/// The lines of a message file, each without its CR LF.
std::vector<std::string_view> messageFileLines(std::string_view file) {
  std::vector<std::string_view> lines;
  while (!file.empty()) {
    std::size_t end = file.find("\r\n");
    if (end == std::string_view::npos) end = file.size();
    lines.push_back(file.substr(0, end));
    file.remove_prefix(std::min(end + 2, file.size()));
  }
  return lines;
}

/// Reads every named image, or says which could not be read.
bool readImages(const DumpCommand& command, std::vector<ImageFile>& images,
                DumpResult& result) {
  for (const std::string& name : command.names) {
    try {
      images.push_back(readImage(name));
    } catch (const Failure& failure) {
      std::string cause = failure.cause.empty() ? name : failure.cause;
      result.diagnostics.push_back("cannot read " + nameText(cause) +
                                   " (code " + std::to_string(failure.code) +
                                   ")");
      result.exitStatus = kExitTrouble;
      return false;
    }
  }
  return true;
}

/// The listing, or the message file with each fault on standard error too,
/// since the file itself mostly goes where no one sees it at once.
void lookInside(const ImageFile& image, bool asMessageFile, Charset set,
                bool outputIsTerminal, DumpResult& result) {
  std::vector<ImageFault> faults = faultsOf(image);
  if (asMessageFile) {
    result.output = messageFileOf(image);
    // On a terminal the file is read, not kept: its code page 437 bytes
    // would show as other characters there.
    result.outputIsFile = !outputIsTerminal;
    if (outputIsTerminal) result.output = messageFileShown(result.output, set);
    for (const ImageFault& fault : faults) {
      result.diagnostics.push_back(nameText(image.path) + ": " + fault.what);
    }
  } else {
    result.output = listing(image, set);
  }
  result.exitStatus = faults.empty() ? kExitGood : kExitFaults;
}

}  // namespace

std::vector<ImageFault> faultsOf(const ImageFile& image) {
  return imageFaults(image.bytes, image.longer);
}

std::string listing(const ImageFile& image, Charset set) {
  const Bytes bytes(image.bytes);
  std::string out = "Image file: " + nameText(image.path) + "\n";
  out += "Slave: " + valueText(headerByte(bytes, kSlaveByte)) + "\n";
  out += "Pages: " + valueText(headerByte(bytes, kPageCountByte)) + "\n";
  out += "Bytes sent: " + std::to_string(downloadLength(bytes)) + "\n";
  out += messageListing(set, sentPart(image));
  out += unsentListing(image, set);
  std::vector<ImageFault> faults = faultsOf(image);
  if (!faults.empty()) out += "Not as a compile writes it:\n";
  for (const ImageFault& fault : faults) out += "  " + fault.what + "\n";
  return out;
}

std::string messageFileOf(const ImageFile& image) {
  const std::vector<ImageFault> faults = faultsOf(image);
  MessageFileLines file{faults, {}};
  file.lines.push_back(std::string(kFirstLineStart) + nameText(image.path) +
                       std::string(kFirstLineEnd));
  for (ImageFaultKind kind :
       {ImageFaultKind::kEmpty, ImageFaultKind::kShortHeader,
        ImageFaultKind::kSize, ImageFaultKind::kShortPages,
        ImageFaultKind::kReserved}) {
    file.comment(faultOfKind(faults, kind));
  }
  slaveLine(image.bytes, file);
  messageLines(image.bytes, file);
  pageCountLine(image.bytes, file);
  std::string out;
  for (const std::string& line : file.lines) out += line + "\r\n";
  return out;
}

std::string messageFileShown(std::string_view messageFile, Charset set) {
  std::string out;
  for (std::string_view line : messageFileLines(messageFile)) {
    out += listingText(set, line) + "\n";
  }
  return out;
}

std::string differences(const ImageFile& before, const ImageFile& after,
                        Charset set) {
  Bytes a = sentPart(before);
  Bytes b = sentPart(after);
  if (std::equal(a.begin(), a.end(), b.begin(), b.end())) return "";
  std::string out;
  if (a.size() != b.size()) {
    out += "Bytes sent: " + std::to_string(a.size()) + " -> " +
           std::to_string(b.size()) + "\n";
  }
  differingByte(a, b, kPageCountByte, "Pages", out);
  differingByte(a, b, kSlaveByte, "Slave", out);
  Bytes reservedA = reservedPart(a);
  Bytes reservedB = reservedPart(b);
  if (!std::equal(reservedA.begin(), reservedA.end(), reservedB.begin(),
                  reservedB.end())) {
    out += "Reserved bytes 2 to 31 differ\n";
  }
  return out + differingMessages(a, b, set);
}

ImageFile readImage(const std::string& name) {
  return readImageFileNamed(imageFileName(name));
}

std::string_view dumpUsage() {
  return "Usage: zolmar-dump [--txt] NAME[.EPR]\n"
         "       zolmar-dump --diff NAME1[.EPR] NAME2[.EPR]\n"
         "       zolmar-dump --help | --version\n"
         "Shows what a ZOLMAR image file holds: the slave number, the page\n"
         "count, the bytes a download sends and the messages.\n"
         "  --txt          write a message file that compiles to the same\n"
         "                 image\n"
         "  --diff         list what differs between what a download of\n"
         "                 each would send\n"
         "  --help, -h     show this text\n"
         "  --version, -V  show the version\n"
         "Exit status: 0 for an image a compile could write (--diff: the\n"
         "two send the same), 1 otherwise (--diff: they differ), 2 when a\n"
         "file cannot be read or the command line is wrong.\n";
}

DumpResult runDump(const std::vector<std::string>& args, Charset set,
                   bool outputIsTerminal) {
  DumpResult result;
  DumpCommand command = parseCommand(args);
  if (!command.error.empty()) {
    result.diagnostics.push_back(command.error);
    result.usageOnError = true;
    result.exitStatus = kExitTrouble;
    return result;
  }
  if (command.help) {
    result.output = dumpUsage();
    return result;
  }
  if (command.version) {
    result.output = std::string("zolmar-dump ") + kZolmarVersion + "\n";
    return result;
  }
  std::vector<ImageFile> images;
  if (!readImages(command, images, result)) return result;
  if (command.diff) {
    result.output = differences(images[0], images[1], set);
    result.exitStatus = result.output.empty() ? kExitGood : kExitFaults;
  } else {
    lookInside(images[0], command.txt, set, outputIsTerminal, result);
  }
  return result;
}
