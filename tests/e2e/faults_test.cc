// The built zolmar under faults and load: broken files, every way a run can
// end with the terminal given back, a misbehaving line played by zolmar-sim,
// and a busy machine.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cpu_load.h"
#include "e2e_support.h"
#include "simulator_process.h"
#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

const std::string kDone = "Scrittura FLASH EPROM effettuata.";

/// An earlier image file that no compile of DEMO.TXT would write.
std::string earlierImage() {
  std::string image = imageFile(3);
  image.replace(64, 20, "IMMAGINE PRECEDENTE ");
  return image;
}

/// Every entry under `folder`, one line each with its kind, permission bits
/// and, for files, size and content hash: two listings are equal only when
/// nothing was added, removed or changed.
std::string folderListing(const fs::path& folder) {
  std::vector<std::string> lines;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(folder)) {
    const fs::file_status status = entry.symlink_status();
    std::string line = fs::relative(entry.path(), folder).string();
    line += " type=" + std::to_string(static_cast<int>(status.type()));
    line +=
        " mode=" + std::to_string(static_cast<unsigned>(status.permissions()));
    if (status.type() == fs::file_type::regular) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes(std::istreambuf_iterator<char>(in), {});
      line += " size=" + std::to_string(bytes.size()) +
              " hash=" + std::to_string(std::hash<std::string>{}(bytes));
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string listing;
  for (const std::string& line : lines) listing += line + "\n";
  return listing;
}

// ---------------------------------------------------------------------------
// File faults against real files

/// The tool started through sh, which sets a resource limit first.
std::vector<std::string> underShell(const std::string& setUp,
                                    const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-c", setUp + "; exec \"$0\" \"$@\"",
                                  kZolmar};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

struct FileFaultCase {
  const char* name;
  std::function<void(const ScratchFolder&)> arrange;
  std::string shellSetUp;  ///< empty: the tool is started directly
  std::vector<std::string> args;
  const char* message;
  std::string cause;  ///< on standard error; "@" stands for the folder
};

/// The message file and an earlier image file with a mode of its own.
void messageAndEarlierImage(const ScratchFolder& folder) {
  folder.write("DEMO.TXT", demoSource());
  folder.write("DEMO.EPR", earlierImage());
  fs::permissions(folder.path / "DEMO.EPR", fs::perms(0640));
}

/// A Unix socket at `path`, left there with nothing listening.
void bindSocket(const fs::path& path) {
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  ASSERT_LT(name.size(), sizeof address.sun_path);
  name.copy(address.sun_path, name.size());
  EXPECT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address),
                 sizeof address),
            0);
  close(listener);
}

