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
#include <filesystem>
#include <fstream>
#include <functional>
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
using std::chrono::steady_clock;

TEST(DownloadEndToEnd, CompilesAndDownloadsTheDemoFile) {
  ScratchFolder folder;
  folder.write("DEMO.TXT", demoSource());
  Simulator simulator(folder.path,
                      {"--save", (folder.path / "received.bin").string()});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kZolmar, {"/C", "/1", "DEMO"}, folder.path,
                          {simulator.port()});

  EXPECT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
  EXPECT_TRUE(session.waitFor([&] {
    return session.row(24).starts_with("Kbyte trasferiti =");
  })) << session.row(24);
  ASSERT_TRUE(session.waitForRow(22, "Scrittura FLASH EPROM effettuata."))
      << "row 22: " << session.row(22) << "\nrow 24: " << session.row(24);
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalGivenBack(session);
  EXPECT_EQ(session.standardError(), "") << "a run that did its job is quiet";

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
  std::string cause;  ///< on standard error, after the port
};

/// What the causes of the terminal's error answers end with.
const std::string kRewrite =
    ": its memory may now be erased or partly written; download again before "
    "the terminal is used";

/// Whether the text is the pattern with a whole number in place of each
/// '#'.
bool matchesWithNumbers(const std::string& text, const std::string& pattern) {
  std::size_t at = 0;
  for (char c : pattern) {
    if (c != '#') {
      if (at == text.size() || text[at++] != c) return false;
      continue;
    }
    const std::size_t digits = text.find_first_not_of("0123456789", at);
    if (digits == at) return false;
    at = digits == std::string::npos ? text.size() : digits;
  }
  return at == text.size();
}

/// How the causes name the simulator's port.
std::string portOf(const Simulator& simulator) {
  const std::string entry = simulator.port();
  return "COM1 (" + entry.substr(entry.find('=') + 1) + "): ";
}

TEST(DownloadEndToEnd, ShowsEachStatusScreenOfTheTerminal) {
  for (const StatusCase& c : {
           StatusCase{"erase-fail", "Errore nella cancellazione FLASH EPROM.",
                      "the terminal answered 0x0F, it could not erase its "
                      "flash memory" +
                          kRewrite},
           StatusCase{"equalise-fail",
                      "Errore nella scrittura di equalizzazione FLASH EPROM.",
                      "the terminal answered 0x1F, the write that comes "
                      "before the erase of its flash memory failed" +
                          kRewrite},
           StatusCase{"write-fail", "Errore nella scrittura FLASH EPROM.",
                      "the terminal answered 0xFF, it could not write the "
                      "image to its flash memory" +
                          kRewrite},
       }) {
    SCOPED_TRACE(c.answer);
    ScratchFolder folder;
    folder.write("PROVA.EPR", imageFile(1));
    Simulator simulator(folder.path, {"--answer", c.answer, "--power-on", "0"});
    ASSERT_TRUE(simulator.ready());
    TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                            {simulator.port()});
    expectErrorScreenAndKey(session, c.message);
    EXPECT_EQ(session.standardError(),
              "zolmar: " + portOf(simulator) + c.cause + "\n");
    std::string summary = simulator.summary();
    EXPECT_TRUE(simulator.ended()) << summary;
  }
}

TEST(DownloadEndToEnd, SilentTerminalGivesTheTimeoutScreen) {
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(1));
  Simulator simulator(folder.path, {"--answer", "silent", "--power-on", "0"});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                          {simulator.port()});
  ASSERT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
  auto armed = steady_clock::now();

  // The timeout runs for 20 seconds: give it two ordinary deadlines.
  bool shown = session.waitForRow(24, kPressAKey, 2 * kDeadline);
  ASSERT_TRUE(shown) << "row 2: " << session.row(2);
  expectExpiryWindow(steady_clock::now() - armed);
  expectErrorScreenAndKey(session, kTimeoutMessage);
  // A request a byte time: some 9600 in the 20 seconds.
  const std::string errors = session.standardError();
  EXPECT_TRUE(errors.starts_with("zolmar: " + portOf(simulator) +
                                 "no answer from the terminal in 20 s, "))
      << errors;
  EXPECT_TRUE(errors.ends_with(
      " requests sent: is it switched on, and is its cable on this port?\n"))
      << errors;
  std::string summary = simulator.summary();
  EXPECT_TRUE(contains(summary, "Answer: none\n")) << summary;
}

