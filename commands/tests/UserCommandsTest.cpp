// The user and group commands as a method meets them, run by the designer (a process without
// a user has the designer's rights).
#include <gtest/gtest.h>

#include "commands/tests/DatabaseCommandRunner.h"
#include "platform/fundus/VSystem.h"
#include "security/VLoginThrottle.h"

namespace {

const char* kUserCommandsBase = R"(<base name="People" uuid="5A1E0C0DE0000000000000000000D001"><table name="Person">
  <field name="name" type="10"/></table></base>)";

class UserCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    ASSERT_EQ(db.Run("vAda:=Set user properties(-1;\"Ada\";\"\";\"secret\";0;Current date)\r"
                     "vStaff:=Set group properties(-1;\"Staff\";1)"),
              0);
    ASSERT_GT(db.Number("vAda"), 0);
  }
  DatabaseCommandRunner db{kUserCommandsBase};
};

TEST_F(UserCommandsTest, AStarKeepsThePasswordAndAnEmptyTextClearsIt) {
  EXPECT_EQ(db.Run("vId:=Set user properties(vAda;\"Ada\";\"\";*;0;Current date)\r"
                   "vKept:=Validate password(\"Ada\";\"secret\")"),
            0);
  EXPECT_EQ(db.Number("vId"), db.Number("vAda"));
  EXPECT_EQ(db.Number("vKept"), 1);
  EXPECT_EQ(db.Run("vId:=Set user properties(vAda;\"Ada\";\"\";\"\";0;Current date)\r"
                   "vEmpty:=Validate password(\"Ada\";\"\")\rvOld:=Validate password(\"Ada\";\"secret\")"),
            0);
  EXPECT_EQ(db.Number("vEmpty"), 1);
  EXPECT_EQ(db.Number("vOld"), 0);
  // The properties never give a password back.
  EXPECT_EQ(db.Run("vPassword:=\"x\"\rGet user properties(vAda;vName;vStartup;vPassword;vCount;vLast)"), 0);
  EXPECT_EQ(db.Text("vName"), "Ada");
  EXPECT_EQ(db.Text("vPassword"), "");
}

TEST_F(UserCommandsTest, NamesAndIdsThatCannotBeUsed) {
  struct Case {
    const char* code;
    double error;
  } cases[] = {
      {"vR:=Set user properties(-1;\"Staff\";\"\";\"pw\";0;Current date)", -9979},  // a group's name
      {"vR:=Set user properties(-1;\"Ada\";\"\";\"pw\";0;Current date)", -9979},
      {"vR:=Set user properties(-1;\"\";\"\";\"pw\";0;Current date)", -9979},
      {"Delete user(2)", -9937},
      {"Delete user(1)", -9937},
      {"Delete user(4242)", -9979},
  };
  ASSERT_TRUE(db.Define("Catch", "vCaught:=Error"));
  for (const Case& c : cases) {
    db.SetNumber("vCaught", 0);
    EXPECT_EQ(db.Run(std::string("On error call(\"Catch\")\r") + c.code), 0) << c.code;
    EXPECT_EQ(db.Number("vCaught"), c.error) << c.code;
  }
  EXPECT_EQ(db.Run("vAdaThere:=Validate password(\"Ada\";\"secret\")"), 0);
  EXPECT_EQ(db.Number("vAdaThere"), 1);
}

// A user other than the designer and the administrator changes only itself.
TEST_F(UserCommandsTest, AnOrdinaryUserChangesOnlyItself) {
  ASSERT_TRUE(db.Define("Catch", "vCaught:=Error"));
  EXPECT_EQ(db.Run("Change current user(\"Ada\";\"secret\")\rvNow:=Current user"), 0);
  ASSERT_EQ(db.Text("vNow"), "Ada");
  for (const char* target : {"1", "2"}) {
    db.SetNumber("vCaught", 0);
    EXPECT_EQ(db.Run(std::string("On error call(\"Catch\")\rvR:=Set user properties(") + target +
                     ";\"Renamed\";\"\";*;0;Current date)"),
              0)
        << target;
    EXPECT_EQ(db.Number("vCaught"), -9937) << target;
    EXPECT_EQ(db.Number("vR"), 0) << target;
  }
  EXPECT_EQ(db.Run("vR:=Set user properties(vAda;\"Ada\";\"\";\"new\";0;Current date)\r"
                   "vNew:=Validate password(\"Ada\";\"new\")"),
            0);
  EXPECT_EQ(db.Number("vR"), db.Number("vAda"));
  EXPECT_EQ(db.Number("vNew"), 1);
}