TEST(FileFaultsEndToEnd, EachShowsItsMessageAndLeavesEveryFileAsItWas) {
  const FileFaultCase cases[] = {
      {"a folder of the name is missing",
       messageAndEarlierImage,
       "",
       {"/C", "MANCA/DEMO"},
       "File non trovato.",
       "MANCA/: No such file or directory"},
      {"the image file is read-only",
       [](const ScratchFolder& folder) {
         messageAndEarlierImage(folder);
         fs::permissions(folder.path / "DEMO.EPR", fs::perms(0444));
       },
       "",
       {"/C", "DEMO"},
       "Errore fatale (75)",
       "DEMO.EPR: the file is read-only"},
      {"the image file is a link to a read-only file",
       [](const ScratchFolder& folder) {
         folder.write("DEMO.TXT", demoSource());
         fs::create_directory(folder.path / "store");
         folder.write("store/real.epr", earlierImage());
         fs::permissions(folder.path / "store/real.epr", fs::perms(0444));
         fs::create_symlink("store/real.epr", folder.path / "DEMO.EPR");
       },
       "",
       {"/C", "DEMO"},
       "Errore fatale (75)",
       "@/store/real.epr: the file is read-only"},
      {"a folder stands where the image file goes",
       [](const ScratchFolder& folder) {
         folder.write("DEMO.TXT", demoSource());
         fs::create_directory(folder.path / "DEMO.EPR");
         folder.write("DEMO.EPR/keep", "kept");
       },
       "",
       {"/C", "DEMO"},
       "Errore fatale (75)",
       "DEMO.EPR: Is a directory"},
      // What is no file is refused as it is opened, and never read.
      {"a folder stands where the message file is",
       [](const ScratchFolder& folder) {
         fs::create_directory(folder.path / "D.TXT");
       },
       "",
       {"/C", "D"},
       "Errore fatale (75)",
       "D.TXT: Is a directory"},
      {"a FIFO stands where the message file is",
       [](const ScratchFolder& folder) {
         ASSERT_EQ(mkfifo((folder.path / "F.TXT").c_str(), 0644), 0);
       },
       "",
       {"/C", "F"},
       "Errore fatale (75)",
       "F.TXT: Is a FIFO"},
      {"the message file is a link to a device",
       [](const ScratchFolder& folder) {
         fs::create_symlink("/dev/zero", folder.path / "Z.TXT");
       },
       "",
       {"/C", "Z"},
       "Errore fatale (75)",
       "Z.TXT: Is a device"},
      {"a FIFO stands where the image file goes",
       [](const ScratchFolder& folder) {
         folder.write("DEMO.TXT", demoSource());
         ASSERT_EQ(mkfifo((folder.path / "DEMO.EPR").c_str(), 0644), 0);
       },
       "",
       {"/C", "DEMO"},
       "Errore fatale (75)",
       "DEMO.EPR: Is a FIFO"},
      {"a FIFO stands where the image file to send is",
       [](const ScratchFolder& folder) {
         ASSERT_EQ(mkfifo((folder.path / "DEMO.EPR").c_str(), 0644), 0);
       },
       "",
       {"/1", "DEMO"},
       "Errore fatale (75)",
       "DEMO.EPR: Is a FIFO"},
      {"a socket stands where the image file to send is",
       [](const ScratchFolder& folder) { bindSocket(folder.path / "S.EPR"); },
       "",
       {"/1", "S"},
       "Errore fatale (75)",
       "S.EPR: Is a socket"},
      {"a name longer than the system allows",
       messageAndEarlierImage,
       "",
       {"/C", std::string(300, 'N')},
       "Nome file errato.",
       std::string(300, 'N') + ".TXT: File name too long"},
      // 8 blocks of 512 bytes: the temporary file stops at 4096 bytes. The
      // tool itself ignores SIGXFSZ, so the write fails with EFBIG.
      {"a file-size limit stops the image part-way",
       messageAndEarlierImage,
       "ulimit -f 8",
       {"/C", "DEMO"},
       "Errore fatale (61)",
       "DEMO.EPR: no space for the new image in @; the old image is kept"},
  };
  for (const FileFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    c.arrange(folder);
    const std::string before = folderListing(folder.path);
    {
      TerminalSession session(
          c.shellSetUp.empty() ? kZolmar : "/bin/sh",
          c.shellSetUp.empty() ? c.args : underShell(c.shellSetUp, c.args),
          folder.path);
      expectErrorScreenAndKey(session, c.message);
      // The folder as the system names it, its links resolved.
      std::string cause = c.cause;
      if (std::size_t at = cause.find('@'); at != std::string::npos) {
        cause.replace(at, 1, fs::canonical(folder.path).string());
      }
      EXPECT_EQ(session.standardError(), "zolmar: " + cause + "\n");
    }
    EXPECT_EQ(folderListing(folder.path), before);
  }
}

TEST(FileFaultsEndToEnd, AnImageFileReachedThroughALinkIsReplacedThere) {
  ScratchFolder folder;
  folder.write("DEMO.TXT", demoSource());
  fs::create_directory(folder.path / "store");
  folder.write("store/real.epr", earlierImage());
  fs::permissions(folder.path / "store/real.epr", fs::perms(0640));
  fs::create_symlink("store/real.epr", folder.path / "DEMO.EPR");
  {
    TerminalSession session(kZolmar, {"/C", "DEMO"}, folder.path);
    EXPECT_EQ(session.waitForExit(), 0);
  }
  EXPECT_TRUE(fs::is_symlink(folder.path / "DEMO.EPR"));
  std::optional<std::string> image = folder.read("store/real.epr");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), 28672u);
  EXPECT_NE(*image, earlierImage());
  EXPECT_EQ(fs::status(folder.path / "store/real.epr").permissions(),
            fs::perms(0640));
  // No temporary file left beside the link or beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path / "store"),
                          fs::directory_iterator{}),
            1);
}

