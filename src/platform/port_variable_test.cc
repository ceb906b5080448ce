/*
 * Checks the names built for ports, the device read from a value under both quote rules, and the
 * port recognised behind a name with stray blanks.
 */
#include "platform/port_variable.h"

#include <gtest/gtest.h>

namespace {

TEST(PortVariable, NamesEachPort) {
  EXPECT_EQ(portVariable(1), "ZOLMAR_COM1");
  EXPECT_EQ(portVariable(4), "ZOLMAR_COM4");
}

// Where names hold no quotes (Windows), one pair around the value is cmd's.
TEST(PortVariable, TheDeviceIsTheValueWithoutBlanksAroundIt) {
  struct Case {
    const char* value;
    const char* device;
    const char* onWindows;
  };
  // Where names may hold quotes, only the outer blanks go: `" COM7"` keeps its quotes and the
  // blank inside them, while the Windows column loses all three.
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"COM7 ", "COM7", "COM7"},
      {"\t /dev/ttyUSB0\r\n", "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/tmp/my port", "/tmp/my port", "/tmp/my port"},  // the name's blanks
      {"", "", ""},
      {" \t\r\n", "", ""},
      {"\"COM7\"", "\"COM7\"", "COM7"},
      {" \" COM7\" ", "\" COM7\"", "COM7"},
      {"\"\"COM7\"\"", "\"\"COM7\"\"", "\"\"COM7\"\""},  // one pair only
      {"\"COM7", "\"COM7", "\"COM7"},
      {"\"\"", "\"\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(portVariableDevice(c.value, true), c.device);
    EXPECT_EQ(portVariableDevice(c.value, false), c.onWindows);
  }
}

// cmd's "set ZOLMAR_COM1 = COM7" names a variable "ZOLMAR_COM1 ".
TEST(PortVariable, ANameWithBlanksAroundItIsTold) {
  struct Case {
    const char* name;
    int port;
  };
  // A name without blanks around it gives 0 even when it is a port's own. ZOLMAR_COM5 and
  // ZOLMAR_COM12 are outside ports 1 to 4, and a blank within a name is not trimmed.
  const Case cases[] = {
      {"ZOLMAR_COM1 ", 1},  {" ZOLMAR_COM4", 4}, {"zolmar_com2\t", 2},
      {"ZOLMAR_COM1", 0},   {"ZOLMAR_COM5 ", 0}, {"ZOLMAR_COM 1", 0},
      {"ZOLMAR_COM12 ", 0}, {"PATH ", 0},        {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(portOfBlankNamedVariable(c.name), c.port) << c.name;
  }
}

}  // namespace
