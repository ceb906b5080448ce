// The notices of a run as a user meets them: a doubt stops a download
// before the prompt where someone can answer, and a log has the notices in
// the order things happened. The tool runs in a shell inside the
// pseudo-terminal, so that its standard streams can go anywhere.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "simulator_process.h"
#include "terminal_session.h"

namespace {

/// A list whose one text is cut: a doubt.
const std::string kCutList = "SLAVE 1\n1 >" + std::string(40, 'x') + "\n";
const std::string kCutNotice =
    "zolmar: CUT.TXT line 2: message 1 text cut to 32 characters";
const std::string kQuestion =
    "zolmar: press Enter to send CUT.EPR to the terminal, or Escape to stop";
constexpr const char* kWritten = "Scrittura FLASH EPROM effettuata.";

/// zolmar /C /1 CUT in a shell, its streams redirected as `redirection`
/// says ("2>&1", ">log"), COM1 the simulator's.
std::vector<std::string> shellRun(const std::string& redirection,
                                  const std::string& tail = "/C /1 CUT") {
  return {"-c", "exec \"$0\" " + tail + " " + redirection, kZolmar};
}

/// The first row of the window that reads `text`, or 0.
int rowReading(const TerminalSession& session, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (session.row(row) == text) return row;
  }
  return 0;
}

struct StopCase {
  const char* key;
  int status;
};

class StopBeforeThePromptTest : public testing::TestWithParam<StopCase> {};

// With standard input and standard error both the terminal, the cut text
// stops the run before the prompt: the terminal is given back, the notice
// and the question below the screen. Enter goes on with the download;
// Escape ends the run and the terminal is never written.
TEST_P(StopBeforeThePromptTest, WaitsForEnterOrEscape) {
  const StopCase& c = GetParam();
  ScratchFolder folder;
  folder.write("CUT.TXT", kCutList);
  SimulatorProcess simulator(
      folder.path, {"--save", (folder.path / "received.bin").string()});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session("/bin/sh", shellRun("2>&1"), folder.path,
                          {simulator.port()});

  ASSERT_TRUE(session.waitFor([&] { return rowReading(session, kQuestion); }))
      << session.row(24) << "\n"
      << session.row(25);
  const int question = rowReading(session, kQuestion);
  EXPECT_EQ(session.row(question - 1), kCutNotice);
  EXPECT_EQ(session.row(question - 2), "LINEA = 2...OK");
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_FALSE(folder.read("received.bin")) << "nothing sent yet";

  session.type(c.key);
  if (c.status == 0) {
    EXPECT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
    EXPECT_TRUE(session.waitForRow(22, kWritten)) << session.row(22);
  }
  EXPECT_EQ(session.waitForExit(), c.status);
  expectTerminalGivenBack(session);
  if (c.status == 0) {
    EXPECT_TRUE(folder.read("received.bin"));
    return;
  }
  // The cause right below the question, which scrolled up for it.
  const int last = rowReading(session, kQuestion);
  std::string rows;
  for (int row = 1; row <= 25; ++row) rows += session.row(row) + "\n";
  ASSERT_NE(last, 0) << rows;
  EXPECT_EQ(session.row(last - 1), kCutNotice) << rows;
  EXPECT_EQ(session.row(last + 1),
            "zolmar: stopped at the notices; nothing was sent: the terminal "
            "is unchanged")
      << rows;
  EXPECT_EQ(rowReading(session, kPrompt), 0);
  EXPECT_FALSE(folder.read("received.bin"));
}

INSTANTIATE_TEST_SUITE_P(Keys, StopBeforeThePromptTest,
                         testing::Values(StopCase{"\r", 0},
                                         StopCase{"\x1b", 1}));

// Where no one can answer at standard error or at the keyboard, the run
// goes on without a stop, and the notice is written all the same.
TEST(NoticesEndToEnd, NoStopWhereStandardInputOrErrorIsNoTerminal) {
  struct Case {
    const char* name;
    const char* redirection;
    bool noticeOnScreen;  ///< else in the session's standard error
  };
  const Case cases[] = {
      {"standard error a pipe", "", false},
      {"standard input not a terminal", "2>&1 </dev/null", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    folder.write("CUT.TXT", kCutList);
    SimulatorProcess simulator(folder.path, {});
    ASSERT_TRUE(simulator.ready());
    TerminalSession session("/bin/sh", shellRun(c.redirection), folder.path,
                            {simulator.port()});
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(rowReading(session, kQuestion), 0);
    EXPECT_EQ(rowReading(session, kWritten), 22);
    if (c.noticeOnScreen) {
      EXPECT_NE(rowReading(session, kCutNotice), 0);
    } else {
      EXPECT_EQ(session.standardError(), kCutNotice + "\n");
    }
  }
}

// A log of the run holds the compile's notice before the prompt, which is
// written before the first request goes to the terminal.
TEST(NoticesEndToEnd, ALogHasTheCompilesNoticesBeforeTheDownload) {
  ScratchFolder folder;
  folder.write("CUT.TXT", kCutList);
  SimulatorProcess simulator(folder.path, {});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session("/bin/sh", shellRun(">log 2>&1 </dev/null"),
                          folder.path, {simulator.port()});
  EXPECT_EQ(session.waitForExit(), 0);
  std::optional<std::string> log = folder.read("log");
  ASSERT_TRUE(log);
  const std::size_t notice = log->find(kCutNotice + "\n");
  const std::size_t prompt = log->find(kPrompt);
  ASSERT_NE(notice, std::string::npos) << *log;
  EXPECT_LT(notice, prompt) << *log;
  EXPECT_LT(log->find("LINEA = 2...OK"), notice) << *log;
  EXPECT_EQ(log->find(kCutNotice, notice + 1), std::string::npos)
      << "written once: " << *log;
}

// A screen's key wait with the output in a log ends at once, though the
// keyboard is a terminal: nobody sees the screen it waits on.
TEST(NoticesEndToEnd, AKeyWaitWithTheOutputInAFileEndsAtOnce) {
  ScratchFolder folder;
  TerminalSession session("/bin/sh", shellRun(">log", "/C MISSING"),
                          folder.path);
  EXPECT_EQ(session.waitForExit(), 1);
  std::optional<std::string> log = folder.read("log");
  ASSERT_TRUE(log);
  EXPECT_TRUE(contains(*log, "File non trovato.\n")) << *log;
  EXPECT_TRUE(contains(session.standardError(), "MISSING.TXT")) << "the cause";
}

}  // namespace
