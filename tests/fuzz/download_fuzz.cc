// The whole download stage on the fake serial line, against a terminal
// whose every move the input scripts.
//
// Input: one byte for the page count (1 to 4), the request that the
// terminal answers with a clean 0xFE (none, or one of the first seven) and
// the result it reports a few milliseconds after the last image byte
// (none, 0x00, 0xFF, or 0x00 twice), so that most inputs reach the stream
// and its end; then records of four bytes: a kind and three arguments.
// Kinds 0 to 2 are the terminal's replies, sent when the tool has sent the
// request with that number, or that image byte counted back from the last
// one, or the last one itself, each after one of a few delays: one to four
// bytes of a status value or another byte, with a line error or without.
// The other kinds happen at a time on the fake clock (0 to 26 s after the
// start): a byte unasked, a change of CTS and DSR, an overrun the device
// counts, the device going away, a key (Escape or another) and a break
// request or SIGTERM.
//
// Checks: the run ends in RunEnded with status 0 or 1, the port given
// back, every byte sent a request or the next byte of the image, and each
// notice for standard error one line of printable ASCII (at least one when
// the status is 1). Above all: status 0 comes only with the success screen,
// the whole image sent, and a 0x00 the terminal sent without a line error
// after the last image byte was handed over (in reply to that byte, or
// arriving later) and before the device went away.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/pc_clock.h"
#include "console/screen.h"
#include "download/download.h"
#include "message_file_input.h"
#include "platform/fake_serial.h"

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kNotAReply = std::numeric_limits<std::size_t>::max();

/// A byte the terminal sent, and the index of the byte the tool had sent
/// that it answered (kNotAReply for one sent unasked).
struct Sent {
  fake::SerialDelivery delivery;
  std::size_t answering = kNotAReply;
};

enum class Trigger { kRequest, kBeforeLastImageByte, kLastImageByte };

/// A reply the script holds, sent when the tool's bytes reach its trigger.
struct Reply {
  Trigger trigger;
  std::size_t at;  ///< the request's number, or image bytes back from the end
  std::vector<fake::SerialDelivery> batch;  ///< times after the trigger
};

/// The terminal at the other end: the script's replies, what it has seen
/// of the tool's bytes, and every byte it sent.
struct Terminal {
  std::size_t imageBytes = 0;
  std::vector<Reply> replies;
  std::size_t requests = 0;
  std::size_t imageSeen = 0;
  std::size_t toolBytes = 0;  ///< every byte the tool sent
  std::vector<Sent> sent;
  std::int64_t vanishNs = kNever;

  std::vector<fake::SerialDelivery> take(std::uint8_t byte,
                                         std::int64_t nowNs) {
    const std::size_t index = toolBytes++;
    // The image starts with its page count, 1 to 4, never a request.
    if (imageSeen == 0 && byte == 0xFE) {
      ++requests;
    } else {
      ++imageSeen;
    }
    std::vector<fake::SerialDelivery> out;
    for (const Reply& reply : replies) {
      if (!due(reply)) continue;
      for (fake::SerialDelivery delivery : reply.batch) {
        delivery.atNs += nowNs;
        out.push_back(delivery);
        sent.push_back({delivery, index});
      }
    }
    return out;
  }

  bool due(const Reply& reply) const {
    switch (reply.trigger) {
      case Trigger::kRequest:
        return imageSeen == 0 && requests == reply.at;
      case Trigger::kBeforeLastImageByte:
        return imageSeen > 0 && imageSeen + reply.at == imageBytes;
      case Trigger::kLastImageByte:
        return imageSeen == imageBytes;
    }
    return false;
  }
};

Terminal terminal;

/// The byte values the terminal's protocol gives a meaning, and others.
std::uint8_t valueOf(std::uint8_t choice) {
  constexpr std::uint8_t kStatus[] = {0x00, 0x0F, 0x1F, 0xFE, 0xFF};
  return choice < 200 ? kStatus[choice % 5] : std::uint8_t(choice - 160);
}

/// How long after its trigger a reply comes: at once, within the byte
/// time, as a terminal does, or late enough to meet the timeout.
std::int64_t delayOf(std::uint8_t choice) {
  constexpr std::int64_t kDelays[] = {0,
                                      1,
                                      kByteTimeNs,
                                      10 * fake::kMs,
                                      300 * fake::kMs,
                                      2 * fake::kSecond,
                                      8 * fake::kSecond,
                                      19 * fake::kSecond};
  return kDelays[choice % 8];
}

std::int64_t timeOf(std::uint8_t high, std::uint8_t low) {
  return fake::kStartNs + ((high << 8) | low) * 400'000LL;
}

