// Record state, selection, default table and default query settings commands run from methods
// against a real database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/MethodAnswers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQuerySettings.h"
#include "language/interpreter/VDBLanguageContext.h"

namespace {

using nexa::sLONG;
using nexa::VString;

const char* kClub = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Club" uuid="5A1E0C0DE0000000000000000000C101">
  <table name="Member">
    <field name="name" type="10" limiting_length="40"/>
    <field name="age" type="4"/>
  </table>
</base>)";

constexpr sLONG kMember = 1;
constexpr sLONG kRecordStateCommandsName = 1;
constexpr int kErrNoTable = 5;

class RecordStateCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.IsOpen()) << db.Problems(); }

  VDBTableContext* Member() { return db.Table(kMember); }
  void AddMembers(const std::vector<const char*>& names) {
    for (const char* name : names) {
      ASSERT_EQ(RunMethod(db, "Create record([Member])"), 0);
      Member()->GetCurrentRecord()->SetFieldText(kRecordStateCommandsName, VString(name));
      ASSERT_EQ(RunMethod(db, "Save record([Member])"), 0);
    }
  }
  // Past the end, before the start, loaded, new, selected, in the table, selected record number.
  std::string States() {
    return NumbersAfter(db,
                        "vEnd:=End of selection([Member])\rvBefore:=Before selection([Member])\r"
                        "vLoaded:=Is record loaded([Member])\rvNew:=Is new record([Member])\r"
                        "vSelected:=Records in selection([Member])\rvAll:=Records in table([Member])\r"
                        "vIndex:=Selected record number([Member])",
                        {"vEnd", "vBefore", "vLoaded", "vNew", "vSelected", "vAll", "vIndex"});
  }

  DatabaseCommandRunner db{kClub};
};

TEST_F(RecordStateCommands, SelectionAndRecordStatesFollowTheNavigation) {
  // An empty selection is both past its end and before its start.
  EXPECT_EQ(States(), "1 1 0 0 0 0 0");
  AddMembers({"ann", "bob", "cy"});
  struct Case {
    const char* method;
    const char* states;
  };
  const Case cases[] = {
      {"All records([Member])", "0 0 1 0 3 3 1"},
      {"Next record([Member])", "0 0 1 0 3 3 2"},
      {"Last record([Member])\rNext record([Member])", "1 0 0 0 3 3 4"},
      {"First record([Member])\rPrevious record([Member])", "0 1 0 0 3 3 0"},
      // A new record is not in the selection.
      {"Create record([Member])", "0 1 1 1 3 3 0"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RunMethod(db, c.method), 0) << c.method;
    EXPECT_EQ(States(), c.states) << c.method;
  }
  // The number of a new record is -3; a saved one has its own.
  EXPECT_EQ(NumbersAfter(db, "vNumber:=Record number([Member])", {"vNumber"}), "-3");
  ASSERT_EQ(RunMethod(db, "All records([Member])\rvNumber:=Record number([Member])\r"
                          "vSequence:=Sequence number([Member])"),
            0);
  EXPECT_EQ(db.Number("vNumber"), Member()->GetLoadedRecordNumber());
  EXPECT_GE(db.Number("vNumber"), 0);
  EXPECT_EQ(db.Number("vSequence"), Member()->GetSequenceNumber());
}

TEST_F(RecordStateCommands, TouchedFieldsModifiedAndReadOnlyRecords) {
  AddMembers({"ann", "bob"});
  const std::string answers =
      "vName:=Field modified([Member]name)\rvAge:=Field modified([Member]age)\r"
      "vModified:=Record modified([Member])\rvLocked:=Record locked([Member])\rvReadOnly:=Is read only([Member])";
  const std::initializer_list<const char*> names = {"vName", "vAge", "vModified", "vLocked", "vReadOnly"};
  EXPECT_EQ(NumbersAfter(db, "All records([Member])\r" + answers, names), "0 0 0 0 0");
  Member()->GetCurrentRecord()->SetFieldText(kRecordStateCommandsName, VString("anne"));
  EXPECT_EQ(NumbersAfter(db, answers, names), "1 0 1 0 0");

  // A read-only table loads read-only records; without a record nothing is locked.
  Member()->SetReadOnly(true);
  EXPECT_EQ(NumbersAfter(db, "Next record([Member])\r" + answers, names), "0 0 0 1 1");
  EXPECT_EQ(NumbersAfter(db, "Next record([Member])\r" + answers, names), "0 0 0 0 1");
}

TEST_F(RecordStateCommands, DeletingAllRecordsAndClearingOK) {
  AddMembers({"ann", "bob"});
  EXPECT_EQ(NumbersAfter(db, "vOK:=-1\rDelete all records([Member])\rvOK:=OK", {"vOK"}), "1");
  EXPECT_EQ(Member()->CountRecordsInTable(), 0);
  EXPECT_EQ(NumbersAfter(db, "Delete all records([Member])\rClear OK\rvOK:=OK", {"vOK"}), "0");
}

TEST_F(RecordStateCommands, TheDefaultTableStandsForAMissingTable) {
  AddMembers({"ann", "bob"});
  EXPECT_EQ(NumbersAfter(db,
                         "Set default table([Member])\rAll records\rvCount:=Records in table\rvP:=Default table\r"
                         "vNumber:=Table(vP)",
                         {"vCount", "vNumber"}),
            "2 1");
  EXPECT_EQ(db.LanguageContext()->GetDefaultTable(), kMember);

  // Without a default table the pointer is empty and commands that need a table raise 5.
  EXPECT_EQ(NumbersAfter(db, "No default table\rvP:=Default table\rvNil:=Is nil pointer(vP)", {"vNil"}), "1");
  EXPECT_EQ(RunMethod(db, "vCount:=Records in table"), kErrNoTable);
  EXPECT_EQ(RunMethod(db, "vEnd:=End of selection"), kErrNoTable);
  EXPECT_EQ(RunMethod(db, "vOK:=-1\rDelete all records\rvOK:=OK"), kErrNoTable);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(Member()->CountRecordsInTable(), 2);
}

TEST_F(RecordStateCommands, QueryLimitAndLockFlagCountTheirChanges) {
  VQuerySettings& settings = db.BaseContext()->GetDefaultQuerySettings();
  const sLONG changes = settings.GetChangeCount();
  EXPECT_EQ(NumbersAfter(db, "Set query limit(25)\rvLimit:=Query limit", {"vLimit"}), "25");
  EXPECT_EQ(settings.GetChangeCount(), changes + 1);
  ASSERT_EQ(RunMethod(db, "Set query and lock(True)"), 0);
  EXPECT_TRUE(settings.GetLockFound());
  EXPECT_EQ(settings.GetChangeCount(), changes + 2);
  EXPECT_EQ(NumbersAfter(db, "Set query and lock(False)\rSet query limit(0)\rvLimit:=Query limit", {"vLimit"}), "0");
  EXPECT_FALSE(settings.GetLockFound());
  EXPECT_EQ(settings.GetChangeCount(), changes + 4);
}

}  // namespace
