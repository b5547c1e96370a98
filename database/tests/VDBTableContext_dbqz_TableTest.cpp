// Creating, saving, deleting and locking records through the engine table contexts.
#include "database/VDBTableContext_dbqz.h"

#include "database/tests/RecordTestSupport.h"
#include "platform/storex/DBQzSQLite.h"
#include "runtime/LegacyHandles.h"
#include "runtime/VErrorQz_generic.h"

namespace {
// SQLite's process settings, made as program start makes them, before any test opens a data file.
const bool kSQLiteConfigured = (nexa::DBQzConfigureSQLite(), true);
}  // namespace

namespace records_test {
namespace {

class RecordWriteTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    people = AddPeople(3);
    person = Table(1);
  }

  void SetAge(VDBTableContext* context, sLONG age) {
    Cell cell;
    cell.c.type = VT_LONGINT;
    cell.c.u.longint = age;
    ASSERT_EQ(context->GetCurrentRecord()->SetFieldValue(kAge, cell.get(), 0), 0);
  }

  VRefPtr<CDBQzRecord> Stored(sLONG table, sLONG number) {
    VError err;
    return engine->RetainTable(table)->LoadRecord(number, false, base->GetEngineContext(), err);
  }

  std::vector<sLONG> LockedSetOf(VDBLanguageContext* owner) {
    VRefPtr<VNamedSet> set = FindNamedSet(owner, kSetKind_Process, VString("LockedSet"));
    return set ? set->GetEngineSet()->ToVector() : std::vector<sLONG>{9999};
  }

  std::vector<sLONG> people;
  VDBTableContext_dbqz_Table* person = nullptr;
};

TEST_F(RecordWriteTest, SavingANewRecordLeavesItAloneInTheSelection) {
  EXPECT_TRUE(person->SaveCurrentRecord(1));  // no record: nothing to do
  person->SelectAllRecords(0);
  ASSERT_TRUE(person->CreateRecord(0));
  person->GetCurrentRecord()->SetFieldText(kName, VString("new"));
  ASSERT_TRUE(person->SaveCurrentRecord(1));
  sLONG saved = person->GetLoadedRecordNumber();
  EXPECT_GT(saved, people.back());
  EXPECT_EQ(person->GetSelectionCount(), 1);
  EXPECT_EQ(person->GetSelectedRecordNumber(0), saved);
  EXPECT_EQ(person->GetPosition(), 1);

  // An existing record keeps the selection as it was; without changes nothing is written.
  person->SelectAllRecords(0);
  sLONG8 stamp = person->GetCurrentRecord()->GetEngineRecord()->GetStamp();
  ASSERT_TRUE(person->SaveCurrentRecord(1));
  EXPECT_EQ(person->GetSelectionCount(), 4);
  EXPECT_EQ(person->GetCurrentRecord()->GetEngineRecord()->GetStamp(), stamp);
}

TEST_F(RecordWriteTest, AddNewRecordSavesAndAppends) {
  person->SelectAllRecords(0);
  ASSERT_TRUE(person->AddNewRecord());
  EXPECT_EQ(person->GetSelectionCount(), 4);
  EXPECT_EQ(person->GetSelectedRecordIndex(), 3);
  EXPECT_FALSE(person->IsCurrentRecordNew());
  EXPECT_EQ(person->CountRecordsInTable(), 4);
}

