/*
 * Checks the command-line parser, the terminal's state machine and the summary text with made-up
 * bytes and times, so nothing waits on a real clock and limits can be tested to the nanosecond. A
 * typical exchange test starts from optionsFor, feeds bytes with takeByte or sendAll, and collects
 * replies with takeDueReply. The ready answer has to be taken before the image is sent, as a tool
 * would do: the first reply taken is recorded as the ready answer and the next as the result.
 * Tests that are not about power-on pass 0 for it, so that the first request already counts.
 */
#include "sim/sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kMs = 1'000'000;

// The default power-on time equals the program's own default of one second.
SimOptions optionsFor(Answer answer, std::int64_t powerOnNs = 1000 * kMs) {
  SimOptions options;
  options.answer = answer;
  options.powerOnNs = powerOnNs;
  return options;
}

/// An image of `pages` pages as the tool would send it: page count, slave,
/// reserved bytes, and the given messages in their slots.
std::vector<std::uint8_t> imageOf(
    int pages, int slave,
    const std::vector<std::pair<int, std::string>>& messages = {}) {
  // The 0xFF fill stands for unused message space. At least one page is needed, since bytes 0 and
  // 1 are written without a check.
  std::vector<std::uint8_t> image(pages * kPageBytes, 0xFF);
  image[0] = pages;
  image[1] = slave;
  for (const auto& [number, text] : messages) {
    // Slot n starts at byte 32 + 32 x n, so message 9 starts at 320. One page has room for slots 0
    // to 6; the caller has to pick numbers that fit the pages and texts of at most 32 bytes.
    std::copy(text.begin(), text.end(),
              image.begin() + 32 + std::ptrdiff_t{32} * number);
  }
  return image;
}

// Gives all the bytes one arrival time, as a single read does. Replies are not collected on the
// way, so a test that expects one in the middle has to split the image.
void sendAll(Exchange& exchange, const std::vector<std::uint8_t>& bytes,
             std::int64_t atNs) {
  for (std::uint8_t byte : bytes) takeByte(exchange, byte, atNs);
}

/// Requests every 2 ms from time 0 until the terminal has an answer ready.
std::int64_t requestUntilAnswered(Exchange& exchange) {
  std::int64_t now = 0;
  // The limit of 60 simulated seconds ends the loop even if no answer is ever scheduled.
  while (!nextReplyNs(exchange) && now < 60'000 * kMs) {
    takeByte(exchange, kRequestByte, now);
    now += 2 * kMs;
  }
  // This is 2 ms after the last request sent, because the time moves on before the loop looks for
  // an answer.
  return now;
}

TEST(SimOptionsTest, ReadsEveryOption) {
  ParsedOptions parsed = parseSimOptions(
      {"--link", "/tmp/COM1", "--power-on", "2.5", "--answer", "write-fail",
       "--save", "out.bin", "--repeat", "--reply-delay", "0.25", "--garbage",
       "40", "--vanish-after", "1000", "--show-clock", "--stray-byte",
       "0xff@200"});
  // An assertion that ends the test, since the checks below mean little if the parse stopped
  // half-way.
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.linkPath, "/tmp/COM1");
  EXPECT_EQ(parsed.options.powerOnNs, 2500 * kMs);
  EXPECT_EQ(parsed.options.answer, Answer::kWriteFail);
  EXPECT_EQ(parsed.options.savePath, "out.bin");
  EXPECT_TRUE(parsed.options.repeat);
  EXPECT_EQ(parsed.options.replyDelayNs, 250 * kMs);
  EXPECT_EQ(parsed.options.garbageBytes, 40u);
  EXPECT_EQ(parsed.options.vanishAfterBytes, 1000u);
  EXPECT_TRUE(parsed.options.showClock);
  // The value was given in lower-case hexadecimal, which reads the same as upper case.
  EXPECT_EQ(parsed.options.strayByte, std::optional<std::uint8_t>(0xFF));
  EXPECT_EQ(parsed.options.strayAfterBytes, 200u);
  // A stray byte of 0 is a real setting and must differ from an option that was not given; it also
  // covers the decimal form and the smallest count.
  EXPECT_EQ(parseSimOptions({"--stray-byte", "0@1"}).options.strayByte,
            std::optional<std::uint8_t>(0));
  for (const char* arg : {"--help", "-h"}) {
    EXPECT_TRUE(parseSimOptions({arg}).options.help) << arg;
  }
  for (const char* arg : {"--version", "-V"}) {
    EXPECT_TRUE(parseSimOptions({arg}).options.version) << arg;
  }

  // An empty command line is valid and shows the defaults.
  SimOptions defaults = parseSimOptions({}).options;
  EXPECT_EQ(defaults.powerOnNs, 1000 * kMs);
  EXPECT_EQ(defaults.answer, Answer::kOk);
  EXPECT_FALSE(defaults.repeat);
  EXPECT_EQ(defaults.garbageBytes, 0u);
  EXPECT_EQ(defaults.vanishAfterBytes, 0u);
  EXPECT_FALSE(defaults.showClock);
  EXPECT_FALSE(defaults.version);
}

