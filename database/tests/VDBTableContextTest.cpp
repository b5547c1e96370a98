#include "database/VDBTableContext.h"

#include "database/tests/RecordTestSupport.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

namespace records_test {
namespace {

class TableContextTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    people = AddPeople(3);
    person = Table(1);
    ASSERT_NE(person, nullptr);
  }

  std::vector<sLONG> people;
  VDBTableContext_dbqz_Table* person = nullptr;
};

TEST_F(TableContextTest, ANewContextHasNoRecordAndNoSelection) {
  EXPECT_FALSE(person->HasCurrentRecord());
  EXPECT_EQ(person->GetLoadedRecordNumber(), -1);
  EXPECT_EQ(person->GetRecordChangeCount(), 0);
  EXPECT_EQ(person->GetSelectedRecordIndex(), -1);
  EXPECT_TRUE(person->IsPastLastSelected());  // an empty selection is past its end
  EXPECT_EQ(person->CountRecordsInTable(), 3);
}

TEST_F(TableContextTest, NavigationWalksTheSelectionAndStopsPastItsEnd) {
  enum Op { kSelectAll, kNext, kPrevious, kLast, kGoto };
  struct Step {
    Op op;
    sLONG index;  // for kGoto
    bool answer;
    sLONG expectedIndex;
    sLONG loaded;  // index into people, -1 for none
    bool past;
  };
  const Step steps[] = {
      {kSelectAll, 0, true, 0, 0, false},
      {kNext, 0, true, 1, 1, false},
      {kNext, 0, true, 2, 2, false},
      {kNext, 0, true, 3, -1, true},   // next on the last record: past the end, nothing loaded
      {kNext, 0, true, 3, -1, true},   // again: nothing changes
      {kGoto, 3, false, 3, -1, true},  // GotoSelectedRecord(count) is refused
      {kGoto, 1, true, 1, 1, false},
      {kGoto, -1, false, -1, -1, false},  // unloads; before the first record is not past the end
      {kGoto, -2, false, -1, -1, false},
      {kPrevious, 0, true, -1, -1, false},
      {kLast, 0, true, 2, 2, false},
      {kPrevious, 0, true, 1, 1, false},
  };
  int n = 0;
  for (const Step& s : steps) {
    bool answer = true;
    switch (s.op) {
      case kSelectAll: person->SelectAllRecords(0); break;
      case kNext: answer = person->GotoNextSelectedRecord(0); break;
      case kPrevious: answer = person->GotoPreviousSelectedRecord(0); break;
      case kLast: answer = person->GotoLastSelectedRecord(0); break;
      case kGoto: answer = person->GotoSelectedRecord(s.index, 0); break;
    }
    SCOPED_TRACE("step " + std::to_string(n++));
    EXPECT_EQ(answer, s.answer);
    EXPECT_EQ(person->GetSelectedRecordIndex(), s.expectedIndex);
    EXPECT_EQ(person->GetLoadedRecordNumber(), s.loaded < 0 ? -1 : people[size_t(s.loaded)]);
    EXPECT_EQ(person->IsPastLastSelected(), s.past);
  }
  person->ReduceSelection(0);
  EXPECT_EQ(person->GetCurrentSelection(), nullptr);
  EXPECT_TRUE(person->IsPastLastSelected());
  EXPECT_FALSE(person->GotoSelectedRecord(0, 0));
}

TEST_F(TableContextTest, GoingToTheLoadedRecordOnlyMovesThePosition) {
  person->SelectAllRecords(0);
  VDBRecord* loaded = person->GetCurrentRecord();
  loaded->SetFieldTouched(kAge, true);
  nexa::uWORD count = person->GetRecordChangeCount();
  // The same record elsewhere: the position follows, the record object stays.
  person->GetCurrentSelection()->Append(people[0]);
  EXPECT_TRUE(person->GotoSelectedRecord(3, 0));
  EXPECT_EQ(person->GetCurrentRecord(), loaded);
  EXPECT_TRUE(loaded->IsFieldTouched(kAge));
  EXPECT_EQ(person->GetRecordChangeCount(), count);
  EXPECT_EQ(person->GetSelectedRecordIndex(), 3);
  // A read-only request loads it anew: the unsaved touch is gone and the change count moves. (Its
  // address says nothing: the allocator may hand the freed record's memory to the new one.)
  EXPECT_TRUE(person->GotoSelectedRecord(0, kLoad_ReadOnly));
  loaded = nullptr;
  ASSERT_TRUE(person->HasCurrentRecord());
  EXPECT_FALSE(person->GetCurrentRecord()->IsFieldTouched(kAge));
  EXPECT_NE(person->GetRecordChangeCount(), count);
  EXPECT_EQ(person->GetLoadedRecordNumber(), people[0]);
  EXPECT_TRUE(person->IsCurrentRecordReadOnly());
  // GotoRecordNumber keeps the position even for a record elsewhere in the selection.
  EXPECT_TRUE(person->GotoRecordNumber(people[2], 0));
  EXPECT_EQ(person->GetSelectedRecordIndex(), 0);
  EXPECT_EQ(person->GetLoadedRecordNumber(), people[2]);
}

