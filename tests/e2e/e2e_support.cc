#include "e2e_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

std::string demoSource() {
  std::ifstream in(std::string(ZOLMAR_SOURCE_DIR) + "/examples/DEMO.TXT",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string imageFile(int pages, int slave) {
  std::string image(28672, '\xFF');
  image[0] = static_cast<char>(pages);
  image[1] = static_cast<char>(slave);
  image.replace(32, 15, "MACCHINA PRONTA");
  return image;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void expectTerminalGivenBack(TerminalSession& session) {
  EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()))
      << "terminal settings not restored";
  EXPECT_TRUE(session.waitFor([&] { return session.cursorVisible(); }))
      << "cursor not shown again";
}
