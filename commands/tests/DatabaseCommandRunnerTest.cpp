// The harness of method-level tests against a real database.
#include <gtest/gtest.h>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBTableContext.h"

namespace {

const char* kDatabaseCommandRunnerShop = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Shop" uuid="5A1E0C0DE0000000000000000000B001">
  <table name="Customer">
    <field name="name" type="10" limiting_length="40"/>
    <field name="age" type="4"/>
  </table>
  <table name="Invoice">
    <field name="total" type="6"/>
  </table>
</base>)";

class DatabaseRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.IsOpen()) << db.Problems(); }
  DatabaseCommandRunner db{kDatabaseCommandRunnerShop};
};

TEST_F(DatabaseRunnerTest, RunsMethodsInTheProcessOfAnOpenedDatabase) {
  EXPECT_EQ(db.TableNumber("Customer"), 1);
  EXPECT_EQ(db.TableNumber("Invoice"), 2);
  EXPECT_EQ(db.TableNumber("Nothing"), 0);
  ASSERT_NE(db.Table(1), nullptr);
  EXPECT_EQ(db.Table(1)->GetTableNumber(), 1);

  EXPECT_EQ(db.Run("vTotal:=6*7\rvName:=\"ab\"+\"c\""), 0);
  EXPECT_EQ(db.Number("vTotal"), 42);
  EXPECT_EQ(db.Text("vName"), "abc");
  db.SetNumber("vIn", 5);
  db.SetText("vWord", "x");
  EXPECT_EQ(db.Run("vOut:=vIn*2\rvWord:=vWord+\"y\""), 0);
  EXPECT_EQ(db.Number("vOut"), 10);
  EXPECT_EQ(db.Text("vWord"), "xy");
}

TEST_F(DatabaseRunnerTest, ReportsLanguageErrorsAndTextThatIsNotCode) {
  // A parameter of the wrong kind is a language error; with an error method installed the
  // method goes on after it.
  EXPECT_EQ(db.Run("vA:=1\rvS:=\"x\"\rvR:=Day of(vS)\rvA:=2"), 59);
  EXPECT_EQ(db.Number("vA"), 2);
  // The next run starts without error.
  EXPECT_EQ(db.Run("vA:=3"), 0);
  EXPECT_EQ(db.Number("vA"), 3);
  // Text that is not code does not run.
  EXPECT_EQ(db.Run("vA:=4\rvB:=(1+"), -1);
  EXPECT_FALSE(db.ParseErrors().empty());
  EXPECT_EQ(db.Number("vA"), 3);
}

TEST_F(DatabaseRunnerTest, ProjectMethodsAreCalledByName) {
  ASSERT_TRUE(db.Define("Twice", "$0:=$1*2")) << db.ParseErrors();
  EXPECT_EQ(db.Run("vR:=Twice(21)"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Number("vR"), 42);
}

TEST(DatabaseCommandRunner, AnUnreadableStructureSaysWhy) {
  DatabaseCommandRunner db("<base><table");
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(db.Problems().empty());
  EXPECT_EQ(db.Run("vA:=1"), -1);
}

}  // namespace
