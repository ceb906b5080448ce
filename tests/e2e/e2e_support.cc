/*
 * Builds test inputs, plays a serial port on a pseudo-terminal, and checks how a run leaves its
 * terminal. The error-screen check looks at the screen while the tool still waits, then types the
 * key and hands the session to the terminal check. These checks report through GoogleTest and
 * return nothing, so a caller goes on after a failure.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

std::string sourceFile(const std::string& relative) {
  std::ifstream in(std::string(ZOLMAR_SOURCE_DIR) + "/" + relative,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string demoSource() { return sourceFile("examples/DEMO.TXT"); }

std::string imageFile(int pages, int slave) {
  // The size stays 28672 bytes whatever `pages` is; only byte 0 tells the count.
  std::string image(28672, '\xFF');
  image[0] = static_cast<char>(pages);
  image[1] = static_cast<char>(slave);
  // The text is exactly 15 bytes, so it fills offsets 32 to 46 and the length stays unchanged.
  image.replace(32, 15, "MACCHINA PRONTA");
  return image;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

PortDevice::PortDevice() {
  char name[256] = {};
  // On failure both descriptors stay -1, and the destructor's close calls merely fail.
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
  path = name;
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
}

PortDevice::~PortDevice() {
  close(master);
  close(slave);
}

std::string thisCommand() {
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

void expectTerminalGivenBack(TerminalSession& session) {
  EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()))
      << "terminal settings not restored";
  EXPECT_TRUE(session.waitFor([&] { return session.cursorVisible(); }))
      << "cursor not shown again";
}

void expectErrorScreenAndKey(TerminalSession& session,
                             const std::string& message,
                             const std::string& key) {
  // A failed ASSERT returns from here, so the key is never typed.
  ASSERT_TRUE(session.waitForRow(24, kPressAKey))
      << "row 22: " << session.row(22) << "\nrow 24: " << session.row(24);
  EXPECT_EQ(session.row(22), message);
  EXPECT_TRUE(session.running()) << "ended without waiting for a key";
  EXPECT_FALSE(session.cursorVisible());
  EXPECT_FALSE(sameSettings(session.settingsNow(), session.settingsAtStart()))
      << "keyboard not in raw mode during the run";
  for (int row = 1; row <= 25; ++row) {
    if (row != 22 && row != 24) {
      EXPECT_EQ(session.row(row), "") << row;
    }
  }
  session.type(key);
  EXPECT_EQ(session.waitForExit(), 1);
  expectTerminalGivenBack(session);
}

void expectExpiryWindow(std::chrono::steady_clock::duration armed) {
  // The window is half-open: 19 s passes, 25 s fails.
  EXPECT_GE(armed, kExpiryEarliest);
  EXPECT_LT(armed, kExpiryLatest);
}
