#include "download/serial_link.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "platform/fake_serial.h"
#include "platform/fake_terminal.h"
#include "platform/fake_timer_slack.h"
#include "platform/system_errors.h"

using fake::kMs;
using fake::kSecond;
using Bytes = std::vector<std::uint8_t>;

namespace {

/// The code a call raised, 0 when it raised none.
FailureCode codeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.code;
  }
  return 0;
}

/// The cause a call's failure carries, "" when it raised none.
std::string causeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.cause;
  }
  return "";
}

std::vector<fake::SerialDelivery> arriving(const Bytes& bytes,
                                           std::int64_t atNs) {
  std::vector<fake::SerialDelivery> deliveries;
  for (std::uint8_t byte : bytes) deliveries.push_back({atNs, byte, false});
  return deliveries;
}

Bytes everyByteValue() {
  Bytes all(256);
  for (int value = 0; value < 256; ++value) all[value] = std::uint8_t(value);
  return all;
}

class SerialLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::resetTerminal();
    fake::resetSerial();
    fake::resetTimerSlack();
  }

  std::int64_t now() { return fake::nowNs(); }
  void deliverNow(const Bytes& bytes) {
    fake::deliverSerial(arriving(bytes, now()));
  }
  Bytes sentBytes() {
    Bytes bytes;
    for (const fake::SentByte& sent : fake::sentSerial())
      bytes.push_back(sent.byte);
    return bytes;
  }

  SerialLink link;
};

}  // namespace

TEST(ReceiveBuffer, KeepsArrivalOrderAcrossTheEndOfTheRing) {
  ReceiveBuffer buffer;
  int next = 0, expected = 0;
  for (int round = 0; round < 5; ++round) {
    while (buffer.count < kReceiveCapacity)
      receiveByte(buffer, {std::uint8_t(next++ % 251)});
    for (int i = 0; i < 100; ++i)
      ASSERT_EQ(takeByte(buffer), std::uint8_t(expected++ % 251));
  }
  EXPECT_EQ(buffer.pending, 0);
}

TEST_F(SerialLinkTest, RefusedDevicesAreAnAbsentPortWithTheirCause) {
  for (int error : {ENOENT, ENXIO, ENODEV, EIO, EACCES, EBUSY, ENOTTY}) {
    fake::resetSerial();
    fake::refuseSerialOpen(error);
    EXPECT_EQ(codeOf([&] { link.open(1); }), failure::kDeviceUnavailable)
        << error;
    EXPECT_FALSE(link.port.isOpen());
    // What the fake system tells of it: the port, its device, the reason.
    EXPECT_TRUE(causeOf([&] {
                  link.open(1);
                }).starts_with("COM1 (fake-com1): " + systemErrorText(error)))
        << causeOf([&] { link.open(1); });
  }
  fake::resetSerial();
  EXPECT_EQ(codeOf([&] { link.open(2); }), failure::kDeviceUnavailable);
  EXPECT_EQ(fake::serialSnapshot().lastPath, "fake-com2");
  EXPECT_EQ(fake::serialSnapshot().opens, 0);  // DTR and RTS never asserted
}

TEST_F(SerialLinkTest, OpenWaits21ClockPeriodsForCtsAndDsr) {
  struct Case {
    bool cts, dsr;
  };
  for (Case lines :
       {Case{false, true}, Case{true, false}, Case{false, false}}) {
    fake::resetTerminal();
    fake::resetSerial();
    fake::setModemLines(lines.cts, lines.dsr);
    std::int64_t start = now();
    EXPECT_EQ(codeOf([&] { link.open(1); }), failure::kDeviceTimeout);
    EXPECT_EQ(now() - start, ticksToNs(21));  // about 1.15 s
    EXPECT_FALSE(link.port.isOpen());
    EXPECT_FALSE(fake::serialSnapshot().open);
    EXPECT_FALSE(fake::serialSnapshot().dtr);
    EXPECT_TRUE(fake::sentSerial().empty());
  }
}

TEST_F(SerialLinkTest, LinesThatComeWithinTheWaitAreInTime) {
  fake::setModemLines(false, false);
  fake::scheduleModemLines(now() + ticksToNs(20) + kMs, true, true);
  std::int64_t start = now();
  link.open(1);
  EXPECT_EQ(now() - start, ticksToNs(21));  // seen at the next check
  EXPECT_TRUE(fake::serialSnapshot().dtr);
  EXPECT_TRUE(fake::serialSnapshot().rts);
}

