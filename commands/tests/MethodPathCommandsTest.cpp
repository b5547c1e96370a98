// Method paths as the language takes them apart, resolves and lists them.
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/DatabaseCommandRunner.h"

namespace {

const char* kBase = R"(<base name="Paths" uuid="5A1E0C0DE0000000000000000000E001">
  <table name="Customer"><field name="name" type="10"/></table>
  <table name="Item"><field name="name" type="10"/></table></base>)";

class MethodPathCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    ASSERT_TRUE(db.Define("Compute", "$0:=$1+1"));
  }
  DatabaseCommandRunner db{kBase};
};

TEST_F(MethodPathCommandsTest, SplitGivesTheKindTableNameAndObject) {
  struct Case {
    const char* path;
    double kind;
    double table;  // 0: a nil pointer
    const char* name;
    const char* object;
    double error;
  } cases[] = {
      {"[tableForm]/Item/Input/{formMethod}", 16, 2, "Input", "", 0},
      {"[tableForm]/Customer/Input/b%2FOK", 16, 1, "Input", "b/OK", 0},
      {"[trigger]/Item", 8, 2, "", "", 0},
      {"Compute/", 1, 0, "Compute", "", 0},
      {"[databaseMethod]/onExit", 2, 0, "onExit", "", 0},
      {"[projectForm]/Entry/bOK", 4, 0, "Entry", "bOK", 0},
      {"[trigger]/Item/more", 0, 0, "", "", -9768},
      {"[projectForm]/Entry", 0, 0, "", "", -9768},
      {"[trigger]/Nobody", 8, 0, "", "", 36},
  };
  for (const Case& c : cases) {
    db.SetText("vPath", c.path);
    const std::string code =
        "vName:=\"x\"\rvObject:=\"y\"\rvKind:=-1\rvTable:=0\r"
        "Split method path(vPath;vKind;vPointer;vName;vObject)\r"
        "If (Not(Is nil pointer(vPointer)))\rvTable:=Table(vPointer)\rEnd if";
    EXPECT_EQ(db.Run(code), c.error) << c.path;
    if (c.error != 0) continue;  // the method stopped at the error
    EXPECT_EQ(db.Number("vKind"), c.kind) << c.path;
    EXPECT_EQ(db.Number("vTable"), c.table) << c.path;
    EXPECT_EQ(db.Text("vName"), c.name) << c.path;
    EXPECT_EQ(db.Text("vObject"), c.object) << c.path;
  }
}

TEST_F(MethodPathCommandsTest, PathsThatDoNotResolve) {
  for (const char* path : {"[databaseMethod]/none", "[databaseMethod]/onNothing", "[trigger]/Item/more", "Nothing",
                           "[trigger]/Nobody", "[tableForm]/Item/Missing/{formMethod}"}) {
    db.SetText("vPath", path);
    EXPECT_EQ(db.Run("Method text(vPath;vText)"), -9768) << path;
  }
}

// A mask without any of the five kinds lists nothing and says so.
TEST_F(MethodPathCommandsTest, AMaskOfNoKindIsRefused) {
  for (const char* kinds : {"0", "32", "64"})
    EXPECT_EQ(db.Run(std::string("Text array(aPaths;0)\rMethod path list(") + kinds + ";aPaths)"), -9761) << kinds;
  EXPECT_EQ(db.Run("Text array(aPaths;0)\rMethod path list(33;aPaths)\rvFound:=Find in array(aPaths;\"Compute\")"), 0);
  EXPECT_GT(db.Number("vFound"), 0);
}

// A stamp taken from one listing makes the next one list only what changed since.
TEST_F(MethodPathCommandsTest, AListingWithTheCurrentStampIsEmpty) {
  EXPECT_EQ(db.Run("Text array(aPaths;0)\rvStamp:=0\rMethod path list(1;aPaths;vStamp)\r"
                   "vAll:=Size of array(aPaths)\rvFirst:=vStamp\r"
                   "Method path list(1;aPaths;vStamp)\rvNone:=Size of array(aPaths)"),
            0);
  EXPECT_GE(db.Number("vAll"), 1);
  EXPECT_GT(db.Number("vFirst"), 0);
  EXPECT_EQ(db.Number("vNone"), 0);
  EXPECT_EQ(db.Number("vStamp"), db.Number("vFirst"));
  // The harness runs each text as the method "Script", which is new code each time.
  db.SetText("vText", "$0:=$1+2");
  EXPECT_EQ(db.Run("Set method text(\"Compute\";vText)\rMethod path list(1;aPaths;vStamp)\r"
                   "vChanged:=Size of array(aPaths)\rvCompute:=Find in array(aPaths;\"Compute\")\r"
                   "vScript:=Find in array(aPaths;\"Script\")"),
            0);
  EXPECT_GT(db.Number("vCompute"), 0);
  EXPECT_EQ(db.Number("vChanged"), db.Number("vScript") > 0 ? 2 : 1);
}

}  // namespace
