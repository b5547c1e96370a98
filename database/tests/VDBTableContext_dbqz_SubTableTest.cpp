#include "database/VDBTableContext_dbqz_SubTable.h"

#include <cmath>

#include "database/tests/RecordTestSupport.h"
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
