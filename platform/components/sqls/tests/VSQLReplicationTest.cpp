// Change stamps kept by the engine for the tables that ask for them, and REPLICATE reading the
// records changed since a stamp: in the order of their changes, deleted records included,
// inside the transactions of the changes.
#include <gtest/gtest.h>

#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/components/sqls/tests/SQLSessionTest.h"
#include "platform/fundus/VLong.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/DBQzBag.h"
#include "platform/storex/tests/StorexTestSupport.h"

using namespace nexa;
using namespace storex_test;

namespace {

VRefPtr<DBQzBag> StampsOn(bool on) {
  VRefPtr<DBQzBag> bag = DBQzBag::New();
  bag->SetBool("keep_record_stamps", on);
  return bag;
}

class SQLReplication : public SQLSessionTest {
 protected:
  void SetUp() override {
    base = CreateBase(dir.File("r.QZB"));
    DBQzTableDefinition kept = Table("Person", {Field("name", DB_STRING, 40), Field("age", DB_LONG)});
    kept.extra = StampsOn(true);
    ASSERT_EQ(base->CreateTable(kept, nullptr, &person), VE_OK);
    ASSERT_EQ(base->CreateTable(Table("Note", {Field("text", DB_STRING, 40)}), nullptr, &note), VE_OK);
    ASSERT_EQ(base->CreateDataFile(dir.File("r.QZD")), VE_OK);
    OpenContext();
    OpenSession();
  }

  // The rows of REPLICATE ... FOR STAMP from, one text per row ("action stamp record name age").
  std::vector<std::string> Changes(sLONG8 from, const std::string& rest = "") {
    VLong stamp{sLONG(from)};
    EXPECT_EQ(Run("REPLICATE ROW_ACTION, ROW_STAMP, ROW_RECORD, name, age FROM Person FOR STAMP :$s" + rest, {&stamp}),
              VE_OK);
    std::vector<std::string> out;
    VRefPtr<VSQLResult> result = server->RetainResult(session);
    for (sLONG8 r = 0; result && r < result->GetRowCount(); ++r) {
      std::string row;
      for (sLONG c = 0; c < result->GetColumnCount(); ++c)
        row += (c ? " " : "") + (result->GetType(r, c) == kSQLNull ? std::string("-") : result->GetCellText(r, c).ToUTF8());
      out.push_back(row);
    }
    return out;
  }
  sLONG8 Latest() {
    VRefPtr<VSQLResult> result = server->RetainResult(session);
    return result ? result->GetLatestStamp() : -2;
  }

  VRefPtr<CDBQzTable> person, note;
};

}  // namespace

TEST_F(SQLReplication, EachChangeGetsTheNextStampAndDeletionsAreKept) {
  const sLONG ann = AddRecord(*person, a.Get(), {Str("Ann"), Int(31)});
  AddRecord(*person, a.Get(), {Str("Bob"), Int(17)});
  ASSERT_EQ(Run("UPDATE Person SET age = 32 WHERE name = 'Ann'"), VE_OK);
  AddRecord(*person, a.Get(), {Str("Cid"), Int(45)});
  ASSERT_EQ(person->DeleteRecord(2, a.Get()), VE_OK);
  EXPECT_EQ(ann, 1);

  // Bob's last change deleted him; Ann's update moved her after Bob's insert.
  EXPECT_EQ(Changes(1), (std::vector<std::string>{"1 3 1 Ann 32", "1 4 3 Cid 45", "3 5 2 - -"}));
  EXPECT_EQ(Latest(), 5);
  EXPECT_EQ(Changes(4), (std::vector<std::string>{"1 4 3 Cid 45", "3 5 2 - -"}));
  EXPECT_EQ(Changes(6), std::vector<std::string>{});
  EXPECT_EQ(Latest(), 5);
  // Paging, and a condition that deleted records pass.
  EXPECT_EQ(Changes(1, " LIMIT 1 OFFSET 1"), std::vector<std::string>{"1 4 3 Cid 45"});
  VLong stamp(1);
  ASSERT_EQ(Run("REPLICATE name FROM Person WHERE age > 40 FOR REMOTE STAMP :$s", {&stamp}), VE_OK);
  EXPECT_EQ(server->RetainResult(session)->GetRowCount(), 2);  // Cid, and Bob's deletion
}

TEST_F(SQLReplication, AStampGoesWithItsTransaction) {
  AddRecord(*person, a.Get(), {Str("Ann"), Int(31)});
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  AddRecord(*person, a.Get(), {Str("Bob"), Int(17)});
  // Inside, the session sees the change it shares the context with.
  EXPECT_EQ(Changes(1).size(), 2u);
  ASSERT_EQ(a->CancelTransaction(), VE_OK);
  EXPECT_EQ(Changes(1), std::vector<std::string>{"1 1 1 Ann 31"});
  EXPECT_EQ(Latest(), 1);
  // A statement that fails half way leaves no stamp either.
  VString message;
  EXPECT_NE(Run("INSERT INTO Person (name, age) VALUES ('Dan', 1), ('Eve', 'not a number')", {}, &message), VE_OK);
  AddRecord(*person, a.Get(), {Str("Fay"), Int(3)});
  const std::vector<std::string> after = Changes(2);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].substr(0, 4), "1 2 ");
  EXPECT_EQ(after[0].substr(after[0].size() - 6), " Fay 3");
}