/// Whether the process has `path` open.
bool holdsOpen(pid_t pid, const fs::path& path) {
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

/// Whether the process is stopped (its state "T" in /proc).
bool isStopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line(std::istreambuf_iterator<char>(stat), {});
  const std::size_t end = line.rfind(") ");
  return end != std::string::npos && line.compare(end + 2, 1, "T") == 0;
}

TEST(FileFaultsEndToEnd, TooManyOpenFilesIs67AndLeavesEveryFileAsItWas) {
  // A limit of open files set before the start would stop the program
  // loader first. So the limit drops to standard input, output and error
  // while the tool reads its message file, long enough to be caught at it
  // (two million comment lines): stopped once it has the file open, the
  // tool gets the limit and goes on, and the next open after the message
  // file is closed fails.
  ScratchFolder folder;
  folder.write("DEMO.EPR", earlierImage());
  std::string lines = demoSource();
  for (int i = 0; i < 2'000'000; ++i) lines += "'\r\n";
  folder.write("DEMO.TXT", lines);
  const fs::path source = fs::canonical(folder.path / "DEMO.TXT");
  const std::string before = folderListing(folder.path);

  TerminalSession session(kZolmar, {"/C", "DEMO"}, folder.path);
  bool stopped = false;
  const auto deadline = steady_clock::now() + kDeadline;
  while (!stopped && steady_clock::now() < deadline) {
    if (holdsOpen(session.pid(), source)) {
      ASSERT_EQ(kill(session.pid(), SIGSTOP), 0);
      while (!isStopped(session.pid())) std::this_thread::yield();
      stopped = true;
    }
  }
  ASSERT_TRUE(stopped) << "the tool never opened its message file";
  ASSERT_TRUE(holdsOpen(session.pid(), source))
      << "the tool read the whole file before it was stopped";
  rlimit original{};
  ASSERT_EQ(prlimit(session.pid(), RLIMIT_NOFILE, nullptr, &original), 0);
  rlimit limit = original;
  limit.rlim_cur = 3;
  ASSERT_EQ(prlimit(session.pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
  ASSERT_EQ(kill(session.pid(), SIGCONT), 0);

  ASSERT_TRUE(session.waitForRow(24, kPressAKey)) << session.row(22);
  EXPECT_EQ(session.row(22), "Errore fatale (67)");
  // The limit goes back up before the end of the run, which a sanitizer's
  // leak check needs descriptors for.
  ASSERT_EQ(prlimit(session.pid(), RLIMIT_NOFILE, &original, nullptr), 0);
  session.type("x");
  EXPECT_EQ(session.waitForExit(), 1);
  expectTerminalGivenBack(session);
  EXPECT_EQ(folderListing(folder.path), before);
}

// ---------------------------------------------------------------------------
// The terminal given back on every way out

struct WayOut {
  const char* name;
  std::function<void(TerminalSession&)> act;
  const char* cause = "";  ///< on standard error, after the port
};

/// How the causes name the simulator's port.
std::string portOf(const SimulatorProcess& simulator) {
  const std::string entry = simulator.port();
  return "COM1 (" + entry.substr(entry.find('=') + 1) + "): ";
}

const std::string kUnchanged =
    "none of the image was sent: the terminal is unchanged";

TEST(TerminalGivenBackEndToEnd, EveryWayOutOfTheReadyWait) {
  // Normal ends, error screens and the timeout are checked where they are
  // tested (the download and compile end-to-end tests, the load tests
  // below); here the ways out that come from outside the flow.
  const WayOut waysOut[] = {
      {"Escape", [](TerminalSession& s) { s.type("\x1b"); },
       "Escape pressed; "},
      // A break request takes effect at the next key, which otherwise the
      // ready wait ignores. The key goes once the signal's handler has run,
      // so that the tool sees the request before the key.
      {"SIGINT and a key",
       [](TerminalSession& s) {
         s.signal(SIGINT);
         ASSERT_TRUE(s.waitUntilDelivered(SIGINT));
         s.type("x");
       },
       "a break request ended the download; "},
      {"SIGTERM", [](TerminalSession& s) { s.signal(SIGTERM); },
       "SIGTERM ended the download; "},
      {"SIGHUP", [](TerminalSession& s) { s.signal(SIGHUP); },
       "SIGHUP ended the download; "},
  };
  for (const WayOut& way : waysOut) {
    SCOPED_TRACE(way.name);
    ScratchFolder folder;
    folder.write("PROVA.EPR", imageFile(1));
    SimulatorProcess simulator(folder.path, {"--power-on", "600"});
    ASSERT_TRUE(simulator.ready());
    TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                            {simulator.port()});
    ASSERT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
    std::this_thread::sleep_for(milliseconds(500));  // well into the wait
    ASSERT_TRUE(session.running());
    way.act(session);
    EXPECT_EQ(session.waitForExit(), 1);
    expectTerminalGivenBack(session);
    EXPECT_EQ(session.standardError(),
              "zolmar: " + portOf(simulator) + way.cause + kUnchanged + "\n");
    // The port was given back: the simulator saw the exchange end.
    const std::string summary = simulator.summary();
    EXPECT_TRUE(simulator.ended()) << summary;
    EXPECT_TRUE(contains(summary, "Answer: none\n")) << summary;
  }
}

TEST(TerminalGivenBackEndToEnd, AHungUpTerminalEndsTheRunAndFreesThePort) {
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(1));
  SimulatorProcess simulator(folder.path, {"--power-on", "600"});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                          {simulator.port()});
  ASSERT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
  std::this_thread::sleep_for(milliseconds(500));
  session.hangUp();
  // Nothing to restore on a terminal that is gone; the run must not hang
  // on it.
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(session.standardError(), "zolmar: " + portOf(simulator) +
                                         "SIGHUP ended the download; " +
                                         kUnchanged + "\n");
  const std::string summary = simulator.summary();
  EXPECT_TRUE(simulator.ended()) << summary;
}

