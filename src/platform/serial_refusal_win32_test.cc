// What Windows tells of a refused COM port, under Wine, whose registry
// lists the session's COM1 to COM9 (and COM10 and up for the devices it
// found hidden) as every Windows lists its serial ports. Only names are
// read; no port is opened.
#include "platform/serial_refusal.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

bool has(const std::vector<std::string>& ports, const std::string& port) {
  return std::find(ports.begin(), ports.end(), port) != ports.end();
}

TEST(SerialRefusalTest, AMissingPortIsAnsweredWithThePortsThere) {
  SerialRefusalFacts facts = lookIntoSerialRefusal("\\\\.\\COM99", ENOENT);
  EXPECT_EQ(facts.terms, UserTerms::kWindowsCmd);
  EXPECT_EQ(facts.searched, "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM");
  const std::vector<std::string>& ports = facts.serialDevices;
  ASSERT_GE(ports.size(), 9u);
  // As cmd takes them, for "set ZOLMAR_COM1=COM7".
  EXPECT_EQ(ports[0], "COM1");
  EXPECT_EQ(ports[1], "COM2");
  // By number: COM10 after COM9, not between COM1 and COM2.
  auto com9 = std::find(ports.begin(), ports.end(), "COM9");
  auto com10 = std::find(ports.begin(), ports.end(), "COM10");
  ASSERT_NE(com9, ports.end());
  if (com10 != ports.end()) {
    EXPECT_EQ(com10 - com9, 1);
  }
}

// A name that opens but is no port: the ports there are, but that one.
TEST(SerialRefusalTest, APortThatIsNoSerialPortIsLeftOutOfThoseThere) {
  SerialRefusalFacts facts = lookIntoSerialRefusal("\\\\.\\com2", ENOTTY);
  EXPECT_FALSE(facts.searched.empty());
  EXPECT_FALSE(has(facts.serialDevices, "COM2"));
  EXPECT_TRUE(has(facts.serialDevices, "COM1"));
  EXPECT_TRUE(has(facts.serialDevices, "COM3"));
}

/// Sets ZOLMAR_COM1 to ZOLMAR_COM4 for a test, and puts them back after.
class PortVariables {
 public:
  explicit PortVariables(const wchar_t* const (&values)[4]) {
    for (int i = 0; i < 4; ++i) {
      DWORD length = GetEnvironmentVariableW(name(i).c_str(), saved_[i], 1024);
      wasSet_[i] = length > 0 && length < 1024;
      SetEnvironmentVariableW(name(i).c_str(), values[i]);
    }
  }
  ~PortVariables() {
    for (int i = 0; i < 4; ++i) {
      SetEnvironmentVariableW(name(i).c_str(),
                              wasSet_[i] ? saved_[i] : nullptr);
    }
  }

 private:
  static std::wstring name(int i) {
    return L"ZOLMAR_COM" + std::to_wstring(i + 1);
  }
  wchar_t saved_[4][1024];
  bool wasSet_[4];
};

// What each option opens now, so that the advice can offer the one that
// reaches a port found.
TEST(SerialRefusalTest, EachOptionsPortIsTold) {
  PortVariables variables({nullptr, L"NUL", L" \\\\.\\com7", L""});
  SerialRefusalFacts facts = lookIntoSerialRefusal("NUL", ENOTTY);
  const std::array<std::string, 4> expected = {"COM1", "NUL", "COM7", "COM4"};
  EXPECT_EQ(facts.optionDevices, expected);
}

// Windows tells nothing of who holds a port, and has no lock files.
TEST(SerialRefusalTest, APortInUseHasNoHolderToName) {
  SerialRefusalFacts facts = lookIntoSerialRefusal("\\\\.\\COM1", EBUSY);
  EXPECT_TRUE(facts.holders.empty());
  EXPECT_TRUE(facts.lockFile.empty());
  EXPECT_TRUE(facts.serialDevices.empty());
}

}  // namespace
