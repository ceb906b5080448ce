// The Windows serial port. What the system reports is translated by plain
// functions, tested here with the answers Wine never gives (modem lines,
// line errors, a port in use). The port itself is tested on a pseudo-
// terminal that Wine gives as a COM port: tests/windows/serial-port-check
// runs the SerialPortTest cases with ZOLMAR_TEST_ECHO_COM naming a port
// whose other end sends back what it gets, and ZOLMAR_TEST_CLOSING_COM one
// whose other end takes four bytes, sends them back and closes; without
// them those cases are skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "platform/serial-win32.h"
#include "platform/serial.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(ComPortPathTest, ThePortOrTheDeviceTheVariableNames) {
  EXPECT_EQ(comPortPath(1, ""), "\\\\.\\COM1");
  EXPECT_EQ(comPortPath(4, ""), "\\\\.\\COM4");
  EXPECT_EQ(comPortPath(1, "COM7"), "\\\\.\\COM7");
  EXPECT_EQ(comPortPath(1, "com12"), "\\\\.\\com12");
  EXPECT_EQ(comPortPath(1, "\\\\.\\COM12"), "\\\\.\\COM12");
  EXPECT_EQ(comPortPath(2, "\\\\.\\USBSER000"), "\\\\.\\USBSER000");
  EXPECT_EQ(comPortPath(1, "COM"), "COM");
  EXPECT_EQ(comPortPath(1, "COM1X"), "COM1X");
}

// The advice on a refused port names ports as the registry and cmd do.
TEST(ComPortPathTest, APortIsNamedAsTheUserTypesIt) {
  const char* const cases[][2] = {
      {"\\\\.\\COM7", "COM7"},
      {"com12", "COM12"},
      {"\\\\.\\com3", "COM3"},
      {"COM7", "COM7"},
      {"\\\\.\\USBSER000", "\\\\.\\USBSER000"},
      {"NUL", "NUL"},
      {"\\\\.\\COM", "\\\\.\\COM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(comPortName(c[0]), c[1]);
  }
}

// Only names are made here: no port is opened.
TEST(ComPortPathTest, TheVariableIsTakenWithoutBlanksAroundIt) {
  struct Case {
    const wchar_t* value;  ///< of ZOLMAR_COM3; nullptr: not set
    const char* device;
    bool named;
  };
  const Case cases[] = {
      {nullptr, "\\\\.\\COM3", false},
      {L"COM7 ", "\\\\.\\COM7", true},
      {L"\t\\\\.\\USBSER000 ", "\\\\.\\USBSER000", true},
      {L" ", "\\\\.\\COM3", false},
      // cmd keeps the quotes of set ZOLMAR_COM3="COM7".
      {L"\"COM7\"", "\\\\.\\COM7", true},
  };
  wchar_t saved[1024];
  DWORD savedLength = GetEnvironmentVariableW(L"ZOLMAR_COM3", saved, 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    SetEnvironmentVariableW(L"ZOLMAR_COM3", c.value);
    EXPECT_EQ(serialDevicePath(3), c.device);
    EXPECT_EQ(serialDeviceNamed(3), c.named);
  }
  bool wasSet = savedLength > 0 && savedLength < 1024;
  SetEnvironmentVariableW(L"ZOLMAR_COM3", wasSet ? saved : nullptr);
}

// cmd's "set ZOLMAR_COM3 = COM7" names "ZOLMAR_COM3 ", found in the
// environment as it stands.
TEST(ComPortPathTest, AVariableNamedWithABlankIsFound) {
  SetEnvironmentVariableW(L"ZOLMAR_COM3 ", L" COM7");
  SetEnvironmentVariableW(L"ZOLMAR_COM3X ", L"COM8");
  const std::vector<EnvironmentVariable> found = blankNamedPortVariables();
  SetEnvironmentVariableW(L"ZOLMAR_COM3 ", nullptr);
  SetEnvironmentVariableW(L"ZOLMAR_COM3X ", nullptr);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "ZOLMAR_COM3 ");
  EXPECT_EQ(found[0].value, " COM7");
}

