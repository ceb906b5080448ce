// The command line as a shell passes it: options before the name and only
// there, a name given with its extension, and the conventions of every
// command-line tool (--help, --version).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "simulator_process.h"
#include "terminal_session.h"
#include "zolmar_version.h"

namespace {

namespace fs = std::filesystem;

const std::string kZolmarSim = ZOLMAR_SIM_BINARY;

// A "/c" and a "/1" inside the path are part of the name: the tool once
// compiled "arlo/DEMO" here.
TEST(CommandLineEndToEnd, AnOptionLikePartOfAPathIsPartOfTheName) {
  ScratchFolder folder;
  fs::create_directories(folder.path / "1" / "carlo");
  const fs::path image = folder.path / "1" / "carlo" / "DEMO.EPR";
  folder.write("1/carlo/DEMO.EPR", imageFile(2));
  SimulatorProcess simulator(
      folder.path,
      {"--power-on", "0", "--save", (folder.path / "received.bin").string()});
  ASSERT_TRUE(simulator.ready());
  const std::string name = (image.parent_path() / "DEMO").string();
  TerminalSession session(kZolmar, {"/1", name}, folder.path,
                          {simulator.port()});
  ASSERT_TRUE(session.waitForRow(22, "Scrittura FLASH EPROM effettuata."))
      << "row 22: " << session.row(22) << "\nrow 24: " << session.row(24);
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalGivenBack(session);
  const std::string summary = simulator.summary();
  EXPECT_EQ(folder.read("received.bin"), imageFile(2).substr(0, 512))
      << summary;
}

TEST(CommandLineEndToEnd, ANameTypedWithItsExtensionCompiles) {
  ScratchFolder folder;
  const std::string source = demoSource();
  folder.write("DEMO.TXT", source);
  const std::string lines =
      std::to_string(std::count(source.begin(), source.end(), '\r'));
  TerminalSession session(kZolmar, {"/c", "DEMO.TXT"}, folder.path);
  EXPECT_TRUE(session.waitForRow(24, "LINEA = " + lines + "...OK"))
      << session.row(24);
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalGivenBack(session);
  const std::optional<std::string> image = folder.read("DEMO.EPR");
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->size(), 28672u);
  EXPECT_FALSE(folder.read("DEMO.TXT.EPR").has_value());
}

// Options typed after the name are part of it; the cause of the missing
// file says where they go.
TEST(CommandLineEndToEnd, OptionsAfterTheNameAreShownWhereTheyGo) {
  ScratchFolder folder;
  folder.write("PRESSA7.TXT", demoSource());
  TerminalSession session(kZolmar, {"/C", "PRESSA7", "/1"}, folder.path);
  expectErrorScreenAndKey(session, "File non trovato.");
  EXPECT_EQ(session.standardError(),
            "zolmar: PRESSA7 /: No such file or directory; options go before "
            "the name: zolmar /C /1 PRESSA7\n");
  EXPECT_FALSE(folder.read("PRESSA7.EPR").has_value());
}

/// The first USB serial device of this machine, as the advice names it.
std::string firstUsbDeviceHere() {
  std::vector<std::string> usb;
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("ttyUSB") || name.starts_with("ttyACM")) {
      usb.push_back("/dev/" + name);
    }
  }
  std::sort(usb.begin(), usb.end());
  return usb.empty() ? "DEVICE" : usb.front();
}

// A port the tool does not have, and a name whose file is not there: the
// screens stay, and the cause says what to type.
TEST(CommandLineEndToEnd, AMistypedPortOrNameGetsWhatToType) {
  ScratchFolder folder;
  folder.write("DEMO.TXT", demoSource());
  folder.write("Linea4.txt.txt", demoSource());
  const std::string here = fs::canonical(folder.path).string();
  const std::string unknown7 =
      "there is no option /7: /1 to /4 choose COM1 to COM4; to use another "
      "serial device, name it for COM1 and give /1: ZOLMAR_COM1=" +
      firstUsbDeviceHere();
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string cause;
  };
  const Case cases[] = {
      {{"/7", "DEMO"},
       "Errore: /opzioni non trovate prima del nome del file.",
       unknown7 + " zolmar /1 DEMO"},
      {{"/C", "/7", "DEMO"},
       "File non trovato.",
       unknown7 + " zolmar /C /1 DEMO"},
      {{"/1", "DEMO"},
       "File non trovato.",
       "DEMO.EPR: No such file or directory in " + here +
           "; DEMO.TXT is there: add /C to compile it first"},
      {{"/C", "Linea4"},
       "File non trovato.",
       "Linea4.TXT: No such file or directory in " + here +
           "; Linea4.txt.txt is there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    TerminalSession session(kZolmar, c.args, folder.path);
    expectErrorScreenAndKey(session, c.message);
    EXPECT_EQ(session.standardError(), "zolmar: " + c.cause + "\n");
  }
}

