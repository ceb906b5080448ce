#include "driver/sequence.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake_serial.h"
#include "support/run_fixture.h"

namespace {

constexpr const char* kMessages = "SLAVE 2\r\n0 >PRONTA\r\n";

/// An image file as a compile writes it for no messages.
std::string compiledImage() {
  std::string image(28672, '\xFF');
  image[0] = 1;
  image[1] = 1;
  return image;
}

class RunZolmarTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // No port is there: a download that got as far as opening it shows
    // that its image file was found.
    fake::resetSerial();
    fake::setSerialPort(0);
  }

  /// A file system of these files alone: images of 0xFF, message files of
  /// two lines.
  void onlyFiles(const std::vector<std::string>& names) {
    fake::resetFiles();
    for (const std::string& name : names) {
      fake::files().addFile(
          name, name.ends_with("EPR") ? compiledImage() : kMessages);
    }
  }

  /// Row 22 of the run's last screen, and its exit status in `status`.
  std::string messageOfRun(const std::string& tail, int& status) {
    startRun();
    try {
      runZolmar(run, tail);
    } catch (const RunEnded& ended) {
      status = ended.exitStatus;
      return rowText(run.screen, 22);
    }
    ADD_FAILURE() << "the run did not end";
    return "";
  }

  /// Every notice of the run, as the end of the run has written them, one
  /// line each without its "zolmar: ".
  std::vector<std::string> noticesWritten() {
    giveConsoleBack(run);
    std::vector<std::string> lines;
    std::string_view rest = fake::terminal().diagnostics;
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
      std::string_view line = rest.substr(0, end);
      if (line.starts_with("zolmar: ")) line.remove_prefix(8);
      lines.emplace_back(line);
    }
    return lines;
  }
};

TEST_F(RunZolmarTest, AnEmptyTailOrSlashQuestionShowsTheUsageScreen) {
  for (const char* tail : {"", "/?"}) {
    SCOPED_TRACE(tail);
    int status = -1;
    messageOfRun(tail, status);
    EXPECT_EQ(status, kExitDone);
    EXPECT_EQ(rowText(run.screen, 2), "ZOLMAR [/C] [/n] NomeFile");
    EXPECT_EQ(rowText(run.screen, 11),
              "Compila DEMO.TXT e trasferisce DEMO.EPR tramite la COM1");
  }
}

constexpr const char* kPortMissing = "Dispositivo COM non disponibile.";
constexpr const char* kNotFound = "File non trovato.";

