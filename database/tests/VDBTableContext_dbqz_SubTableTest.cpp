#include "database/VDBTableContext_dbqz_SubTable.h"

#include <algorithm>
#include <cmath>

#include "database/RemoteSubrecords.h"
#include "database/VDBRecord.h"
#include "database/tests/RecordTestSupport.h"
#include "platform/fundus/VPtrStream.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "platform/storex/CDBQzSubtableValue.h"

namespace records_test {
namespace {

class SubTableTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    people = AddPeople(2);
    VRefPtr<CDBQzTable> lines = engine->RetainTable(2);
    for (int i = 1; i <= 3; ++i)
      storex_test::AddRecord(*lines, base->GetEngineContext(), {Int(i), DBQzValue::FromReal(10.0 * i), Int(people[0])});
    person = Table(1);
    lineProxy = database->GetTableProxy(1)->GetSlot(kLines)->subtable;
    sub = dynamic_cast<VDBTableContext_dbqz_SubTable*>(base->GetTableContext(lineProxy, true));
    ASSERT_NE(sub, nullptr);
  }

  sLONG Qty() {
    Cell cell;
    sub->GetCurrentRecord()->GetFieldValue(kQty, 0, cell.get());
    return cell.c.u.longint;
  }

  sLONG StoredLines(sLONG owner) {
    auto reader = NewBaseContextForProcess(database.Get(), nullptr, nullptr);
    VDBTableContext* parent = Table(1, reader.Get());
    parent->GotoRecordNumber(owner, kLoad_ReadOnly);
    return reader->GetTableContext(lineProxy, true)->CountRecordsInTable();
  }

  std::vector<sLONG> people;
  VDBTableContext_dbqz_Table* person = nullptr;
  VDBQzTableProxy* lineProxy = nullptr;
  VDBTableContext_dbqz_SubTable* sub = nullptr;
};

TEST_F(SubTableTest, WithoutAParentRecordThereIsNothing) {
  EXPECT_EQ(sub->GetSubtableValue(), nullptr);
  EXPECT_EQ(sub->CountRecordsInTable(), 0);
  EXPECT_EQ(sub->GetSelectionCount(), 0);
  EXPECT_FALSE(sub->GotoSelectedRecord(0, 0));
  EXPECT_FALSE(sub->GotoRecordNumber(0, 0));
  EXPECT_FALSE(sub->AddNewRecord());
  EXPECT_TRUE(sub->IsPastLastSelected());
  Cell cell;
  EXPECT_FALSE(sub->ComputeStatisticOnSelection(kPrice, kStat_Count, cell.get()));
}

TEST_F(SubTableTest, TheParentsRecordDecidesThePosition) {
  sLONG changes = sub->GetSelectionChangeCount();
  ASSERT_TRUE(person->GotoRecordNumber(people[0], 0));
  EXPECT_EQ(sub->GetSelectionCount(), 3);
  EXPECT_EQ(sub->GetPosition(), 1);
  EXPECT_FALSE(sub->HasCurrentRecord());
  EXPECT_NE(sub->GetSelectionChangeCount(), changes);

  ASSERT_TRUE(sub->GotoSelectedRecord(1, 0));
  EXPECT_EQ(Qty(), 2);
  VDBRecord* loaded = sub->GetCurrentRecord();
  ASSERT_TRUE(sub->GotoSelectedRecord(1, 0));
  EXPECT_EQ(sub->GetCurrentRecord(), loaded);  // the same subrecord keeps its object
  ASSERT_TRUE(sub->GotoNextSelectedRecord(0));
  EXPECT_EQ(Qty(), 3);
  EXPECT_TRUE(sub->GotoNextSelectedRecord(0));
  EXPECT_TRUE(sub->IsPastLastSelected());

  changes = sub->GetSelectionChangeCount();
  ASSERT_TRUE(person->GotoRecordNumber(people[1], 0));
  EXPECT_EQ(sub->GetPosition(), 0);
  EXPECT_EQ(sub->GetSelectionCount(), 0);
  EXPECT_NE(sub->GetSelectionChangeCount(), changes);
}

TEST_F(SubTableTest, SubrecordsAreWrittenWithTheirParent) {
  ASSERT_TRUE(person->GotoRecordNumber(people[1], 0));
  ASSERT_TRUE(sub->AddNewRecord());
  EXPECT_EQ(sub->GetPosition(), 1);
  Cell qty;
  qty.c.type = VT_LONGINT;
  qty.c.u.longint = 9;
  ASSERT_EQ(sub->GetCurrentRecord()->SetFieldValue(kQty, qty.get(), 0), 0);
  EXPECT_TRUE(person->IsCurrentRecordModified(false));
  ASSERT_TRUE(person->SaveCurrentRecord(0));
  EXPECT_EQ(StoredLines(people[1]), 1);

  ASSERT_TRUE(person->GotoRecordNumber(people[0], 0));
  ASSERT_TRUE(sub->GotoSelectedRecord(0, 0));
  EXPECT_TRUE(sub->DeleteCurrentRecord(0));
  EXPECT_EQ(sub->GetSelectionCount(), 2);
  EXPECT_EQ(StoredLines(people[0]), 3);  // not before the parent is saved
  ASSERT_TRUE(person->SaveCurrentRecord(0));
  EXPECT_EQ(StoredLines(people[0]), 2);
}