TEST_F(TableContextTest, AFailedLoadReportsUnlessQuietOrAPlainMiss) {
  struct Case {
    sLONG flags;
    bool reported;
  };
  const Case cases[] = {{0, false}, {kLoad_ReportMissing, true}, {kLoad_ReportMissing | kLoad_Quiet, false}};
  for (const Case& c : cases) {
    SetPendingLanguageErrorCode(0);
    nexa::StErrorContextInstaller silent(false, true);
    EXPECT_FALSE(person->GotoRecordNumber(9999, c.flags));
    EXPECT_FALSE(person->HasCurrentRecord());
    bool reported = silent.GetLastError() == MakeQzError(-10503);
    EXPECT_EQ(reported, c.reported) << c.flags;
    EXPECT_EQ(GetPendingLanguageErrorCode(), c.reported ? -10503 : 0) << c.flags;
  }
  SetPendingLanguageErrorCode(0);
}

TEST_F(TableContextTest, AFailedLoadCanFallBackToThePendingNewRecord) {
  sLONG next = person->GetSequenceNumber();
  EXPECT_EQ(person->GetSequenceNumber(), next);  // the same pending record
  EXPECT_FALSE(person->GotoRecordNumber(9999, kLoad_PendingOnMiss | kLoad_Quiet));
  ASSERT_TRUE(person->IsCurrentRecordNew());
  EXPECT_EQ(person->GetCurrentRecord()->GetEngineRecord()->GetSequenceNumber(), next);
  EXPECT_TRUE(person->IsPristineNewRecord());
}

TEST_F(TableContextTest, SelectionChangesAreCounted) {
  person->SelectAllRecords(0);
  sLONG before = person->GetSelectionChangeCount();
  EXPECT_EQ(person->GetSelectionChangeCount(), before);
  person->GetCurrentSelection()->RemoveAt(2);  // behind the context's back
  EXPECT_GT(person->GetSelectionChangeCount(), before);

  // Appending the loaded record makes it the last one, and the position follows.
  person->GotoSelectedRecord(1, 0);
  person->AddRecordToSelection(people[1]);
  EXPECT_EQ(person->GetSelectionCount(), 3);
  EXPECT_EQ(person->GetSelectedRecordIndex(), 2);

  // A new selection keeps the position and the record; a position beyond it reads as -1.
  VRefPtr<CDBQzSelection> one = engine->RetainTable(1)->NewSelection();
  one->Append(people[0]);
  person->SetCurrentSelection(one.Get());
  EXPECT_EQ(person->GetLoadedRecordNumber(), people[1]);
  EXPECT_EQ(person->GetPosition(), 3);
  EXPECT_EQ(person->GetSelectedRecordIndex(), -1);
}

TEST_F(TableContextTest, RecordStatesNestAndAnEmptyStackIsRefused) {
  using StackOp = bool (VDBTableContext::*)();
  for (StackOp op : {&VDBTableContext::RestoreRecordState, &VDBTableContext::SwapRecordState,
                     &VDBTableContext::DropRecordState})
    EXPECT_FALSE((person->*op)());

  person->SelectAllRecords(0);
  person->GotoSelectedRecord(1, 0);
  VDBRecord* saved = person->GetCurrentRecord();
  nexa::uWORD count = person->GetRecordChangeCount();
  ASSERT_TRUE(person->SaveRecordState());
  EXPECT_FALSE(person->HasCurrentRecord());
  EXPECT_EQ(person->GetSelectedRecordIndex(), 1);
  person->GotoSelectedRecord(2, 0);
  ASSERT_TRUE(person->SwapRecordState());
  EXPECT_EQ(person->GetCurrentRecord(), saved);
  ASSERT_TRUE(person->SwapRecordState());
  EXPECT_EQ(person->GetLoadedRecordNumber(), people[2]);
  ASSERT_TRUE(person->RestoreRecordState());
  EXPECT_EQ(person->GetCurrentRecord(), saved);
  EXPECT_EQ(person->GetSelectedRecordIndex(), 1);
  EXPECT_EQ(person->GetRecordChangeCount(), count);
  EXPECT_FALSE(person->DropRecordState());
}