TEST_F(UserCommandsTest, UnknownIdsEmptyEveryOutput) {
  EXPECT_EQ(db.Run("vName:=\"x\"\rvOwner:=5\rLongint array(aGroups;2)\r"
                   "Get group properties(4242;vName;vOwner;aGroups)\rvSize:=Size of array(aGroups)"),
            -9979);
  EXPECT_EQ(db.Text("vName"), "");
  EXPECT_EQ(db.Number("vOwner"), 0);
  EXPECT_EQ(db.Number("vSize"), 0);
  EXPECT_EQ(db.Run("vName:=\"x\"\rvStartup:=\"y\"\rvCount:=3\rLongint array(aGroups;2)\r"
                   "Get user properties(4242;vName;vStartup;vPassword;vCount;vLast;aGroups)\r"
                   "vSize:=Size of array(aGroups)"),
            -9979);
  EXPECT_EQ(db.Text("vName"), "");
  EXPECT_EQ(db.Text("vStartup"), "");
  EXPECT_EQ(db.Number("vCount"), 0);
  EXPECT_EQ(db.Number("vSize"), 0);
}

TEST_F(UserCommandsTest, ADeletedGroupLeavesTheMembershipsOfItsMembers) {
  EXPECT_EQ(db.Run("vOther:=Set group properties(-1;\"Other\";1)\r"
                   "Longint array(aMembers;1)\raMembers{1}:=vAda\r"
                   "vStaff:=Set group properties(vStaff;\"Staff\";1;aMembers)\r"
                   "vOther:=Set group properties(vOther;\"Other\";1;aMembers)\r"
                   "Delete user(vStaff)\rvGone:=Is user deleted(vStaff)\r"
                   "Longint array(aGroups;0)\rGet group properties(vAda;vName;vOwner;aGroups)\r"
                   "vSize:=Size of array(aGroups)\rvFirst:=aGroups{1}"),
            0);
  EXPECT_EQ(db.Number("vGone"), 1);
  EXPECT_EQ(db.Number("vSize"), 1);
  EXPECT_EQ(db.Number("vFirst"), db.Number("vOther"));
}

TEST_F(UserCommandsTest, ListsWantATextArrayThenALongintArray) {
  EXPECT_NE(db.Run("Longint array(aIds;0)\rLongint array(aWrong;0)\rGet user list(aWrong;aIds)\r"
                   "vSize:=Size of array(aIds)"),
            0);
  EXPECT_EQ(db.Number("vSize"), 0);
}

// Wrong passwords count towards the process-wide series whose third failure within ten seconds
// holds the process back; a right password does not count.
TEST_F(UserCommandsTest, WrongPasswordsCountTowardsTheDelay) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller installed(&clock);
  VLoginThrottle& throttle = VLoginThrottle::Shared();
  // Ends whatever series earlier calls left open: failures at one moment until one of them is
  // the third of its series (one whose first failure is older than the window only resets).
  bool synced = false;
  for (int i = 0; i < 6 && !synced; ++i) synced = throttle.RecordFailure(nexa::VSystem::GetCurrentTicks());
  ASSERT_TRUE(synced);
  clock.AdvanceTicks(1000);
  EXPECT_EQ(db.Run("vOK:=Validate password(\"Ada\";\"Secret\")\rvUnknown:=Validate password(4242;\"secret\")\r"
                   "vRight:=Validate password(\"Ada\";\"secret\")"),
            0);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Number("vUnknown"), 0);
  EXPECT_EQ(db.Number("vRight"), 1);
  clock.AdvanceTicks(600);
  EXPECT_TRUE(throttle.RecordFailure(nexa::VSystem::GetCurrentTicks()));  // the third of the series
  EXPECT_EQ(db.Run("Change current user(\"Ada\";\"Secret\")"), -9978);
  EXPECT_EQ(db.Run("vOK:=Validate password(\"Ada\";\"Secret\")"), 0);
  clock.AdvanceTicks(601);
  EXPECT_FALSE(throttle.RecordFailure(nexa::VSystem::GetCurrentTicks()));  // 601 ticks after the first
}

}  // namespace