// The cases cover trailing text, signs, empty text, values just past a byte (256 and 0x100), a
// prefix without digits, counts of 0 where 0 has no use, and options that lack their value.
TEST(SimOptionsTest, RefusesBadCommandLines) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--answer", "maybe"},
           {"--power-on", "-1"},
           {"--power-on", "1s"},
           {"--reply-delay", ""},
           {"--garbage", "-1"},
           {"--garbage", "2k"},
           {"--vanish-after", "0"},
           {"--vanish-after"},
           {"--stray-byte", "0x00"},
           {"--stray-byte", "0x00@0"},
           {"--stray-byte", "0x100@1"},
           {"--stray-byte", "256@1"},
           {"--stray-byte", "0x@1"},
           {"--stray-byte", "-1@1"},
           {"--link"},
           {"--verbose"},
       }) {
    // Checks only that there is some error, not its wording. The label is the option name, which
    // several cases share.
    EXPECT_NE(parseSimOptions(args).error, "") << args[0];
  }
}

TEST(ExchangeTest, IgnoresRequestsUntilPowerOnThenAnswersOnce) {
  Exchange exchange = startExchange(optionsFor(Answer::kOk));
  std::int64_t answeredAt = requestUntilAnswered(exchange);
  // Requests at 0, 2, ..., 998 ms come before power-on; the one at 1000 ms
  // is answered.
  EXPECT_EQ(exchange.unpoweredRequests, 500u);
  // The request at 1000 ms gets the answer, and the helper then steps on by 2 ms.
  EXPECT_EQ(answeredAt, 1002 * kMs);
  EXPECT_EQ(takeDueReply(exchange, answeredAt),
            std::optional<std::uint8_t>(0xFE));
  // Taking the reply empties the slot, so a second call at the same time finds nothing.
  EXPECT_EQ(takeDueReply(exchange, answeredAt), std::nullopt);
  EXPECT_EQ(exchange.phase, Phase::kWaitingForImage);
}

TEST(ExchangeTest, SkipsRequestsInFlightAndTakesTheWholeImage) {
  Exchange exchange = startExchange(optionsFor(Answer::kOk, 0));
  takeByte(exchange, kRequestByte, 0);
  // Takes the 0xFE out, so that the next status reply is recorded as the result.
  ASSERT_TRUE(takeDueReply(exchange, 0));
  sendAll(exchange, {kRequestByte, kRequestByte}, 1 * kMs);

  std::vector<std::uint8_t> image = imageOf(3, 7);
  image[100] = kRequestByte;  // inside the image a 0xFE is data
  // Holds back the last of the 768 bytes to show that the result depends on the exact length.
  sendAll(exchange, std::vector<std::uint8_t>(image.begin(), image.end() - 1),
          2 * kMs);
  EXPECT_EQ(exchange.phase, Phase::kReceivingImage);
  EXPECT_FALSE(nextReplyNs(exchange));
  takeByte(exchange, image.back(), 3 * kMs);

  EXPECT_EQ(exchange.image, image);
  // One request that was answered and two in flight; the 0xFE at byte 100 of the image is not
  // among them.
  EXPECT_EQ(exchange.requests, 3u);
  EXPECT_EQ(takeDueReply(exchange, 3 * kMs), std::optional<std::uint8_t>(0));
  // A byte after the end changes nothing but the late count.
  takeByte(exchange, 0x55, 4 * kMs);
  EXPECT_EQ(exchange.lateBytes, 1u);
}

// One answer mode and what it should lead to. An empty ready or result means that no byte is sent
// at that point; takesImage tells whether a page sent afterwards is stored.
struct AnswerCase {
  Answer answer;
  std::optional<std::uint8_t> ready;
  std::optional<std::uint8_t> result;
  bool takesImage;
};

