// Searches into selections, sets, named selections and counts; formulas into engine queries.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <functional>

#include "database/EngineQueryBuilder.h"
#include "database/TableProxyHelpers.h"
#include "database/VNamedSelection.h"
#include "database/VNamedSetOperations.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "database/tests/RecordTestSupport.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/values/VDataSource.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueConversions.h"

namespace records_test {
namespace {

using Item = CDBQzQuery::Item;

// A variable that only remembers the count it receives.
class CountSink : public VDataSource {
 public:
  CountSink() : VDataSource(0) {}
  sWORD SetLong(sLONG value) override {
    received = value;
    return 0;
  }
  VDataSource* Clone() const override { return new CountSink; }
  sLONG received = -1;
};

void AppendLong(VQzFormulaBuilder& builder, int32_t value) {
  uint8_t token[8] = {kTokenConstant, 0, kTokenLongint, 0};
  std::memcpy(token + 4, &value, 4);
  builder.AppendToken(token);
}

class QueryTest : public RecordFixture {
 protected:
  VRefPtr<CDBQzQuery> Build(VQzFormulaBuilder& builder) {
    Handle line = builder.NewTokenHandle();
    VRefPtr<CDBQzQuery> query = BuildEngineQueryFromFormula(language, line, 0, nullptr, engine->RetainTable(1).Get());
    DisposeHandleIfAny(line);
    return query;
  }

  static std::vector<Item::Kind> Kinds(const CDBQzQuery& query) {
    std::vector<Item::Kind> kinds;
    for (const auto& item : query.GetItems()) kinds.push_back(item.kind);
    return kinds;
  }

  // age = value, in the lines of the query editor.
  static void AgeEquals(VQueryLines& lines, sLONG age) {
    lines.AddLine(GetTableProxy(1), kAge, 1, 0, DBQzValue::Integer(age));
  }