// As under nohup: a hang-up ignored when the tool was started stays ignored,
// and the download it comes in goes on to the terminal's answer.
TEST(TerminalGivenBackEndToEnd, AHangUpIgnoredAtTheStartLetsTheDownloadEnd) {
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(8));
  const fs::path received = folder.path / "received.bin";
  SimulatorProcess simulator(folder.path,
                             {"--power-on", "0", "--save", received.string()});
  ASSERT_TRUE(simulator.ready());
  // The shell ignores SIGHUP and becomes the tool, which keeps that.
  TerminalSession session(
      "/bin/sh",
      {"-c", "trap '' HUP; exec \"$0\" \"$@\"", kZolmar, "/1", "PROVA"},
      folder.path, {simulator.port()});
  ASSERT_TRUE(session.waitForRow(24, "Kbyte trasferiti = 1"))
      << session.row(24);
  session.signal(SIGHUP);
  ASSERT_TRUE(session.waitForRow(22, kDone)) << session.row(22);
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.standardError(), "");
  const std::string summary = simulator.summary();
  EXPECT_TRUE(contains(summary, "Result: 0x00\n")) << summary;
  EXPECT_EQ(folder.read("received.bin"), imageFile(8).substr(0, 8 * 256));
}

TEST(TerminalGivenBackEndToEnd, StopGivesItBackAndContinueCarriesOn) {
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(4));
  const fs::path received = folder.path / "received.bin";
  SimulatorProcess simulator(folder.path,
                             {"--power-on", "2", "--save", received.string()});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                          {simulator.port()});
  ASSERT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
  std::this_thread::sleep_for(milliseconds(300));

  session.signal(SIGTSTP);
  ASSERT_TRUE(session.waitUntilStopped());
  expectTerminalGivenBack(session);

  // The shell draws over the screen while the tool is stopped; on
  // continuing, the tool draws its own again and takes the keyboard back.
  session.forgetScreen();
  session.signal(SIGCONT);
  EXPECT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
  EXPECT_FALSE(sameSettings(session.settingsNow(), session.settingsAtStart()))
      << "keyboard not raw again";
  EXPECT_FALSE(session.cursorVisible());

  ASSERT_TRUE(session.waitForRow(22, kDone)) << session.row(22);
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalGivenBack(session);
  const std::string summary = simulator.summary();
  EXPECT_TRUE(contains(summary, "Result: 0x00\n")) << summary;
  EXPECT_EQ(folder.read("received.bin"), imageFile(4).substr(0, 4 * 256));
}

// ---------------------------------------------------------------------------
// Line faults played by the simulator. A framing error in the ready wait and
// CTS or DSR dropping in the stream need a UART's lines, which a
// pseudo-terminal lacks; the fake device of the download and serial link
// unit tests plays those.