/// The result wait: the image is out, the terminal never reports.
struct ResultWaitCase {
  const char* name;
  const char* powerOn;                        ///< seconds the ready wait takes
  std::function<void(TerminalSession&)> act;  ///< once the image is out
  bool timesOut;
  std::string cause;  ///< on standard error, after the port
};

TEST(DownloadEndToEnd, TheResultWaitEndsOnlyByTheTimeoutOrASignal) {
  const ResultWaitCase cases[] = {
      // Escape is not looked at here: the timeout comes when the 20
      // seconds the ready wait left run out (about 12 here, not a fresh
      // 20), and its key wait then takes the Escape typed ahead.
      {"Escape, then the rest of the budget", "8",
       [](TerminalSession& s) { s.type("\x1b"); }, true,
       "the image went out (1024 bytes) but no result came in the # s left: "
       "the terminal took # s to answer the first request, which left the "
       "rest of the 20 s for its result; the terminal's memory may be "
       "incomplete, download again"},
      {"SIGTERM", "0", [](TerminalSession& s) { s.signal(SIGTERM); }, false,
       "SIGTERM ended the download; the whole image was sent (1024 bytes) "
       "but no result came: the terminal's memory may be incomplete, "
       "download again"},
  };
  for (const ResultWaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    folder.write("PROVA.EPR", imageFile(4));
    Simulator simulator(folder.path, {"--answer", "silent-after-image",
                                      "--power-on", c.powerOn});
    ASSERT_TRUE(simulator.ready());
    TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                            {simulator.port()});
    ASSERT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
    const auto prompt = steady_clock::now();
    ASSERT_TRUE(session.waitForRow(24, "Kbyte trasferiti = 0"))
        << session.row(24);
    const auto ready = steady_clock::now();
    // The count reaches 1 with the 1024th byte, the image's last: from
    // then on the tool waits for the result.
    ASSERT_TRUE(session.waitForRow(24, "Kbyte trasferiti = 1"))
        << session.row(24);
    const auto imageOut = steady_clock::now();
    c.act(session);
    if (c.timesOut) {
      ASSERT_TRUE(session.waitForRow(24, kPressAKey, 2 * kDeadline))
          << session.row(24);
      expectExpiryWindow((ready - prompt) + (steady_clock::now() - imageOut));
      EXPECT_EQ(session.row(22), kTimeoutMessage);
    }
    EXPECT_EQ(session.waitForExit(), 1);
    expectTerminalGivenBack(session);
    // What the ready wait took and left, in whole seconds, are about 8 s
    // and 12 s here: "#" stands for each.
    const std::string errors = session.standardError();
    EXPECT_TRUE(matchesWithNumbers(
        errors, "zolmar: " + portOf(simulator) + c.cause + "\n"))
        << errors;
    const std::string summary = simulator.summary();
    EXPECT_TRUE(simulator.ended()) << summary;
    EXPECT_TRUE(contains(summary, "Bytes received: 1024\n")) << summary;
    EXPECT_TRUE(contains(summary, "Result: none\n")) << summary;
  }
}

// A byte that comes while the image goes out (noise, a terminal that
// started again) is not taken for the terminal's result.
TEST(DownloadEndToEnd, AByteThatCameInsideTheImageIsNotTheResult) {
  struct Case {
    const char* stray;
    const char* answer;
    const char* message;
    int status;
    std::string cause;  ///< on standard error, after the port; "": none
  };
  for (const Case& c :
       {Case{"0x00@200", "write-fail", "Errore nella scrittura FLASH EPROM.", 1,
             "the terminal answered 0xFF, it could not write the image to "
             "its flash memory" +
                 kRewrite},
        Case{"0xFF@200", "ok", "Scrittura FLASH EPROM effettuata.", 0, ""}}) {
    SCOPED_TRACE(c.stray);
    ScratchFolder folder;
    folder.write("PROVA.EPR", imageFile(1));
    Simulator simulator(folder.path, {"--answer", c.answer, "--power-on", "0",
                                      "--stray-byte", c.stray});
    ASSERT_TRUE(simulator.ready());
    TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                            {simulator.port()});
    if (c.status == 0) {
      ASSERT_TRUE(session.waitForRow(22, c.message)) << session.row(22);
      EXPECT_EQ(session.waitForExit(), 0);
    } else {
      expectErrorScreenAndKey(session, c.message);
    }
    EXPECT_EQ(
        session.standardError(),
        c.cause.empty() ? "" : "zolmar: " + portOf(simulator) + c.cause + "\n");
    const std::string summary = simulator.summary();
    EXPECT_TRUE(contains(summary, "Bytes received: 256\n")) << summary;
    EXPECT_TRUE(
        contains(summary, "Stray byte: " + std::string(c.stray).substr(0, 4) +
                              " after 200 bytes of the image\n"))
        << summary;
  }
}

