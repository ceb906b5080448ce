/*
 * Models the terminal as a state machine fed with bytes and times, turns the command line into its
 * settings, and turns the finished exchange into text. Settings go from parseSimOptions through
 * startExchange into an Exchange, which carries all state between calls. takeByte advances the
 * phase and at most schedules a reply; the bytes to send come out one at a time through
 * takeDueReply, and nextReplyNs tells the caller how long it may wait. Times passed in must come
 * from one clock and must not run backwards. The summary functions only read the Exchange, so they
 * can be called at any phase.
 */
#include "sim/sim.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "image/image_listing.h"

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

/// Reads a non-negative number of seconds ("1", "0.5") into nanoseconds.
std::optional<std::int64_t> parseSeconds(const std::string& text) {
  // strtod converts nothing in an empty string and leaves end at the terminator, so without this
  // check "" would read as 0 seconds.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double seconds = std::strtod(text.c_str(), &end);
  // A stop before the terminator means trailing text, as in "1s". The upper limit of 1e6 seconds
  // gives at most 1e15 ns, which leaves ample room in 64 bits when the value is added to a clock
  // reading.
  if (*end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e6) {
    return std::nullopt;
  }
  // Rounds to the nearest nanosecond, since a decimal fraction may have no exact binary form and a
  // plain cast would cut it down.
  return static_cast<std::int64_t>(std::llround(seconds * kNsPerSecond));
}

/// Reads a whole number of bytes ("0", "1000").
std::optional<std::size_t> parseCount(const std::string& text) {
  // Nine digits at most keep the value below 1e9, so stoul cannot overflow and throw. The digit
  // check also keeps out signs and spaces, which stoul would accept: it would wrap "-1" to a huge
  // count.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoul(text));
}