TEST_F(RecordWriteTest, EngineSaveErrorsComeWithTheirLanguageErrors) {
  struct Case {
    const char* name;
    sLONG engineError;
    sWORD languageError;
  };
  const Case cases[] = {
      {"duplicate key", kDBErr_DuplicateKey, -9998},
      {"deleted meanwhile", kDBErr_RecordDeleted, -9987},
      {"read-only data file", kDBErr_DataReadOnly, -9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    person->SelectAllRecords(0);
    switch (c.engineError) {
      case kDBErr_DuplicateKey: {
        ASSERT_TRUE(person->CreateRecord(0));
        Cell code;
        code.c.type = VT_LONG8;
        code.c.u.long8 = 100;  // the first person's
        person->GetCurrentRecord()->SetFieldValue(kCode, code.get(), 0);
        break;
      }
      case kDBErr_RecordDeleted:
        SetAge(person, 70);
        ASSERT_TRUE(person->DeleteRecordNumber(people[0]));  // the record stays loaded
        break;
      case kDBErr_DataReadOnly:
        CloseDatabase();
        ASSERT_EQ(engine->CloseDataFile(), VE_OK);
        ASSERT_EQ(engine->OpenDataFile(dir.File("d.QZD"), false), VE_OK);
        OpenDatabase();
        person = Table(1);
        person->SelectAllRecords(0);
        ASSERT_TRUE(person->CreateRecord(0));
        person->GetCurrentRecord()->SetFieldText(kName, VString("x"));
        break;
    }
    nexa::VTask::GetCurrent()->FlushErrors();
    sLONG selected = person->GetSelectionCount();
    EXPECT_FALSE(person->SaveCurrentRecord(1));
    EXPECT_EQ(TaskErrors(), (std::vector<VError>{MakeDBError(c.engineError), MakeQzError(c.languageError)}));
    // The record stays current and modified, and the selection as it was.
    EXPECT_TRUE(person->IsCurrentRecordModified(false));
    EXPECT_EQ(person->GetSelectionCount(), selected);
    nexa::VTask::GetCurrent()->FlushErrors();
  }
}

TEST_F(RecordWriteTest, AChangedRecordLoadedReadOnlyIsNotSavedAndSaysSo) {
  ASSERT_TRUE(person->GotoRecordNumber(people[0], kLoad_ReadOnly));
  ASSERT_TRUE(person->IsCurrentRecordReadOnly());
  const sLONG before = Stored(1, people[0])->GetFieldValue(kAge)->GetInteger();
  // Nothing to write: nothing lost.
  EXPECT_TRUE(person->SaveCurrentRecord(0));
  EXPECT_TRUE(TaskErrors().empty());
  SetAge(person, before + 7);
  EXPECT_FALSE(person->SaveCurrentRecord(0));
  EXPECT_EQ(TaskErrors().size(), 1u);
  EXPECT_EQ(Stored(1, people[0])->GetFieldValue(kAge)->GetInteger(), before);
  nexa::VTask::GetCurrent()->FlushErrors();
}

TEST_F(RecordWriteTest, SavingWithRelatedOneRecordsSavesTheirContextsUnlessHeld) {
  VRefPtr<CDBQzTable> teams = engine->RetainTable(4);
  sLONG team = storex_test::AddRecord(*teams, base->GetEngineContext(), {Int(7), Str("reds")});
  VDBTableContext* teamContext = Table(4);
  for (bool held : {true, false}) {
    SCOPED_TRACE(held ? "held" : "free");
    ASSERT_TRUE(teamContext->GotoRecordNumber(team, 0));
    teamContext->GetCurrentRecord()->SetFieldText(kTitle, VString(held ? "held" : "blues"));
    ASSERT_TRUE(person->GotoRecordNumber(people[0], 0));
    SetAge(person, held ? 50 : 51);
    if (held) teamContext->HoldRecord();
    ASSERT_TRUE(person->SaveCurrentRecord(2));
    if (held) teamContext->ReleaseRecordHold();
    EXPECT_EQ(Stored(1, people[0])->GetFieldValue(kAge)->GetInteger(), held ? 50 : 51);
    EXPECT_EQ(Stored(4, team)->GetFieldValue(kTitle)->GetString().ToUTF8(), held ? "reds" : "blues");
    EXPECT_EQ(teamContext->IsCurrentRecordModified(false), held);
  }
}

TEST_F(RecordWriteTest, DeletingTheSelectionReadOnlyDeletesNothingAndReportsEveryRecordLocked) {
  VDBLanguageContext* owner = language;
  person->SelectAllRecords(0);
  person->SetReadOnly(true);
  EXPECT_TRUE(person->IsReadOnly());
  EXPECT_TRUE(person->DeleteSelection(owner));
  EXPECT_EQ(person->CountRecordsInTable(), 3);
  EXPECT_EQ(person->GetCurrentSelection(), nullptr);
  EXPECT_EQ(LockedSetOf(owner), people);
  EXPECT_FALSE(person->DeleteSelectedRecord(0, 0));
  EXPECT_FALSE(person->DeleteRecordNumber(people[0]));

  // Writable again: only the record another process holds is left, and reported.
  person->SetReadOnly(false);
  auto other = NewBaseContextForProcess(database.Get(), nullptr, nullptr);
  ASSERT_TRUE(Table(1, other.Get())->GotoRecordNumber(people[1], 0));
  person->SelectAllRecords(0);
  EXPECT_TRUE(person->DeleteSelection(owner));
  EXPECT_EQ(person->CountRecordsInTable(), 1);
  EXPECT_EQ(LockedSetOf(owner), std::vector<sLONG>{people[1]});
  EXPECT_TRUE(TaskErrors().empty());  // locked records are no error
}

TEST_F(RecordWriteTest, DeletingTheRecordsOfASetAnswersFromTheDeletion) {
  auto other = NewBaseContextForProcess(database.Get(), nullptr, nullptr);
  ASSERT_TRUE(Table(1, other.Get())->GotoRecordNumber(people[2], 0));
  person->SelectAllRecords(0);
  VRefPtr<VNamedSet> set = NewEmptyNamedSet(1, VString("doomed"));
  set->AddRecord(people[0]);
  set->AddRecord(people[2]);

  SetLastMemoryError(-108);  // an unrelated failure elsewhere does not count
  sLONG locked = -1;
  EXPECT_TRUE(person->DeleteRecordsOfSet(0, set.Get(), &locked));
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(person->CountRecordsInTable(), 2);
  EXPECT_EQ(person->GetCurrentSelection()->GetRecords(), (std::vector<sLONG>{people[1], people[2]}));
  EXPECT_EQ(set->CountRecords(), 0);  // the set handed its records over

  // A deletion the engine refuses answers false, whatever the memory error says.
  SetLastMemoryError(0);
  other = nullptr;
  CloseDatabase();
  ASSERT_EQ(engine->CloseDataFile(), VE_OK);
  ASSERT_EQ(engine->OpenDataFile(dir.File("d.QZD"), false), VE_OK);
  OpenDatabase();
  set->AddRecord(people[1]);
  EXPECT_FALSE(Table(1)->DeleteRecordsOfSet(0, set.Get(), &locked));
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(TaskErrors(), std::vector<VError>{MakeDBError(kDBErr_DataReadOnly)});
  EXPECT_TRUE(Table(1)->DeleteRecordsOfSet(0, nullptr, &locked));  // nothing to delete
}

TEST_F(RecordWriteTest, DeletingAllRecordsWaitsForOtherLocksButDropsTheSelection) {
  auto other = NewBaseContextForProcess(database.Get(), nullptr, nullptr);
  VDBTableContext* holder = Table(1, other.Get());
  ASSERT_TRUE(holder->GotoRecordNumber(people[0], 0));
  person->SelectAllRecords(0);
  EXPECT_FALSE(person->DeleteAllRecords());
  EXPECT_EQ(person->GetCurrentSelection(), nullptr);
  EXPECT_EQ(person->CountRecordsInTable(), 3);
  holder->UnloadRecord(false);
  EXPECT_TRUE(person->DeleteAllRecords());
  EXPECT_EQ(person->CountRecordsInTable(), 0);
}

TEST_F(RecordWriteTest, LockInformationOfAnUnloadedContext) {
  sLONG process = 5, user = 5;
  EXPECT_EQ(person->GetLockInfo(&process, &user, nullptr, nullptr, nullptr), 6);
  EXPECT_EQ(process, 0);
  EXPECT_EQ(user, 0);
  person->GotoRecordNumber(people[0], 0);
  EXPECT_EQ(person->GetLockInfo(&process, &user, nullptr, nullptr, nullptr), 0);  // our own lock
}

}  // namespace
}  // namespace records_test