TEST_F(SerialLinkTest, LinesDroppingStopTheSendBeforeTheByte) {
  link.open(1);
  const Bytes two = {0x01, 0x02};
  link.send(std::span(two).first(1));
  fake::setModemLines(true, false);
  std::int64_t start = now();
  EXPECT_EQ(codeOf([&] { link.send(std::span(two).subspan(1)); }),
            failure::kDeviceTimeout);
  EXPECT_EQ(now() - start, ticksToNs(21));
  EXPECT_EQ(sentBytes(), Bytes{0x01});

  // An empty piece looks at no line and costs no time.
  start = now();
  EXPECT_EQ(codeOf([&] { link.send({}); }), 0);
  EXPECT_EQ(now(), start);
}

TEST_F(SerialLinkTest, EveryByteValuePassesUnchangedBothWays) {
  link.open(1);
  const Bytes all = everyByteValue();
  link.send(all);
  EXPECT_EQ(sentBytes(), all);
  deliverNow(all);
  ASSERT_EQ(link.waitingCount(), 256u);
  EXPECT_EQ(link.read(256), all);
  EXPECT_EQ(link.waitingCount(), 0u);
}

TEST_F(SerialLinkTest, BytesGoOutNoFasterThanTheLine) {
  link.open(1);
  link.send(Bytes(100, 0xFE));
  std::vector<fake::SentByte> sent = fake::sentSerial();
  ASSERT_EQ(sent.size(), 100u);
  for (std::size_t i = 1; i < sent.size(); ++i)
    EXPECT_EQ(sent[i].atNs - sent[i - 1].atNs, kByteTimeNs);
}

TEST_F(SerialLinkTest, OpenKeepsTheSleepsToEachBytesMomentPunctual) {
  EXPECT_FALSE(fake::sleepsKeptPunctual());
  link.open(1);
  EXPECT_TRUE(fake::sleepsKeptPunctual());
}

TEST_F(SerialLinkTest, AByteWaitsForTheOutputQueueToEmpty) {
  fake::setTransmitTime(5 * kMs);  // a slow transmitter
  link.open(1);
  link.send(Bytes(10, 0x55));
  std::vector<fake::SentByte> sent = fake::sentSerial();
  ASSERT_EQ(sent.size(), 10u);
  for (std::size_t i = 1; i < sent.size(); ++i)
    EXPECT_GE(sent[i].atNs - sent[i - 1].atNs, 5 * kMs);
}

TEST_F(SerialLinkTest, BytesFromBeforeTheOpenAreNeverRead) {
  deliverNow({0x01, 0x02});
  fake::setModemLines(false, true);
  fake::scheduleModemLines(now() + 100 * kMs, true, true);
  fake::deliverSerial(arriving({0x03}, now() + 50 * kMs));  // during the wait
  link.open(1);
  deliverNow({0x04});
  EXPECT_EQ(link.read(link.waitingCount()), Bytes{0x04});
}

TEST_F(SerialLinkTest, A257thByteIsDiscardedAndReportedAs69) {
  link.open(1);
  Bytes many(300);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = std::uint8_t(i);
  deliverNow(many);
  EXPECT_EQ(link.waitingCount(), 256u);
  EXPECT_EQ(link.read(0), Bytes{});  // a read of 0 reports nothing
  EXPECT_EQ(codeOf([&] { link.read(1); }), failure::kReceiveOverflow);
  EXPECT_EQ(link.waitingCount(), 256u);  // raised before taking a byte
  EXPECT_EQ(link.read(256), Bytes(many.begin(), many.begin() + 256));
}

// A pseudo-terminal cannot carry a byte with a framing error or an overrun,
// so the line-error rules are tested here, on the fake device, and not end
// to end.

TEST_F(SerialLinkTest, AFramingErrorIsReportedOnceAndItsByteDropped) {
  // The marked byte, and those before it, are never read: the repeated
  // take sees only what came after it.
  link.open(1);
  fake::deliverSerial({{now(), 0x41},
                       {now(), 0xFE, true},
                       {now(), 0x43},
                       {now(), 0x00, true},  // a break
                       {now(), 0x44}});
  ASSERT_EQ(link.waitingCount(), 5u);
  EXPECT_EQ(codeOf([&] { link.read(5); }), failure::kDeviceIoError);
  EXPECT_EQ(link.read(link.waitingCount()), Bytes{0x44});
  EXPECT_EQ(link.waitingCount(), 0u);
}