/// Reads a byte value, hexadecimal after 0x ("0x00", "0xFF") or decimal.
std::optional<std::uint8_t> parseByteValue(const std::string& text) {
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  const std::string digits = hex ? text.substr(2) : text;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  // Three digits are enough for 255 and still let a padded "0x0FF" through. A bare "0x" leaves no
  // digits and is refused here, before stoul could throw on it.
  if (digits.empty() || digits.size() > 3 ||
      digits.find_first_not_of(allowed) != std::string::npos) {
    return std::nullopt;
  }
  unsigned long value = std::stoul(digits, nullptr, hex ? 16 : 10);
  // Three digits can still exceed a byte: "256" and "0x100" both give 256 and end here.
  if (value > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

/// Reads VALUE@COUNT for --stray-byte: a byte value and a count from 1 up.
bool parseStray(const std::string& text, SimOptions& options) {
  // Splits at the first '@'; a second one lands in the count, where parseCount refuses it.
  const std::size_t at = text.find('@');
  if (at == std::string::npos) return false;
  std::optional<std::uint8_t> value = parseByteValue(text.substr(0, at));
  std::optional<std::size_t> count = parseCount(text.substr(at + 1));
  // The options are written only after both parts have passed, so a refused value leaves them
  // untouched. A count of 0 could never match, because the image size is compared after a byte has
  // been added.
  if (!value || !count || *count == 0) return false;
  options.strayByte = value;
  options.strayAfterBytes = *count;
  return true;
}

std::optional<Answer> parseAnswer(const std::string& text) {
  if (text == "ok") return Answer::kOk;
  if (text == "erase-fail") return Answer::kEraseFail;
  if (text == "equalise-fail") return Answer::kEqualiseFail;
  if (text == "write-fail") return Answer::kWriteFail;
  if (text == "silent") return Answer::kSilent;
  if (text == "silent-after-image") return Answer::kSilentAfterImage;
  return std::nullopt;
}

// The status byte sent for the first request that gets an answer, or nothing for a terminal that
// stays silent. The default covers the three modes that go on to take an image; a new mode that
// refuses needs its own case.
std::optional<std::uint8_t> readyAnswerFor(Answer answer) {
  switch (answer) {
    case Answer::kEraseFail:
      return 0x0F;
    case Answer::kEqualiseFail:
      return 0x1F;
    case Answer::kSilent:
      return std::nullopt;
    default:
      return 0xFE;
  }
}

// The status byte that reports on a complete image. Of the modes that reach this point, only
// kSilentAfterImage falls to the default and sends nothing.
std::optional<std::uint8_t> resultAnswerFor(Answer answer) {
  switch (answer) {
    case Answer::kOk:
      return 0x00;
    case Answer::kWriteFail:
      return 0xFF;
    default:
      return std::nullopt;
  }
}

// There is one slot for a pending reply, and its due time shares replyDueNs with the noise burst.
// With a delay of 300 ms, a request at 10 ms makes the reply due at 310 ms.
void scheduleReply(Exchange& exchange, std::uint8_t reply, std::int64_t nowNs) {
  exchange.pendingReply = reply;
  exchange.replyDueNs = nowNs + exchange.replyDelayNs;
}

// Decides what one request leads to: nothing while the power is off, then the noise if some is
// configured, then nothing during the quiet gap, then the answer. Returning early leaves the phase
// at kWaitingForRequest, so the tool has to ask again.
void takeRequest(Exchange& exchange, std::int64_t nowNs) {
  ++exchange.requests;
  if (exchange.firstRequestNs < 0) exchange.firstRequestNs = nowNs;
  // A caller that stamps a whole read with one time gives all its requests the same nowNs, so
  // equality with the first time picks out the first read. paceText leaves these requests out of
  // its rate.
  if (nowNs == exchange.firstRequestNs) ++exchange.firstBatchRequests;
  // The limit itself counts as powered: with 1 s, a request 999 ms after the first is ignored and
  // one at 1000 ms goes on. With 0 the very first request passes.
  if (nowNs - exchange.firstRequestNs < exchange.powerOnNs) {
    ++exchange.unpoweredRequests;
    exchange.lastUnpoweredRequestNs = nowNs;
    return;
  }
  // Noise first, then a quiet gap in which requests go unanswered.
  if (exchange.garbageBytes > 0 && exchange.garbageSentNs < 0 &&
      exchange.garbageLeft == 0) {
    // This request only starts the burst. garbageLeft counts down as takeDueReply hands the bytes
    // out, and garbageSentNs stays negative until the last one, so the burst cannot start twice.
    exchange.garbageLeft = exchange.garbageBytes;
    exchange.replyDueNs = nowNs + exchange.replyDelayNs;
    return;
  }
  // The burst is decided but not fully handed out yet.
  if (exchange.garbageLeft > 0) return;
  // The gap runs from the last noise byte, not from the request that set the burst off.
  if (exchange.garbageSentNs >= 0 &&
      nowNs - exchange.garbageSentNs < kGarbageGapNs) {
    return;
  }
  std::optional<std::uint8_t> answer = readyAnswerFor(exchange.answer);
  if (!answer) return;  // silent: keeps listening, never answers
  // The phase changes when the answer is decided, not when it goes out. Requests that arrive
  // during the reply delay therefore cannot schedule it again or push its due time back.
  scheduleReply(exchange, *answer, nowNs);
  exchange.phase =
      *answer == kRequestByte ? Phase::kWaitingForImage : Phase::kFinished;
}

// With no result to report, the phase still ends, and later bytes are counted as late.
void finishImage(Exchange& exchange, std::int64_t nowNs) {
  exchange.phase = Phase::kFinished;
  if (std::optional<std::uint8_t> result = resultAnswerFor(exchange.answer)) {
    scheduleReply(exchange, *result, nowNs);
  }
}

void takeImageByte(Exchange& exchange, std::uint8_t byte, std::int64_t nowNs) {
  // The first byte fixes the length of the stream: 3 gives 3 x 256 = 768 bytes, while 0 or 200
  // gives 1, which this same byte already completes.
  if (exchange.image.empty()) {
    exchange.imageFirstNs = nowNs;
    // Page counts of 128 and more are negative to the tool, which then
    // sends nothing after them; 0 announces no bytes at all.
    exchange.expectedBytes = byte >= 1 && byte < 128 ? byte * kPageBytes : 1;
  }
  exchange.image.push_back(byte);
  exchange.imageLastNs = nowNs;
  // The size grows by one a call, so equality holds once at most and the stray byte cannot be sent
  // twice.
  if (exchange.strayByte && exchange.image.size() == exchange.strayAfterBytes) {
    exchange.strayDue = true;
    exchange.strayDueNs = nowNs;
  }
  // Checked before completion: if the device is to vanish on the last byte of the image, it goes
  // away without scheduling a result.
  if (exchange.vanishAfterBytes > 0 &&
      exchange.image.size() >= exchange.vanishAfterBytes) {
    exchange.vanished = true;
    exchange.phase = Phase::kFinished;
    return;
  }
  if (exchange.image.size() == exchange.expectedBytes) {
    finishImage(exchange, nowNs);
  }
}

std::string byteText(std::optional<std::uint8_t> byte) {
  if (!byte) return "none";
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", *byte);
  return text;
}

std::string secondsText(std::int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ns) / 1e9);
  return text;
}