// A name is one printable piece of its line on standard error, whatever
// bytes it holds; backslashes stay as they are in a name without such bytes.
TEST(CommandLineEndToEnd, ANameStaysOnePrintableLineOnStandardError) {
  struct Case {
    std::string name;
    std::string shown;
  };
  for (const Case& c : {
           Case{"a\nb", "a\\nb"},
           Case{"\x1b[2J\x1b]0;x\a\\q", "\\x1b[2J\\x1b]0;x\\a\\\\q"},
           Case{"Citt\xE0", "Citt\\xe0"},
           Case{"C:\\liste\\Citt\u00E0", "C:\\liste\\Citt\u00E0"},
       }) {
    SCOPED_TRACE(c.shown);
    ScratchFolder folder;
    const std::string here = fs::canonical(folder.path).string();
    TerminalSession session(kZolmar, {"/C", c.name}, folder.path);
    expectErrorScreenAndKey(session, "File non trovato.");
    EXPECT_EQ(session.standardError(), "zolmar: " + c.shown +
                                           ".TXT: No such file or directory "
                                           "in " +
                                           here + "\n");
  }
}

TEST(CommandLineEndToEnd, SlashQuestionOrNothingShowsTheUsageScreen) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/?"}, std::vector<std::string>{"/? "},
        std::vector<std::string>{}}) {
    SCOPED_TRACE(args.empty() ? "nothing" : args[0]);
    ScratchFolder folder;
    TerminalSession session(kZolmar, args, folder.path);
    EXPECT_TRUE(session.waitForRow(2, "ZOLMAR [/C] [/n] NomeFile"))
        << session.row(2);
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(session.row(11),
              "Compila DEMO.TXT e trasferisce DEMO.EPR tramite la COM1");
    expectTerminalGivenBack(session);
  }
}

// The version is one line on standard output. The terminal is not taken
// for it: what stood on the screen before stays, and no screen is drawn.
TEST(CommandLineEndToEnd, VersionIsOneLineAndLeavesTheTerminalAlone) {
  const std::string line = std::string("zolmar ") + kZolmarVersion;
  ScratchFolder folder;
  // Blanks after the word, as cmd leaves them before a ">", are ignored.
  for (const char* version : {"--version", "-V", "--version \t"}) {
    SCOPED_TRACE(version);
    const PipedRun piped = runPiped(kZolmar, {version}, folder.path);
    EXPECT_EQ(piped.output, line + "\n");
    EXPECT_EQ(piped.exitStatus, 0);

    TerminalSession session(
        "/bin/sh", {"-c", "echo before; exec \"$0\" \"$1\"", kZolmar, version},
        folder.path);
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_TRUE(session.waitForRow(2, line)) << session.row(2);
    EXPECT_EQ(session.row(1), "before");
    for (int row = 3; row <= 25; ++row) EXPECT_EQ(session.row(row), "") << row;
    EXPECT_TRUE(session.cursorVisible());
    EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()));
  }
  EXPECT_TRUE(fs::is_empty(folder.path));
}

// The help is text for standard output, in English, like the version: the
// terminal is not taken for it.
TEST(CommandLineEndToEnd, HelpIsTextOnStandardOutputAndLeavesTheTerminalAlone) {
  ScratchFolder folder;
  for (const char* help : {"--help", "-h", "--help "}) {
    SCOPED_TRACE(help);
    const PipedRun piped = runPiped(kZolmar, {help}, folder.path);
    EXPECT_EQ(piped.exitStatus, 0);
    EXPECT_TRUE(
        piped.output.starts_with("Usage: zolmar [/C] [/1|/2|/3|/4] NAME\n"))
        << piped.output;
    for (const char* part :
         {"\n  /C ", "\n  ZOLMAR_COM1 to ZOLMAR_COM4\n", " /dev/ttyS0\n",
          "to /dev/ttyS3\n", "\nExit status: 0 "}) {
      EXPECT_TRUE(contains(piped.output, part)) << part;
    }
    EXPECT_TRUE(piped.output.ends_with("\nSee zolmar(1).\n")) << piped.output;

    TerminalSession session(
        "/bin/sh", {"-c", "echo before; exec \"$0\" \"$1\"", kZolmar, help},
        folder.path);
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_TRUE(session.waitForRow(2, "Usage: zolmar [/C] [/1|/2|/3|/4] NAME"))
        << session.row(2);
    EXPECT_EQ(session.row(1), "before");
    EXPECT_TRUE(session.cursorVisible());
    EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()));
  }
  EXPECT_TRUE(fs::is_empty(folder.path));
}

TEST(CommandLineEndToEnd, TheSimulatorTellsItsVersionAndItsUsage) {
  ScratchFolder folder;
  for (const char* version : {"--version", "-V"}) {
    const PipedRun piped = runPiped(kZolmarSim, {version}, folder.path);
    EXPECT_EQ(piped.output, std::string("zolmar-sim ") + kZolmarVersion + "\n")
        << version;
    EXPECT_EQ(piped.exitStatus, 0);
  }
  const PipedRun help = runPiped(kZolmarSim, {"--help"}, folder.path);
  EXPECT_TRUE(help.output.starts_with("Usage: zolmar-sim ")) << help.output;
  EXPECT_TRUE(contains(help.output, "--version")) << help.output;
  EXPECT_EQ(help.exitStatus, 0);
}

}  // namespace
