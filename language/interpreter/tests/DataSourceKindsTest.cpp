#include <gtest/gtest.h>

#include "LanguageTestSupport.h"
#include "app/base/VQzLocalizationManager.h"
#include "language/interpreter/VDataSource_expression.h"
#include "language/interpreter/VDataSource_parameter.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VString.h"

using language_test::LanguageFixture;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

using DataSourceKindsTest = LanguageFixture;

ValueCell KindCell(uint8_t type) {
  ValueCell cell;
  cell.type = type;
  cell.marker = 0;
  return cell;
}

// The formula evaluator of the tests: the number of evaluations, or an error.
int gEvaluations = 0;
sWORD gError = 0;
sWORD CountingEvaluator(calcblock&, VQzTokens*, ValueCell* result) {
  ++gEvaluations;
  result->type = VT_LONGINT;
  result->u.longint = gEvaluations;
  return gError;
}

}  // namespace

TEST_F(DataSourceKindsTest, AParameterKeepsItsKindOnceDeclared) {
  VDBLanguageContext* context = NewProcess(1)->GetLanguageContext();
  ValueCell cells[3] = {KindCell(VT_UNDEFINED), KindCell(VT_LONGINT), KindCell(VT_UNDEFINED)};
  cells[1].u.longint = 5;
  calcblock block(context, nullptr);
  block.SetParameters(2, cells);

  auto* first = new VDataSource_parameter(&block, 1, 0);
  EXPECT_EQ(first->GetLanguageContext(), context);
  sLONG value = 0;
  EXPECT_EQ(first->GetLong(&value), 0);
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(first->CanChangeType());
  EXPECT_EQ(first->SetReal(2.5), 0);
  EXPECT_EQ(cells[1].type, VT_REAL);

  EXPECT_EQ(first->DeclareParameter(VT_LONGINT, 0), 0);
  EXPECT_EQ(cells[1].type, VT_LONGINT);
  EXPECT_EQ(cells[1].u.longint, 3);
  EXPECT_FALSE(first->CanChangeType());
  EXPECT_EQ(first->SetReal(7.9), kErrWrongKind);
  EXPECT_EQ(cells[1].marker, 1);  // the declared byte survives the write
  EXPECT_EQ(first->DeclareParameter(VT_ARRAY_LONGINT, 0), kErrBadCount);
  first->Release();

  auto* beyond = new VDataSource_parameter(&block, 3, 0);
  EXPECT_EQ(beyond->GetLong(&value), kErrNoTarget);
  EXPECT_EQ(beyond->SetLong(1), kErrNoTarget);
  EXPECT_FALSE(beyond->CanChangeType());
  EXPECT_EQ(beyond->DeclareParameter(VT_LONGINT, 0), kErrNoTarget);
  beyond->Release();
  for (ValueCell& cell : cells) ClearValueCell(&cell);
}

TEST_F(DataSourceKindsTest, AnExpressionEvaluatesOnceUntilToldItChanged) {
  VDBLanguageContext* context = NewProcess(1)->GetLanguageContext();
  gEvaluations = 0;
  gError = 0;
  SetFormulaEvaluator(CountingEvaluator);
  VQzTokens* tokens = NewEmptyTokens();
  auto* expression = new VDataSource_expression(context, nullptr, tokens, false, 0);
  tokens->Release();  // the data source keeps its own copy

  sLONG value = 0;
  EXPECT_EQ(expression->GetLong(&value), 0);
  EXPECT_EQ(expression->GetLong(&value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(expression->GetStamp(), 1u);
  expression->ValueChanged();
  EXPECT_EQ(expression->GetStamp(), 2u);
  EXPECT_EQ(expression->GetLong(&value), 0);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(expression->SetLong(9), kErrNotAssignable);

  VDataSource* clone = expression->Clone();
  EXPECT_EQ(clone->GetStamp(), 0u);
  EXPECT_EQ(clone->GetLong(&value), 0);
  EXPECT_EQ(value, 3);
  clone->Release();
  expression->Release();

  gError = 12;
  auto* failing = new VDataSource_expression(context, nullptr, nullptr, true, 0);
  VString text;
  EXPECT_EQ(failing->GetString(text), 0);
  VString expected;
  GetIndexedStringOrRef(852, 2, expected);
  expected.AppendLong(12);
  EXPECT_EQ(text, expected);
  EXPECT_EQ(failing->GetEvaluationError(nullptr), 12);
  failing->Release();
  SetFormulaEvaluator(nullptr);
}
