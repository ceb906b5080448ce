// The ZOLMAR operator terminal as zolmar-sim plays it: the command line,
// the terminal's side of one download exchange, and the summary printed
// after it. Everything here is pure (bytes and times in, bytes and text
// out); main.cc owns the pseudo-terminal, the clock and the files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// How the simulated terminal answers once it is powered on.
enum class Answer {
  kOk,                ///< 0xFE to the request, takes the image, 0x00
  kEraseFail,         ///< 0x0F to the request
  kEqualiseFail,      ///< 0x1F to the request
  kWriteFail,         ///< 0xFE, takes the image, 0xFF
  kSilent,            ///< never answers
  kSilentAfterImage,  ///< 0xFE, takes the image, never reports
};

/// The simulator's command line, as given or defaulted.
struct SimOptions {
  std::string linkPath;  ///< empty: no link, the device path is printed
  std::int64_t powerOnNs = 1'000'000'000;
  std::int64_t replyDelayNs = 0;
  Answer answer = Answer::kOk;
  std::string savePath;          ///< empty: the received bytes are not saved
  std::size_t garbageBytes = 0;  ///< noise sent before the ready answer
  std::size_t vanishAfterBytes = 0;       ///< 0: the device never vanishes
  std::optional<std::uint8_t> strayByte;  ///< sent once, inside the image
  std::size_t strayAfterBytes = 0;        ///< image bytes before it, 1 up
  bool showClock = false;  ///< the summary gives the first request's time
  bool repeat = false;
  bool help = false;
  bool version = false;  ///< --version: print the version line and end
};

/// The command line read into options, or why it could not be.
struct ParsedOptions {
  SimOptions options;
  std::string error;  ///< empty when the command line was good
};

ParsedOptions parseSimOptions(const std::vector<std::string>& args);

/// The usage text printed by --help and after a command-line error.
std::string_view simUsage();

// The terminal's own numbers, kept here rather than taken from
// image/image.h: the simulator checks the tool from the terminal's side,
// so a wrong size in the tool's layout must not become the simulator's too.
inline constexpr std::uint8_t kRequestByte = 0xFE;
inline constexpr std::size_t kPageBytes = 256;
inline constexpr std::size_t kImageBytes = 28672;

/// How long the terminal stays quiet after its noise before it answers a
/// request, so that the tool reads the noise as a batch of its own.
inline constexpr std::int64_t kGarbageGapNs = 100'000'000;

/// The index-th byte of the noise: never one of the status bytes 0x00,
/// 0x0F, 0x1F, 0xFE and 0xFF, so that a tool that looks only at the first
/// byte of each batch has nothing to act on.
std::uint8_t garbageByte(std::size_t index);

enum class Phase {
  kWaitingForRequest,  ///< powering on, or powered and not yet answered
  kWaitingForImage,    ///< ready sent; request bytes still in flight skipped
  kReceivingImage,     ///< taking page count x 256 bytes
  kFinished,           ///< answered for good; later bytes are only counted
};

/// One exchange with the tool, from its open of the port to its close: what
/// the terminal has seen, what it still has to say, and when. Times are
/// nanoseconds on one monotonic clock.
struct Exchange {
  Answer answer = Answer::kOk;
  std::int64_t powerOnNs = 0;
  std::int64_t replyDelayNs = 0;
  std::size_t garbageBytes = 0;
  std::size_t vanishAfterBytes = 0;
  std::optional<std::uint8_t> strayByte;
  std::size_t strayAfterBytes = 0;

  Phase phase = Phase::kWaitingForRequest;
  std::int64_t firstRequestNs = -1;  ///< power-on is counted from here
  std::int64_t lastUnpoweredRequestNs = -1;
  std::uint64_t firstBatchRequests = 0;  ///< requests read with the first
  std::uint64_t requests = 0;            ///< 0xFE bytes before the image
  std::uint64_t unpoweredRequests = 0;   ///< of them, before power-on
  std::uint64_t noiseBytes = 0;          ///< other bytes before the answer
  std::uint64_t lateBytes = 0;           ///< bytes after the image

  std::optional<std::uint8_t> readyAnswer;   ///< sent in reply to a request
  std::optional<std::uint8_t> resultAnswer;  ///< sent after the image
  std::vector<std::uint8_t> image;           ///< byte 0 is the page count
  std::size_t expectedBytes = 0;             ///< page count x 256, at least 1
  std::int64_t imageFirstNs = -1;
  std::int64_t imageLastNs = -1;

  std::optional<std::uint8_t> pendingReply;  ///< decided, not yet sent
  std::int64_t replyDueNs = 0;

  std::size_t garbageLeft = 0;      ///< noise bytes decided, not yet sent
  std::size_t garbageSent = 0;      ///< noise bytes sent
  std::int64_t garbageSentNs = -1;  ///< when the last of them went out
  bool vanished = false;            ///< the device went away inside the image
  bool strayDue = false;            ///< the stray byte is to go out now
  std::int64_t strayDueNs = -1;     ///< when its image byte came
  bool straySent = false;
};

Exchange startExchange(const SimOptions& options);

/// Takes one byte the tool sent, arrived at nowNs. Once the image has
/// reached vanishAfterBytes the device is gone: `vanished` is set and later
/// bytes are lost.
void takeByte(Exchange& exchange, std::uint8_t byte, std::int64_t nowNs);

/// The reply byte to send now, if one is due; it then counts as sent. Noise
/// comes a byte a call, all of it due at once; a stray byte goes out as soon
/// as its image byte has come, before anything else.
std::optional<std::uint8_t> takeDueReply(Exchange& exchange,
                                         std::int64_t nowNs);

/// When the next reply falls due, or nothing when none is pending.
std::optional<std::int64_t> nextReplyNs(const Exchange& exchange);

/// The page count the image announces (0 until byte 0 has come).
int pageCount(const Exchange& exchange);

/// What the terminal received, as printed at the end of the exchange; the
/// messages as the image listing gives them, in UTF-8.
std::string summaryText(const Exchange& exchange);

/// The summary's last line with --show-clock: the monotonic clock time of
/// the first request, for measurements against other clock readings.
std::string clockText(const Exchange& exchange);