TEST_F(SQLReplication, StampsStartForTheRecordsThereAndStopWithTheProperty) {
  AddRecord(*note, a.Get(), {Str("first")});
  AddRecord(*note, a.Get(), {Str("second")});
  VString message;
  VLong one(1);
  const std::string text = "REPLICATE ROW_STAMP, ROW_RECORD, text FROM Note FOR STAMP :$s";
  EXPECT_EQ(Run(text, {&one}, &message), MakeSQLSError(kSQLSErr_Replication));
  EXPECT_NE(message.ToUTF8().find("replication is not enabled"), std::string::npos) << message.ToUTF8();

  ASSERT_EQ(note->SetExtraProperties(StampsOn(true).Get(), nullptr), VE_OK);
  ASSERT_EQ(Run(text, {&one}), VE_OK);
  VRefPtr<VSQLResult> result = server->RetainResult(session);
  ASSERT_EQ(result->GetRowCount(), 2);
  EXPECT_EQ(result->GetCellText(0, 0).ToUTF8() + result->GetCellText(1, 0).ToUTF8(), "12");
  AddRecord(*note, a.Get(), {Str("third")});
  ASSERT_EQ(Run(text, {&one}), VE_OK);
  EXPECT_EQ(server->RetainResult(session)->GetLatestStamp(), 3);

  // Turned off, the stamps go; turned on again, they start above the last one given.
  ASSERT_EQ(note->SetExtraProperties(StampsOn(false).Get(), nullptr), VE_OK);
  AddRecord(*note, a.Get(), {Str("fourth")});
  EXPECT_EQ(Run(text, {&one}, &message), MakeSQLSError(kSQLSErr_Replication));
  ASSERT_EQ(note->SetExtraProperties(StampsOn(true).Get(), nullptr), VE_OK);
  ASSERT_EQ(Run(text, {&one}), VE_OK);
  result = server->RetainResult(session);
  ASSERT_EQ(result->GetRowCount(), 4);
  EXPECT_EQ(result->GetCellText(0, 0).ToUTF8(), "4");
  EXPECT_EQ(result->GetLatestStamp(), 7);
}

TEST_F(SQLReplication, TheStampTablesAreNotReadableBySQL) {
  AddRecord(*person, a.Get(), {Str("Ann"), Int(31)});
  for (const char* text : {"SELECT * FROM qz_stamps", "SELECT last FROM main.qz_stamp_seq",
                           "REPLICATE name FROM Person WHERE (SELECT count(*) FROM qz_stamp_seq) > 0 FOR STAMP 1"}) {
    VString message;
    EXPECT_NE(Run(text, {}, &message), VE_OK) << text;
  }
}

TEST_F(SQLReplication, StatementsThatCannotBeRead) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"REPLICATE FROM Person FOR STAMP 1", "REPLICATE takes the names"},
      {"REPLICATE name Person FOR STAMP 1", "FROM must follow"},
      {"REPLICATE name FROM Person", "FOR STAMP"},
      {"REPLICATE name FROM Person FOR STAMP", "an expression must follow STAMP"},
      {"REPLICATE name FROM Person FOR STAMP 1 LIMIT", "an expression must follow LIMIT"},
      {"REPLICATE name FROM Person p FOR STAMP 1", "An alias in REPLICATE"},
      {"REPLICATE name FROM Person FOR STAMP 1 LATEST STAMP 3", "LATEST STAMP takes one variable"},
  };
  for (const Case& c : cases) {
    sLONG count = 0, start = 0, end = 0;
    VString message;
    EXPECT_EQ(server->ParseText(session, VString(c.text), count, message, start, end), MakeSQLSError(kSQLSErr_Parse))
        << c.text;
    EXPECT_NE(message.ToUTF8().find(c.message), std::string::npos) << c.text << ": " << message.ToUTF8();
  }
  VString message;
  EXPECT_EQ(Run("REPLICATE nothing FROM Person FOR STAMP 1", {}, &message), MakeSQLSError(kSQLSErr_NoSuchField));
  EXPECT_EQ(Run("REPLICATE name FROM Nobody FOR STAMP 1", {}, &message), MakeSQLSError(kSQLSErr_NoSuchTable));
  // The reference after LATEST STAMP is an output, the one after INTO too.
  sLONG count = 0, start = 0, end = 0, kind = 0;
  ASSERT_EQ(server->ParseText(session, VString("REPLICATE * FROM Person FOR STAMP :$from LATEST STAMP :$last INTO :$a, :$b"),
                              count, message, start, end),
            VE_OK);
  std::vector<VString> inputs, outputs;
  VString latest;
  ASSERT_EQ(server->GetStatement(session, 0, kind, inputs, outputs, nullptr, &latest), VE_OK);
  EXPECT_EQ(kind, 1);
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].ToUTF8(), "$from");
  EXPECT_EQ(outputs.size(), 2u);
  EXPECT_EQ(latest.ToUTF8(), "$last");
}
