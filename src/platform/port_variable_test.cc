#include "platform/port_variable.h"

#include <gtest/gtest.h>

namespace {

TEST(PortVariable, NamesEachPort) {
  EXPECT_EQ(portVariable(1), "ZOLMAR_COM1");
  EXPECT_EQ(portVariable(4), "ZOLMAR_COM4");
}

TEST(PortVariable, TheDeviceIsTheValueWithoutBlanksAroundIt) {
  struct Case {
    const char* value;
    const char* device;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"COM7 ", "COM7"},
      {"\t /dev/ttyUSB0\r\n", "/dev/ttyUSB0"},
      {"/tmp/my port", "/tmp/my port"},  // blanks inside are the name's
      {"", ""},
      {" \t\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(portVariableDevice(c.value), c.device);
  }
}

}  // namespace