  std::vector<sLONG> Selected(sLONG table = 1) {
    CDBQzSelection* selection = Table(table)->GetCurrentSelection();
    return selection ? selection->GetRecords() : std::vector<sLONG>{};
  }
};

TEST_F(QueryTest, ConjunctionsGroupTheirPartsAndParenthesesNest) {
  // age > 20 | (age = 30 & small = 4)
  VQzFormulaBuilder builder;
  builder.AppendFieldReference(1, kAge);
  builder.AppendOperator(5);
  AppendLong(builder, 20);
  builder.AppendOperator(9);
  builder.AppendSimpleToken(kTokenOpenParenthesis);
  builder.AppendFieldReference(1, kAge);
  builder.AppendOperator(6);
  AppendLong(builder, 30);
  builder.AppendOperator(8);
  builder.AppendFieldReference(0, kSmall);
  builder.AppendOperator(6);
  AppendLong(builder, 4);
  builder.AppendSimpleToken(kTokenCloseParenthesis);
  VRefPtr<CDBQzQuery> query = Build(builder);
  ASSERT_TRUE(query);
  // group(A), or, group(group(B), and, C)
  std::vector<Item::Kind> expected = {Item::kOpen, Item::kCriterion, Item::kClose, Item::kConjunction,
                                      Item::kOpen, Item::kOpen,      Item::kCriterion, Item::kClose,
                                      Item::kConjunction, Item::kCriterion, Item::kClose};
  EXPECT_EQ(Kinds(*query), expected);
  const auto& items = query->GetItems();
  EXPECT_EQ(items[3].conjunction, DB_Or);
  EXPECT_EQ(items[8].conjunction, DB_And);
  EXPECT_EQ(items[1].op, DB_Greater);
  EXPECT_EQ(items[9].field->GetNumber(), kSmall);
}

TEST_F(QueryTest, ComparisonsTranslateOrBecomeExpressions) {
  struct Case {
    const char* what;
    std::vector<uint8_t> operators;  // between the age field and the right operand
    bool rightIsField;
    Item::Kind kind;
    DBQzOperator op;
  };
  const Case cases[] = {
      {"single =", {6}, false, Item::kCriterion, DB_Equal},
      {"doubled =", {6, 6}, false, Item::kCriterion, DB_EqualStrict},
      {"doubled #", {7, 7}, false, Item::kCriterion, DB_NotEqualStrict},
      {"<=", {11}, false, Item::kCriterion, DB_LowerOrEqual},
      {"keyword on a number", {17}, false, Item::kExpression, DB_Equal},
      {"two fields of the table", {6}, true, Item::kExpression, DB_Equal},
  };
  for (const Case& c : cases) {
    VQzFormulaBuilder builder;
    builder.AppendFieldReference(1, kAge);
    for (uint8_t op : c.operators) builder.AppendOperator(op);
    if (c.rightIsField)
      builder.AppendFieldReference(1, kSmall);
    else
      AppendLong(builder, 7);
    VRefPtr<CDBQzQuery> query = Build(builder);
    ASSERT_TRUE(query) << c.what;
    ASSERT_EQ(query->GetItems().size(), 1u) << c.what;
    EXPECT_EQ(query->GetItems()[0].kind, c.kind) << c.what;
    if (c.kind == Item::kCriterion) {
      EXPECT_EQ(query->GetItems()[0].op, c.op) << c.what;
    }
  }
}

TEST_F(QueryTest, UnbalancedOrEmptyFormulasBuildNoQuery) {
  VQzFormulaBuilder closeFirst;
  closeFirst.AppendFieldReference(1, kAge);
  closeFirst.AppendOperator(6);
  AppendLong(closeFirst, 1);
  closeFirst.AppendSimpleToken(kTokenCloseParenthesis);
  EXPECT_FALSE(Build(closeFirst));
  VQzFormulaBuilder danglingOr;
  danglingOr.AppendFieldReference(1, kAge);
  danglingOr.AppendOperator(6);
  AppendLong(danglingOr, 1);
  danglingOr.AppendOperator(9);
  EXPECT_FALSE(Build(danglingOr));
}

TEST_F(QueryTest, AFormulaWithoutAFieldOnTheLeftRunsForEachRecord) {
  std::vector<sLONG> people = AddPeople(4);
  for (int32_t right : {1, 2}) {
    // 1 = right: no criterion of the engine, the interpreter answers it for each record.
    VQzFormulaBuilder builder;
    AppendLong(builder, 1);
    builder.AppendOperator(6);
    AppendLong(builder, right);
    VQueryLines lines;
    lines.SetFormula(builder.NewTokenHandle());
    VRefPtr<CDBQzQuery> query = BuildEngineQueryFromQueryLines(language, lines, engine->RetainTable(1).Get());
    ASSERT_TRUE(query);
    EXPECT_EQ(Kinds(*query), std::vector<Item::Kind>{Item::kExpression});
    VQuerySettings settings;
    ASSERT_TRUE(Table(1)->QueryByFormula(language, &lines, &settings));
    EXPECT_EQ(Selected(), right == 1 ? people : std::vector<sLONG>{}) << right;
  }
}

TEST_F(QueryTest, SearchModesCombineWithTheSelection) {
  std::vector<sLONG> people = AddPeople(5);
  struct Case {
    nexa::uBYTE mode;
    std::vector<sLONG> found;
  };
  const Case cases[] = {
      {kSearchIn_Table, {people[2]}},
      {kSearchIn_Selection, {}},  // 22 is not among the selected records
      {kSearchIn_SelectionCombined, {}},
      {kSearchIn_TableAddedToSelection, {people[0], people[1], people[2]}},
  };
  for (const Case& c : cases) {
    VDBTableContext_dbqz_Table* table = Table(1);
    VRefPtr<CDBQzSelection> start = table->GetEngineTable()->NewSelection();
    start->Assign({people[0], people[1]});
    table->SetCurrentSelection(start.Get());
    VQueryLines lines;
    AgeEquals(lines, 22);
    VQuerySettings settings;
    settings.SetSearchIn(c.mode);
    EXPECT_TRUE(table->QueryByFormula(language, &lines, &settings)) << int(c.mode);
    EXPECT_EQ(Selected(), c.found) << int(c.mode);
    EXPECT_EQ(table->GetLoadedRecordNumber(), c.found.empty() ? -1 : c.found.front()) << int(c.mode);
  }
}

TEST_F(QueryTest, WithinAMissingSelectionNothingIsSearchedAndTheRecordIsUnloaded) {
  std::vector<sLONG> people = AddPeople(3);
  VDBTableContext_dbqz_Table* table = Table(1);
  ASSERT_TRUE(table->GotoRecordNumber(people[1], 0));
  table->SetCurrentSelection(nullptr);
  VQueryLines lines;
  AgeEquals(lines, 21);
  VQuerySettings settings;
  settings.SetSearchIn(kSearchIn_Selection);
  EXPECT_TRUE(table->QueryByFormula(language, &lines, &settings));
  EXPECT_EQ(table->GetCurrentSelection(), nullptr);
  EXPECT_EQ(table->GetLoadedRecordNumber(), -1);
}

TEST_F(QueryTest, ARecordLimitBoundsEveryDestination) {
  AddPeople(10);
  VQueryLines lines;
  lines.AddLine(GetTableProxy(1), kAge, 4, 0, DBQzValue::Integer(20));  // age >= 20: all ten
  VQuerySettings toSelection;
  toSelection.SetRecordLimit(3);
  ASSERT_TRUE(Table(1)->QueryByFormula(language, &lines, &toSelection));
  EXPECT_EQ(Selected().size(), 3u);

  auto sink = VRefPtr<CountSink>::Adopt(new CountSink);
  VQuerySettings toCount;
  toCount.SetRecordLimit(3);
  toCount.SetDestination(kQueryTo_Variable, VString("ignored"), sink.Get());
  std::vector<sLONG> before = Selected();
  ASSERT_TRUE(Table(1)->QueryByFormula(language, &lines, &toCount));
  EXPECT_EQ(sink->received, 3);
  EXPECT_EQ(Selected(), before) << "a count leaves the selection alone";

  VQuerySettings toSet;
  toSet.SetRecordLimit(3);
  toSet.SetDestination(kQueryTo_NamedSet, VString("found"), nullptr);
  ASSERT_TRUE(Table(1)->QueryByFormula(language, &lines, &toSet));
  nexa::sLONG8 count = 0;
  EXPECT_EQ(CountNamedSet(language, VString("found"), &count), 0);
  EXPECT_EQ(count, 3);

  VQuerySettings toNamedSelection;
  toNamedSelection.SetDestination(kQueryTo_NamedSelection, VString("sel"), nullptr);
  ASSERT_TRUE(Table(1)->QueryByFormula(language, &lines, &toNamedSelection));
  VRefPtr<VNamedSelection> named = GetNamedSelection(language, VString("sel"));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->CountRecords(), 10);
}

TEST_F(QueryTest, QueryEditorContainsPutsTheValueBetweenWildcards) {
  VQueryLines lines;
  lines.AddLine(GetTableProxy(1), kName, 7, 0, DBQzValue::String(VString("3")));
  VRefPtr<CDBQzQuery> query = BuildEngineQueryFromQueryLines(language, lines, engine->RetainTable(1).Get());
  ASSERT_TRUE(query);
  ASSERT_EQ(query->GetItems().size(), 1u);
  EXPECT_EQ(query->GetItems()[0].op, DB_Equal);
  EXPECT_EQ(query->GetItems()[0].value.GetString(), VString("@3@"));
  VQueryLines unknown;
  unknown.AddLine(GetTableProxy(1), kName, 11, 0, DBQzValue::String(VString("3")));
  EXPECT_FALSE(BuildEngineQueryFromQueryLines(language, unknown, engine->RetainTable(1).Get()));
}

TEST_F(QueryTest, AnArrayOfTextsMatchesAsTheQueryEqualsDoes) {
  std::vector<sLONG> people = AddPeople(12);
  VDataSource_array array(VT_ARRAY_UNITEXT, 2);
  ASSERT_EQ(array.SetTextElement(1, VString("P2")), 0);
  ASSERT_EQ(array.SetTextElement(2, VString("p1@")), 0);
  VQuerySettings settings;
  ASSERT_TRUE(Table(1)->QueryWithArray(language, kName, &array, &settings));
  EXPECT_EQ(Selected(), (std::vector<sLONG>{people[1], people[2], people[10], people[11]}));
  VDataSource_array empty(VT_ARRAY_UNITEXT, 0);
  ASSERT_TRUE(Table(1)->QueryWithArray(language, kName, &empty, &settings));
  EXPECT_EQ(Selected(), std::vector<sLONG>{});
  EXPECT_FALSE(Table(1)->QueryWithArray(language, 99, &array, &settings)) << "no such field";
}

TEST_F(QueryTest, FindInFieldAnswersTheFirstRecordAndItsValue) {
  std::vector<sLONG> people = AddPeople(4);
  Cell wanted, found;
  StringToTextCell(VString("P2"), wanted.get());  // case does not matter
  sLONG record = -2;
  EXPECT_TRUE(Table(1)->FindInField(kName, wanted.get(), false, found.get(), &record));
  EXPECT_EQ(record, people[2]);
  VString text;
  ASSERT_TRUE(TextCellToString(found.get(), text));
  EXPECT_EQ(text, VString("p2"));
  Cell missing;
  StringToTextCell(VString("nobody"), missing.get());
  EXPECT_FALSE(Table(1)->FindInField(kName, missing.get(), false, nullptr, &record));
  EXPECT_EQ(record, -1);
}

TEST_F(QueryTest, CombiningIntoTheSecondSetTakesTheDifferenceInPlace) {
  std::vector<sLONG> people = AddPeople(5);
  VRefPtr<CDBQzSet> a = CDBQzSet::New(1), b = CDBQzSet::New(1);
  for (int i : {0, 1, 2}) a->Add(people[i]);
  for (int i : {1, 4}) b->Add(people[i]);
  ASSERT_EQ(StoreSetAsNamedSet(language, VString("A"), 1, a.Get(), -1, -1), 0);
  ASSERT_EQ(StoreSetAsNamedSet(language, VString("B"), 1, b.Get(), -1, -1), 0);
  ASSERT_EQ(CombineNamedSets(language, kCombine_Difference, VString("A"), VString("B"), VString("B")), 0);
  VRefPtr<VNamedSet> result = GetNamedSet(language, VString("B"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->GetEngineSet(), b.Get()) << "no copy";
  EXPECT_EQ(result->GetEngineSet()->ToVector(), (std::vector<sLONG>{people[0], people[2]}));

  struct Case {
    sLONG operation;
    const char* result;
    std::vector<int> members;
  };
  for (const Case& c : {Case{kCombine_Intersection, "I", {1}}, Case{kCombine_Union, "U", {0, 1, 2, 4}},
                        Case{kCombine_Difference, "D", {0, 2}}}) {
    VRefPtr<CDBQzSet> fresh = CDBQzSet::New(1);
    for (int i : {1, 4}) fresh->Add(people[i]);
    StoreSetAsNamedSet(language, VString("B"), 1, fresh.Get(), -1, -1);
    ASSERT_EQ(CombineNamedSets(language, c.operation, VString("A"), VString("B"), VString(c.result)), 0);
    std::vector<sLONG> expected;
    for (int i : c.members) expected.push_back(people[i]);
    EXPECT_EQ(GetNamedSet(language, VString(c.result))->GetEngineSet()->ToVector(), expected) << c.result;
  }
  StoreSetAsNamedSet(language, VString("T"), 4, CDBQzSet::New(4).Get(), -1, -1);
  EXPECT_EQ(CombineNamedSets(language, kCombine_Union, VString("A"), VString("T"), VString("A")), kSetErr_OtherTable);
  EXPECT_EQ(CombineNamedSets(language, kCombine_Union, VString("A"), VString("none"), VString("A")), kSetErr_NoSuchSet);
}

TEST_F(QueryTest, ACutNamedSelectionCanBeUsedOnce) {
  std::vector<sLONG> people = AddPeople(3);
  VDBTableContext_dbqz_Table* table = Table(1);
  table->SelectAllRecords(0);
  CDBQzSelection* original = table->GetCurrentSelection();
  ASSERT_EQ(CutNamedSelection(language, VString("cut"), 1), 0);
  EXPECT_EQ(table->GetCurrentSelection(), nullptr);
  EXPECT_EQ(UseNamedSelection(language, VString("cut"), true), 0);
  EXPECT_EQ(table->GetCurrentSelection(), original) << "the selection itself comes back";
  EXPECT_EQ(table->GetLoadedRecordNumber(), people[0]);
  EXPECT_EQ(UseNamedSelection(language, VString("cut"), true), kSelectionErr_NoSuchSelection);
}

TEST_F(QueryTest, ACopiedNamedSelectionStaysApartFromTheTable) {
  std::vector<sLONG> people = AddPeople(3);
  VDBTableContext_dbqz_Table* table = Table(1);
  table->SelectAllRecords(0);
  ASSERT_EQ(CopyNamedSelection(language, VString("<>copy"), 1), 0);
  table->ReduceSelection(1);
  for (int use = 0; use < 2; ++use) {
    EXPECT_EQ(UseNamedSelection(language, VString(u"\u25CAcopy"), false), 0);
    EXPECT_EQ(Selected(), people);
    table->ReduceSelection(0);
  }
  EXPECT_EQ(ClearNamedSelection(language, VString("<>copy")), 0);
  EXPECT_EQ(ClearNamedSelection(language, VString("<>copy")), kSelectionErr_NoSuchToClear);
}

// A table the engine cannot read (here its data table is gone from the data file) tells nothing of
// the records deleted since a set or a named selection was made: used then, it keeps them all.
TEST_F(QueryTest, ASetOrNamedSelectionUsedWhenItsTableCannotBeReadKeepsAllItsRecords) {
  std::vector<sLONG> people = AddPeople(3);
  VDBTableContext_dbqz_Table* table = Table(1);
  table->SelectAllRecords(0);
  ASSERT_EQ(StoreSelectionAsNamedSet(language, VString("set"), 1, table->GetCurrentSelection(), people[1], 1), 0);
  ASSERT_EQ(CopyNamedSelection(language, VString("copied"), 1), 0);
  ASSERT_EQ(CutNamedSelection(language, VString("cut"), 1), 0);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dir.File("d.QZD").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(other, "DROP TABLE t1", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  struct Case {
    const char* name;
    std::function<sWORD()> use;
  };
  const Case cases[] = {
      {"set", [&] { return UseNamedSet(language, VString("set"), false, nullptr, nullptr); }},
      {"named selection", [&] { return UseNamedSelection(language, VString("copied"), false); }},
      {"cut named selection", [&] { return UseNamedSelection(language, VString("cut"), false); }},
  };
  for (const Case& c : cases) {
    table->SetCurrentSelection(nullptr);
    EXPECT_EQ(c.use(), 0) << c.name;
    EXPECT_EQ(Selected(), people) << c.name;
  }
}

}  // namespace
}  // namespace records_test
