// Sorting the selection by fields and by formulas, checked against reference sorts; statistics
// and distinct values over the selection.
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <random>

#include "database/TableProxyHelpers.h"
#include "database/tests/RecordTestSupport.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/values/VDataSource_proxy.h"

namespace records_test {
namespace {

class OrderSelectionTest : public RecordFixture {
 protected:
  // People with generated names mixing case and accents, in a shuffled selection.
  std::vector<std::pair<sLONG, std::u16string>> AddNamedPeople(int count) {
    static const char16_t* stems[] = {u"\u00e9cole", u"Ecole", u"ecole", u"\u00c9clair", u"zebra", u"Z\u00e8bre",
                                      u"apple", u"\u00c4pfel", u"b\u00e6r", u"Bar", u"\u00f8st", u"ost"};
    std::mt19937 random(7);
    std::vector<std::pair<sLONG, std::u16string>> people;
    VRefPtr<CDBQzTable> table = engine->RetainTable(1);
    for (int i = 0; i < count; ++i) {
      std::u16string name = stems[random() % std::size(stems)];
      if (random() % 2) name += char16_t(u'a' + random() % 3);
      sLONG n = storex_test::AddRecord(*table, base->GetEngineContext(),
                                       {DBQzValue::String(VString(name.c_str())), Int(sLONG(random() % 5)),
                                        DBQzValue::FromReal(0), DBQzValue(), Int(1000 + i)});
      people.push_back({n, name});
    }
    std::shuffle(people.begin(), people.end(), random);
    return people;
  }

  void SelectInOrder(const std::vector<sLONG>& records) {
    VRefPtr<CDBQzSelection> selection = engine->RetainTable(1)->NewSelection();
    selection->Assign(records);
    Table(1)->SetCurrentSelection(selection.Get());
  }