TEST(ExchangeTest, EachAnswerSaysWhatItShould) {
  const std::optional<std::uint8_t> none;
  for (const AnswerCase& c : std::vector<AnswerCase>{
           {Answer::kOk, 0xFE, 0x00, true},
           {Answer::kEraseFail, 0x0F, none, false},
           {Answer::kEqualiseFail, 0x1F, none, false},
           {Answer::kWriteFail, 0xFE, 0xFF, true},
           {Answer::kSilent, none, none, false},
           {Answer::kSilentAfterImage, 0xFE, none, true},
       }) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    Exchange exchange = startExchange(optionsFor(c.answer, 0));
    // Only the first request leads to an answer; the other two arrive after it has been decided,
    // or are ignored by the silent mode.
    for (int i = 0; i < 3; ++i) takeByte(exchange, kRequestByte, i * kMs);
    EXPECT_EQ(takeDueReply(exchange, 3 * kMs), c.ready);
    EXPECT_EQ(takeDueReply(exchange, 3 * kMs), none);  // answered only once
    // The page is sent even to a terminal that refused or stayed silent, to show that it is not
    // stored. It holds no 0xFE, so the silent terminal sees no further request in it.
    sendAll(exchange, imageOf(1, 1), 4 * kMs);
    EXPECT_EQ(exchange.image.size(), c.takesImage ? kPageBytes : 0u);
    EXPECT_EQ(takeDueReply(exchange, 5 * kMs), c.result);
    // The silent mode is left out because it never leaves kWaitingForRequest.
    if (c.ready) {
      EXPECT_EQ(exchange.phase, Phase::kFinished);
    }
  }
}

TEST(ExchangeTest, PageCountsWithoutPagesReportAtOnce) {
  // 0 and both ends of the range from 128 to 255, with one value between them.
  for (std::uint8_t count : {0, 128, 200, 255}) {
    Exchange exchange = startExchange(optionsFor(Answer::kOk, 0));
    takeByte(exchange, kRequestByte, 0);
    takeDueReply(exchange, 0);
    takeByte(exchange, count, 1 * kMs);
    EXPECT_EQ(exchange.image.size(), 1u) << int(count);
    // The result is due at the very time of the count byte, as that byte is the whole image.
    EXPECT_EQ(takeDueReply(exchange, 1 * kMs), std::optional<std::uint8_t>(0))
        << int(count);
  }
}

TEST(ExchangeTest, ReplyDelayHoldsEachStatusByteBack) {
  SimOptions options = optionsFor(Answer::kOk, 0);
  options.replyDelayNs = 300 * kMs;
  Exchange exchange = startExchange(options);
  takeByte(exchange, kRequestByte, 10 * kMs);
  // 10 ms + 300 ms: the delay counts from the request.
  EXPECT_EQ(nextReplyNs(exchange), std::optional<std::int64_t>(310 * kMs));
  EXPECT_EQ(takeDueReply(exchange, 309 * kMs), std::nullopt);
  EXPECT_EQ(takeDueReply(exchange, 310 * kMs),
            std::optional<std::uint8_t>(0xFE));
  sendAll(exchange, imageOf(1, 1), 400 * kMs);
  // The image ends at 400 ms, so its result is due at 700 ms; 1 ms earlier there is still nothing.
  EXPECT_EQ(takeDueReply(exchange, 699 * kMs), std::nullopt);
  EXPECT_EQ(takeDueReply(exchange, 700 * kMs), std::optional<std::uint8_t>(0));
}