/// The request pace while the terminal was still off: the requests after
/// the first ones, over the time from the first to the last of them. The
/// first read may come late and hold several requests (the simulator looks
/// at a closed port only every few milliseconds), so all the requests of
/// that read count as the first ones.
std::string paceText(const Exchange& exchange) {
  // Both times start at -1, which gives 0 when there was no request. With a power-on time of 0 the
  // last one stays at -1 and the span is negative. Either way, as with a single read, there is no
  // rate to give.
  std::int64_t span = exchange.lastUnpoweredRequestNs - exchange.firstRequestNs;
  if (span <= 0) return "";
  // With 481 requests, 11 of them in the first read, and a span of 0.979167 s, this gives 470 /
  // 0.979167 = 480.0. The unsigned difference cannot wrap: a positive span means that the first
  // batch was itself counted as unpowered.
  double perSecond = static_cast<double>(exchange.unpoweredRequests -
                                         exchange.firstBatchRequests) *
                     1e9 / static_cast<double>(span);
  char text[64];
  std::snprintf(text, sizeof text, " in %s (%.1f a second)",
                secondsText(span).c_str(), perSecond);
  return text;
}

}  // namespace

// The defaults in this text are written by hand and have to be kept in step with SimOptions.
std::string_view simUsage() {
  return "Usage: zolmar-sim [--link PATH] [--power-on SECONDS]\n"
         "                  [--answer MODE] [--reply-delay SECONDS]\n"
         "                  [--garbage BYTES] [--vanish-after BYTES]\n"
         "                  [--stray-byte VALUE@COUNT]\n"
         "                  [--save FILE] [--show-clock] [--repeat]\n"
         "       zolmar-sim --help | --version\n"
         "Plays a ZOLMAR operator terminal on a pseudo-terminal.\n"
         "  --link PATH          symbolic link to the device (replaced if it\n"
         "                       exists, removed at exit)\n"
         "  --power-on SECONDS   requests before then are ignored (default 1)\n"
         "  --answer MODE        ok, erase-fail, equalise-fail, write-fail,\n"
         "                       silent or silent-after-image (default ok)\n"
         "  --reply-delay SECONDS  wait before each status byte (default 0)\n"
         "  --garbage BYTES      send that many noise bytes (never a status\n"
         "                       byte) before the answer, then stay quiet\n"
         "                       for 0.1 s\n"
         "  --vanish-after BYTES the device goes away after that many bytes\n"
         "                       of the image (the simulator then ends)\n"
         "  --stray-byte VALUE@COUNT  send the byte VALUE (0x00, 255) once\n"
         "                       COUNT bytes of the image have come in\n"
         "  --save FILE          write the received bytes to FILE\n"
         "  --show-clock         end the summary with the monotonic clock\n"
         "                       time of the first request\n"
         "  --repeat             serve one exchange after another\n"
         "  --help, -h           print this text and end\n"
         "  --version, -V        print the version and end\n";
}

