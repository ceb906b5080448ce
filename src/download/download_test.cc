#include "download/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/run_control.h"
#include "download/serial_link.h"
#include "platform/fake_files.h"
#include "platform/fake_serial.h"
#include "platform/fake_terminal.h"
#include "platform/system_errors.h"
#include "support/image_bytes.h"

using fake::kMs;
using fake::kSecond;
using Bytes = std::vector<std::uint8_t>;
using image_bytes::cut;
using image_bytes::with;

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
const char kPrompt[] =
    "Fornire alimentazione al Terminale ZOLMAR ed attendere...";
const char kTimeoutMessage[] = "Timeout: il TERMINALE non risponde.";
const char kDone[] = "Scrittura FLASH EPROM effettuata.";

/// A byte of the terminal's answers or results: {batch, place in the batch}.
using BytePlace = std::pair<std::size_t, std::size_t>;

/// Plays the ZOLMAR terminal at the other end of the fake line: answers
/// requests from power-on by a script, skips the requests still in flight,
/// takes the image and answers the result batches one after another.
struct TerminalPlay {
  std::int64_t powerOnNs = 0;
  std::vector<Bytes> answers = {{0xFE}};  ///< the last one ends the wait
  std::set<BytePlace> markedAnswers;      ///< come with a line error
  std::int64_t replyDelayNs = 0;
  std::size_t imageBytes = 0;  ///< what the tool is to send
  std::vector<Bytes> results = {{0x00}};
  std::set<BytePlace> markedResults;
  /// The device counts an overrun as this result batch arrives.
  std::optional<std::size_t> overrunAtResult;
  std::int64_t resultDelayNs = 100 * kMs;
  /// Bytes sent while the image comes in, once it has come this far: noise,
  /// or a terminal that started again.
  Bytes stray;
  std::size_t strayAfter = 200;
  std::set<std::size_t> markedStray;

  int requests = 0;
  std::size_t answered = 0;
  bool receiving = false;
  std::int64_t readyNs = -1;
  Bytes image;

  std::vector<fake::SerialDelivery> take(std::uint8_t byte,
                                         std::int64_t nowNs) {
    std::vector<fake::SerialDelivery> out;
    if (!receiving) {
      ++requests;
      if (nowNs < powerOnNs || answered == answers.size()) return out;
      const Bytes& batch = answers[answered];
      for (std::size_t i = 0; i < batch.size(); ++i)
        out.push_back({nowNs + replyDelayNs, batch[i],
                       markedAnswers.contains({answered, i})});
      if (++answered == answers.size()) {
        receiving = true;
        readyNs = nowNs;
        if (imageBytes == 0) report(out, nowNs);
      }
      return out;
    }
    if (image.empty() && byte == 0xFE) return out;  // still in flight
    image.push_back(byte);
    if (image.size() == strayAfter) {
      for (std::size_t i = 0; i < stray.size(); ++i)
        out.push_back({nowNs + kByteTimeNs, stray[i], markedStray.contains(i)});
    }
    if (image.size() == imageBytes) report(out, nowNs);
    return out;
  }

  void report(std::vector<fake::SerialDelivery>& out, std::int64_t nowNs) {
    std::int64_t atNs = nowNs;
    for (std::size_t b = 0; b < results.size(); ++b) {
      atNs += resultDelayNs;
      if (overrunAtResult == b) fake::countOverrun(atNs);
      for (std::size_t i = 0; i < results[b].size(); ++i)
        out.push_back({atNs, results[b][i], markedResults.contains({b, i})});
    }
  }
};

/// An image of that page count whose bytes differ from their neighbours,
/// with the header a compile writes (slave 13, reserved bytes 0xFF).
Bytes imageOfPages(int pages) {
  Bytes image(28672);
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = std::uint8_t(i * 13 + i / 256);
  image[0] = std::uint8_t(pages);
  std::fill(image.begin() + 2, image.begin() + 32, 0xFF);
  return image;
}

Bytes firstBytes(const Bytes& image, std::size_t count) {
  return Bytes(image.data(), image.data() + std::min(count, image.size()));
}

class DownloadTest : public testing::Test {
 public:
  void SetUp() override { restart(); }
  void TearDown() override { giveConsoleBack(run); }