// A name typed with its extension loses it when the first stage's file is
// not there under the name as typed; the name stays when it is.
TEST_F(RunZolmarTest, ANameTypedWithItsExtensionLosesItOnce) {
  struct Case {
    const char* tail;
    std::vector<std::string> files;  ///< there before the run
    const char* message;
    const char* written;  ///< the image file the compile wrote, or ""
  };
  const Case cases[] = {
      {"/C DEMO.TXT", {"DEMO.TXT"}, "", "DEMO.EPR"},
      {"/C demo.txt", {"DEMO.TXT"}, "", "DEMO.EPR"},
      {"/C /1 DEMO.TXT", {"DEMO.TXT"}, kPortMissing, "DEMO.EPR"},
      {"/1 demo.epr", {"DEMO.EPR"}, kPortMissing, ""},
      {"/C sub/DEMO.Txt", {"sub/DEMO.TXT"}, "", "sub/DEMO.EPR"},
      // Either extension, whichever stage comes first.
      {"/1 DEMO.TXT", {"DEMO.EPR"}, kPortMissing, ""},
      {"/C DEMO.EPR", {"DEMO.TXT"}, "", "DEMO.EPR"},
      // A file named with the extension twice is taken as typed.
      {"/C DEMO.TXT", {"DEMO.TXT", "DEMO.TXT.TXT"}, "", "DEMO.TXT.EPR"},
      {"/1 DEMO.EPR", {"DEMO.EPR", "DEMO.EPR.EPR"}, kPortMissing, ""},
      // Dropped once only.
      {"/C DEMO.TXT.TXT", {"DEMO.TXT"}, kNotFound, ""},
      // Neither name is there: the stage says so for the shorter one.
      {"/1 DEMO.EPR", {}, kNotFound, ""},
      // Other endings stay.
      {"/C DEMO.BAK", {"DEMO.TXT"}, kNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    onlyFiles(c.files);
    int status = -1;
    EXPECT_EQ(messageOfRun(c.tail, status), c.message);
    if (*c.written != '\0') {
      EXPECT_EQ(fake::files().bytesOf(c.written).size(), 28672u);
      EXPECT_EQ(fake::files().bytesOf(c.written)[1], 2) << "slave number";
    }
  }
}

// On Windows a name comes as cmd and PowerShell pass it, in quotes when it
// has a blank, which go before a typed extension is dropped; and a new
// image takes the message file's name as the system found it, in any
// letter case of any letters. Linux keeps a quote as part of the name.
TEST_F(RunZolmarTest, NamesAsTheShellsPassThem) {
  struct Case {
    bool windows;
    std::string tail;
    std::vector<std::string> files;  ///< there before the run
    const char* message;
    std::string written;  ///< the image file the compile wrote, or ""
  };
  const std::string demo = "My D\xC3\xA9mo";       // My Démo
  const std::string demoUpper = "MY D\xC3\x89MO";  // MY DÉMO
  const std::string citta = "Citt\xC3\xA0";        // Città
  const std::string cittaUpper = "CITT\xC3\x80";   // CITTÀ
  const Case cases[] = {
      {true, "/C \"" + demo + "\"", {demo + ".TXT"}, "", demo + ".EPR"},
      {true,
       "/C /1 \"" + demo + ".txt\"",
       {demo + ".TXT"},
       kPortMissing,
       demo + ".EPR"},
      {true, "/C " + demoUpper, {demo + ".TXT"}, "", demo + ".EPR"},
      {true, "/C " + cittaUpper, {citta + ".TXT"}, "", citta + ".EPR"},
      {true, "/C \"" + cittaUpper + "\"", {citta + ".txt"}, "", citta + ".epr"},
      {true, "/C demo", {"DEMO.TXT"}, "", "DEMO.EPR"},
      // An existing image keeps its own name.
      {true,
       "/C " + cittaUpper,
       {citta + ".TXT", "cITT\xC3\x80.epr"},
       "",
       "cITT\xC3\x80.epr"},
      // A whole tail in quotes holds no option.
      {true,
       "\"/C /1 DEMO\"",
       {"DEMO.TXT"},
       "Errore: /opzioni non trovate prima del nome del file.",
       ""},
      // On Linux the quotes reach the name.
      {false, "/C \"DEMO\"", {"DEMO.TXT"}, kNotFound, ""},
      {false, "/C \"DEMO\"", {"\"DEMO\".TXT"}, "", "\"DEMO\".EPR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    onlyFiles(c.files);
    fake::files().namesIgnoreCase = c.windows;
    fake::files().namesHoldQuotes = !c.windows;
    int status = -1;
    EXPECT_EQ(messageOfRun(c.tail, status), c.message);
    // The image written under that name and no other.
    std::set<std::string> names(c.files.begin(), c.files.end());
    if (!c.written.empty()) {
      EXPECT_EQ(fake::files().bytesOf(c.written).size(), 28672u);
      names.insert(c.written);
    }
    const std::vector<std::string> there = fake::files().namesIn(".");
    EXPECT_EQ(std::set<std::string>(there.begin(), there.end()), names);
  }
}

// A download alone of an image file older than the message file beside it
// sends what the message file said before its last change: a notice says
// so, and the image still goes out.
TEST_F(RunZolmarTest, ADownloadOfAnImageOlderThanItsMessageFileIsNoted) {
  struct Case {
    const char* tail;
    const char* messageFile;
    std::int64_t imageNs;
    std::int64_t messageFileNs;
    std::vector<std::string> notices;
  };
  const std::string kOlder =
      "DEMO.EPR is older than DEMO.TXT: the download sends the older image "
      "(add /C to compile first)";
  const Case cases[] = {
      {"/1 DEMO", "DEMO.TXT", 100, 101, {kOlder}},
      {"/2 demo.epr", "DEMO.TXT", 100, 101, {kOlder}},
      {"/1 DEMO",
       "demo.txt",
       100,
       101,
       {"DEMO.EPR is older than demo.txt: the download sends the older "
        "image (add /C to compile first)"}},
      {"/1 DEMO", "DEMO.TXT", 101, 101, {}},
      {"/1 DEMO", "DEMO.TXT", 102, 101, {}},
      {"/1 DEMO", "OTHER.TXT", 100, 101, {}},
      // A compile in the run writes the image afresh.
      {"/C /1 DEMO", "DEMO.TXT", 100, 101, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tail << " " << c.imageNs);
    fake::resetFiles();
    fake::files().addFile("DEMO.EPR", compiledImage());
    fake::files().addFile(c.messageFile, kMessages);
    fake::files().nodeOf("DEMO.EPR").modifiedNs = c.imageNs;
    fake::files().nodeOf(c.messageFile).modifiedNs = c.messageFileNs;
    int status = -1;
    // The download goes on to the port, which is not there.
    EXPECT_EQ(messageOfRun(c.tail, status), kPortMissing);
    std::vector<std::string> notices = noticesWritten();
    std::erase_if(notices, [](const std::string& notice) {
      return !notice.ends_with("(add /C to compile first)");
    });
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(run.doubtful, !c.notices.empty()) << "an older image is a doubt";
  }
}

// Options typed after the name make a name no file has: the cause of the
// first stage's failure says where they go. A file of that name is taken.
// A first file that is not there: the cause names the folder searched and
// says what to type, where the command line or the folder tells it.
TEST_F(RunZolmarTest, AMissingFirstFileIsNamedWithWhatToType) {
  const std::string unknown7 =
      "there is no option /7: /1 to /4 choose COM1 to COM4; to use another "
      "serial device, name it for COM1 and give /1: ZOLMAR_COM1=DEVICE ";
  struct Case {
    const char* tail;
    std::vector<std::string> files;  ///< there before the run
    const char* message;
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      // Options typed after the name.
      {"/C PRESSA7 /1",
       {},
       kNotFound,
       {"PRESSA7 /: No such file or directory; options go before the name: "
        "zolmar /C /1 PRESSA7"}},
      {"/C PRESSA7 /1",
       {"PRESSA7.TXT"},
       kNotFound,
       {"PRESSA7 /: No such file or directory; options go before the name: "
        "zolmar /C /1 PRESSA7"}},
      {"/1 PRESSA7 /C",
       {"PRESSA7.EPR"},
       kNotFound,
       {"PRESSA7 /: No such file or directory; options go before the name: "
        "zolmar /1 /C PRESSA7"}},
      {"/C PRESSA7 /1", {"PRESSA7 /1.TXT"}, "", {}},
      {"/C sub/PRESSA7 /1",
       {"sub/PRESSA7 /other"},
       kNotFound,
       {"sub/PRESSA7 /1.TXT: No such file or directory in "
        "/srv/liste/sub/PRESSA7 ; "
        "options go before the name: zolmar /C /1 sub/PRESSA7"}},
      {"/C PRESSA7",
       {},
       kNotFound,
       {"PRESSA7.TXT: No such file or directory in /srv/liste"}},
      // The other file of the pair.
      {"/1 DEMO",
       {"demo.txt"},
       kNotFound,
       {"DEMO.EPR: No such file or directory in /srv/liste; demo.txt is there: "
        "add "
        "/C to compile it first"}},
      {"/C /2 sub/DEMO",
       {"sub/DEMO.EPR"},
       kNotFound,
       {"sub/DEMO.TXT: No such file or directory in /srv/liste/sub; DEMO.EPR "
        "is "
        "there: leave out /C to download it as it is"}},
      {"/C DEMO",
       {"DEMO.EPR"},
       kNotFound,
       {"DEMO.TXT: No such file or directory in /srv/liste"}},
      // The name with one extension more, as Explorer shows it.
      {"/C Linea4",
       {"Linea4.txt.txt", "Linea4.txt.bak.txt", "Linea4.EPR.txt"},
       kNotFound,
       {"Linea4.TXT: No such file or directory in /srv/liste; Linea4.txt.txt "
        "is "
        "there"}},
      // A port the tool does not have: the name starts there.
      {"/C /7 DEMO", {"DEMO.TXT"}, kNotFound, {unknown7 + "zolmar /C /1 DEMO"}},
      {"/7 DEMO",
       {"DEMO.EPR"},
       "Errore: /opzioni non trovate prima del nome del file.",
       {unknown7 + "zolmar /1 DEMO"}},
      {"/1 /7 sub/DEMO", {}, kNotFound, {unknown7 + "zolmar /1 sub/DEMO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    onlyFiles(c.files);
    int status = -1;
    EXPECT_EQ(messageOfRun(c.tail, status), c.message);
    EXPECT_EQ(run.notices, c.notices);
    EXPECT_EQ(status, c.message[0] == 0 ? 0 : 1);
  }
}

// Where Explorer hides the last extension, the cause says so.
TEST_F(RunZolmarTest, AHiddenSecondExtensionIsNamedWithWhatHidesIt) {
  onlyFiles({"Linea4.txt.txt"});
  fake::files().extensionHidden = true;
  int status = -1;
  EXPECT_EQ(messageOfRun("/C Linea4", status), kNotFound);
  EXPECT_EQ(run.notices,
            std::vector<std::string>{
                "Linea4.TXT: No such file or directory in /srv/liste; "
                "Linea4.txt.txt is there: Explorer hides its last extension; "
                "rename it"});
}

// A variable meant for a port but named with a blank is told of in every
// compile or download run; the usage screen says nothing of it.
TEST_F(RunZolmarTest, APortVariableNamedWithABlankIsNoted) {
  fake::setBlankNamedPortVariables({{"ZOLMAR_COM1 ", " COM7"}});
  const std::string notice =
      "the variable \"ZOLMAR_COM1 \" has a blank in its name, so COM1 keeps "
      "its device: write ZOLMAR_COM1=COM7, with no blank around =";
  for (const char* tail : {"/C DEMO", "/1 DEMO", "/C /2 NONE"}) {
    SCOPED_TRACE(tail);
    onlyFiles({"DEMO.TXT", "DEMO.EPR"});
    int status = -1;
    messageOfRun(tail, status);
    const std::vector<std::string> written = noticesWritten();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.front(), notice);
  }
  int status = -1;
  messageOfRun("", status);
  EXPECT_TRUE(noticesWritten().empty());
}

}  // namespace