TEST_F(SerialLinkTest, OnlyTheLaterOfTwoProblemsIsReported) {
  link.open(1);
  // An overflow, then an overrun the device counted: 57, and the bytes
  // that were waiting are dropped with it.
  deliverNow(Bytes(257, 0x11));
  ASSERT_EQ(link.waitingCount(), 256u);  // the overflow has been taken in
  fake::countOverrun(now());
  EXPECT_EQ(codeOf([&] { link.read(1); }), failure::kDeviceIoError);
  EXPECT_EQ(link.waitingCount(), 0u);

  // A line error, then an overflow: 69. Each reported once; the byte with
  // the line error goes with the report all the same.
  fake::deliverSerial({{now(), 0x33, true}});
  deliverNow(Bytes(256, 0x44));
  EXPECT_EQ(codeOf([&] { link.read(1); }), failure::kReceiveOverflow);
  EXPECT_EQ(link.waitingCount(), 255u);
  EXPECT_EQ(link.read(255), Bytes(255, 0x44));
}

TEST_F(SerialLinkTest, AnOverflowIsNotHiddenByAnOverrunOfTheSameBatch) {
  link.open(1);
  // The counters cannot say where in the batch the overrun was; the
  // overflow must come through as 69 rather than be repeated away as 57.
  // Both become due at the same moment, so the reader takes them together.
  std::int64_t atNs = now() + kMs;
  fake::countOverrun(atNs);
  fake::deliverSerial(arriving(Bytes(257, 0x11), atNs));
  link.waitForInput(atNs + kMs);
  EXPECT_EQ(codeOf([&] { link.read(1); }), failure::kReceiveOverflow);
}

TEST_F(SerialLinkTest, AnOverrunCountedByTheDeviceIsA57ThatDropsItsBatch) {
  // The counters cannot say which byte the overrun spoiled: every byte read
  // by then goes with the 57, and what comes later is read.
  link.open(1);
  fake::countOverrun(now());
  deliverNow({0x61});
  EXPECT_EQ(codeOf([&] { link.read(1); }), failure::kDeviceIoError);
  EXPECT_EQ(link.waitingCount(), 0u);
  fake::advanceClockBy(kMs);
  deliverNow({0x62});
  EXPECT_EQ(link.read(link.waitingCount()), Bytes{0x62});

  // A device without counters reports no overrun.
  link.close();
  fake::resetSerial();
  fake::keepErrorCounters(false);
  link.open(1);
  fake::countOverrun(now());
  deliverNow({0x63});
  EXPECT_EQ(link.read(1), Bytes{0x63});
}

// What came by the moment the last byte was handed over is dropped, line
// errors and all; what came after it, and a line error with it, stays.
TEST_F(SerialLinkTest, TheDropAfterTheLastByteKeepsWhatCameAfterIt) {
  struct Case {
    const char* name;
    bool answerMarked;
    FailureCode read;  ///< what reading the answer raises
  };
  for (const Case& c :
       {Case{"a clean answer", false, 0},
        Case{"a marked answer", true, failure::kDeviceIoError}}) {
    SCOPED_TRACE(c.name);
    fake::resetSerial();
    link.open(1);
    fake::setSerialPeer([&](std::uint8_t, std::int64_t atNs) {
      return std::vector<fake::SerialDelivery>{{atNs, 0x44, c.answerMarked}};
    });
    fake::deliverSerial({{now(), 0x11, false}, {now(), 0x22, true}});
    deliverNow({0x33});
    ASSERT_EQ(link.waitingCount(), 3u);
    link.send(Bytes{0x01});
    EXPECT_EQ(link.dropComeBeforeLastByte(), 3u);
    EXPECT_EQ(link.waitingCount(), 1u);
    EXPECT_EQ(codeOf([&] { link.read(1); }), c.read);
    EXPECT_EQ(link.waitingCount(), 0u);
    link.close();
  }
  // More than 256 bytes unasked still end the download.
  fake::resetSerial();
  fake::setSerialPeer(nullptr);
  link.open(1);
  deliverNow(Bytes(257, 0x11));
  link.send(Bytes{0x01});
  EXPECT_EQ(codeOf([&] { link.dropComeBeforeLastByte(); }),
            failure::kReceiveOverflow);
}

TEST_F(SerialLinkTest, ReceptionGoesOnDuringTheModemLineWait) {
  link.open(1);
  fake::setModemLines(false, true);
  fake::deliverSerial(arriving({0x0F}, now() + 500 * kMs));
  EXPECT_EQ(codeOf([&] { link.send(Bytes{0xFE}); }), failure::kDeviceTimeout);
  EXPECT_EQ(link.read(link.waitingCount()), Bytes{0x0F});
}

TEST_F(SerialLinkTest, InputWaitEndsWithTheByteOrAtTheDeadline) {
  link.open(1);
  std::int64_t start = now();
  link.waitForInput(start + 55 * kMs);
  EXPECT_EQ(now(), start + 55 * kMs);
  EXPECT_EQ(link.waitingCount(), 0u);

  fake::deliverSerial(arriving({0x00}, now() + 20 * kMs));
  start = now();
  link.waitForInput(start + 55 * kMs);
  EXPECT_EQ(now(), start + 20 * kMs);
  EXPECT_EQ(link.waitingCount(), 1u);
}