  /// A fresh run, terminal, file system and line; key waits end at once.
  /// The terminal is the fake's, or one of the facts given.
  void restart(bool outputIsTerminal = true) {
    TerminalFacts facts = fake::Terminal{}.facts;
    facts.outputIsTerminal = outputIsTerminal;
    restart(facts);
  }
  void restart(const TerminalFacts& terminal) {
    if (run.consoleTaken) giveConsoleBack(run);
    run = ::Run{};
    play = TerminalPlay{};
    fake::resetTerminal();
    fake::resetFiles();
    fake::resetSerial();
    fake::terminal().inputEnds = true;
    fake::terminal().facts = terminal;
    fake::setSerialPeer([this](std::uint8_t byte, std::int64_t nowNs) {
      return play.take(byte, nowNs);
    });
    setUpConsole(run);
    installFailureHandler(run);
    setUpTimeout(run, 20);
  }

  /// restart with keys that come as typed and never end, from a terminal
  /// or from a script's pipe.
  void restartWithKeysFrom(bool terminal) {
    TerminalFacts facts = fake::Terminal{}.facts;
    facts.inputIsTerminal = terminal;
    restart(facts);
    fake::terminal().inputEnds = false;
  }

  void imageFile(const Bytes& image) {
    fake::files().addFile("T.EPR", image);
    // The tool's signed 16-bit count, cut at the end of the file.
    auto count = std::int16_t(image.empty() ? 0 : image[0] * 256);
    play.imageBytes =
        count > 0 ? std::min(std::size_t(count), image.size()) : 0;
  }

  /// The exit status download ended the run with.
  int runDownload(int port = 1) {
    try {
      download(run, "T", port);
    } catch (const RunEnded& ended) {
      return ended.exitStatus;
    }
    ADD_FAILURE() << "download returned";
    return -1;
  }

  std::string row(int number) { return rowText(run.screen, number); }
  bool portGivenBack() {
    fake::SerialSnapshot snapshot = fake::serialSnapshot();
    return !snapshot.open && !snapshot.dtr && !snapshot.rts;
  }

  ::Run run;  // "::": testing::Test has a Run() of its own
  TerminalPlay play;
};

}  // namespace

TEST_F(DownloadTest, AWholeDownloadSendsThePagesAndShowsTheSuccess) {
  Bytes image = imageOfPages(2);
  imageFile(image);
  play.powerOnNs = fake::kStartNs + 300 * kMs;
  play.replyDelayNs = 3 * kMs;  // so requests are still in flight
  EXPECT_EQ(runDownload(), kExitDone);
  EXPECT_EQ(play.image, firstBytes(image, 512));
  EXPECT_EQ(row(22), "Scrittura FLASH EPROM effettuata.");
  EXPECT_EQ(row(24), "");
  EXPECT_FALSE(run.timeout.armed);
  EXPECT_TRUE(portGivenBack());
  // Before power-on the requests went out at the line's pace.
  EXPECT_GE(play.requests, 140);
  EXPECT_LE(play.requests, 150);
}

TEST_F(DownloadTest, ALogShowsThePromptEachCountAndTheResultInOrder) {
  restart(false);
  imageFile(imageOfPages(8));
  play.powerOnNs = fake::kStartNs + 300 * kMs;
  EXPECT_EQ(runDownload(), kExitDone);
  giveConsoleBack(run);
  EXPECT_EQ(fake::terminal().lines,
            std::string(kPrompt) +
                "\nKbyte trasferiti = 0\nKbyte trasferiti = 1\n"
                "Kbyte trasferiti = 2\nScrittura FLASH EPROM effettuata.\n");
}