// The same near the end of a whole image, a minute of streaming.
TEST(DownloadEndToEnd, AByteThatCameLateInAFullImageIsNotTheResult) {
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(112));
  Simulator simulator(folder.path, {"--answer", "write-fail", "--power-on", "0",
                                    "--stray-byte", "0x00@28000"});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                          {simulator.port()});
  ASSERT_TRUE(session.waitForRow(24, "Kbyte trasferiti = 28",
                                 std::chrono::seconds(120)))
      << session.row(24);
  expectErrorScreenAndKey(session, "Errore nella scrittura FLASH EPROM.");
  const std::string summary = simulator.summary();
  EXPECT_TRUE(contains(summary, "Bytes received: 28672\n")) << summary;
  EXPECT_TRUE(contains(summary,
                       "Stray byte: 0x00 after 28000 bytes of the "
                       "image\n"))
      << summary;
}

TEST(DownloadEndToEnd, EscapeDuringTheStreamEndsAtOnce) {
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(112));
  Simulator simulator(folder.path, {"--power-on", "0"});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                          {simulator.port()});
  ASSERT_TRUE(session.waitForRow(24, "Kbyte trasferiti = 1"))
      << session.row(24);
  session.type("\x1b");
  EXPECT_EQ(session.waitForExit(), 1);
  expectTerminalGivenBack(session);
  std::string summary = simulator.summary();
  EXPECT_TRUE(contains(summary, " of 28672 (stream cut short)\n")) << summary;
  EXPECT_TRUE(contains(summary, "Result: none\n")) << summary;
  // As many bytes as the terminal received: each went out whole.
  const std::string key = "Bytes received: ";
  const std::size_t at = summary.find(key) + key.size();
  const std::string received = summary.substr(at, summary.find(' ', at) - at);
  EXPECT_EQ(session.standardError(),
            "zolmar: " + portOf(simulator) + "Escape pressed; " + received +
                " of 28672 bytes were sent: the terminal's memory is "
                "incomplete, download again\n");
}

// No port is there (every COM port names a path that does not exist): a
// run that opened one would show "Dispositivo COM non disponibile.".
TEST(DownloadEndToEnd, AnImageTheTerminalCannotTakeIsRefusedBeforeThePrompt) {
  ScratchFolder folder;
  std::string image = imageFile(0, 40);
  folder.write("PROVA.EPR", image);
  folder.write("VUOTO.EPR", "");
  struct Case {
    const char* name;
    const char* cause;
  };
  for (const Case& c :
       {Case{"PROVA",
             "zolmar: PROVA.EPR: page count 0, not 1 to 112; slave 40, not 1 "
             "to 31; nothing sent\n"},
        Case{"VUOTO",
             "zolmar: VUOTO.EPR: the file is empty; nothing sent\n"}}) {
    SCOPED_TRACE(c.name);
    TerminalSession session(kZolmar, {"/1", c.name}, folder.path);
    expectErrorScreenAndKey(session, "Errore fatale (5)");
    EXPECT_EQ(session.standardError(), c.cause);
  }
}

// An image file older than its message file still goes out, with a notice.
TEST(DownloadEndToEnd, AnImageOlderThanItsMessageFileGoesOutWithANotice) {
  ScratchFolder folder;
  folder.write("DEMO.TXT", demoSource());
  folder.write("DEMO.EPR", imageFile(1));
  std::filesystem::last_write_time(
      folder.path / "DEMO.EPR",
      std::filesystem::last_write_time(folder.path / "DEMO.TXT") -
          std::chrono::seconds(1));
  Simulator simulator(folder.path, {"--power-on", "0"});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kZolmar, {"/1", "DEMO"}, folder.path,
                          {simulator.port()});
  ASSERT_TRUE(session.waitForRow(22, "Scrittura FLASH EPROM effettuata."))
      << session.row(22);
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.standardError(),
            "zolmar: DEMO.EPR is older than DEMO.TXT: the download sends the "
            "older image (add /C to compile first)\n");
}

TEST(DownloadEndToEnd, MissingImageFileIsNotFound) {
  ScratchFolder folder;
  TerminalSession session(kZolmar, {"/1", "MANCA"}, folder.path);
  expectErrorScreenAndKey(session, "File non trovato.");
}

}  // namespace