  // A formula line: 1000 % 7.
  static std::unique_ptr<VTokenBlock> ConstantFormula() {
    VQzFormulaBuilder builder;
    uint8_t thousand[8] = {2, 0, 9, 0, 0xE8, 0x03, 0, 0};
    uint8_t seven[8] = {2, 0, 9, 0, 7, 0, 0, 0};
    builder.AppendToken(thousand);
    builder.AppendOperator(17);
    builder.AppendToken(seven);
    auto block = std::make_unique<VTokenBlock>();
    // Room first: GCC 12 warns of a false overrun (-Warray-bounds) on a regrowth here.
    block->reserve(size_t(kTokenBlockHeaderSize) + size_t(builder.GetUsedLength()));
    block->resize(kTokenBlockHeaderSize, 0);
    (*block)[2] = 3;  // tokens
    block->insert(block->end(), builder.GetTokens(), builder.GetTokens() + builder.GetUsedLength());
    return block;
  }
};

TEST_F(OrderSelectionTest, TextOrderFollowsTheDatabaseCollationAndKeepsTiesInPlace) {
  auto people = AddNamedPeople(300);
  std::vector<sLONG> order;
  for (auto& p : people) order.push_back(p.first);
  SelectInOrder(order);

  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(engine->GetCollator().GetLocale().c_str(), &status);
  ASSERT_TRUE(U_SUCCESS(status));
  ucol_setStrength(collator, UCOL_PRIMARY);  // case and diacritics ignored, as in queries
  for (bool ascending : {true, false}) {
    auto reference = people;
    std::stable_sort(reference.begin(), reference.end(), [&](const auto& a, const auto& b) {
      UCollationResult r = ucol_strcoll(collator, a.second.data(), int32_t(a.second.size()), b.second.data(),
                                        int32_t(b.second.size()));
      return ascending ? r == UCOL_LESS : r == UCOL_GREATER;
    });
    SelectInOrder(order);
    VSortLines lines;
    ASSERT_TRUE(lines.AddField(GetTableProxy(1), kName, ascending ? 1 : 0, 0));
    ASSERT_TRUE(Table(1)->OrderSelection(&lines));
    std::vector<sLONG> expected;
    for (auto& p : reference) expected.push_back(p.first);
    EXPECT_EQ(Table(1)->GetCurrentSelection()->GetRecords(), expected) << ascending;
  }
  ucol_close(collator);
}

TEST_F(OrderSelectionTest, FormulaLinesAreStable) {
  // Formulas run in the current process.
  SetCurrentTaskUser(process.get());
  struct StReset {
    ~StReset() { SetCurrentTaskUser(nullptr); }
  } reset;
  auto people = AddNamedPeople(200);
  std::vector<sLONG> order;
  for (auto& p : people) order.push_back(p.first);
  // The interpreter reads no field yet, so the formula's key is the same for every record:
  // a stable sort leaves the selection as it was, and a field line before it decides alone.
  std::map<sLONG, sLONG> age;
  for (sLONG n : order) {
    Table(1)->GotoRecordNumber(n, kLoad_ReadOnly);
    Cell cell;
    Table(1)->GetCurrentRecord()->GetFieldValue(kAge, 0, cell.get());
    age[n] = cell.get()->u.longint;
  }
  struct Case {
    const char* what;
    bool fieldFirst;
  };
  for (const Case& c : {Case{"formula alone", false}, Case{"field, then formula", true}}) {
    SelectInOrder(order);
    VSortLines lines;
    if (c.fieldFirst) {
      ASSERT_TRUE(lines.AddField(GetTableProxy(1), kAge, 1, 0));
    }
    ASSERT_TRUE(lines.AddFormula(database.Get(), ConstantFormula(), 1, 0));
    ASSERT_TRUE(lines.HasFormulaLine());
    ASSERT_TRUE(Table(1)->OrderSelection(&lines)) << c.what;
    std::vector<sLONG> expected = order;
    if (c.fieldFirst) {
      std::stable_sort(expected.begin(), expected.end(), [&](sLONG a, sLONG b) { return age[a] < age[b]; });
    }
    EXPECT_EQ(Table(1)->GetCurrentSelection()->GetRecords(), expected) << c.what;
  }
}

// A spent compiled line (its block gone with the code that gave it) refuses the sort, which runs
// nothing and leaves the selection as it was.
TEST_F(OrderSelectionTest, ASpentCompiledLineRefusesTheSortAndLeavesTheSelection) {
  auto people = AddNamedPeople(20);
  std::vector<sLONG> order;
  for (auto it = people.rbegin(); it != people.rend(); ++it) order.push_back(it->first);
  SelectInOrder(order);
  VSortLines lines;
  ASSERT_TRUE(lines.AddField(GetTableProxy(1), kAge, 1, 0));
  const std::vector<uint8_t> block(32, 0);
  ASSERT_TRUE(lines.AddCompiledFormula(block.data(), block.size(), 1));
  lines.SpendCompiledFormulas();
  EXPECT_FALSE(Table(1)->OrderSelection(&lines));
  EXPECT_EQ(Table(1)->GetCurrentSelection()->GetRecords(), order);
}

TEST_F(OrderSelectionTest, StatisticsAndDistinctValuesOfTheSelection) {
  AddPeople(4);  // ages 20..23, scores 0..3
  Table(1)->SelectAllRecords(0);
  CDBQzSelection* selection = Table(1)->GetCurrentSelection();
  struct Case {
    sLONG kind;
    sLONG field;
    double value;  // NaN: answers false with an undefined cell
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {kStat_Sum, kAge, 86},     {kStat_Average, kScore, 1.5}, {kStat_Maximum, kAge, 23}, {kStat_Minimum, kAge, 20},
      {kStat_SumOfSquares, kScore, 14}, {kStat_Count, kAge, 4}, {kStat_StandardDeviation, kAge, none},
      {kStat_Variance, kAge, none},
  };
  for (const Case& c : cases) {
    Cell cell;
    bool done = Table(1)->ComputeStatistic(c.field, c.kind, selection, cell.get());
    if (std::isnan(c.value)) {
      EXPECT_FALSE(done) << c.kind;
      EXPECT_EQ(cell.get()->type, VT_UNDEFINED) << c.kind;
      continue;
    }
    ASSERT_TRUE(done) << c.kind;
    double got = cell.get()->type == VT_REAL ? cell.get()->u.real : double(cell.get()->u.longint);
    EXPECT_DOUBLE_EQ(got, c.value) << c.kind;
  }

  VDataSource_array array(VT_ARRAY_LONGINT, 0);
  storex_test::AddRecord(*engine->RetainTable(1), base->GetEngineContext(), {Str("dup"), Int(21), DBQzValue::FromReal(0), DBQzValue(), Int(999)});
  Table(1)->SelectAllRecords(0);
  ASSERT_TRUE(Table(1)->DistinctValues(kAge, &array));
  ASSERT_EQ(array.GetCount(), 4);
  for (sLONG i = 1; i <= 4; ++i) {
    sLONG value = 0;
    array.GetLongElement(i, &value);
    EXPECT_EQ(value, 19 + i);
  }
}

}  // namespace
}  // namespace records_test
