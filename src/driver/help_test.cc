#include "driver/help.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/serial.h"

namespace {

// The help is for a terminal of 80 columns, and names what a user of the
// command line needs without the manual page.
TEST(HelpTextTest, NamesEveryOptionThePortsAndTheExitStatusInLinesOf80) {
  const std::string help = helpText();
  ASSERT_TRUE(help.starts_with("Usage: zolmar [/C] [/1|/2|/3|/4] NAME\n"));
  for (const std::string& part :
       {std::string("/C "), std::string("/1, /2, /3, /4 "),
        std::string("NAME "), std::string("/? "), std::string("--help, -h"),
        std::string("--version, -V"), std::string("\n  --ports "),
        std::string("ZOLMAR_COM1 to ZOLMAR_COM4"),
        defaultSerialDevicePath(1) + "\n", "to " + defaultSerialDevicePath(4),
        std::string("Exit status: 0 "),
        std::string("; 1 on every other end")}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  EXPECT_TRUE(help.ends_with("\nSee zolmar(1).\n"));
  std::size_t start = 0;
  while (start < help.size()) {
    const std::size_t end = help.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
