// The POSIX serial layer on pseudo-terminal pairs: the tool opens the slave
// the way it opens a COM port, the test plays the other end on the master.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/serial-posix.h"
#include "platform/serial.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;

struct PseudoTerminal : testing::Test {
  int master = -1;
  int slave = -1;  ///< the test's own descriptor: it keeps the slave alive
  std::string path;

  void SetUp() override {
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    path = name;
  }
  void TearDown() override {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }

  /// Reads from the tool's end until `count` bytes came (or 5 s of real
  /// time passed, so a fault fails the test instead of hanging it). A pseudo-
  /// terminal carries no line error: none may come marked.
  std::vector<std::uint8_t> readAtTool(SerialPort& port, std::size_t count) {
    std::vector<ReceivedByte> received;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received.size() < count &&
           std::chrono::steady_clock::now() < giveUp) {
      waitSerialReadable(port, 100 * kMs);
      EXPECT_EQ(readSerial(port, received), 0);
    }
    std::vector<std::uint8_t> bytes;
    for (ReceivedByte byte : received) {
      EXPECT_FALSE(byte.lineError) << int{byte.value};
      bytes.push_back(byte.value);
    }
    return bytes;
  }

  /// Waits until the slave's input holds `count` bytes: the pseudo-terminal
  /// hands on what the master wrote asynchronously. False after 5 s.
  bool slaveHolds(int count) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < giveUp) {
      int waiting = 0;
      if (ioctl(slave, FIONREAD, &waiting) == 0 && waiting >= count) {
        return true;
      }
      pollfd watch{slave, POLLIN, 0};
      poll(&watch, 1, 100);
    }
    return false;
  }

  std::vector<std::uint8_t> readAtMaster(std::size_t count) {
    std::vector<std::uint8_t> bytes;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (bytes.size() < count && std::chrono::steady_clock::now() < giveUp) {
      pollfd watch{master, POLLIN, 0};
      if (poll(&watch, 1, 100) <= 0) continue;
      std::uint8_t buffer[512];
      ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
  }
};

std::string described(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", byte);
    text += hex;
  }
  return text;
}

// What the kernel marks (INPCK|PARMRK): a byte with a framing error as
// "FF 00 c", a break as "FF 00 00", a data byte 0xFF as "FF FF".
TEST(MarkDecoder, DecodesTheMarkedStreamAlsoWhenSplitAnywhere) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    Bytes marked;
    std::vector<ReceivedByte> decoded;
  };
  const Case cases[] = {
      {{0x41, 0x0D, 0x0A, 0x00}, {{0x41}, {0x0D}, {0x0A}, {0x00}}},
      {{0xFF, 0xFF}, {{0xFF}}},
      {{0xFF, 0x00, 0x41}, {{0x41, true}}},
      {{0xFF, 0x00, 0xFF}, {{0xFF, true}}},
      {{0xFF, 0x00, 0x00}, {{0x00, true}}},  // a break
      {{0x31, 0xFF, 0xFF, 0xFF, 0x00, 0xFE, 0x32},
       {{0x31}, {0xFF}, {0xFE, true}, {0x32}}},
      {{0xFF, 0x41}, {{0xFF}, {0x41}}},  // no kernel sends it; nothing lost
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(described(c.marked));
    for (std::size_t split = 0; split <= c.marked.size(); ++split) {
      SCOPED_TRACE("split at " + std::to_string(split));
      MarkDecoder decoder;
      std::vector<ReceivedByte> out;
      std::span<const std::uint8_t> all(c.marked);
      decodeMarked(decoder, all.first(split), out);
      decodeMarked(decoder, all.subspan(split), out);
      ASSERT_EQ(out.size(), c.decoded.size());
      for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].value, c.decoded[i].value);
        EXPECT_EQ(out[i].lineError, c.decoded[i].lineError);
      }
      EXPECT_EQ(decoder.state, MarkDecoder::State::kData);
    }
  }
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) &&
         std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Only paths are made here: no device is opened.