TEST_F(SerialLinkTest, ADeviceThatGoesAwayIs68AfterWhatItDelivered) {
  link.open(1);
  deliverNow({0x00});
  fake::vanishSerial(now() + 10 * kMs);
  fake::advanceClockBy(20 * kMs);
  EXPECT_EQ(link.waitingCount(), 1u);  // never raises
  EXPECT_EQ(link.read(1), Bytes{0x00});
  EXPECT_EQ(codeOf([&] { link.waitForInput(now() + kSecond); }),
            failure::kDeviceUnavailable);
  EXPECT_EQ(codeOf([&] { link.send(Bytes{0xFE}); }),
            failure::kDeviceUnavailable);
}

TEST_F(SerialLinkTest, ADeviceGoingAwayDuringASendIs68) {
  link.open(1);
  fake::vanishSerial(now() + 100 * kMs);
  EXPECT_EQ(codeOf([&] { link.send(Bytes(1000, 0xAA)); }),
            failure::kDeviceUnavailable);
  EXPECT_LT(fake::sentSerial().size(), 1000u);
}

// What came in that cannot be taken is told with the port it came on.
TEST_F(SerialLinkTest, ReceiveProblemsNameThePortInTheirCauses) {
  link.open(1);
  fake::deliverSerial({{now(), 0x41, true}});
  ASSERT_EQ(link.waitingCount(), 1u);
  EXPECT_EQ(causeOf([&] { link.read(1); }),
            "COM1 (fake-com1): what came in had line errors again and again "
            "(framing errors, breaks or overruns): check the cable, and that "
            "the terminal sends at 4800 bit/s 8N1");
  deliverNow(Bytes(257, 0x11));
  ASSERT_EQ(link.waitingCount(), 256u);
  EXPECT_EQ(causeOf([&] { link.read(1); }),
            "COM1 (fake-com1): more than 256 bytes arrived unasked (is "
            "something else talking on this line?)");
}

TEST_F(SerialLinkTest, AReaderThreadThatCannotStartIs7) {
  fake::refuseReaderThread();
  EXPECT_EQ(causeOf([&] { link.open(1); }),
            "COM1 (fake-com1): the system could not start the thread that "
            "receives from the port: close other programs and run it again");
  EXPECT_EQ(codeOf([&] { link.open(1); }), failure::kOutOfMemory);
  EXPECT_FALSE(link.port.isOpen());
  EXPECT_FALSE(fake::serialSnapshot().open);
  EXPECT_FALSE(fake::serialSnapshot().dtr);
}

TEST_F(SerialLinkTest, EveryWaitSleepsAndLooksThroughTheCallersWaits) {
  // The caller's sleep is used, and its between-waits can end any wait,
  // a read for bytes that never come included.
  std::vector<std::int64_t> sleeps;
  int turns = 0;
  struct Ended {};
  SerialLink waiting({.sleepUntil =
                          [&](std::int64_t deadlineNs) {
                            sleeps.push_back(deadlineNs);
                            fake::advanceClockTo(deadlineNs);
                          },
                      .betweenWaits =
                          [&] {
                            if (++turns == 3) throw Ended{};
                          }});
  waiting.open(1);
  waiting.send(Bytes{0x01, 0x02});
  ASSERT_EQ(sleeps.size(), 1u);  // the second byte's line time
  EXPECT_EQ(fake::sentSerial().at(1).atNs - fake::sentSerial().at(0).atNs,
            kByteTimeNs);
  EXPECT_THROW(waiting.read(1), Ended);
  EXPECT_EQ(turns, 3);
}

TEST_F(SerialLinkTest, ClosingDropsDtrAndRtsAndForgetsTheInput) {
  {
    SerialLink local;
    local.open(1);
    deliverNow({0x01});
    EXPECT_EQ(local.waitingCount(), 1u);
    EXPECT_TRUE(fake::serialSnapshot().dtr);
  }  // destroyed: closed
  fake::SerialSnapshot snapshot = fake::serialSnapshot();
  EXPECT_FALSE(snapshot.open);
  EXPECT_FALSE(snapshot.dtr);
  EXPECT_FALSE(snapshot.rts);
  EXPECT_EQ(snapshot.closes, 1);

  link.open(1);
  link.close();
  link.close();  // safe twice
  EXPECT_EQ(link.waitingCount(), 0u);
  EXPECT_EQ(codeOf([&] { link.read(1); }), failure::kNotOpen);
}