TEST(ExchangeTest, NoiseComesAsOneBurstThenAQuietGapThenTheAnswer) {
  SimOptions options = optionsFor(Answer::kOk, 0);
  // More than 256, so the noise sequence wraps around and every byte value comes up for
  // replacement.
  options.garbageBytes = 300;
  Exchange exchange = startExchange(options);
  takeByte(exchange, kRequestByte, 0);

  std::vector<std::uint8_t> burst;
  // The whole burst is collected at 1 ms, which makes that the start of the quiet gap.
  while (std::optional<std::uint8_t> byte = takeDueReply(exchange, 1 * kMs)) {
    burst.push_back(*byte);
  }
  ASSERT_EQ(burst.size(), 300u);
  for (std::uint8_t byte : burst) {
    EXPECT_TRUE(byte != 0x00 && byte != 0x0F && byte != 0x1F &&
                byte != kRequestByte && byte != 0xFF)
        << int(byte);
  }
  // 300 steps run through all 256 values, and the five status bytes turn into values that are
  // present anyway, which leaves 251 different ones.
  EXPECT_GT(std::set<std::uint8_t>(burst.begin(), burst.end()).size(), 200u);

  // Requests within the gap go unanswered; the first one after it is
  // answered as without noise.
  takeByte(exchange, kRequestByte, 1 * kMs + kGarbageGapNs - 1);
  // One nanosecond short of the gap, so no reply has been scheduled.
  EXPECT_FALSE(nextReplyNs(exchange));
  takeByte(exchange, kRequestByte, 1 * kMs + kGarbageGapNs);
  EXPECT_EQ(takeDueReply(exchange, 1 * kMs + kGarbageGapNs),
            std::optional<std::uint8_t>(0xFE));
  EXPECT_EQ(exchange.readyAnswer, std::optional<std::uint8_t>(0xFE));
  EXPECT_EQ(exchange.phase, Phase::kWaitingForImage);
  EXPECT_NE(summaryText(exchange).find("Noise before the answer: 300 bytes\n"
                                       "Answer: 0xFE\n"),
            std::string::npos);
}

TEST(ExchangeTest, AStrayByteGoesOutInsideTheImageBeforeTheResult) {
  // Write-fail ends with 0xFF, so the stray 0x00 cannot be confused with the true result.
  SimOptions options = optionsFor(Answer::kWriteFail, 0);
  options.strayByte = 0x00;
  options.strayAfterBytes = 200;
  Exchange exchange = startExchange(options);
  takeByte(exchange, kRequestByte, 0);
  takeDueReply(exchange, 0);
  std::vector<std::uint8_t> image = imageOf(1, 1);
  sendAll(exchange,
          std::vector<std::uint8_t>(image.begin(), image.begin() + 199),
          1 * kMs);
  // After 199 bytes nothing is due; the 200th sets the stray byte off.
  EXPECT_FALSE(nextReplyNs(exchange));
  sendAll(exchange, {image[199]}, 2 * kMs);
  // Due at the arrival of the 200th byte, without any delay.
  EXPECT_EQ(nextReplyNs(exchange), std::optional<std::int64_t>(2 * kMs));
  EXPECT_EQ(takeDueReply(exchange, 2 * kMs), std::optional<std::uint8_t>(0));
  EXPECT_FALSE(nextReplyNs(exchange));
  sendAll(exchange, std::vector<std::uint8_t>(image.begin() + 200, image.end()),
          3 * kMs);
  EXPECT_EQ(takeDueReply(exchange, 3 * kMs), std::optional<std::uint8_t>(0xFF));
  // The stray byte went out first but has not taken the place of the result.
  EXPECT_EQ(exchange.resultAnswer, std::optional<std::uint8_t>(0xFF));
  EXPECT_NE(summaryText(exchange).find("Stray byte: 0x00 after 200 bytes of "
                                       "the image\nResult: 0xFF\n"),
            std::string::npos)
      << summaryText(exchange);
}

TEST(ExchangeTest, ADeviceThatVanishesTakesNoMoreAndNeverReports) {
  SimOptions options = optionsFor(Answer::kOk, 0);
  // Falls inside the second of two pages, well before the 512 bytes are complete.
  options.vanishAfterBytes = 300;
  Exchange exchange = startExchange(options);
  takeByte(exchange, kRequestByte, 0);
  takeDueReply(exchange, 0);
  std::vector<std::uint8_t> image = imageOf(2, 1);
  sendAll(exchange,
          std::vector<std::uint8_t>(image.begin(), image.begin() + 299),
          1 * kMs);
  EXPECT_FALSE(exchange.vanished);
  // The first byte of this batch is the 300th and makes the device vanish; the other 212 are
  // dropped within the same call to sendAll.
  sendAll(exchange, std::vector<std::uint8_t>(image.begin() + 299, image.end()),
          2 * kMs);
  EXPECT_TRUE(exchange.vanished);
  EXPECT_EQ(exchange.image.size(), 300u);
  // Dropped bytes are not late bytes: they never reached the terminal.
  EXPECT_EQ(exchange.lateBytes, 0u);
  EXPECT_FALSE(nextReplyNs(exchange));
  EXPECT_NE(summaryText(exchange).find(
                "Bytes received: 300 of 512 (stream cut short)\n"
                "Device vanished after 300 bytes of the image\n"),
            std::string::npos)
      << summaryText(exchange);
}

