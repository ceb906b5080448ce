#include "dump/dump.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>

#include "base/failure.h"
#include "base/text.h"
#include "console/screen.h"
#include "files/file_failures.h"
#include "files/file_names.h"
#include "image/image.h"
#include "image/image_listing.h"
#include "platform/files.h"
#include "zolmar_version.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

/// The first line of a written message file declares its coding, where
/// editors and the tool look for it, before the name, which may hold
/// anything.
std::string firstLine(const ImageFile& image, MessageCoding coding) {
  std::string_view declared =
      coding == MessageCoding::kUtf8 ? "utf-8" : "cp437";
  return "' coding: " + std::string(declared) + "; image " +
         outsideText(image.foundPath) + " as a message file, by zolmar-dump";
}

/// The first message whose text holds 0xFF (the no-break space), or -1.
/// Only a code page 437 message file can say it: from UTF-8 the tool
/// takes that character for a blank, since 0xFF also fills a slot after
/// its text.
int noBreakSpaceMessage(const ImageFile& image) {
  for (int n = 0; n < kMessageCount; ++n) {
    if (slotText(image.bytes, n).find('\xFF') != std::string_view::npos) {
      return n;
    }
  }
  return -1;
}

MessageCoding codingFor(const ImageFile& image, MessageCoding asked) {
  if (noBreakSpaceMessage(image) >= 0) return MessageCoding::kCp437;
  return asked;
}

/// A line of code page 437 bytes in UTF-8: each byte above 0x7F as the
/// character code page 437 shows, the others (controls too) as they are,
/// so that the tool's conversion gives every byte back.
std::string utf8Line(std::string_view line) {
  std::string out;
  for (char byte : line) {
    auto value = static_cast<std::uint8_t>(byte);
    if (value < 0x80) {
      out += byte;
    } else {
      out += cp437ToUtf8(value);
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

/// A message file being written, and the faults it says in comments. The
/// lines after the first are code page 437 bytes, as the image holds them.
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

/// The lines after the first of a message file of the image.
std::vector<std::string> messageLinesOf(const ImageFile& image) {
  const std::vector<ImageFault> faults = faultsOf(image);
  MessageFileLines file{faults, {}};
  for (ImageFaultKind kind :
       {ImageFaultKind::kEmpty, ImageFaultKind::kShortHeader,
        ImageFaultKind::kSize, ImageFaultKind::kShortPages,
        ImageFaultKind::kReserved}) {
    file.comment(faultOfKind(faults, kind));
  }
  slaveLine(image.bytes, file);
  messageLines(image.bytes, file);
  pageCountLine(image.bytes, file);
  return std::move(file.lines);
}

/// The command line, read.
struct DumpCommand {
  bool help = false;
  bool version = false;
  bool txt = false;  ///< a message file, with --txt, --cp437 or --output
  MessageCoding coding = MessageCoding::kUtf8;
  std::string outputFile;  ///< empty for standard output
  bool diff = false;
  std::vector<std::string> names;  ///< the image files, as typed
  std::string error;               ///< empty when the command line was good
};

/// Takes the option at `args[i]`, and the file name after --output and
/// -o; false for an option the program does not know.
bool takeOption(const std::vector<std::string>& args, std::size_t& i,
                DumpCommand& command) {
  const std::string& arg = args[i];
  if (arg == "--help" || arg == "-h") {
    command.help = true;
  } else if (arg == "--version" || arg == "-V") {
    command.version = true;
  } else if (arg == "--txt") {
    command.txt = true;
  } else if (arg == "--cp437") {
    command.txt = true;
    command.coding = MessageCoding::kCp437;
  } else if (arg == "--output" || arg == "-o" || arg.starts_with("--output=")) {
    command.txt = true;
    std::size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      command.outputFile = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      command.outputFile = args[++i];
    }
    if (command.outputFile.empty()) command.error = arg + " takes a file name";
  } else if (arg == "--diff") {
    command.diff = true;
  } else {
    command.error = "unknown option " + outsideText(arg);
  }
  return command.error.empty();
}

DumpCommand parseCommand(const std::vector<std::string>& args) {
  DumpCommand command;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      command.names.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (!takeOption(args, i, command)) {
      return command;
    }
  }
  std::size_t wanted = command.diff ? 2 : 1;
  if (command.help || command.version) return command;
  if (command.txt && command.diff) {
    command.error =
        "--diff writes no message file: --txt, --cp437 and "
        "--output do not go with it";
  } else if (command.names.size() != wanted) {
    command.error = command.diff ? "--diff takes two image files"
                                 : "one image file, please";
  }
  return command;
}

/// Reads every named image, or says which could not be read.
bool readImages(const DumpCommand& command, std::vector<ImageFile>& images,
                DumpResult& result) {
  for (const std::string& typedName : command.names) {
    try {
      images.push_back(readImage(typedName));
    } catch (const Failure& failure) {
      std::string cause = failure.cause.empty() ? typedName : failure.cause;
      result.diagnostics.push_back("cannot read " + outsideText(cause) +
                                   " (code " + std::to_string(failure.code) +
                                   ")");
      result.exitStatus = kExitTrouble;
      return false;
    }
  }
  return true;
}

/// Writes the message file the user named: its bytes, or why not.
void writeMessageFile(const std::string& path, std::string_view bytes,
                      DumpResult& result) {
  FileHandle file;
  std::size_t written = 0;
  int error = createReplacing(path, 0666, file);
  if (error == 0) {
    error = writeAll(file, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     bytes.size(), written);
  }
  if (error == 0) error = syncFile(file);
  if (error == 0) return;
  result.diagnostics.push_back("cannot write " + fileCause(path, error));
  result.exitStatus = kExitTrouble;
}

/// The message file: to the file named, shown on a terminal, else its
/// bytes on standard output. A UTF-8 one starts with a byte-order mark
/// where editors need one.
void writeOut(const ImageFile& image, const DumpCommand& command, Charset set,
              bool outputIsTerminal, DumpResult& result) {
  if (command.outputFile.empty() && outputIsTerminal) {
    result.output = messageFileShown(image, command.coding, set);
    return;
  }
  std::string bytes = messageFileOf(image, command.coding);
  if (codingFor(image, command.coding) == MessageCoding::kUtf8 &&
      utf8FilesTakeAMark()) {
    bytes.insert(0, "\xEF\xBB\xBF");
  }
  if (command.outputFile.empty()) {
    result.output = std::move(bytes);
    result.outputIsFile = true;
  } else {
    writeMessageFile(command.outputFile, bytes, result);
  }
}

/// The listing, or the message file with each fault on standard error too,
/// since the file itself mostly goes where no one sees it at once.
void lookInside(const ImageFile& image, const DumpCommand& command, Charset set,
                bool outputIsTerminal, DumpResult& result) {
  std::vector<ImageFault> faults = faultsOf(image);
  result.exitStatus = faults.empty() ? kExitGood : kExitFaults;
  if (!command.txt) {
    result.output = listing(image, set);
    return;
  }
  for (const ImageFault& fault : faults) {
    result.diagnostics.push_back(outsideText(image.foundPath) + ": " +
                                 fault.what);
  }
  int noBreakSpace = noBreakSpaceMessage(image);
  if (command.coding == MessageCoding::kUtf8 && noBreakSpace >= 0) {
    result.diagnostics.push_back(
        outsideText(image.foundPath) + ": message " +
        std::to_string(noBreakSpace) +
        " holds 0xFF (a no-break space), which only a code page 437 message "
        "file can say: written in code page 437");
  }
  writeOut(image, command, set, outputIsTerminal, result);
}

}  // namespace