TEST_F(DownloadTest, ThePageCountSetsWhatIsSentAndTheCounterFollows) {
  struct Case {
    int pages;
    std::size_t sent;
    const char* counterRow;
  };
  const Case cases[] = {
      {1, 256, "Kbyte trasferiti = 0"},
      {4, 1024, "Kbyte trasferiti = 1"},
      {112, 28672, "Kbyte trasferiti = 28"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    restart();
    Bytes image = imageOfPages(c.pages);
    imageFile(image);
    play.results = {};  // the terminal never reports: the run is ended by a
                        // signal once the stream is over
    fake::signalAt(
        fake::kStartNs + std::int64_t(c.sent) * kByteTimeNs + 2 * kSecond,
        PendingSignals{.terminate = true});
    EXPECT_EQ(runDownload(), kExitFailed);
    EXPECT_EQ(row(24), c.counterRow);
    EXPECT_EQ(play.image, firstBytes(image, c.sent));
    EXPECT_EQ(fake::sentSerial().size(), 1 + c.sent);  // one request
  }
}

TEST_F(DownloadTest, EachStatusByteActsOnlyInItsPhase) {
  struct Case {
    std::vector<Bytes> answers;
    std::vector<Bytes> results;
    const char* message;
    int status;
    std::set<BytePlace> markedAnswers = {};
    std::set<BytePlace> markedResults = {};
    std::optional<std::size_t> overrunAtResult = {};
  };
  const Case cases[] = {
      {{{0x0F}}, {}, "Errore nella cancellazione FLASH EPROM.", kExitFailed},
      {{{0x1F}},
       {},
       "Errore nella scrittura di equalizzazione FLASH EPROM.",
       kExitFailed},
      {{{0xFE}}, {{0xFF}}, "Errore nella scrittura FLASH EPROM.", kExitFailed},
      // Only the first byte of a batch counts; in the other phase a status
      // byte means nothing.
      {{{0x00}, {0xFF}, {0x33, 0xFE}, {0x33, 0x0F}, {0xFE, 0x0F}},
       {{0x0F}, {0x1F}, {0xFE}, {0x33, 0xFF}, {0x00, 0xFF}},
       kDone,
       kExitDone},
      // A line error is never the terminal's answer: the 57 of the take
      // repeats the whole take, which then reads only the bytes that came
      // after the one with the error (or after the batch in which the
      // device counted an overrun); a 57 shows nothing. A terminal that
      // loses power sends a break: its answer is lost, and the timeout ends
      // the run. (A pseudo-terminal cannot carry a line error, so this is
      // tested here on the fake line and not end to end.)
      {.answers = {{0xFE}, {0xFE}},  // a marked 0xFE is not ready
       .results = {{0x00}},
       .message = kDone,
       .status = kExitDone,
       .markedAnswers = {{0, 0}}},
      {.answers = {{0x33, 0xFE}},  // what follows the marked byte counts
       .results = {{0x00}},
       .message = kDone,
       .status = kExitDone,
       .markedAnswers = {{0, 0}}},
      {.answers = {{0xFE, 0x33}, {0xFE}},  // a ready byte before it is lost
       .results = {{0x00}},
       .message = kDone,
       .status = kExitDone,
       .markedAnswers = {{0, 1}}},
      {.answers = {{0xFE}},  // a break in the result wait
       .results = {{0x00}},
       .message = kTimeoutMessage,
       .status = kExitFailed,
       .markedResults = {{0, 0}}},
      {.answers = {{0xFE}},  // a marked write error is no answer either
       .results = {{0xFF}},
       .message = kTimeoutMessage,
       .status = kExitFailed,
       .markedResults = {{0, 0}}},
      {.answers = {{0xFE}},  // the answer after a break counts
       .results = {{0x00}, {0x00}},
       .message = kDone,
       .status = kExitDone,
       .markedResults = {{0, 0}}},
      {.answers = {{0xFE}},  // an overrun as the result comes loses it
       .results = {{0x00}},
       .message = kTimeoutMessage,
       .status = kExitFailed,
       .overrunAtResult = 0},
      {.answers = {{0xFE}},  // the answer after an overrun counts
       .results = {{0x00}, {0x00}},
       .message = kDone,
       .status = kExitDone,
       .overrunAtResult = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    restart();
    imageFile(imageOfPages(1));
    play.answers = c.answers;
    play.results = c.results;
    play.markedAnswers = c.markedAnswers;
    play.markedResults = c.markedResults;
    play.overrunAtResult = c.overrunAtResult;
    EXPECT_EQ(runDownload(), c.status);
    EXPECT_EQ(row(22), c.message);
    EXPECT_EQ(play.requests, int(c.answers.size()));
    EXPECT_FALSE(run.timeout.armed);
    EXPECT_TRUE(portGivenBack());
  }
}

// The terminal answers a whole image only once it has the last byte:
// whatever came while the image went out is dropped when the last byte
// has gone, line errors and all, and the result wait reads only what
// came after.
TEST_F(DownloadTest, WhatCameWhileTheImageWentOutIsNotTheResult) {
  struct Case {
    const char* name;
    Bytes stray;
    std::vector<Bytes> results;
    const char* message;
    int status;
    std::set<std::size_t> markedStray = {};
    std::int64_t resultDelayNs = 100 * kMs;
  };
  const Case cases[] = {
      {"a stray 0x00, then the write error",
       {0x00},
       {{0xFF}},
       "Errore nella scrittura FLASH EPROM.",
       kExitFailed},
      {"a stray 0xFF, then the written image",
       {0xFF},
       {{0x00}},
       kDone,
       kExitDone},
      {"a break and a 0x00 after it, then the write error",
       {0x00, 0x00},
       {{0xFF}},
       "Errore nella scrittura FLASH EPROM.",
       kExitFailed,
       {0}},
      {"more than 256 bytes unasked",
       Bytes(300, 0x33),
       {{0x00}},
       "Errore fatale (69)",
       kExitFailed},
      // What comes once the last byte is handed over counts, however soon.
      {"the result at once", {0xFF}, {{0x00}}, kDone, kExitDone, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    imageFile(imageOfPages(1));
    play.stray = c.stray;
    play.markedStray = c.markedStray;
    play.results = c.results;
    play.resultDelayNs = c.resultDelayNs;
    EXPECT_EQ(runDownload(), c.status);
    EXPECT_EQ(row(22), c.message);
    EXPECT_EQ(play.image.size(), 256u);
  }
}

// Escape comes from a script's pipe as from the keyboard, though a key
// wait of a script's input takes only the keys already there.
TEST_F(DownloadTest, EscapeInTheReadyWaitEndsTheRunSilently) {
  for (bool inputIsTerminal : {true, false}) {
    SCOPED_TRACE(inputIsTerminal ? "terminal" : "pipe");
    restartWithKeysFrom(inputIsTerminal);
    imageFile(imageOfPages(1));
    play.powerOnNs = kNever;
    fake::typeAt(fake::kStartNs + 1 * kSecond, "x");  // taken and ignored
    fake::typeAt(fake::kStartNs + 2 * kSecond, "\x1b");
    EXPECT_EQ(runDownload(), kExitFailed);
    EXPECT_EQ(row(2), kPrompt);
    EXPECT_EQ(run.screen.row, 4);
    EXPECT_EQ(row(22), "");
    EXPECT_GE(fake::nowNs(), fake::kStartNs + 2 * kSecond);
    EXPECT_LT(fake::nowNs(), fake::kStartNs + 2100 * kMs);
    EXPECT_TRUE(portGivenBack());
  }
}

TEST_F(DownloadTest, EscapeDuringTheStreamStopsIt) {
  for (bool inputIsTerminal : {true, false}) {
    SCOPED_TRACE(inputIsTerminal ? "terminal" : "pipe");
    restartWithKeysFrom(inputIsTerminal);
    imageFile(imageOfPages(112));
    fake::typeAt(fake::kStartNs + 1 * kSecond, "\x1b");
    EXPECT_EQ(runDownload(), kExitFailed);
    EXPECT_EQ(row(24), "Kbyte trasferiti = 0");
    EXPECT_GT(play.image.size(), 400u);  // about 480 bytes in that second
    EXPECT_LT(play.image.size(), 560u);
    EXPECT_TRUE(portGivenBack());
  }
}

// The screens need 24 rows and 19 columns: the count of kilobytes on row
// 24 goes on from column 19. A narrower terminal fails there and says so.
TEST_F(DownloadTest, ATerminalNarrowerThanTheCountFailsThereAndSaysSo) {
  struct Case {
    int cols;
    int status;
    std::vector<std::string> notices;
  };
  for (const Case& c :
       {Case{kScreenColsNeeded, kExitDone, {}},
        Case{kScreenColsNeeded - 1,
             kExitFailed,
             {"this terminal has 18x24; the screens need at least 19 "
              "columns: use a larger window"}}}) {
    SCOPED_TRACE(c.cols);
    TerminalFacts facts = fake::Terminal{}.facts;
    facts.rows = kScreenRowsNeeded;
    facts.cols = c.cols;
    restart(facts);
    Bytes image = imageOfPages(4);
    imageFile(image);
    EXPECT_EQ(runDownload(), c.status);
    EXPECT_EQ(run.notices, c.notices);
    // It fails only once the first kilobyte has gone out.
    EXPECT_GE(play.image.size(), 1024u);
  }
}

TEST_F(DownloadTest, EscapeInTheResultWaitIsNotSeen) {
  imageFile(imageOfPages(1));
  play.resultDelayNs = 3 * kSecond;
  fake::typeAt(fake::kStartNs + 1 * kSecond, "\x1b");
  EXPECT_EQ(runDownload(), kExitDone);
  EXPECT_EQ(row(22), "Scrittura FLASH EPROM effettuata.");
}

TEST_F(DownloadTest, BothWaitsShareOne20SecondBudget) {
  // The terminal answers after 15 s: the result wait has about 5 s left.
  struct Case {
    std::int64_t resultDelayNs;
    const char* message;
  };
  for (Case c : {Case{4 * kSecond, "Scrittura FLASH EPROM effettuata."},
                 Case{6 * kSecond, kTimeoutMessage}}) {
    SCOPED_TRACE(c.message);
    restart();
    imageFile(imageOfPages(4));  // 1024 bytes, about 2 s, not counted
    play.powerOnNs = fake::kStartNs + 15 * kSecond;
    play.resultDelayNs = c.resultDelayNs;
    runDownload();
    EXPECT_EQ(row(22), c.message);
  }
}

TEST_F(DownloadTest, ATerminalThatNeverAnswersTimesOutAfter20Seconds) {
  imageFile(imageOfPages(1));
  play.powerOnNs = kNever;
  EXPECT_EQ(runDownload(), kExitFailed);
  EXPECT_EQ(row(22), kTimeoutMessage);
  EXPECT_EQ(row(24), "Premere un tasto...");
  std::vector<fake::SentByte> sent = fake::sentSerial();
  ASSERT_FALSE(sent.empty());
  // The expiry comes 363 to 364 tick periods after arming, and the send
  // under way then may hand its byte over one byte time later; the
  // requests went out one per byte time all along.
  std::int64_t waitedNs = sent.back().atNs - sent.front().atNs;
  EXPECT_GE(waitedNs, ticksToNs(363) - kByteTimeNs);
  EXPECT_LE(waitedNs, ticksToNs(364) + kByteTimeNs);
  EXPECT_EQ(std::int64_t(sent.size()), waitedNs / kByteTimeNs + 1);
  EXPECT_TRUE(portGivenBack());
}

TEST_F(DownloadTest, FailuresShowTheirScreens) {
  struct Case {
    const char* name;
    std::function<void(DownloadTest&)> arrange;
    const char* message;
  };
  const Case cases[] = {
      {"absent port",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         fake::setSerialPort(2);
       },
       "Dispositivo COM non disponibile."},
      {"no CTS at open",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         fake::setModemLines(false, true);
       },
       kTimeoutMessage},
      {"overflow in the ready wait",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.answers = {Bytes(300, 0x33), {0xFE}};
       },
       "Errore fatale (69)"},
      {"device gone in the stream",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(112));
         fake::vanishSerial(fake::kStartNs + 1 * kSecond);
       },
       "Dispositivo COM non disponibile."},
      {"DSR dropping in the stream",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(112));
         fake::scheduleModemLines(fake::kStartNs + 1 * kSecond, true, false);
       },
       kTimeoutMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    c.arrange(*this);
    EXPECT_EQ(runDownload(), kExitFailed);
    EXPECT_EQ(row(22), c.message);
    EXPECT_EQ(row(24), "Premere un tasto...");
    EXPECT_TRUE(portGivenBack());
  }
}

