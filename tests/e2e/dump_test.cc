// The built zolmar-dump on an image the built zolmar compiled: the example
// listed, turned back into a message file, and compared with a copy.
#include <gtest/gtest.h>

#include <string>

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

TEST_F(DumpEndToEnd, MessageFileItWritesCompilesToTheSameImage) {
  PipedRun written = runPiped(kDump, {"--txt", "DEMO.EPR"}, folder.path);
  ASSERT_EQ(written.exitStatus, 0);
  folder.write("AGAIN.TXT", written.output);
  compileIn(folder, "AGAIN");
  EXPECT_EQ(folder.read("AGAIN.EPR"), folder.read("DEMO.EPR"));
}

// The message file is code page 437 bytes to keep in a file, and text in
// the terminal's character set to read on a terminal.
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
            "' Image ACCENTI.EPR as a message file, by zolmar-dump; code "
            "page 437 (\u00E0 = a grav");
  EXPECT_EQ(session.row(3), "SLAVE 1");
  EXPECT_EQ(session.row(4), "0 >Velocit\u00E0 \u2554\u2550\u2557");

  PipedRun piped = runPiped(kDump, {"--txt", "ACCENTI"}, folder.path);
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_TRUE(
      contains(piped.output, "\r\nSLAVE 1\r\n0 >Velocit\x85 \xC9\xCD\xBB\r\n"))
      << piped.output;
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
