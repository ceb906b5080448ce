// What Windows tells of a refused COM port, under Wine, whose registry
// lists the session's COM1 to COM9 (and COM10 and up for the devices it
// found hidden) as every Windows lists its serial ports. Only names are
// read; no port is opened.
#include "platform/serial_refusal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace {

TEST(SerialRefusalTest, AMissingPortIsAnsweredWithThePortsThere) {
  SerialRefusalFacts facts = lookIntoSerialRefusal("\\\\.\\COM99", ENOENT);
  EXPECT_EQ(facts.searched, "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM");
  const std::vector<std::string>& ports = facts.serialDevices;
  ASSERT_GE(ports.size(), 9u);
  EXPECT_EQ(ports[0], "\\\\.\\COM1");
  EXPECT_EQ(ports[1], "\\\\.\\COM2");
  // By number: COM10 after COM9, not between COM1 and COM2.
  auto com9 = std::find(ports.begin(), ports.end(), "\\\\.\\COM9");
  auto com10 = std::find(ports.begin(), ports.end(), "\\\\.\\COM10");
  ASSERT_NE(com9, ports.end());
  if (com10 != ports.end()) {
    EXPECT_EQ(com10 - com9, 1);
  }
}

// Windows tells nothing of who holds a port, and has no lock files.
TEST(SerialRefusalTest, APortInUseHasNoHolderToName) {
  SerialRefusalFacts facts = lookIntoSerialRefusal("\\\\.\\COM1", EBUSY);
  EXPECT_TRUE(facts.holders.empty());
  EXPECT_TRUE(facts.lockFile.empty());
  EXPECT_TRUE(facts.serialDevices.empty());
}

}  // namespace