TEST_F(DownloadTest, AMissingImageFileStopsBeforeTheDownloadScreen) {
  EXPECT_EQ(runDownload(), kExitFailed);
  EXPECT_EQ(row(22), "File non trovato.");
  for (const fake::SentFrame& frame : fake::terminal().frames) {
    EXPECT_FALSE(frame.shows("Fornire"));
  }
  EXPECT_EQ(fake::serialSnapshot().opens, 0);
}

TEST_F(DownloadTest, AnImageTheTerminalCannotTakeIsNeverSent) {
  struct Case {
    Bytes image;
    const char* cause;
  };
  const Case cases[] = {
      {{}, "T.EPR: the file is empty; nothing sent"},
      {cut(imageOfPages(1), 31),
       "T.EPR: the file is 31 bytes long, less than the 32-byte header; "
       "page count 1 needs 256 bytes, but the file is 31 bytes long; "
       "nothing sent"},
      {imageOfPages(0), "T.EPR: page count 0, not 1 to 112; nothing sent"},
      {imageOfPages(113), "T.EPR: page count 113, not 1 to 112; nothing sent"},
      {imageOfPages(128), "T.EPR: page count 128, not 1 to 112; nothing sent"},
      {cut(imageOfPages(4), 1023),
       "T.EPR: page count 4 needs 1024 bytes, but the file is 1023 bytes "
       "long; nothing sent"},
      {with(imageOfPages(1), 1, 0),
       "T.EPR: slave 0, not 1 to 31; nothing sent"},
      {with(imageOfPages(1), 1, 32),
       "T.EPR: slave 32, not 1 to 31; nothing sent"},
      {with(imageOfPages(1), 31, 0),
       "T.EPR: reserved bytes 2 to 31 not all 0xFF: byte 31 is 0x00; "
       "nothing sent"},
      // Every fault is named, in the order of the header.
      {with(with(with(imageOfPages(200), 1, 255), 2, 5), 3, 6),
       "T.EPR: page count 200, not 1 to 112; slave 255, not 1 to 31; "
       "reserved bytes 2 to 31 not all 0xFF: byte 2 is 0x05; nothing sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    restart();
    imageFile(c.image);
    play.powerOnNs = fake::kStartNs;
    EXPECT_EQ(runDownload(), kExitFailed);
    EXPECT_EQ(row(22), "Errore fatale (5)");
    EXPECT_EQ(row(24), "Premere un tasto...");
    EXPECT_EQ(run.notices, std::vector<std::string>{c.cause});
    for (const fake::SentFrame& frame : fake::terminal().frames) {
      EXPECT_FALSE(frame.shows("Fornire"));
    }
    EXPECT_EQ(fake::serialSnapshot().opens, 0);
    EXPECT_TRUE(fake::sentSerial().empty());
  }
}

/// The image with every byte from `from` on erased (0xFF).
Bytes erasedAbove(Bytes image, std::size_t from) {
  std::fill(image.begin() + std::ptrdiff_t(from), image.end(), 0xFF);
  return image;
}

TEST_F(DownloadTest, WhatNoCompileWritesBeyondTheHeaderStillGoesOut) {
  struct Case {
    const char* name;
    Bytes image;
    std::size_t sent;
  };
  const Case cases[] = {
      // A short file that holds its pages, texts above the pages sent, a
      // page count above the highest message, and texts no message file
      // can say: sent as they are.
      {"short file", cut(imageOfPages(2), 600), 512},
      {"texts above the pages", imageOfPages(3), 768},
      {"pages above the highest message", erasedAbove(imageOfPages(5), 64),
       1280},
      {"slot bytes no message file can say",
       with(with(imageOfPages(1), 40, '\r'), 41, 0x1A), 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    imageFile(c.image);
    EXPECT_EQ(runDownload(), kExitDone);
    EXPECT_EQ(play.image, firstBytes(c.image, c.sent));
    EXPECT_TRUE(run.notices.empty());
  }
}

TEST_F(DownloadTest, SigtermEndsTheRunWhileTheLineHoldsAByteBack) {
  imageFile(imageOfPages(1));
  // A transmitter that never gets its byte out: the send waits on the
  // output queue, where only a signal can end the run.
  fake::setTransmitTime(kNever / 4);
  fake::signalAt(fake::kStartNs + 3 * kSecond,
                 PendingSignals{.terminate = true});
  EXPECT_EQ(runDownload(), kExitFailed);
  EXPECT_LT(fake::nowNs(), fake::kStartNs + 4 * kSecond);
}

TEST_F(DownloadTest, TheResultWaitSeesTheExpiryOnItsTick) {
  // Ready a little into a tick, one page to send, and no result ever: the
  // expiry falls on a tick once 364 ticks of armed time have passed (the
  // stream's ticks are not counted), and the timeout screen's beep must
  // sound on that tick, not when a wait started between two ticks happens
  // to end.
  play.powerOnNs = fake::kStartNs + 30 * kMs;
  play.results = {};
  imageFile(imageOfPages(1));
  EXPECT_EQ(runDownload(), kExitFailed);
  EXPECT_EQ(row(22), kTimeoutMessage);
  std::int64_t bellTick = ticksSince(fake::kStartNs, fake::terminal().bellNs);
  EXPECT_GE(bellTick, 364 + ticksSince(0, 256 * kByteTimeNs) - 1);
  std::int64_t expiryNs = fake::kStartNs + ticksToNs(bellTick);
  EXPECT_LT(fake::terminal().bellNs, expiryNs + kMs);
}

// Each end of a download leaves its line on standard error: the port and
// its device, what happened, what the terminal holds by then and what to
// do. A download that did its job is silent there.
TEST_F(DownloadTest, EachEndSaysWhyOnStandardError) {
  const std::string port = "COM1 (fake-com1): ";
  const std::string unchanged =
      "none of the image was sent: the terminal is unchanged";
  const std::string rewrite =
      ": its memory may now be erased or partly written; download again "
      "before the terminal is used";
  const auto incomplete = [](const DownloadTest& t) {
    return std::to_string(t.play.image.size()) +
           " of 28672 bytes were sent: the terminal's memory is incomplete, "
           "download again";
  };
  struct Case {
    const char* name;
    std::function<void(DownloadTest&)> arrange;
    std::function<std::string(const DownloadTest&)> line;  ///< "": none
  };
  const Case cases[] = {
      {"the image written",
       [](DownloadTest& t) { t.imageFile(imageOfPages(1)); },
       [](const DownloadTest&) { return std::string(); }},
      {"answer 0x0F",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.answers = {{0x0F}};
       },
       [&](const DownloadTest&) {
         return port +
                "the terminal answered 0x0F, it could not erase its flash "
                "memory" +
                rewrite;
       }},
      {"answer 0x1F",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.answers = {{0x1F}};
       },
       [&](const DownloadTest&) {
         return port +
                "the terminal answered 0x1F, the write that comes before the "
                "erase of its flash memory failed" +
                rewrite;
       }},
      {"result 0xFF",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.results = {{0xFF}};
       },
       [&](const DownloadTest&) {
         return port +
                "the terminal answered 0xFF, it could not write the image to "
                "its flash memory" +
                rewrite;
       }},
      {"no answer in the ready wait",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.powerOnNs = kNever;
       },
       [&](const DownloadTest&) {
         return port + "no answer from the terminal in 20 s, " +
                std::to_string(fake::sentSerial().size()) +
                " requests sent: is it switched on, and is its cable on this "
                "port?";
       }},
      {"no result in the time the ready wait left",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.powerOnNs = fake::kStartNs + 15 * kSecond;
         t.play.results = {};
       },
       [&](const DownloadTest&) {
         return port +
                "the image went out (256 bytes) but no result came in the 5 s "
                "left: the terminal took 15 s to answer the first request, "
                "which left the rest of the 20 s for its result; the "
                "terminal's memory may be incomplete, download again";
       }},
      {"no result after a quick answer and a byte in the stream",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.stray = {0x00};
         t.play.results = {};
       },
       [&](const DownloadTest&) {
         return port +
                "the image went out (256 bytes) but no result came in the 20 "
                "s left: the terminal took under a second to answer the "
                "first request, which left the rest of the 20 s for its "
                "result; 1 byte arrived while the image went out and was not "
                "taken as the answer; the terminal's memory may be "
                "incomplete, download again";
       }},
      {"no result after three bytes in the stream",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.powerOnNs = fake::kStartNs + 5 * kSecond;
         t.play.stray = {0x00, 0x33, 0xFF};
         t.play.results = {};
       },
       [&](const DownloadTest&) {
         return port +
                "the image went out (256 bytes) but no result came in the 15 "
                "s left: the terminal took 5 s to answer the first request, "
                "which left the rest of the 20 s for its result; 3 bytes "
                "arrived while the image went out and were not taken as the "
                "answer; the terminal's memory may be incomplete, download "
                "again";
       }},
      {"no CTS at open",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         fake::setModemLines(false, true);
       },
       [&](const DownloadTest&) {
         return port +
                "the terminal did not assert CTS in 1.15 s: most likely the "
                "cable or the adapter does not carry it (link RTS to CTS in "
                "the PC's connector where it does not), or the terminal is "
                "off";
       }},
      {"neither CTS nor DSR at open",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         fake::setModemLines(false, false);
       },
       [&](const DownloadTest&) {
         return port +
                "the terminal did not assert CTS and DSR in 1.15 s: most "
                "likely the cable or the adapter does not carry them (link "
                "RTS to CTS and DTR to DSR in the PC's connector where it "
                "does not), or the terminal is off";
       }},
      {"DSR dropping in the stream",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(112));
         fake::scheduleModemLines(fake::kStartNs + 1 * kSecond, true, false);
       },
       [&](const DownloadTest& t) {
         return port +
                "the terminal did not assert DSR in 1.15 s: most likely the "
                "cable or the adapter does not carry it (link DTR to DSR in "
                "the PC's connector where it does not), or the terminal is "
                "off; " +
                incomplete(t);
       }},
      {"the device gone in the ready wait",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.powerOnNs = kNever;
         fake::vanishSerial(fake::kStartNs + 1 * kSecond);
       },
       [&](const DownloadTest&) {
         return port + "the device went away (" + systemErrorText(EIO) +
                "): check the adapter's plug and the cable; " + unchanged;
       }},
      {"the device gone in the stream",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(112));
         fake::vanishSerial(fake::kStartNs + 1 * kSecond);
       },
       [&](const DownloadTest& t) {
         return port + "the device went away (" + systemErrorText(EIO) +
                "): check the adapter's plug and the cable; " + incomplete(t);
       }},
      {"an overflow in the ready wait",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.answers = {Bytes(300, 0x33), {0xFE}};
       },
       [&](const DownloadTest&) {
         return port +
                "more than 256 bytes arrived unasked (is something else "
                "talking on this line?); " +
                unchanged;
       }},
      {"Escape in the ready wait",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.powerOnNs = kNever;
         fake::typeAt(fake::kStartNs + 1 * kSecond, "\x1b");
       },
       [&](const DownloadTest&) {
         return port + "Escape pressed; " + unchanged;
       }},
      {"Escape in the stream",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(112));
         fake::typeAt(fake::kStartNs + 1 * kSecond, "\x1b");
       },
       [&](const DownloadTest& t) {
         return port + "Escape pressed; " + incomplete(t);
       }},
      {"a break request and a key in the stream",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(112));
         fake::signalAt(fake::kStartNs + 1 * kSecond,
                        PendingSignals{.interrupt = true});
         fake::typeAt(fake::kStartNs + 1 * kSecond, "x");
       },
       [&](const DownloadTest& t) {
         return port + "a break request ended the download; " + incomplete(t);
       }},
      {"SIGHUP in the ready wait",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.powerOnNs = kNever;
         fake::signalAt(
             fake::kStartNs + 1 * kSecond,
             PendingSignals{.terminate = true, .terminatedBy = "SIGHUP"});
       },
       [&](const DownloadTest&) {
         return port + "SIGHUP ended the download; " + unchanged;
       }},
      {"SIGTERM in the result wait",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.results = {};
         fake::signalAt(
             fake::kStartNs + 2 * kSecond,
             PendingSignals{.terminate = true, .terminatedBy = "SIGTERM"});
       },
       [&](const DownloadTest&) {
         return port +
                "SIGTERM ended the download; the whole image was sent (256 "
                "bytes) but no result came: the terminal's memory may be "
                "incomplete, download again";
       }},
      // The result came, but the break took effect at its text.
      {"a break request as the result is shown",
       [](DownloadTest& t) {
         t.imageFile(imageOfPages(1));
         t.play.resultDelayNs = 2 * kSecond;
         fake::signalAt(fake::kStartNs + 1500 * kMs,
                        PendingSignals{.interrupt = true});
       },
       [&](const DownloadTest&) {
         return port +
                "a break request ended the download; the terminal had "
                "reported the image written";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    c.arrange(*this);
    const int status = runDownload();
    giveConsoleBack(run);
    const std::string line = c.line(*this);
    EXPECT_EQ(status, line.empty() ? kExitDone : kExitFailed);
    EXPECT_EQ(fake::terminal().diagnostics,
              line.empty() ? "" : "zolmar: " + line + "\n");
  }
}