/// Reads the input's records into the terminal's script and the fakes'.
void script(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const std::uint8_t kind = data[i] % 8, a = data[i + 1], b = data[i + 2],
                       c = data[i + 3];
    const std::int64_t atNs = timeOf(a, b);
    if (kind <= 2) {
      Reply reply{Trigger(kind), a, {}};
      const std::size_t count = 1 + (c >> 1 & 3);
      for (std::size_t n = 0; n < count; ++n) {
        reply.batch.push_back(
            {delayOf(c >> 3), valueOf(b), n == 0 && (c & 1) != 0});
      }
      terminal.replies.push_back(reply);
    } else if (kind == 3) {
      fake::SerialDelivery unasked{atNs, valueOf(c), false};
      fake::deliverSerial({unasked});
      terminal.sent.push_back({unasked});
    } else if (kind == 4) {
      fake::scheduleModemLines(atNs, (c & 1) != 0, (c & 2) != 0);
    } else if (kind == 5) {
      fake::countOverrun(atNs);
    } else if (kind == 6) {
      terminal.vanishNs = std::min(terminal.vanishNs, atNs);
      fake::vanishSerial(terminal.vanishNs);
    } else if ((c & 3) == 0) {
      fake::typeAt(atNs, (c & 4) != 0 ? "\x1b" : "x");
    } else {
      fake::signalAt(atNs, (c & 3) == 1 ? PendingSignals{.interrupt = true}
                                        : PendingSignals{.terminate = true});
    }
  }
}

/// The terminal's usual answers, as the input's first byte picks them.
void scriptUsualTerminal(std::uint8_t choice) {
  if (const std::size_t request = choice >> 2 & 7; request != 0)
    terminal.replies.push_back(
        {Trigger::kRequest, request, {{kByteTimeNs, 0xFE, false}}});
  constexpr std::uint8_t kResults[][2] = {{}, {0x00}, {0xFF}, {0x00, 0x00}};
  const std::size_t result = choice >> 5 & 3;
  Reply reply{Trigger::kLastImageByte, 0, {}};
  for (std::size_t n = 0; n < (result == 3 ? 2u : result != 0 ? 1u : 0u); ++n)
    reply.batch.push_back({3 * fake::kMs, kResults[result][n], false});
  if (!reply.batch.empty()) terminal.replies.push_back(reply);
}

Bytes imageOfPages(int pages) {
  Bytes image(28672, 0xFF);
  for (std::size_t i = 32; i < image.size(); ++i)
    image[i] = std::uint8_t(i * 7 + i / 256);
  image[0] = std::uint8_t(pages);
  image[1] = 1;
  return image;
}

/// The bytes the tool sent: requests, then the image's first bytes in
/// order. Returns the index of the image's first byte (the size when none
/// went out).
std::size_t checkSentBytes(const std::vector<fake::SentByte>& sent,
                           const Bytes& image) {
  std::size_t start = 0;
  while (start < sent.size() && sent[start].byte == 0xFE) ++start;
  check(sent.size() - start <= terminal.imageBytes,
        "more bytes sent than the image's pages");
  for (std::size_t i = start; i < sent.size(); ++i) {
    check(sent[i].byte == image[i - start],
          "a byte sent is not the image's byte at its place");
  }
  return start;
}

/// Whether the terminal sent a clean 0x00 once the image was out: in reply
/// to its last byte, or arriving after the moment it was handed over, and
/// before the device went away.
bool writtenReportedAfter(const fake::SentByte& last, std::size_t lastIndex) {
  for (const Sent& byte : terminal.sent) {
    const fake::SerialDelivery& d = byte.delivery;
    if (d.byte != 0x00 || d.lineError || d.atNs >= terminal.vanishNs) continue;
    if (d.atNs > last.atNs || byte.answering == lastIndex) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const int pages = 1 + (data[0] & 3);
  const Bytes image = imageOfPages(pages);

  fake::resetFiles();
  fake::files().addFile("FUZZ.EPR", image);
  fake::resetTerminal();
  fake::terminal().inputEnds = true;
  fake::terminal().facts.outputIsTerminal = false;
  fake::resetSerial();
  terminal = Terminal{};
  terminal.imageBytes = std::size_t(pages) * 256;
  fake::setSerialPeer([](std::uint8_t byte, std::int64_t nowNs) {
    return terminal.take(byte, nowNs);
  });
  scriptUsualTerminal(data[0]);
  script(data + 1, size - 1);

  int status = -1;
  {
    Run run;
    setUpConsole(run);
    installFailureHandler(run);
    setUpTimeout(run, 20);
    status = exitStatusOf([&]() -> int { download(run, "FUZZ", 1); });
    checkNotices(run.notices);
    check(status == kExitDone || status == kExitFailed,
          "the run ended with an exit status other than 0 or 1");
    check(status == kExitDone || !run.notices.empty(),
          "a failed download said nothing on standard error");
    check(status == kExitFailed ||
              rowText(run.screen, 22) == "Scrittura FLASH EPROM effettuata.",
          "status 0 without the success screen");
  }
  check(!fake::serialSnapshot().open, "the port was not given back");

  const std::vector<fake::SentByte> sent = fake::sentSerial();
  const std::size_t start = checkSentBytes(sent, image);
  if (status == kExitDone) {
    check(sent.size() - start == terminal.imageBytes,
          "status 0 without the whole image sent");
    check(writtenReportedAfter(sent.back(), sent.size() - 1),
          "status 0 without a 0x00 from the terminal after the whole image");
  }

  fake::setSerialPeer(nullptr);
  terminal = Terminal{};
  fake::resetFiles();
  return 0;
}
