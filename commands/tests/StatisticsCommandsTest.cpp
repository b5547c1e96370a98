// Statistics over a field of the selection, an array, and the totals of a print job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/tests/MethodAnswers.h"
#include "commands/tests/RecordFixtures.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "reports/VPrintingAccumulateContext.h"

namespace {

const char* kStatisticsCommandsShop = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Shop" uuid="5A1E0C0DE0000000000000000000B101">
  <table name="Invoice">
    <field name="total" type="6"/>
    <field name="label" type="10" limiting_length="20"/>
    <field name="count" type="4"/>
  </table>
</base>)";

constexpr nexa::sLONG kInvoice = 1, kTotal = 1, kCount = 3;

class StatisticsCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.IsOpen()) << db.Problems(); }
  // Invoices of totals 2, 4 and 9 (sum 15, squares 101, sample variance 13), all selected.
  void AddThreeInvoices() {
    for (double total : {2.0, 4.0, 9.0}) ASSERT_TRUE(AddNumericRecord(db, kInvoice, {{kTotal, total}}));
    db.Table(kInvoice)->SelectAllRecords(0);
  }
  // OK as a command would leave it, before a run that should change it.
  void SetOK(bool flag) { db.LanguageContext()->SetOK(flag); }
  double Run(const std::string& text) { return RunMethod(db, text); }
  DatabaseCommandRunner db{kStatisticsCommandsShop};
};

struct StatisticCase {
  const char* function;
  double expected;
};

const StatisticCase kStatistics[] = {
    {"Sum", 15},      {"Average", 5},         {"Max", 9},           {"Min", 2},
    {"Variance", 13}, {"Sum of squares", 101}, {"Standard deviation", 3.605551275463989},
};