// Reads from left to right and stops at the first error; a repeated option overwrites the earlier
// value. --help and --version do not end the parse, so a bad argument after them is still
// reported.
ParsedOptions parseSimOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  SimOptions& options = parsed.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--repeat") {
      options.repeat = true;
      continue;
    }
    if (arg == "--show-clock") {
      options.showClock = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--version" || arg == "-V") {
      options.version = true;
      continue;
    }
    bool takesValue = arg == "--link" || arg == "--power-on" ||
                      arg == "--answer" || arg == "--save" ||
                      arg == "--reply-delay" || arg == "--garbage" ||
                      arg == "--vanish-after" || arg == "--stray-byte";
    // Tested before looking for a value, so that an unknown option in last place is called unknown
    // rather than short of a value.
    if (!takesValue) {
      parsed.error = "unknown option " + arg;
      return parsed;
    }
    if (i + 1 == args.size()) {
      parsed.error = arg + " needs a value";
      return parsed;
    }
    // Whatever follows is taken as the value, even if it looks like an option.
    const std::string& value = args[++i];
    if (arg == "--link" || arg == "--save") {
      (arg == "--link" ? options.linkPath : options.savePath) = value;
    } else if (arg == "--answer") {
      std::optional<Answer> answer = parseAnswer(value);
      if (!answer) {
        parsed.error = "unknown answer " + value;
        return parsed;
      }
      options.answer = *answer;
    } else if (arg == "--stray-byte") {
      if (!parseStray(value, options)) {
        parsed.error = arg + " needs VALUE@COUNT (0x00@200), not " + value;
        return parsed;
      }
    } else if (arg == "--garbage" || arg == "--vanish-after") {
      std::optional<std::size_t> count = parseCount(value);
      // Zero noise bytes is simply the default, but 0 in vanishAfterBytes means that the device
      // never vanishes, so an explicit 0 is refused.
      if (!count || (arg == "--vanish-after" && *count == 0)) {
        parsed.error = arg + " needs a number of bytes, not " + value;
        return parsed;
      }
      (arg == "--garbage" ? options.garbageBytes : options.vanishAfterBytes) =
          *count;
    } else {
      // What is left here is --power-on and --reply-delay. A new option with a value needs a
      // branch of its own above, or it would be read as seconds into replyDelayNs.
      std::optional<std::int64_t> ns = parseSeconds(value);
      if (!ns) {
        parsed.error = arg + " needs a number of seconds, not " + value;
        return parsed;
      }
      (arg == "--power-on" ? options.powerOnNs : options.replyDelayNs) = *ns;
    }
  }
  return parsed;
}

// Copies the settings and leaves the progress fields at their initial values, so nothing carries
// over between exchanges. A new setting that affects the exchange has to be copied here too.
Exchange startExchange(const SimOptions& options) {
  Exchange exchange;
  exchange.answer = options.answer;
  exchange.powerOnNs = options.powerOnNs;
  exchange.replyDelayNs = options.replyDelayNs;
  exchange.garbageBytes = options.garbageBytes;
  exchange.vanishAfterBytes = options.vanishAfterBytes;
  exchange.strayByte = options.strayByte;
  exchange.strayAfterBytes = options.strayAfterBytes;
  return exchange;
}

std::uint8_t garbageByte(std::size_t index) {
  // 37 is odd, so the sequence runs through every byte value; a status byte
  // is moved to one that is none.
  auto byte = static_cast<std::uint8_t>(0x33 + 37 * index);
  bool status = byte == 0x00 || byte == 0x0F || byte == 0x1F ||
                byte == kRequestByte || byte == 0xFF;
  // Flipping bit 6 gives 0x40, 0x4F, 0x5F, 0xBE or 0xBF, none of them a status byte. Index 137,
  // for example, gives 0x33 + 5069 = 5120, which is 0x00 in a byte and goes out as 0x40.
  return status ? byte ^ 0x40 : byte;
}

void takeByte(Exchange& exchange, std::uint8_t byte, std::int64_t nowNs) {
  // Bytes after the device has gone are not even counted as late.
  if (exchange.vanished) return;
  switch (exchange.phase) {
    case Phase::kWaitingForRequest:
      if (byte == kRequestByte) {
        takeRequest(exchange, nowNs);
      } else {
        ++exchange.noiseBytes;
      }
      return;
    case Phase::kWaitingForImage:
      // The tool sends a request or two more before it sees the answer;
      // the page count that starts the image is never 0xFE.
      if (byte == kRequestByte) {
        ++exchange.requests;
        return;
      }
      // Set before the byte is taken, since a page count of 0 finishes the image inside
      // takeImageByte; the other order would overwrite kFinished.
      exchange.phase = Phase::kReceivingImage;
      takeImageByte(exchange, byte, nowNs);
      return;
    case Phase::kReceivingImage:
      // There is no test for kRequestByte here: inside the image 0xFE is ordinary data.
      takeImageByte(exchange, byte, nowNs);
      return;
    case Phase::kFinished:
      ++exchange.lateBytes;
      return;
  }
}

