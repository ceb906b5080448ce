// Downloads as a user makes them: the built zolmar in a terminal of 80x25,
// its COM1 a second pseudo-terminal on which zolmar-sim plays the ZOLMAR
// terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "simulator_process.h"
#include "terminal_session.h"

namespace {

using Simulator = SimulatorProcess;

/// zolmar started with COM1 pointing at the simulator. The COM ports the
/// session sets are overridden by env(1), which starts the tool in turn.
std::vector<std::string> zolmarOnPort(const Simulator& simulator,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> all = {simulator.port(), kZolmar};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

const char* const kEnv = "/usr/bin/env";

/// An error screen: the message on row 22, the prompt on row 24, the tool
/// waiting for a key; after the key it ends with status 1.
void expectErrorScreenAndKey(TerminalSession& session,
                             const std::string& message) {
  ASSERT_TRUE(session.waitForRow(24, kPressAKey))
      << "row 22: " << session.row(22) << "\nrow 24: " << session.row(24);
  EXPECT_EQ(session.row(22), message);
  EXPECT_TRUE(session.running()) << "ended without waiting for a key";
  session.type("x");
  EXPECT_EQ(session.waitForExit(), 1);
  expectTerminalGivenBack(session);
}

TEST(DownloadEndToEnd, CompilesAndDownloadsTheDemoFile) {
  ScratchFolder folder;
  folder.write("DEMO.TXT", demoSource());
  Simulator simulator(folder.path,
                      {"--save", (folder.path / "received.bin").string()});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kEnv, zolmarOnPort(simulator, {"/C", "/1", "DEMO"}),
                          folder.path);

  EXPECT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
  EXPECT_TRUE(session.waitFor([&] {
    return session.row(24).starts_with("Kbyte trasferiti =");
  })) << session.row(24);
  ASSERT_TRUE(session.waitForRow(22, "Scrittura FLASH EPROM effettuata."))
      << "row 22: " << session.row(22) << "\nrow 24: " << session.row(24);
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalGivenBack(session);

  std::string summary = simulator.summary();
  EXPECT_TRUE(simulator.ended());
  std::optional<std::string> image = folder.read("DEMO.EPR");
  ASSERT_TRUE(image);
  ASSERT_EQ(image->size(), 28672u);
  std::size_t sent = static_cast<unsigned char>((*image)[0]) * 256;
  std::optional<std::string> received = folder.read("received.bin");
  ASSERT_TRUE(received) << summary;
  EXPECT_EQ(received->size(), sent);
  EXPECT_TRUE(*received == image->substr(0, sent))
      << "the received bytes differ from the image file's first pages";
  EXPECT_TRUE(contains(
      summary, "Bytes received: " + std::to_string(sent) +
                   "\nPages: " + std::to_string(sent / 256) + "\nSlave: " +
                   std::to_string(static_cast<unsigned char>((*image)[1])) +
                   "\n"))
      << summary;
  EXPECT_TRUE(contains(summary, "Result: 0x00\n")) << summary;
  EXPECT_TRUE(contains(summary, "\n0 >")) << summary;
}

struct StatusCase {
  const char* answer;
  const char* message;
};

TEST(DownloadEndToEnd, ShowsEachStatusScreenOfTheTerminal) {
  for (const StatusCase& c : {
           StatusCase{"erase-fail", "Errore nella cancellazione FLASH EPROM."},
           StatusCase{"equalise-fail",
                      "Errore nella scrittura di equalizzazione FLASH EPROM."},
           StatusCase{"write-fail", "Errore nella scrittura FLASH EPROM."},
       }) {
    SCOPED_TRACE(c.answer);
    ScratchFolder folder;
    folder.write("PROVA.EPR", imageFile(1));
    Simulator simulator(folder.path, {"--answer", c.answer, "--power-on", "0"});
    ASSERT_TRUE(simulator.ready());
    TerminalSession session(kEnv, zolmarOnPort(simulator, {"/1", "PROVA"}),
                            folder.path);
    expectErrorScreenAndKey(session, c.message);
    std::string summary = simulator.summary();
    EXPECT_TRUE(simulator.ended()) << summary;
  }
}

TEST(DownloadEndToEnd, SilentTerminalGivesTheTimeoutScreen) {
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(1));
  Simulator simulator(folder.path, {"--answer", "silent", "--power-on", "0"});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kEnv, zolmarOnPort(simulator, {"/1", "PROVA"}),
                          folder.path);
  ASSERT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
  auto armed = std::chrono::steady_clock::now();

  // The timeout runs for 20 seconds: give it two ordinary deadlines.
  bool shown = session.waitForRow(24, kPressAKey, 2 * kDeadline);
  ASSERT_TRUE(shown) << "row 2: " << session.row(2);
  // Never before the armed time has run out; later only on a slow machine.
  EXPECT_GE(std::chrono::steady_clock::now() - armed, std::chrono::seconds(15));
  expectErrorScreenAndKey(session, "Timeout: il TERMINALE non risponde.");
  std::string summary = simulator.summary();
  EXPECT_TRUE(contains(summary, "Answer: none\n")) << summary;
}

TEST(DownloadEndToEnd, EscapeDuringTheReadyWaitEndsAtOnce) {
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(1));
  Simulator simulator(folder.path, {"--power-on", "600"});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kEnv, zolmarOnPort(simulator, {"/1", "PROVA"}),
                          folder.path);
  ASSERT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
  session.type("\x1b");
  EXPECT_EQ(session.waitForExit(), 1);
  expectTerminalGivenBack(session);
  // The port was closed: the simulator saw the end of the exchange.
  std::string summary = simulator.summary();
  EXPECT_TRUE(simulator.ended()) << summary;
  EXPECT_TRUE(contains(summary, "Answer: none\n")) << summary;
}

TEST(DownloadEndToEnd, EscapeDuringTheStreamEndsAtOnce) {
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(112));
  Simulator simulator(folder.path, {"--power-on", "0"});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kEnv, zolmarOnPort(simulator, {"/1", "PROVA"}),
                          folder.path);
  ASSERT_TRUE(session.waitForRow(24, "Kbyte trasferiti = 1"))
      << session.row(24);
  session.type("\x1b");
  EXPECT_EQ(session.waitForExit(), 1);
  expectTerminalGivenBack(session);
  std::string summary = simulator.summary();
  EXPECT_TRUE(contains(summary, " of 28672 (stream cut short)\n")) << summary;
  EXPECT_TRUE(contains(summary, "Result: none\n")) << summary;
}

TEST(DownloadEndToEnd, MissingImageFileIsNotFound) {
  ScratchFolder folder;
  TerminalSession session(kZolmar, {"/1", "MANCA"}, folder.path);
  expectErrorScreenAndKey(session, "File non trovato.");
}

TEST(DownloadEndToEnd, AbsentPortIsNotAvailable) {
  // The session points every COM port at a path that does not exist.
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(1));
  TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path);
  expectErrorScreenAndKey(session, "Dispositivo COM non disponibile.");
}

}  // namespace