struct LineFaultCase {
  const char* name;
  std::vector<std::string> simulatorOptions;
  int pages;
  std::string message;  ///< row 22 at the end
  std::string summaryHas;
  std::string causeStart = "";  ///< on standard error, after the port
  std::string causeEnd = "";
};

TEST(LineFaultsEndToEnd, TheToolCopesWithWhatTheLineDoes) {
  const LineFaultCase cases[] = {
      {"a terminal that answers late",
       {"--power-on", "0", "--reply-delay", "2"},
       4,
       kDone,
       "Answer: 0xFE\n"},
      {"noise before the answer",
       {"--power-on", "0", "--garbage", "40"},
       4,
       kDone,
       "Noise before the answer: 40 bytes\nAnswer: 0xFE\n"},
      {"the device vanishing in the stream",
       {"--power-on", "0", "--vanish-after", "1000"},
       112,
       "Dispositivo COM non disponibile.",
       "Bytes received: 1000 of 28672 (stream cut short)\n"
       "Device vanished after 1000 bytes of the image\n",
       // With the system's words in between, where it had some.
       "the device went away",
       "check the adapter's plug and the cable; 1000 of 28672 bytes were "
       "sent: the terminal's memory is incomplete, download again\n"},
  };
  for (const LineFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string image = imageFile(c.pages);
    folder.write("PROVA.EPR", image);
    std::vector<std::string> options = c.simulatorOptions;
    options.insert(options.end(),
                   {"--save", (folder.path / "received.bin").string()});
    SimulatorProcess simulator(folder.path, options);
    ASSERT_TRUE(simulator.ready());
    const auto start = steady_clock::now();
    TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                            {simulator.port()});
    if (c.message == kDone) {
      ASSERT_TRUE(session.waitForRow(22, c.message)) << session.row(22);
      EXPECT_EQ(session.waitForExit(), 0);
      expectTerminalGivenBack(session);
    } else {
      expectErrorScreenAndKey(session, c.message);
      // 1000 bytes take about 2 s; the whole stream would take a minute.
      EXPECT_LT(steady_clock::now() - start, seconds(10));
    }
    const std::string errors = session.standardError();
    if (c.causeStart.empty()) {
      EXPECT_EQ(errors, "") << "a run that did its job is quiet";
    } else {
      EXPECT_TRUE(
          errors.starts_with("zolmar: " + portOf(simulator) + c.causeStart))
          << errors;
      EXPECT_TRUE(errors.ends_with(c.causeEnd)) << errors;
    }
    // The simulator saves what it received once it has seen the port
    // closed, which may be a moment after the tool has ended.
    const std::string summary = simulator.summary();
    EXPECT_TRUE(contains(summary, c.summaryHas)) << summary;
    if (c.message == kDone) {
      EXPECT_EQ(folder.read("received.bin"), image.substr(0, c.pages * 256));
    }
  }
}

// ---------------------------------------------------------------------------
// A busy machine

/// The "Stream time: X s" of a summary, in seconds (-1 when absent).
double streamSeconds(const std::string& summary) {
  const std::string key = "Stream time: ";
  const std::size_t at = summary.find(key);
  return at == std::string::npos ? -1
                                 : std::stod(summary.substr(at + key.size()));
}

TEST(LoadedMachineEndToEnd, TheStreamKeepsItsPaceAndEveryByte) {
  CpuLoad load;
  ScratchFolder folder;
  const std::string image = imageFile(8);
  folder.write("PROVA.EPR", image);
  SimulatorProcess simulator(
      folder.path,
      {"--power-on", "0", "--save", (folder.path / "received.bin").string()});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                          {simulator.port()});
  ASSERT_TRUE(session.waitForRow(22, kDone)) << session.row(22);
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalGivenBack(session);
  const std::string summary = simulator.summary();
  EXPECT_TRUE(contains(summary, "Result: 0x00\n")) << summary;
  EXPECT_EQ(folder.read("received.bin"), image.substr(0, 8 * 256));
  // 2047 byte times after the first byte: 4.26 s at 4800 bit/s. Never
  // faster than the line; slower only within reason.
  EXPECT_GT(streamSeconds(summary), 4.0) << summary;
  EXPECT_LT(streamSeconds(summary), 8.5) << summary;
}

