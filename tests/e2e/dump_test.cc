// The built zolmar-dump on an image the built zolmar compiled: the example
// listed, turned back into a message file in either coding, and compared
// with a copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "terminal_session.h"

namespace {

const std::string kDump = ZOLMAR_DUMP_BINARY;

/// Compiles NAME.TXT of the folder with the built zolmar, in a script.
void compileIn(const ScratchFolder& folder, const std::string& name) {
  PipedRun compiled = runPiped(kZolmar, {"/C", name}, folder.path);
  ASSERT_EQ(compiled.exitStatus, 0) << compiled.output;
}

class DumpEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    folder.write("DEMO.TXT", demoSource());
    compileIn(folder, "DEMO");
  }
  ScratchFolder folder;
};

TEST_F(DumpEndToEnd, ListsTheCompiledExample) {
  PipedRun listed = runPiped(kDump, {"demo"}, folder.path);
  EXPECT_EQ(listed.exitStatus, 0);
  EXPECT_TRUE(
      listed.output.starts_with("Image file: DEMO.EPR\n"
                                "Slave: 3\n"
                                "Pages: 16\n"
                                "Bytes sent: 4096\n"
                                "Messages: 41\n"
                                "0 >MACCHINA PRONTA\n"
                                "1 >CICLO AUTOMATICO IN CORSO\n"))
      << listed.output;
  EXPECT_TRUE(
      listed.output.ends_with("120 >CHIAMARE L'ASSISTENZA TECNICA\n"
                              "121 >  TEL. 0522 000000\n"))
      << listed.output;
}

// In UTF-8, in code page 437, on standard output or in the file named.
TEST_F(DumpEndToEnd, MessageFileItWritesCompilesToTheSameImage) {
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{
           {"--txt"}, {"--cp437"}, {"-o", "AGAIN.TXT"}}) {
    SCOPED_TRACE(options[0]);
    std::vector<std::string> args = options;
    args.push_back("DEMO.EPR");
    PipedRun written = runPiped(kDump, args, folder.path);
    ASSERT_EQ(written.exitStatus, 0);
    if (options[0] == "-o") {
      EXPECT_EQ(written.output, "");
    } else {
      folder.write("AGAIN.TXT", written.output);
    }
    compileIn(folder, "AGAIN");
    EXPECT_EQ(folder.read("AGAIN.EPR"), folder.read("DEMO.EPR"));
  }
}

// The message file is bytes to keep in a file, UTF-8 unless code page 437
// is asked for, and text in the terminal's character set to read on a
// terminal.
TEST(DumpTxtEndToEnd, ATerminalShowsTheTextAPipeGetsTheBytes) {
  ScratchFolder folder;
  std::string image(28672, '\xFF');
  image[0] = 1;
  image[1] = 1;
  image.replace(32, 12, "Velocit\x85 \xC9\xCD\xBB");
  folder.write("ACCENTI.EPR", image);

  TerminalSession session(kDump, {"--txt", "ACCENTI"}, folder.path);
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.row(1),
            "' coding: utf-8; image ACCENTI.EPR as a message file, by "
            "zolmar-dump");
  EXPECT_EQ(session.row(2), "SLAVE 1");
  EXPECT_EQ(session.row(3), "0 >Velocit\u00E0 \u2554\u2550\u2557");

  PipedRun piped = runPiped(kDump, {"--txt", "ACCENTI"}, folder.path);
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_TRUE(contains(
      piped.output, "\r\nSLAVE 1\r\n0 >Velocit\u00E0 \u2554\u2550\u2557\r\n"))
      << piped.output;
  PipedRun dos = runPiped(kDump, {"--cp437", "ACCENTI"}, folder.path);
  EXPECT_EQ(dos.exitStatus, 0);
  EXPECT_TRUE(dos.output.starts_with("' coding: cp437;")) << dos.output;
  EXPECT_TRUE(
      contains(dos.output, "\r\nSLAVE 1\r\n0 >Velocit\x85 \xC9\xCD\xBB\r\n"))
      << dos.output;
}

TEST_F(DumpEndToEnd, DiffNamesTheChangedMessage) {
  std::string changed = demoSource();
  const std::string from = "12 >FINE LOTTO - CAMBIO STAMPO";
  ASSERT_TRUE(contains(changed, from));
  changed.replace(changed.find(from), from.size(), "12 >FINE LOTTO");
  folder.write("CHANGED.TXT", changed);
  compileIn(folder, "CHANGED");

  PipedRun differ = runPiped(kDump, {"--diff", "DEMO", "CHANGED"}, folder.path);
  EXPECT_EQ(differ.exitStatus, 1);
  EXPECT_EQ(differ.output,
            "12: \"FINE LOTTO - CAMBIO STAMPO\" -> \"FINE LOTTO\"\n");
  PipedRun same = runPiped(kDump, {"--diff", "DEMO", "DEMO"}, folder.path);
  EXPECT_EQ(same.exitStatus, 0);
  EXPECT_EQ(same.output, "");
  EXPECT_EQ(runPiped(kDump, {"--diff", "DEMO", "NONE"}, folder.path).exitStatus,
            2);
}

}  // namespace