// Callers repeat this until it returns nothing. The order is stray byte, noise, then status reply,
// and nextReplyNs has to give the stray byte the same precedence.
std::optional<std::uint8_t> takeDueReply(Exchange& exchange,
                                         std::int64_t nowNs) {
  if (exchange.strayDue) {
    exchange.strayDue = false;
    exchange.straySent = true;
    // The stray byte is not recorded as an answer, so it cannot be mistaken for the result in the
    // summary.
    return exchange.strayByte;
  }
  if (exchange.garbageLeft > 0 && nowNs >= exchange.replyDueNs) {
    // The number already sent doubles as the index of the next byte, so the sequence continues
    // across calls.
    std::uint8_t byte = garbageByte(exchange.garbageSent++);
    if (--exchange.garbageLeft == 0) exchange.garbageSentNs = nowNs;
    return byte;
  }
  if (!exchange.pendingReply || nowNs < exchange.replyDueNs) {
    return std::nullopt;
  }
  // The first status reply taken is recorded as the ready answer and the second as the result.
  // Recording happens here and not when the reply is scheduled, so one still pending at the close
  // shows as "none".
  std::uint8_t reply = *exchange.pendingReply;
  exchange.pendingReply.reset();
  (exchange.readyAnswer ? exchange.resultAnswer : exchange.readyAnswer) = reply;
  return reply;
}

std::optional<std::int64_t> nextReplyNs(const Exchange& exchange) {
  // This time is already reached when it is asked for, so the caller has no reason to wait.
  if (exchange.strayDue) return exchange.strayDueNs;
  if (!exchange.pendingReply && exchange.garbageLeft == 0) return std::nullopt;
  return exchange.replyDueNs;
}

// Gives the byte as it came, so 200 is reported as 200 although no pages follow it.
int pageCount(const Exchange& exchange) {
  return exchange.image.empty() ? 0 : exchange.image[0];
}

std::string summaryText(const Exchange& exchange) {
  std::string text;
  text += "Requests: " + std::to_string(exchange.requests) + "\n";
  text += "Requests before power-on: " +
          std::to_string(exchange.unpoweredRequests) + paceText(exchange) +
          "\n";
  if (exchange.noiseBytes > 0) {
    text += "Other bytes before the answer: " +
            std::to_string(exchange.noiseBytes) + "\n";
  }
  if (exchange.garbageSent > 0) {
    text += "Noise before the answer: " + std::to_string(exchange.garbageSent) +
            " bytes\n";
  }
  text += "Answer: " + byteText(exchange.readyAnswer) + "\n";
  // The lines about the image apply only after 0xFE; a refusal or silence ends the summary here.
  if (!exchange.readyAnswer || *exchange.readyAnswer != kRequestByte) {
    return text;
  }
  text += "Bytes received: " + std::to_string(exchange.image.size());
  // Before the first image byte expectedBytes is 0, so an image that never began shows "0" without
  // being called cut short.
  if (exchange.image.size() < exchange.expectedBytes) {
    text +=
        " of " + std::to_string(exchange.expectedBytes) + " (stream cut short)";
  }
  text += "\n";
  if (exchange.vanished) {
    text += "Device vanished after " + std::to_string(exchange.image.size()) +
            " bytes of the image\n";
  }
  if (exchange.image.empty()) return text;
  text += "Pages: " + std::to_string(pageCount(exchange)) + "\n";
  // The slave number is byte 1, which is absent when the page count announced no pages or the
  // stream stopped after one byte.
  if (exchange.image.size() >= 2) {
    text += "Slave: " + std::to_string(exchange.image[1]) + "\n";
  }
  text += "Stream time: " +
          secondsText(exchange.imageLastNs - exchange.imageFirstNs) + "\n";
  if (exchange.lateBytes > 0) {
    text +=
        "Bytes after the image: " + std::to_string(exchange.lateBytes) + "\n";
  }
  if (exchange.straySent) {
    text += "Stray byte: " + byteText(exchange.strayByte) + " after " +
            std::to_string(exchange.strayAfterBytes) + " bytes of the image\n";
  }
  text += "Result: " + byteText(exchange.resultAnswer) + "\n";
  return text + messageListing(Charset::kUtf8, exchange.image);
}

// Splits the time with integer arithmetic, because a double cannot hold every nanosecond of a
// large clock value. The fraction is padded to nine digits: 5 s and 1,000,000 ns print as
// 5.001000000.
std::string clockText(const Exchange& exchange) {
  if (exchange.firstRequestNs < 0) return "First request: none\n";
  char text[80];
  std::snprintf(
      text, sizeof text,
      "First request: %lld.%09lld s on the monotonic clock\n",
      static_cast<long long>(exchange.firstRequestNs / 1'000'000'000),
      static_cast<long long>(exchange.firstRequestNs % 1'000'000'000));
  return text;
}