// A COM port that another program has is refused as access denied on
// Windows (Wine opens it twice): the port is held, not forbidden.
TEST(SerialRefusalsTest, EachWin32ErrorComesAsWhatItMeansForAPort) {
  EXPECT_EQ(openRefusalOf(ERROR_ACCESS_DENIED), EBUSY);
  EXPECT_EQ(openRefusalOf(ERROR_SHARING_VIOLATION), EBUSY);
  EXPECT_EQ(openRefusalOf(ERROR_FILE_NOT_FOUND), ENOENT);
  EXPECT_EQ(openRefusalOf(ERROR_PATH_NOT_FOUND), ENOTDIR);
  for (DWORD gone : {ERROR_BROKEN_PIPE, ERROR_NOT_READY, ERROR_BAD_COMMAND,
                     ERROR_GEN_FAILURE, ERROR_DEVICE_NOT_CONNECTED,
                     ERROR_OPERATION_ABORTED, ERROR_ACCESS_DENIED}) {
    EXPECT_EQ(lostRefusalOf(gone), ENXIO) << "Win32 error " << gone;
  }
  EXPECT_EQ(lostRefusalOf(ERROR_INVALID_HANDLE), EBADF);
}

TEST(ModemLinesTest, CtsAndDsrFromTheStatusBits) {
  EXPECT_TRUE(modemLinesOf(MS_CTS_ON | MS_DSR_ON).cts);
  EXPECT_TRUE(modemLinesOf(MS_CTS_ON | MS_DSR_ON).dsr);
  EXPECT_FALSE(modemLinesOf(MS_DSR_ON | MS_RING_ON | MS_RLSD_ON).cts);
  EXPECT_FALSE(modemLinesOf(MS_CTS_ON | MS_RING_ON | MS_RLSD_ON).dsr);
  EXPECT_FALSE(modemLinesOf(0).cts || modemLinesOf(0).dsr);
}

struct FlagsCase {
  DWORD flags;
  ErrorCounters added;
};

// Each kind of error a call reports counts once, so that the serial link
// sees the counters grow over the batch it read.
TEST(LineErrorsTest, EachFlagCountsItsKind) {
  const FlagsCase cases[] = {
      {0, {0, 0, 0}},
      {CE_FRAME, {1, 0, 0}},
      {CE_RXPARITY, {1, 0, 0}},
      {CE_BREAK, {1, 0, 0}},
      {CE_FRAME | CE_BREAK, {1, 0, 0}},
      {CE_OVERRUN, {0, 1, 0}},
      {CE_RXOVER, {0, 0, 1}},
      {CE_FRAME | CE_OVERRUN | CE_RXOVER, {1, 1, 1}},
      {CE_TXFULL, {0, 0, 0}},  // output, not the terminal's answer
  };
  for (const FlagsCase& row : cases) {
    ErrorCounters counters{5, 6, 7};
    countLineErrors(row.flags, counters);
    EXPECT_EQ(counters.frame, 5 + row.added.frame) << row.flags;
    EXPECT_EQ(counters.overrun, 6 + row.added.overrun) << row.flags;
    EXPECT_EQ(counters.bufferOverrun, 7 + row.added.bufferOverrun) << row.flags;
  }
}

/// A port the check script made, by the variable that names it.
class SerialPortTest : public testing::Test {
 protected:
  std::string portNamed(const char* variable) {
    const char* name = std::getenv(variable);
    return name != nullptr ? name : "";
  }

  /// Reads until `size` bytes came or two seconds passed. Windows marks no
  /// byte with a line error.
  std::vector<std::uint8_t> readBytes(SerialPort& port, std::size_t size) {
    std::vector<ReceivedByte> received;
    std::int64_t endNs = monotonicNs() + 2000 * kMs;
    while (received.size() < size && monotonicNs() < endNs) {
      if (waitSerialReadable(port, 100 * kMs) != SerialWait::kReadable) {
        continue;
      }
      EXPECT_EQ(readSerial(port, received), 0);
    }
    std::vector<std::uint8_t> got;
    for (ReceivedByte byte : received) {
      EXPECT_FALSE(byte.lineError);
      got.push_back(byte.value);
    }
    return got;
  }
};

TEST_F(SerialPortTest, TheLineIsSet4800EightNOneWithNoFlowControl) {
  std::string path = portNamed("ZOLMAR_TEST_ECHO_COM");
  if (path.empty()) GTEST_SKIP() << "run by tests/windows/serial-port-check";
  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);
  DCB line{};
  line.DCBlength = sizeof line;
  ASSERT_TRUE(GetCommState(port.device->handle, &line));
  EXPECT_EQ(line.BaudRate, 4800u);
  EXPECT_EQ(line.ByteSize, 8);
  EXPECT_EQ(line.Parity, NOPARITY);
  EXPECT_EQ(line.StopBits, ONESTOPBIT);
  EXPECT_FALSE(line.fOutxCtsFlow || line.fOutxDsrFlow || line.fOutX ||
               line.fInX);
  EXPECT_EQ(line.fDtrControl, unsigned{DTR_CONTROL_ENABLE});
  EXPECT_EQ(line.fRtsControl, unsigned{RTS_CONTROL_ENABLE});
  EXPECT_FALSE(line.fNull || line.fAbortOnError);
  // A pseudo-terminal has no modem lines: both count as asserted.
  ModemLines lines;
  EXPECT_EQ(readModemLines(port, lines), 0);
  EXPECT_TRUE(lines.cts && lines.dsr);
  int queued = -1;
  EXPECT_EQ(outputQueueLength(port, queued), 0);
  EXPECT_EQ(queued, 0);
}