TEST(SummaryTest, ClockLineGivesTheFirstRequestInWholeNanoseconds) {
  Exchange exchange = startExchange(optionsFor(Answer::kSilent));
  EXPECT_EQ(clockText(exchange), "First request: none\n");
  // A number of 18 digits, more than a double holds exactly, so a conversion through floating
  // point would show up in the last digits.
  takeByte(exchange, kRequestByte, 123'456'789'012'345'678);
  // A second request 0.1 s later must not move the reported time.
  takeByte(exchange, kRequestByte, 123'456'789'112'345'678);
  EXPECT_EQ(clockText(exchange),
            "First request: 123456789.012345678 s on the monotonic clock\n");
}

TEST(SummaryTest, ListsSlaveAndMessagesOfAFullExchange) {
  Exchange exchange = startExchange(optionsFor(Answer::kOk, 0));
  takeByte(exchange, kRequestByte, 0);
  takeDueReply(exchange, 0);
  // Message 9 starts at byte 320 and so lies in the second page. Its last byte, 0x84, should come
  // out as an a with diaeresis in UTF-8.
  std::vector<std::uint8_t> image =
      imageOf(2, 5, {{0, "Macchina pronta"}, {9, "Livello basso \x84"}});
  // 0xFF is a text byte too (the non-breaking space): only the trailing
  // ones are the slot's fill.
  image[32 + 32 * 3 + 4] = 'x';
  sendAll(exchange, image, 1 * kMs);
  takeDueReply(exchange, 1 * kMs);

  std::string summary = summaryText(exchange);
  EXPECT_NE(summary.find("Answer: 0xFE\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Bytes received: 512\nPages: 2\nSlave: 5\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("Result: 0x00\n"), std::string::npos) << summary;
  // Slot 3 starts at byte 128 and its x is at 132, so the four 0xFF before it are listed as
  // non-breaking spaces while the fill after it is dropped. The untouched slots do not appear.
  EXPECT_NE(summary.find("Messages: 3\n0 >Macchina pronta\n"
                         "3 >\u00A0\u00A0\u00A0\u00A0x\n"
                         "9 >Livello basso \u00E4\n"),
            std::string::npos)
      << summary;
}

TEST(SummaryTest, SaysWhenTheStreamWasCutShort) {
  Exchange exchange = startExchange(optionsFor(Answer::kOk, 0));
  takeByte(exchange, kRequestByte, 0);
  takeDueReply(exchange, 0);
  std::vector<std::uint8_t> image = imageOf(4, 1, {{0, "uno"}, {20, "venti"}});
  // Message 20 starts at byte 32 + 640 = 672, beyond the cut, while message 0 is complete.
  image.resize(300);
  sendAll(exchange, image, 1 * kMs);

  std::string summary = summaryText(exchange);
  // Four pages announce 4 x 256 = 1024 bytes.
  EXPECT_NE(summary.find("Bytes received: 300 of 1024 (stream cut short)\n"),
            std::string::npos)
      << summary;
  // The image never became complete, so there is no result, but the messages that did arrive are
  // still listed.
  EXPECT_NE(summary.find("Result: none\nMessages: 1\n0 >uno\n"),
            std::string::npos)
      << summary;
}

TEST(SummaryTest, GivesThePaceOfTheRequestsBeforePowerOn) {
  Exchange exchange = startExchange(optionsFor(Answer::kSilent));
  // 480 a second, the first ten read late and together.
  for (int i = 0; i <= 480; ++i) {
    // Indexes 0 to 10 share the time 10/480 s and form the first batch of 11 requests. The last
    // one comes at 1 s.
    takeByte(exchange, kRequestByte, std::max(i, 10) * 1'000'000'000LL / 480);
  }
  std::string summary = summaryText(exchange);
  // The span is 470/480 s, or 0.979 s, and the 470 requests after the first batch give 480.0 a
  // second. Counting all 481 would give a rate that is too high. The last request is still less
  // than 1 s after the first, so every one of them falls before power-on.
  EXPECT_NE(summary.find("Requests: 481\n"
                         "Requests before power-on: 481 in 0.979 s "
                         "(480.0 a second)\nAnswer: none\n"),
            std::string::npos)
      << summary;
}

}  // namespace