std::vector<ImageFault> faultsOf(const ImageFile& image) {
  return imageFaults(image.bytes, image.longer);
}

std::string listing(const ImageFile& image, Charset set) {
  const Bytes bytes(image.bytes);
  std::string out = "Image file: " + outsideText(image.foundPath) + "\n";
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

std::string messageFileOf(const ImageFile& image, MessageCoding asked) {
  const MessageCoding coding = codingFor(image, asked);
  std::string out = firstLine(image, coding) + "\r\n";
  for (const std::string& line : messageLinesOf(image)) {
    out += (coding == MessageCoding::kUtf8 ? utf8Line(line) : line) + "\r\n";
  }
  return out;
}

std::string messageFileShown(const ImageFile& image, MessageCoding asked,
                             Charset set) {
  std::string out = firstLine(image, codingFor(image, asked)) + "\n";
  for (const std::string& line : messageLinesOf(image)) {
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

ImageFile readImage(const std::string& typedName) {
  return readImageFile(typedBaseName(typedName, ".EPR"));
}

std::string_view dumpUsage() {
  return "Usage: zolmar-dump [--txt | --cp437] [-o FILE] NAME[.EPR]\n"
         "       zolmar-dump --diff NAME1[.EPR] NAME2[.EPR]\n"
         "       zolmar-dump --help | --version\n"
         "Shows what a ZOLMAR image file holds: the slave number, the page\n"
         "count, the bytes a download sends and the messages.\n"
         "  --txt          write a message file that compiles to the same\n"
         "                 image, in UTF-8\n"
         "  --cp437        the same in code page 437, as DOS editors read it\n"
         "  --output FILE, -o FILE\n"
         "                 write the message file to FILE\n"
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
    lookInside(images[0], command, set, outputIsTerminal, result);
  }
  return result;
}