TEST_F(TableContextTest, APoppedRecordKeepsItsChangesAndCanBeSaved) {
  EXPECT_FALSE(person->PopRecord());
  EXPECT_FALSE(person->PushRecord());
  person->SelectAllRecords(0);
  VString name("changed");
  ASSERT_EQ(person->GetCurrentRecord()->SetFieldText(kName, name), 0);
  ASSERT_TRUE(person->PushRecord());
  person->GotoSelectedRecord(2, 0);
  ASSERT_TRUE(person->PopRecord());
  EXPECT_EQ(person->GetLoadedRecordNumber(), people[0]);
  EXPECT_EQ(person->GetSelectedRecordIndex(), 2);  // the position does not move
  EXPECT_FALSE(person->IsCurrentRecordReadOnly());
  ASSERT_TRUE(person->SaveCurrentRecord(0));
  VError err;
  auto stored = engine->RetainTable(1)->LoadRecord(people[0], false, base->GetEngineContext(), err);
  EXPECT_EQ(stored->GetFieldValue(kName)->GetString(), name);
}

TEST_F(TableContextTest, DeletingTheCurrentRecordFollowsTheMode) {
  person->SelectAllRecords(0);
  person->GotoSelectedRecord(1, 0);
  EXPECT_TRUE(person->DeleteCurrentRecord(0));  // the loaded record is the selected one
  EXPECT_FALSE(person->HasCurrentRecord());
  EXPECT_EQ(person->GetSelectedRecordIndex(), 1);
  EXPECT_EQ(person->GetSelectionCount(), 2);  // the deleted record leaves the selection in every mode
  EXPECT_EQ(person->GetSelectedRecordNumber(1), people[2]);
  EXPECT_EQ(person->CountRecordsInTable(), 2);

  person->GotoSelectedRecord(0, 0);
  person->GotoRecordNumber(people[2], 0);  // loaded, but not the one at the position
  EXPECT_TRUE(person->DeleteCurrentRecord(2));
  EXPECT_EQ(person->GetCurrentSelection(), nullptr);
  EXPECT_EQ(person->CountRecordsInTable(), 1);

  person->SelectAllRecords(0);
  sLONG changes = person->GetSelectionChangeCount();
  EXPECT_TRUE(person->DeleteSelectedRecord(0, 1));
  EXPECT_EQ(person->GetSelectionCount(), 0);
  EXPECT_GT(person->GetSelectionChangeCount(), changes);
}

TEST_F(TableContextTest, ARecordDeletedByNumberLeavesTheSelectionAndThePositionFollows) {
  person->SelectAllRecords(0);
  person->GotoSelectedRecord(2, 0);
  EXPECT_TRUE(person->DeleteRecordNumber(people[0]));
  EXPECT_EQ(person->GetSelectionCount(), 2);
  EXPECT_EQ(person->GetSelectedRecordIndex(), 1);
  EXPECT_EQ(person->GetSelectedRecordNumber(1), people[2]);
  EXPECT_EQ(person->GetLoadedRecordNumber(), people[2]);
}

TEST_F(TableContextTest, AVoidContextAnswersAsAnEmptyTable) {
  VDBQzTableProxy proxy(nullptr);
  VDBTableContext* context = base->GetTableContext(&proxy, true);
  ASSERT_NE(dynamic_cast<VDBTableContext_void*>(context), nullptr);
  EXPECT_EQ(base->GetTableContext(&proxy, false), context);
  EXPECT_TRUE(context->GotoSelectedRecord(-1, 0));
  EXPECT_FALSE(context->GotoSelectedRecord(0, 0));
  EXPECT_TRUE(context->SaveCurrentRecord(0));
  EXPECT_FALSE(context->DeleteAllRecords());
  EXPECT_EQ(context->GetSequenceNumber(), -1);
  EXPECT_EQ(context->GetSelectedRecordNumber(0), -1);
  EXPECT_TRUE(context->IsPastLastSelected());
  Cell cell;
  EXPECT_FALSE(context->ComputeStatisticOnSelection(kAge, kStat_Count, cell.get()));
  EXPECT_EQ(cell.c.type, VT_UNDEFINED);
}

TEST_F(TableContextTest, StatisticsWithoutSelectionGiveTheNeutralAnswers) {
  struct Case {
    sLONG field, kind;
    bool answer;
    uint8_t type;
  };
  const Case cases[] = {
      {kName, kStat_Count, true, VT_LONGINT},          // count of nothing, whatever the field
      {kScore, kStat_Sum, true, VT_REAL},
      {kAge, kStat_Average, true, VT_REAL},
      {kAge, kStat_StandardDeviation, true, VT_BOOLEAN},  // left as it was
      {kName, kStat_Sum, false, VT_UNDEFINED},
  };
  for (const Case& c : cases) {
    Cell cell;
    cell.c.type = VT_BOOLEAN;
    EXPECT_EQ(person->VDBTableContext::ComputeStatistic(c.field, c.kind, nullptr, cell.get()), c.answer);
    EXPECT_EQ(cell.c.type, c.type) << c.field << " " << c.kind;
  }
}

}  // namespace
}  // namespace records_test
