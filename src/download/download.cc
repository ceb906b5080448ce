// The download stage: the request byte until the terminal is ready, the
// image stream with its kilobyte count, and the terminal's result byte.
#include "download/download.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/pc_clock.h"
#include "base/text.h"
#include "console/run_control.h"
#include "download/download_steps.h"
#include "download/serial_link.h"
#include "image/image.h"
#include "image/image_file.h"

namespace {

constexpr std::uint8_t kRequest = 0xFE;
constexpr std::uint8_t kReady = 0xFE;
constexpr std::uint8_t kEraseFailed = 0x0F;
constexpr std::uint8_t kEqualiseFailed = 0x1F;
constexpr std::uint8_t kWritten = 0x00;
constexpr std::uint8_t kWriteFailed = 0xFF;

/// Where the download stands, for the line that explains an end: what the
/// terminal holds of the image by then.
struct Progress {
  enum class Phase { kReadyWait, kStream, kResultWait, kWrittenReported };
  Phase phase = Phase::kReadyWait;
  long requests = 0;             ///< request bytes sent in the ready wait
  std::size_t sent = 0;          ///< image bytes sent
  std::size_t total = 0;         ///< image bytes the stream sends
  std::int64_t secondsLeft = 0;  ///< of the timeout, as the result wait began
  std::size_t dropped = 0;       ///< bytes that came while the image went out
};

/// What an end at this moment leaves on the terminal, and what to do. Once
/// the last byte is out the stream is over, whatever comes before the
/// result wait begins.
std::string leftBehind(const Progress& progress) {
  using Phase = Progress::Phase;
  if (progress.phase == Phase::kReadyWait)
    return "none of the image was sent: the terminal is unchanged";
  if (progress.phase == Phase::kWrittenReported)
    return "the terminal had reported the image written";
  if (progress.phase == Phase::kStream && progress.sent < progress.total) {
    return std::to_string(progress.sent) + " of " +
           std::to_string(progress.total) +
           " bytes were sent: the terminal's memory is incomplete, "
           "download again";
  }
  return "the whole image was sent (" + std::to_string(progress.total) +
         " bytes) but no result came: the terminal's memory may be "
         "incomplete, download again";
}

/// Carries out a step on the line: a failure of the line is told with what
/// the download leaves behind at that moment.
template <class Body>
auto onTheLine(Run& run, StepId step, const Progress& progress, Body&& body) {
  return runStep(run, step, [&] {
    try {
      return body();
    } catch (Failure& failure) {
      if (!failure.cause.empty()) failure.cause += "; " + leftBehind(progress);
      throw;
    }
  });
}

/// Why the result wait had only what it had: the ready wait took the rest
/// of the one budget of both waits.
std::string budgetSpent(const TerminalTimeout& timeout,
                        const Progress& progress) {
  const std::int64_t budget = secondsForTicks(timeout.period);
  const std::int64_t took = budget - progress.secondsLeft;
  return "the terminal took " +
         (took < 1 ? std::string("under a second")
                   : std::to_string(took) + " s") +
         " to answer the first request, which left the rest of the " +
         std::to_string(budget) + " s for its result; ";
}

/// The bytes dropped at the end of the stream, when there were any: a
/// terminal that answered too early, or noise on the line.
std::string droppedBytes(const Progress& progress) {
  if (progress.dropped == 0) return "";
  const bool one = progress.dropped == 1;
  return std::to_string(progress.dropped) +
         (one ? " byte arrived while the image went out and was"
              : " bytes arrived while the image went out and were") +
         " not taken as the answer; ";
}

/// The line for an end from outside the download's flow: the timeout of
/// either wait, a break request or a request to end.
std::string outsideEndLine(const SerialLink& link, const Progress& progress,
                           const TerminalTimeout& timeout, OutsideEnd end,
                           std::string_view by) {
  using Phase = Progress::Phase;
  const std::string& port = link.label;
  if (end == OutsideEnd::kStopped) {
    return port + ": " + std::string(by) + " ended the download; " +
           leftBehind(progress);
  }
  if (progress.phase == Phase::kReadyWait) {
    return port + ": no answer from the terminal in " +
           std::to_string(secondsForTicks(timeout.period)) + " s, " +
           std::to_string(progress.requests) +
           " requests sent: is it switched on, and is its cable on this "
           "port?";
  }
  return port + ": the image went out (" + std::to_string(progress.total) +
         " bytes) but no result came in the " +
         std::to_string(progress.secondsLeft) +
         " s left: " + budgetSpent(timeout, progress) + droppedBytes(progress) +
         "the terminal's memory may be incomplete, download again";
}

/// Explains the end for standard error and shows the error screen of one
/// of the terminal's answers.
[[noreturn]] void showAnswer(Run& run, const SerialLink& link,
                             std::uint8_t answer, std::string_view message,
                             std::string_view meaning) {
  std::string cause =
      link.label + ": the terminal answered " + hexByte(answer) + ", ";
  cause.append(meaning).append(
      ": its memory may now be erased or partly written; download again "
      "before the terminal is used");
  explainFailure(run, std::move(cause));
  showErrorScreen(run, message, Disarm::kBeforeKeyWait);
}

/// The first byte of what is waiting, the rest of the batch discarded;
/// nothing when nothing is waiting. A 57 raised by the read repeats the
/// whole step, which then takes the bytes still waiting.
std::optional<std::uint8_t> takeReply(Run& run, SerialLink& link,
                                      const Progress& progress) {
  return onTheLine(run, download_step::kTakeReply, progress,
                   [&]() -> std::optional<std::uint8_t> {
                     std::size_t waiting = link.waitingCount();
                     std::vector<std::uint8_t> batch = link.read(waiting);
                     if (batch.empty()) return std::nullopt;
                     return batch.front();
                   });
}

void send(Run& run, SerialLink& link, const Progress& progress,
          std::span<const std::uint8_t> bytes) {
  flushScreen(run);  // the send waits for the line
  onTheLine(run, download_step::kSend, progress, [&] { link.send(bytes); });
}

/// Escape ends the run at once, with no message on the screen; other keys
/// are taken and ignored.
void endOnEscape(Run& run, const SerialLink& link, const Progress& progress) {
  std::optional<Key> key = pollKey(run);
  if (key && *key == kEscapeKey) {
    explainFailure(run,
                   link.label + ": Escape pressed; " + leftBehind(progress));
    endRun(run, kExitFailed);
  }
}

void waitForTerminal(Run& run, SerialLink& link, Progress& progress) {
  const std::uint8_t request[] = {kRequest};
  for (;;) {
    send(run, link, progress, request);
    ++progress.requests;
    std::optional<std::uint8_t> reply = takeReply(run, link, progress);
    if (reply == kReady) return;
    if (reply == kEraseFailed)
      showAnswer(run, link, kEraseFailed,
                 "Errore nella cancellazione FLASH EPROM.",
                 "it could not erase its flash memory");
    if (reply == kEqualiseFailed)
      showAnswer(run, link, kEqualiseFailed,
                 "Errore nella scrittura di equalizzazione FLASH EPROM.",
                 "the write that comes before the erase of its flash memory "
                 "failed");
    endOnEscape(run, link, progress);
  }
}

void sendImage(Run& run, SerialLink& link,
               const std::vector<std::uint8_t>& image, Progress& progress) {
  clearScreen(run);
  moveCursor(run, 24, 1);
  writeText(run, "Kbyte trasferiti = 0");
  // The image was checked when it was read: its page count is 1 to 112
  // and the file holds every page, so every byte counted is there.
  std::int16_t count = pageBytes(image[kPageCountByte]);
  progress.phase = Progress::Phase::kStream;
  progress.total = static_cast<std::size_t>(count);
  for (std::int16_t i = 1; i <= count; ++i) {
    endOnEscape(run, link, progress);
    send(run, link, progress,
         std::span(image).subspan(static_cast<std::size_t>(i - 1), 1));
    ++progress.sent;
    if (i % 1024 == 0) {
      moveCursor(run, 24, 19);
      writeText(run, numberText(i / 1024));
    }
  }
  // The terminal cannot have answered a byte it did not have yet: what
  // came while the image went out (noise, a terminal that started again)
  // is not its result.
  progress.dropped =
      onTheLine(run, download_step::kDropComeDuringStream, progress,
                [&] { return link.dropComeBeforeLastByte(); });
}

/// No key is looked at here: once the image is out, only the terminal's
/// answer or the timeout ends the wait.
[[noreturn]] void waitForResult(Run& run, SerialLink& link,
                                Progress& progress) {
  progress.phase = Progress::Phase::kResultWait;
  progress.secondsLeft = secondsForTicks(run.timeout.remaining);
  for (;;) {
    std::optional<std::uint8_t> reply = takeReply(run, link, progress);
    if (reply == kWritten) {
      progress.phase = Progress::Phase::kWrittenReported;
      clearScreen(run);
      moveCursor(run, 22, 1);
      writeText(run, "Scrittura FLASH EPROM effettuata.");
      disarm(run);
      endRun(run, kExitDone);
    }
    if (reply == kWriteFailed)
      showAnswer(run, link, kWriteFailed, "Errore nella scrittura FLASH EPROM.",
                 "it could not write the image to its flash memory");
    if (!reply) {
      // Nothing came: wait for it until the next clock tick instead of
      // spinning, so that an expiry on that tick is seen at once.
      flushScreen(run);
      onTheLine(run, download_step::kWaitForInput, progress,
                [&] { link.waitForInput(nextTickNs(run)); });
    }
  }
}

/// Hands the run the download's reading of the ends that come from outside
/// its flow, for as long as the download lasts.
struct OutsideEndsTold {
  OutsideEndsTold(Run& run, const SerialLink& link, const Progress& progress)
      : run(run) {
    run.outsideEndCause = [&run, &link, &progress](OutsideEnd end,
                                                   std::string_view by) {
      return outsideEndLine(link, progress, run.timeout, end, by);
    };
  }
  OutsideEndsTold(const OutsideEndsTold&) = delete;
  OutsideEndsTold& operator=(const OutsideEndsTold&) = delete;
  ~OutsideEndsTold() { run.outsideEndCause = nullptr; }
  Run& run;
};

}  // namespace

void download(Run& run, const std::string& baseName, int port) {
  // An image the terminal cannot take is refused before the prompt, so
  // that nothing is sent and the port is never opened.
  std::vector<std::uint8_t> image = readImageToSend(run, baseName);
  stopAtDoubts(run, baseName + ".EPR");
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
  Progress progress;
  OutsideEndsTold told(run, link, progress);
  flushScreen(run);
  runStep(run, download_step::kOpenPort, [&] { link.open(port); });
  arm(run);
  waitForTerminal(run, link, progress);
  disarm(run);
  sendImage(run, link, image, progress);
  arm(run);
  waitForResult(run, link, progress);
}