TEST(LoadedMachineEndToEnd, TheTimeoutStillComesAfter20Seconds) {
  CpuLoad load;
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(1));
  SimulatorProcess simulator(folder.path,
                             {"--answer", "silent", "--power-on", "0"});
  ASSERT_TRUE(simulator.ready());
  TerminalSession session(kZolmar, {"/1", "PROVA"}, folder.path,
                          {simulator.port()});
  ASSERT_TRUE(session.waitForRow(2, kPrompt)) << session.row(2);
  // Armed just after the prompt; the expiry is due 19.94 to 19.99 s later.
  const auto prompt = steady_clock::now();
  const bool shown = session.waitForRow(24, kPressAKey, 2 * kDeadline);
  const auto waited = steady_clock::now() - prompt;
  ASSERT_TRUE(shown) << "row 2: " << session.row(2);
  expectExpiryWindow(waited);
  expectErrorScreenAndKey(session, kTimeoutMessage);
  const std::string summary = simulator.summary();
  EXPECT_TRUE(contains(summary, "Answer: none\n")) << summary;
}

/// The names in a folder, in byte order.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// Waits up to a second for a file to be made in the folder that an
/// inotify descriptor watches (IN_CREATE).
void awaitCreation(int watch) {
  pollfd ready{watch, POLLIN, 0};
  if (poll(&ready, 1, 1000) <= 0) return;
  alignas(inotify_event) char events[4096];
  while (::read(watch, events, sizeof events) > 0) {
  }
}

// Compiles killed at random moments leave their temporaries; the next
// compile removes them, so that the folder holds the two files alone. Half
// the kills come at any moment of a compile, half at one of the moments
// when its temporary is being written (a few microseconds after it was
// made), which a moment of the whole compile seldom hits; a temporary of
// the earlier form, two hours old, goes too.
TEST(FileFaultsEndToEnd, KilledCompilesLeaveNothingAfterTheNextOne) {
  ScratchFolder folder;
  folder.write("DEMO.TXT", demoSource());
  const auto started = std::chrono::steady_clock::now();
  {
    TerminalSession session(kZolmar, {"/C", "DEMO"}, folder.path);
    ASSERT_EQ(session.waitForExit(), 0);
  }
  const auto compileUs = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.path.c_str(), IN_CREATE), 0);
  std::mt19937 random(20261226);
  std::uniform_int_distribution<long> anyMoment(0, compileUs);
  std::uniform_int_distribution<long> whileWritten(0, 20);
  int killsThatLeftOne = 0;
  for (int kill = 0; kill < 40; ++kill) {
    TerminalSession session(kZolmar, {"/C", "DEMO"}, folder.path);
    if (kill % 2 == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(anyMoment(random)));
    } else {
      awaitCreation(watch);
      std::this_thread::sleep_for(
          std::chrono::microseconds(whileWritten(random)));
    }
    session.signal(SIGKILL);
    session.waitForExit();
    if (namesIn(folder.path).size() > 2) ++killsThatLeftOne;
  }
  close(watch);
  RecordProperty("kills_that_left_a_temporary", killsThatLeftOne);
  // A run of an earlier version left its temporary two hours ago.
  folder.write(".DEMO.EPR.3.tmp", "left");
  fs::last_write_time(folder.path / ".DEMO.EPR.3.tmp",
                      fs::file_time_type::clock::now() - std::chrono::hours(2));
  const PipedRun run = runPiped(kZolmar, {"/C", "DEMO"}, folder.path);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(namesIn(folder.path),
            (std::vector<std::string>{"DEMO.EPR", "DEMO.TXT"}));
  EXPECT_EQ(folder.read("DEMO.EPR")->size(), 28672u);
}

// A name as long as the folder holds, with its ".EPR": its temporary is
// no longer than any other's.
TEST(FileFaultsEndToEnd, BaseNamesOf245To251BytesCompile) {
  for (std::size_t length = 245; length <= 251; ++length) {
    SCOPED_TRACE(length);
    ScratchFolder folder;
    const std::string base(length, 'a');
    folder.write(base + ".TXT", demoSource());
    const PipedRun run = runPiped(kZolmar, {"/C", base}, folder.path);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_TRUE(folder.read(base + ".EPR").has_value());
    EXPECT_EQ(namesIn(folder.path).size(), 2u);
  }
}

}  // namespace