// A variable meant for a port but named with a blank names no device; it is
// found in the environment as it stands.
TEST(SerialDevicePath, AVariableNamedWithABlankIsFound) {
  setenv("ZOLMAR_COM3 ", " /dev/ttyUSB0", 1);
  setenv("ZOLMAR_COM3X ", "/dev/ttyUSB1", 1);
  const std::vector<EnvironmentVariable> found = blankNamedPortVariables();
  unsetenv("ZOLMAR_COM3 ");
  unsetenv("ZOLMAR_COM3X ");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "ZOLMAR_COM3 ");
  EXPECT_EQ(found[0].value, " /dev/ttyUSB0");
}

TEST(SerialDevicePath, ComesFromTheVariableOrTheFirstSerialDevices) {
  struct Case {
    const char* value;  ///< of ZOLMAR_COM3; nullptr: not set
    const char* device;
    bool named;
  };
  const Case cases[] = {
      {nullptr, "/dev/ttyS2", false},
      {"/dev/serial/by-id/usb-adapter", "/dev/serial/by-id/usb-adapter", true},
      {" /dev/ttyUSB0\t\n", "/dev/ttyUSB0", true},
      {"", "/dev/ttyS2", false},
      {" \t ", "/dev/ttyS2", false},
  };
  const char* outside = std::getenv("ZOLMAR_COM3");
  const std::string saved = outside != nullptr ? outside : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(not set)");
    if (c.value != nullptr) {
      setenv("ZOLMAR_COM3", c.value, 1);
    } else {
      unsetenv("ZOLMAR_COM3");
    }
    EXPECT_EQ(serialDevicePath(1 + 2), c.device);
    EXPECT_EQ(serialDeviceNamed(3), c.named);
  }
  if (outside != nullptr) {
    setenv("ZOLMAR_COM3", saved.c_str(), 1);
  } else {
    unsetenv("ZOLMAR_COM3");
  }
}

TEST(SerialOpen, RefusesWhatIsNotATerminalDevice) {
  char folder[] = "/tmp/zolmar-serial-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string file = std::string(folder) + "/DEMO.EPR";
  int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  close(fd);

  SerialPort port;
  EXPECT_EQ(openSerial(file, port), ENOTTY);
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(openSerial(std::string(folder) + "/missing", port), ENOENT);
  EXPECT_FALSE(port.isOpen());

  struct stat facts {};
  ASSERT_EQ(stat(file.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_size, 0);  // the stream never reached it
  unlink(file.c_str());
  rmdir(folder);
}

TEST_F(PseudoTerminal, SecondOpenIsRefusedUntilTheFirstCloses) {
  SerialPort first, second;
  ASSERT_EQ(openSerial(path, first), 0);
  EXPECT_EQ(openSerial(path, second), EBUSY);
  EXPECT_FALSE(second.isOpen());
  closeSerial(first);
  EXPECT_FALSE(first.isOpen());
  ASSERT_EQ(openSerial(path, second), 0);
  closeSerial(second);
}

// Root may open a device that another program holds with TIOCEXCL; the
// tool must not share the line with it all the same.
TEST_F(PseudoTerminal, AnotherProgramsExclusiveHoldIsRefusedEvenToRoot) {
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  ASSERT_EQ(ioctl(slave, TIOCEXCL), 0);
  SerialPort port;
  EXPECT_EQ(openSerial(path, port), EBUSY);
  EXPECT_FALSE(port.isOpen());
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(sameSettings(after, before));
  int held = 0;
  ASSERT_EQ(ioctl(slave, TIOCGEXCL, &held), 0);
  EXPECT_EQ(held, 1);  // the holder's hold stays

  ASSERT_EQ(ioctl(slave, TIOCNXCL), 0);
  ASSERT_EQ(openSerial(path, port), 0);
  closeSerial(port);
}

TEST_F(PseudoTerminal, LineIsRawWhileOpenAndAsFoundAfterClose) {
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);

  termios line{};
  ASSERT_EQ(tcgetattr(slave, &line), 0);
  EXPECT_EQ(line.c_iflag & (INPCK | PARMRK), tcflag_t(INPCK | PARMRK));
  EXPECT_EQ(line.c_iflag & (IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR |
                            ICRNL | IXON | IXOFF | IXANY),
            0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
  EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
  EXPECT_EQ(cfgetospeed(&line), speed_t(B4800));
  EXPECT_EQ(cfgetispeed(&line), speed_t(B4800));
  EXPECT_EQ(line.c_cc[VMIN], 0);
  EXPECT_EQ(line.c_cc[VTIME], 0);

  closeSerial(port);
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(sameSettings(before, after));
}

TEST_F(PseudoTerminal, ModemLinesOfADeviceWithoutThemCountAsAsserted) {
  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);
  ModemLines lines;
  EXPECT_EQ(readModemLines(port, lines), 0);
  EXPECT_TRUE(lines.cts);
  EXPECT_TRUE(lines.dsr);
  int queued = -1;
  EXPECT_EQ(outputQueueLength(port, queued), 0);
  EXPECT_EQ(queued, 0);
  closeSerial(port);
}