TEST_F(StatisticsCommandsTest, EachKindOverTheSelectionAndOverAnArray) {
  AddThreeInvoices();
  for (const StatisticCase& c : kStatistics) {
    const std::string name = c.function;
    ASSERT_EQ(Run("vField:=" + name + "([Invoice]total)"), 0) << name;
    EXPECT_NEAR(db.Number("vField"), c.expected, 1e-9) << name;
    ASSERT_EQ(Run("Real array(aT;3)\raT{1}:=2\raT{2}:=9\raT{3}:=4\rvArray:=" + name + "(aT)"), 0) << name;
    EXPECT_NEAR(db.Number("vArray"), c.expected, 1e-9) << name;
  }
  // Commands 1 to 4 say how it went.
  SetOK(false);
  ASSERT_EQ(Run("vS:=Sum(aT)\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  SetOK(false);
  ASSERT_EQ(Run("vS:=Min([Invoice]total)\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
}

TEST_F(StatisticsCommandsTest, TooFewRecordsGiveZeroNotADivisionByZero) {
  // An empty selection: the table context answers that it computed nothing; the result is 0.
  ASSERT_TRUE(AddNumericRecord(db, kInvoice, {{kTotal, 7}}));
  db.Table(kInvoice)->ReduceSelection(0);
  SetOK(true);
  ASSERT_EQ(Run("vS:=Sum([Invoice]total)\rvType:=Type of(vS)\rvV:=Variance([Invoice]total)"), 0);
  EXPECT_EQ(db.Number("vS"), 0);
  EXPECT_EQ(db.Number("vType"), VT_REAL);
  EXPECT_EQ(db.Number("vV"), 0);
  // One record: a variance and a deviation need two.
  ASSERT_TRUE(db.Table(kInvoice)->AddRecordToSelection(1));
  ASSERT_EQ(Run("vV:=Variance([Invoice]total)\rvD:=Standard deviation([Invoice]total)\rvQ:=Sum of squares([Invoice]total)"),
            0);
  EXPECT_EQ(db.Number("vV"), 0);
  EXPECT_EQ(db.Number("vD"), 0);
  EXPECT_EQ(db.Number("vQ"), 49);
  // Equal values: rounding never makes the variance negative (nor the deviation not a number).
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(AddNumericRecord(db, kInvoice, {{kTotal, 0.1}}));
  db.Table(kInvoice)->ReduceSelection(0);
  ASSERT_TRUE(db.Table(kInvoice)->AddRecordToSelection(2));
  ASSERT_TRUE(db.Table(kInvoice)->AddRecordToSelection(3));
  ASSERT_EQ(Run("vD:=Standard deviation([Invoice]total)"), 0);
  EXPECT_EQ(db.Number("vD"), 0);
}

TEST_F(StatisticsCommandsTest, WrongKindsOfParameter) {
  AddThreeInvoices();
  struct Case {
    const char* script;
    double error;
  } cases[] = {
      // A text array has no sum: the array's error, as for an expected two-dimensional array.
      {"Text array(aTexts;2)\rvR:=Sum(aTexts)\rvOK:=OK", 52},
      // A deviation of a field that is not numeric.
      {"vR:=Standard deviation([Invoice]label)", 28},
      // A variable that is not an array, for the commands that need a field or an array.
      {"vPlain:=3\rvR:=Variance(vPlain)", 52},
  };
  SetOK(true);
  for (const Case& c : cases) EXPECT_EQ(Run(c.script), c.error) << c.script;
  EXPECT_EQ(db.Number("vOK"), 0);
  // A plain variable outside printing: nothing accumulated, nothing computed.
  SetOK(true);
  ASSERT_EQ(Run("vPlain:=3\rvR:=Sum(vPlain)\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vR"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
  // A longint field converts like any number.
  ASSERT_TRUE(AddNumericRecord(db, kInvoice, {{kCount, 5}}));
  ASSERT_EQ(Run("vR:=Sum([Invoice]count)"), 0);
  EXPECT_EQ(db.Number("vR"), 5);
}

TEST_F(StatisticsCommandsTest, WhilePrintingTheTotalsOfThePrintedRecordsAnswer) {
  AddThreeInvoices();
  VDBTableContext* invoices = db.Table(kInvoice);
  SetProcessPrinting(true);
  VPrintingAccumulateContext* totals = GetPrintingAccumulateContext(true);
  ASSERT_NE(totals, nullptr);
  VariableReference vX;
  const uint8_t name[] = {2, 'v', 'X'};
  ASSERT_TRUE(db.LanguageContext()->MakeVariableReference(kScopeProcess, name, -1, &vX));
  totals->AccumulateField(kInvoice, kTotal);
  totals->AccumulateVariable(vX);
  // Only the first two invoices are printed; vX is 10 then 30.
  for (nexa::sLONG index : {0, 1}) {
    ASSERT_TRUE(invoices->GotoSelectedRecord(index, 0));
    db.SetNumber("vX", 10 + 20 * index);
    totals->AccumulateRecord(db.LanguageContext());
  }
  ASSERT_EQ(Run("vS:=Sum([Invoice]total)\rvA:=Average(vX)\rvV:=Variance([Invoice]total)\rvOK:=OK"), 0);
  SetProcessPrinting(false);
  EXPECT_EQ(db.Number("vS"), 6);
  EXPECT_EQ(db.Number("vA"), 20);
  EXPECT_EQ(db.Number("vV"), 2);
  EXPECT_EQ(db.Number("vOK"), 1);
  // The job's end drops its totals: the selection answers again.
  EXPECT_EQ(GetPrintingAccumulateContext(false), nullptr);
  ASSERT_EQ(Run("vS:=Sum([Invoice]total)"), 0);
  EXPECT_EQ(db.Number("vS"), 15);
}

// A field that no print declared for accumulation (a total shown in a printed header or break)
// is summed over its selection, as on screen, rather than read as nothing accumulated.
TEST_F(StatisticsCommandsTest, WhilePrintingAFieldNotAccumulatedAnswersOverTheSelection) {
  AddThreeInvoices();
  SetProcessPrinting(true);
  ASSERT_NE(GetPrintingAccumulateContext(true), nullptr);
  ASSERT_EQ(Run("vS:=Sum([Invoice]total)\rvA:=Average([Invoice]total)\rvV:=Variance([Invoice]total)\rvOK:=OK"), 0);
  SetProcessPrinting(false);
  EXPECT_EQ(db.Number("vS"), 15);
  EXPECT_EQ(db.Number("vA"), 5);
  EXPECT_EQ(db.Number("vV"), 13);
  EXPECT_EQ(db.Number("vOK"), 1);
}

}  // namespace