TEST_F(SerialPortTest, EveryByteValueComesBackUnchanged) {
  std::string path = portNamed("ZOLMAR_TEST_ECHO_COM");
  if (path.empty()) GTEST_SKIP() << "run by tests/windows/serial-port-check";
  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);
  ErrorCounters before;
  ASSERT_EQ(readErrorCounters(port, before), 0);
  std::vector<std::uint8_t> expected;
  for (int value = 0; value < 256; ++value) {
    bool written = false;
    ASSERT_EQ(writeSerialByte(port, static_cast<std::uint8_t>(value), written),
              0);
    ASSERT_TRUE(written);
    expected.push_back(static_cast<std::uint8_t>(value));
  }
  EXPECT_EQ(readBytes(port, expected.size()), expected);
  ErrorCounters after;
  ASSERT_EQ(readErrorCounters(port, after), 0);
  EXPECT_EQ(after.frame, before.frame);
}

TEST_F(SerialPortTest, WaitsEndAtTheirTimeOrAtOnceWhenStopped) {
  std::string path = portNamed("ZOLMAR_TEST_ECHO_COM");
  if (path.empty()) GTEST_SKIP() << "run by tests/windows/serial-port-check";
  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);
  std::int64_t startNs = monotonicNs();
  EXPECT_EQ(waitSerialReadable(port, 50 * kMs), SerialWait::kTimedOut);
  EXPECT_GE(monotonicNs() - startNs, 50 * kMs);

  noteSerialInput(port);
  startNs = monotonicNs();
  waitSerialInput(port, startNs + 5000 * kMs);
  EXPECT_LT(monotonicNs() - startNs, 4000 * kMs);
  std::int64_t deadlineNs = monotonicNs() + 20 * kMs;
  waitSerialInput(port, deadlineNs);
  EXPECT_GE(monotonicNs(), deadlineNs);

  stopSerialReader(port);
  startNs = monotonicNs();
  EXPECT_EQ(waitSerialReadable(port, 5000 * kMs), SerialWait::kStopped);
  EXPECT_EQ(waitSerialReadable(port, 5000 * kMs), SerialWait::kStopped);
  EXPECT_LT(monotonicNs() - startNs, 4000 * kMs);
}

// The other end closes after four bytes: what came is read, then the port
// is hung up and every call says the device has gone.
TEST_F(SerialPortTest, AnOtherEndThatClosesIsADeviceGone) {
  std::string path = portNamed("ZOLMAR_TEST_CLOSING_COM");
  if (path.empty()) GTEST_SKIP() << "run by tests/windows/serial-port-check";
  SerialPort port;
  ASSERT_EQ(openSerial(path, port), 0);
  for (std::uint8_t byte : {1, 2, 3, 4}) {
    bool written = false;
    ASSERT_EQ(writeSerialByte(port, byte, written), 0);
  }
  EXPECT_EQ(readBytes(port, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  SerialWait wait = SerialWait::kTimedOut;
  for (int turn = 0; turn < 50 && wait != SerialWait::kHungUp; ++turn) {
    wait = waitSerialReadable(port, 100 * kMs);
  }
  EXPECT_EQ(wait, SerialWait::kHungUp);
  std::vector<ReceivedByte> rest;
  int error = readSerial(port, rest);
  EXPECT_TRUE(error == ENXIO || (error == 0 && rest.empty())) << error;
  int queued = 0;
  EXPECT_EQ(outputQueueLength(port, queued), ENXIO);
}

TEST(SerialPortOpenTest, ANameThatIsNoPortIsRefused) {
  SerialPort port;
  EXPECT_EQ(openSerial("\\\\.\\COM99", port), ENOENT);
  EXPECT_EQ(openSerial("Z:\\dev\\null", port), ENOTTY);
  EXPECT_FALSE(port.isOpen());
}

}  // namespace