TEST_F(SubTableTest, StatisticsNeverDivideByZero) {
  ASSERT_TRUE(person->GotoRecordNumber(people[0], 0));
  CDBQzSubtableValue* value = sub->GetSubtableValue();
  struct Case {
    std::vector<sLONG> selection;  // subrecord numbers; prices 10, 20, 30
    double sum, average, maximum, minimum, squares, variance;
  };
  const Case cases[] = {
      {{1, 2, 3}, 60, 20, 30, 10, 1400, 100},
      {{2}, 20, 20, 20, 20, 400, 0},
      {{}, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(value->SetSelection(c.selection), VE_OK);
    SCOPED_TRACE(c.selection.size());
    const std::pair<sLONG, double> expected[] = {
        {kStat_Sum, c.sum},          {kStat_Average, c.average},   {kStat_Maximum, c.maximum},
        {kStat_Minimum, c.minimum},  {kStat_SumOfSquares, c.squares}, {kStat_Variance, c.variance},
        {kStat_StandardDeviation, std::sqrt(c.variance)},
    };
    for (const auto& [kind, result] : expected) {
      Cell cell;
      ASSERT_TRUE(sub->ComputeStatisticOnSelection(kPrice, kind, cell.get())) << kind;
      ASSERT_EQ(cell.c.type, VT_REAL);
      EXPECT_DOUBLE_EQ(cell.c.u.real, result) << kind;
    }
    Cell count;
    ASSERT_TRUE(sub->ComputeStatisticOnSelection(kPrice, kStat_Count, count.get()));
    EXPECT_EQ(count.c.type, VT_LONGINT);
    EXPECT_EQ(count.c.u.longint, sLONG(c.selection.size()));
  }
}

TEST_F(SubTableTest, SortingAndRunningAStatementOverTheSubrecords) {
  ASSERT_TRUE(person->GotoRecordNumber(people[0], 0));
  VSortLines lines;
  ASSERT_TRUE(lines.AddField(lineProxy, kPrice, 0, 0));  // descending
  ASSERT_TRUE(sub->OrderSelection(&lines));
  ASSERT_TRUE(sub->GotoFirstSelectedRecord(0));
  EXPECT_EQ(Qty(), 3);

  // The statement (here the evaluator's stand-in: qty times ten, on the block's table) runs on
  // each subrecord in turn; the context ends on the first one.
  static VDBTableContext_dbqz_SubTable* running;
  running = sub;
  SetFormulaEvaluator([](calcblock& block, VQzTokens*, ValueCell*) -> sWORD {
    EXPECT_EQ(block.GetCallOption(), 3);
    EXPECT_EQ(block.GetTableProxy(), running->GetTableProxy());
    Cell qty;
    VDBRecord* r = running->GetCurrentRecord();
    r->GetFieldValue(kQty, 0, qty.get());
    qty.c.u.longint *= 10;
    return sWORD(r->SetFieldValue(kQty, qty.get(), 0));
  });
  VQzTokens* statement = NewEmptyTokens();
  sub->GotoLastSelectedRecord(0);
  EXPECT_TRUE(sub->ApplyToSelection(language, statement));
  EXPECT_EQ(sub->GetSelectedRecordIndex(), 0);
  EXPECT_EQ(Qty(), 30);
  EXPECT_FALSE(sub->ApplyToSelection(nullptr, statement));
  SetFormulaEvaluator([](calcblock&, VQzTokens*, ValueCell*) -> sWORD { return -1; });
  EXPECT_FALSE(sub->ApplyToSelection(language, statement));  // an error stops the loop
  SetFormulaEvaluator(nullptr);
  statement->Release();
  ASSERT_TRUE(person->SaveCurrentRecord(0));
  Cell sum;
  ASSERT_TRUE(sub->ComputeStatisticOnSelection(kQty, kStat_Sum, sum.get()));
  EXPECT_EQ(sum.c.u.real, 60);
}

}  // namespace
}  // namespace records_test

