#include "files/file_names.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "platform/fake_files.h"

namespace {

TEST(PickNameTest, ExactSpellingWinsElseFirstInByteOrder) {
  std::vector<std::string> names = {"demo.txt", "Demo.Txt", "DEMO.TXT",
                                    "other"};
  EXPECT_EQ(pickName(names, "DEMO.TXT"), "DEMO.TXT");
  EXPECT_EQ(pickName({"demo.txt", "Demo.Txt", "dEMO.TXT"}, "DEMO.TXT"),
            "Demo.Txt");
  EXPECT_EQ(pickName(names, "DEMO.EPR"), std::nullopt);
  // Only ASCII letters fold: an accented letter must match as it is.
  EXPECT_EQ(pickName({"\x84.TXT"}, "\x8E.TXT"), std::nullopt);
  EXPECT_EQ(pickName({"DEMO.TXT.bak"}, "DEMO.TXT"), std::nullopt);
}

TEST(ImageNameLikeTest, TakesTheCaseOfTheMessageFile) {
  EXPECT_EQ(imageNameLike("demo.txt"), "demo.epr");
  EXPECT_EQ(imageNameLike("DEMO.TXT"), "DEMO.EPR");
  EXPECT_EQ(imageNameLike("Demo.Txt"), "Demo.Epr");
  EXPECT_EQ(imageNameLike("dEmO.tXt"), "dEmO.ePr");
  EXPECT_EQ(imageNameLike(".TXT"), ".EPR");
}

class FindFileTest : public testing::Test {
 protected:
  void SetUp() override { fake::resetFiles(); }
};

TEST_F(FindFileTest, FindsTheFileInItsFolderWhateverItsCase) {
  fake::files().addFile("examples/Demo.txt", "");
  fake::files().addFile("DEMO.TXT", "");
  EXPECT_EQ(findFile("examples/DEMO.TXT"), "examples/Demo.txt");
  EXPECT_EQ(findFile("demo.txt"), "DEMO.TXT");
  EXPECT_EQ(findFile("examples/OTHER.TXT"), std::nullopt);
  EXPECT_EQ(findFile(".TXT"), std::nullopt);
}

/// The failure code findFile raises for the name, 0 for none.
int codeOf(const std::string& name) {
  try {
    findFile(name);
  } catch (const Failure& failure) {
    return failure.code;
  }
  return 0;
}

TEST_F(FindFileTest, WildcardsAndMissingFoldersFail) {
  fake::files().addFile("plain", "");
  EXPECT_EQ(codeOf("DE*MO.TXT"), 64);
  EXPECT_EQ(codeOf("a?/DEMO.TXT"), 64);
  EXPECT_EQ(fake::files().callsOf(fake::Op::kList), 0);
  EXPECT_EQ(codeOf("gone/DEMO.TXT"), 76);
  EXPECT_EQ(codeOf("plain/DEMO.TXT"), 76);
  fake::files().failNext(fake::Op::kList, EIO);
  EXPECT_EQ(codeOf("DEMO.TXT"), 72);
}

// A name the folder does not hold is missing, unless the system refuses it
// as a name (longer than it allows): then it is a bad name, as a path too
// long for the system is.
TEST_F(FindFileTest, ANameTheSystemRefusesIsABadNameNotAMissingFile) {
  EXPECT_EQ(findFile("DEMO.TXT"), std::nullopt);
  for (int refusal : {ENAMETOOLONG, ELOOP}) {
    SCOPED_TRACE(refusal);
    fake::files().failNext(fake::Op::kLookUp, refusal);
    EXPECT_EQ(codeOf("DEMO.TXT"), 64);
  }
  // Other refusals of a look-up in a folder that was listed change nothing.
  fake::files().failNext(fake::Op::kLookUp, EACCES);
  EXPECT_EQ(findFile("DEMO.TXT"), std::nullopt);
}

// A folder with execute but no read permission can be passed through but
// not listed: the name is then looked for as typed, and only so.
TEST_F(FindFileTest, AFolderThatCannotBeListedGivesTheExactNameOnly) {
  fake::files().addFile("locked/DEMO.TXT", "");
  for (int refusal : {EACCES, EPERM}) {
    SCOPED_TRACE(refusal);
    fake::files().failNext(fake::Op::kList, refusal);
    EXPECT_EQ(findFile("locked/DEMO.TXT"), "locked/DEMO.TXT");
    fake::files().failNext(fake::Op::kList, refusal);
    EXPECT_EQ(findFile("locked/demo.txt"), std::nullopt);
  }
  // A folder that cannot even be passed through refuses the look-up too.
  fake::files().failNext(fake::Op::kList, EACCES);
  fake::files().failNext(fake::Op::kLookUp, EACCES);
  EXPECT_EQ(codeOf("locked/DEMO.TXT"), 75);
}

// Where the system finds names in any letter case (Windows), its look-up
// decides, spelled as the folder holds the name, and no folder is listed.
TEST_F(FindFileTest, ASystemThatIgnoresCaseFindsTheNameItself) {
  fake::files().namesIgnoreCase = true;
  fake::files().addFile("examples/Demo.txt", "");
  fake::files().addFile("plain", "");
  fake::files().addFile("Citt\xC3\xA0.TXT", "");
  EXPECT_EQ(findFile("examples/DEMO.TXT"), "examples/Demo.txt");
  EXPECT_EQ(findFile("CITT\xC3\x80.txt"), "Citt\xC3\xA0.TXT");
  EXPECT_EQ(findFile("examples/OTHER.TXT"), std::nullopt);
  EXPECT_EQ(fake::files().callsOf(fake::Op::kList), 0);
  EXPECT_EQ(codeOf("gone/DEMO.TXT"), 76);
  EXPECT_EQ(codeOf("plain/DEMO.TXT"), 76);
  EXPECT_EQ(codeOf("DE*MO.TXT"), 64);
  fake::files().failNext(fake::Op::kLookUp, EIO);
  EXPECT_EQ(codeOf("examples/DEMO.TXT"), 72);
}

// The extension goes only when the file the first reading asks for is not
// there under the name as typed.
TEST_F(FindFileTest, ATypedExtensionGoesWhenNoFileHasTheTypedName) {
  fake::files().addFile("DEMO.TXT", "");
  fake::files().addFile("KEPT.TXT.TXT", "");
  EXPECT_EQ(typedBaseName("demo.txt", ".TXT"), "demo");
  EXPECT_EQ(typedBaseName("KEPT.TXT", ".TXT"), "KEPT.TXT");
  EXPECT_EQ(typedBaseName("DEMO", ".TXT"), "DEMO");
  EXPECT_EQ(typedBaseName("DEMO.EPR", ".EPR"), "DEMO");
}

TEST(WithoutExtensionTest, DropsATxtOrEprEndingInAnyCase) {
  EXPECT_EQ(withoutExtension("DEMO.TXT"), "DEMO");
  EXPECT_EQ(withoutExtension("dir/demo.epr"), "dir/demo");
  EXPECT_EQ(withoutExtension("Demo.Txt"), "Demo");
  EXPECT_EQ(withoutExtension(".EPR"), "");
  EXPECT_EQ(withoutExtension("DEMO.TXT.TXT"), "DEMO.TXT");
  for (const char* name : {"DEMO", "DEMO.BAK", "DEMOTXT", "TXT", "", "A.TX"}) {
    EXPECT_EQ(withoutExtension(name), std::nullopt) << name;
  }
}

// One short length for every image name, so that a folder that holds the
// image holds its temporary too; the name says whose it is.
TEST(TemporaryNameTest, IsShortSaysWhoseAndIsTold) {
  const std::string longest(251, 'a');
  const std::string name = temporaryNameFor(longest + ".EPR", 4294967295u);
  EXPECT_EQ(name.size(), temporaryNameFor("D.EPR", 4294967295u).size());
  EXPECT_LE(name.size(), 31u);
  EXPECT_TRUE(name.starts_with(".zolmar-4294967295-")) << name;
  EXPECT_EQ(temporaryOwnerOf(name, longest + ".epr"), 4294967295u);
  EXPECT_EQ(temporaryOwnerOf(temporaryNameFor("DEMO.EPR", 7), "demo.epr"), 7u);
  const std::string demo7 = temporaryNameFor("DEMO.EPR", 7);
  const std::string others[] = {
      temporaryNameFor("DEMO2.EPR", 7),
      ".zolmar-07" + demo7.substr(9),
      ".zolmar--" + demo7.substr(10),
      demo7 + ".tmp",
      ".DEMO.EPR.1.tmp",
  };
  for (const std::string& other : others) {
    EXPECT_EQ(temporaryOwnerOf(other, "DEMO.EPR"), std::nullopt) << other;
  }
}

TEST(TemporaryNameTest, TellsTheEarlierFormOfTheImagesOwn) {
  EXPECT_TRUE(isOldTemporaryOf(".DEMO.EPR.1.tmp", "DEMO.EPR"));
  EXPECT_TRUE(isOldTemporaryOf(".DEMO.EPR.100.tmp", "DEMO.EPR"));
  for (const char* other :
       {".DEMO.EPR..tmp", ".DEMO.EPR.1a.tmp", ".DEMO.EPR2.1.tmp",
        "DEMO.EPR.1.tmp", ".DEMO.EPR.1.tmp~", ".demo.epr.1.tmp"}) {
    EXPECT_FALSE(isOldTemporaryOf(other, "DEMO.EPR")) << other;
  }
}

}  // namespace
