// The download stage: the request byte until the terminal is ready, the
// image stream with its kilobyte count, and the terminal's result byte.
#include "download/download.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/run_control.h"
#include "download/serial_link.h"
#include "image/image_file.h"

namespace {

constexpr std::uint8_t kRequest = 0xFE;
constexpr std::uint8_t kReady = 0xFE;
constexpr std::uint8_t kEraseFailed = 0x0F;
constexpr std::uint8_t kEqualiseFailed = 0x1F;
constexpr std::uint8_t kWritten = 0x00;
constexpr std::uint8_t kWriteFailed = 0xFF;

/// The first byte of what is waiting, the rest of the batch discarded;
/// nothing when nothing is waiting. A 57 raised by the read repeats the
/// whole step, which then takes the bytes still waiting.
std::optional<std::uint8_t> takeReply(Run& run, SerialLink& link) {
  return runStep(run, [&]() -> std::optional<std::uint8_t> {
    std::size_t waiting = link.waitingCount();
    std::vector<std::uint8_t> batch = link.read(waiting);
    if (batch.empty()) return std::nullopt;
    return batch.front();
  });
}

void send(Run& run, SerialLink& link, std::span<const std::uint8_t> bytes) {
  flushScreen(run);  // the send waits for the line
  runStep(run, [&] { link.send(bytes); });
}

/// Escape ends the run at once, with no message; other keys are taken and
/// ignored.
void endOnEscape(Run& run) {
  std::optional<Key> key = pollKey(run);
  if (key && *key == kEscapeKey) endRun(run, kExitFailed);
}

/// The bytes to count through: pageBytes of image byte 0, so a page count
/// of 128 or more sends nothing; past the end of a short image the count
/// goes on with nothing sent. Taking byte 0 of an empty image fails with 5.
std::int16_t streamLength(Run& run, const std::vector<std::uint8_t>& image) {
  return runStep(run, [&] {
    if (image.empty()) fail(failure::kInvalidArgument);
    return pageBytes(image[kPageCountByte]);
  });
}

/// The one-byte piece of the image at `position`; empty past the end of a
/// short image or of the 28672 bytes.
std::span<const std::uint8_t> pieceAt(const std::vector<std::uint8_t>& image,
                                      std::size_t position) {
  if (position >= image.size()) return {};
  return std::span(image).subspan(position, 1);
}

void waitForTerminal(Run& run, SerialLink& link) {
  const std::uint8_t request[] = {kRequest};
  for (;;) {
    send(run, link, request);
    std::optional<std::uint8_t> reply = takeReply(run, link);
    if (reply == kReady) return;
    if (reply == kEraseFailed)
      showErrorScreen(run, "Errore nella cancellazione FLASH EPROM.",
                      Disarm::kBeforeKeyWait);
    if (reply == kEqualiseFailed)
      showErrorScreen(run,
                      "Errore nella scrittura di equalizzazione FLASH EPROM.",
                      Disarm::kBeforeKeyWait);
    endOnEscape(run);
  }
}

void sendImage(Run& run, SerialLink& link,
               const std::vector<std::uint8_t>& image) {
  clearScreen(run);
  moveCursor(run, 24, 1);
  writeText(run, "Kbyte trasferiti = 0");
  std::int16_t count = streamLength(run, image);
  for (std::int16_t i = 1; i <= count; ++i) {
    endOnEscape(run);
    send(run, link, pieceAt(image, static_cast<std::size_t>(i - 1)));
    if (i % 1024 == 0) {
      moveCursor(run, 24, 19);
      writeText(run, numberText(i / 1024));
    }
  }
}

/// No key is looked at here: once the image is out, only the terminal's
/// answer or the timeout ends the wait.
[[noreturn]] void waitForResult(Run& run, SerialLink& link) {
  for (;;) {
    std::optional<std::uint8_t> reply = takeReply(run, link);
    if (reply == kWritten) {
      clearScreen(run);
      moveCursor(run, 22, 1);
      writeText(run, "Scrittura FLASH EPROM effettuata.");
      disarm(run);
      endRun(run, kExitDone);
    }
    if (reply == kWriteFailed)
      showErrorScreen(run, "Errore nella scrittura FLASH EPROM.",
                      Disarm::kBeforeKeyWait);
    if (!reply) {
      // Nothing came: wait for it until the next clock tick instead of
      // spinning, so that an expiry on that tick is seen at once.
      flushScreen(run);
      runStep(run, [&] { link.waitForInput(nextTickNs(run)); });
    }
  }
}

}  // namespace

void download(Run& run, const std::string& fileName, int port) {
  // An image the terminal cannot take is refused before the prompt, so
  // that nothing is sent and the port is never opened.
  std::vector<std::uint8_t> image = readImageToSend(run, fileName);
  clearScreen(run);
  newLine(run);
  writeText(run, "Fornire alimentazione al Terminale ZOLMAR ed attendere...");
  newLine(run);
  newLine(run);
  // The link is closed (DTR and RTS dropped) by its destructor while the
  // end of the run unwinds, before main gives the console back.
  // Its waits look at the signals, and its sleeps between bytes watch the
  // keyboard for the Escape that pollKey looks for.
  SerialLink link({.sleepUntil =
                       [&run](std::int64_t deadlineNs) {
                         sleepWatchingKeyboard(run, deadlineNs);
                       },
                   .betweenWaits = [&run] { serviceSignals(run); }});
  flushScreen(run);
  runStep(run, [&] { link.open(port); });
  arm(run);
  waitForTerminal(run, link);
  disarm(run);
  sendImage(run, link, image);
  arm(run);
  waitForResult(run, link);
}