TEST_F(PseudoTerminal, EveryByteValuePassesUnchangedBothWays) {
  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);
  std::vector<std::uint8_t> all(256);
  for (int value = 0; value < 256; ++value) all[value] = std::uint8_t(value);

  // Terminal to tool: unchanged, the data byte 0xFF too, which the kernel
  // hands over doubled.
  ASSERT_EQ(::write(master, all.data(), all.size()), 256);
  EXPECT_EQ(readAtTool(port, all.size()), all);

  // Tool to terminal: unchanged.
  for (std::uint8_t byte : all) {
    bool written = false;
    ASSERT_EQ(writeSerialByte(port, byte, written), 0);
    ASSERT_TRUE(written);
  }
  EXPECT_EQ(readAtMaster(all.size()), all);
  closeSerial(port);
}

// The kernel doubles each data byte 0xFF, and a read of the device may end
// between the two: the next read goes on from there.
TEST_F(PseudoTerminal, ADataByteFFCutByTheEndOfARawReadIsOneByte) {
  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);
  // 511 bytes and the first half of the first 0xFF fill a read of 512.
  std::vector<std::uint8_t> sent(513, 0x20);
  sent[511] = sent[512] = 0xFF;
  ASSERT_EQ(::write(master, sent.data(), sent.size()), 513);
  ASSERT_TRUE(slaveHolds(515));
  EXPECT_EQ(readAtTool(port, sent.size()), sent);
  closeSerial(port);
}

TEST_F(PseudoTerminal, InputFromBeforeTheOpenIsThrownAway) {
  // The test's own end of the slave goes raw too, so that nothing is echoed.
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  ASSERT_EQ(::write(master, "old", 3), 3);
  ASSERT_TRUE(slaveHolds(3));

  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);
  ASSERT_EQ(::write(master, "\x42", 1), 1);
  EXPECT_EQ(readAtTool(port, 1), std::vector<std::uint8_t>{0x42});
  closeSerial(port);
}

TEST_F(PseudoTerminal, StoppedReaderWaitsNoMore) {
  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);
  EXPECT_EQ(waitSerialReadable(port, 0), SerialWait::kTimedOut);
  stopSerialReader(port);
  EXPECT_EQ(waitSerialReadable(port, 60'000 * kMs), SerialWait::kStopped);
  EXPECT_EQ(waitSerialReadable(port, 60'000 * kMs), SerialWait::kStopped);
  closeSerial(port);
}

TEST_F(PseudoTerminal, DeviceThatGoesAwayIsSeenAsHungUp) {
  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);
  close(master);
  master = -1;
  EXPECT_EQ(waitSerialReadable(port, 5'000 * kMs), SerialWait::kHungUp);
  bool written = true;
  EXPECT_NE(writeSerialByte(port, 0xFE, written), 0);
  EXPECT_FALSE(written);
  closeSerial(port);
}

TEST_F(PseudoTerminal, InputWaitEndsAtTheNoteOrTheDeadline) {
  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);
  auto start = std::chrono::steady_clock::now();
  noteSerialInput(port);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::int64_t nowNs = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  waitSerialInput(port, nowNs + 60'000 * kMs);  // noted: returns at once
  waitSerialInput(port, nowNs + 10 * kMs);      // the deadline ends it
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  closeSerial(port);
}

}  // namespace