namespace records_test {
namespace {

sLONG QtyOf(CDBQzSubtableValue& value, sLONG number) {
  VError err;
  VRefPtr<CDBQzRecord> record = value.GetSubrecord(number, err);
  const DBQzValue* qty = record ? record->GetFieldValue(kQty) : nullptr;
  return qty ? sLONG(qty->GetInteger()) : -1;
}

}  // namespace

// What a server sends of a record's subrecords becomes held subrecords on the client; what the
// client changed there goes back and the server writes it with the parent.
TEST_F(SubTableTest, SubrecordsGoToAClientAndTheirChangesComeBack) {
  ASSERT_TRUE(person->GotoRecordNumber(people[0], 0));
  auto* served = dynamic_cast<VDBRecord_dbqz*>(person->GetCurrentRecord());
  ASSERT_NE(served, nullptr);
  VPtrStream sent;
  sent.OpenWriting();
  PutAllSubrecords(&sent, *served);
  sent.CloseWriting();

  // The client's stand-in of the parent, in a context of its own.
  auto client = NewBaseContextForProcess(database.Get(), nullptr, nullptr);
  VDBTableContext* clientPerson = Table(1, client.Get());
  VRefPtr<CDBQzRecord> parent =
      CDBQzRecord::NewRemote(engine->RetainTable(1).Get(), client->GetEngineContext(), people[0], false);
  HeldSubtables held;
  VConstPtrStream in(sent.GetDataPtr(), sent.GetDataSize());
  in.OpenReading();
  ASSERT_TRUE(ReadHeldSubrecords(&in, *parent, held));
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].first, kLines);
  CDBQzSubtableValue& value = *held[0].second;
  EXPECT_TRUE(value.IsHeld());
  EXPECT_FALSE(value.IsModified());
  ASSERT_EQ(value.CountAll(), 3);
  EXPECT_EQ(QtyOf(value, 1), 1);
  EXPECT_EQ(QtyOf(value, 3), 3);
  EXPECT_NE(value.Save(people[0]), VE_OK);  // never written here

  // Change the second, delete the first, add one.
  VError err;
  value.GetSubrecord(2, err)->SetFieldValue(kQty, Int(20));
  ASSERT_EQ(value.DeleteSelected(1), VE_OK);
  VRefPtr<CDBQzRecord> added = value.AddNew(err);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->IsNew());
  added->SetFieldValue(kQty, Int(9));
  auto holder = VRefPtr<VDBRecord_dbqz>::Adopt(new VDBRecord_dbqz(clientPerson, parent.Get()));
  AdoptHeldSubrecords(*holder, held);
  EXPECT_TRUE(holder->HasModifiedSubtables());
  VPtrStream back;
  back.OpenWriting();
  ASSERT_TRUE(PutChangedSubrecords(&back, *holder));
  back.CloseWriting();

  VConstPtrStream changes(back.GetDataPtr(), back.GetDataSize());
  changes.OpenReading();
  ASSERT_TRUE(ApplySubrecords(&changes, *served));
  ASSERT_TRUE(person->SaveCurrentRecord(0));
  EXPECT_EQ(StoredLines(people[0]), 3);
  auto reader = NewBaseContextForProcess(database.Get(), nullptr, nullptr);
  ASSERT_TRUE(Table(1, reader.Get())->GotoRecordNumber(people[0], kLoad_ReadOnly));
  auto* stored = dynamic_cast<VDBRecord_dbqz*>(Table(1, reader.Get())->GetCurrentRecord());
  VValue* read = nullptr;
  ASSERT_EQ(stored->GetEngineFieldValue(kLines, 0, &read), 0);
  auto* lines = dynamic_cast<CDBQzSubtableValue*>(read);
  ASSERT_NE(lines, nullptr);
  std::vector<sLONG> quantities;
  for (sLONG n = 1; n <= lines->CountAll(); ++n) quantities.push_back(QtyOf(*lines, n));
  std::sort(quantities.begin(), quantities.end());
  EXPECT_EQ(quantities, (std::vector<sLONG>{3, 9, 20}));
}

// A list that names a subrecord the record does not have changes nothing.
TEST_F(SubTableTest, SubrecordsFromAClientNamingAnotherRecordAreRefused) {
  ASSERT_TRUE(person->GotoRecordNumber(people[0], 0));
  auto* served = dynamic_cast<VDBRecord_dbqz*>(person->GetCurrentRecord());
  VPtrStream sent;
  sent.OpenWriting();
  sent.PutLong(1);
  sent.PutLong(kLines);
  sent.PutLong(1);
  sent.PutLong(424242);
  sent.PutLong(0);
  sent.CloseWriting();
  VConstPtrStream in(sent.GetDataPtr(), sent.GetDataSize());
  in.OpenReading();
  EXPECT_FALSE(ApplySubrecords(&in, *served));
  EXPECT_FALSE(served->HasModifiedSubtables());
}

}  // namespace records_test
