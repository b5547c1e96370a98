#include "language/interpreter/qzMethodRunner.h"

#include <gtest/gtest.h>

#include "language/interpreter/VStandaloneLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/tests/MethodFixture.h"
#include "language/values/ValueConversions.h"

using nexa::VString;

namespace {

VStandaloneLanguageContext* gContext = nullptr;
IInterpreterContext* CurrentContext() { return gContext; }

class MethodRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    gContext = &fContext;
    SetCurrentInterpreterContextProvider(CurrentContext);
    // $0:=$1*$2, and the text parameter with "!" into <>seen.
    DefineMethod(fContext, "Scale", {L().Param(0).Assign().Param(1).Op(kOpMultiply).Param(2),
                                     L().Inter("seen").Assign().Param(3).Op(kOpPlus).Str("!")});
  }
  void TearDown() override {
    SetCurrentInterpreterContextProvider(nullptr);
    gContext = nullptr;
  }
  VStandaloneLanguageContext fContext;
};

TEST_F(MethodRunner, RunsAProjectMethodByNameWithParametersAndResult) {
  _qzMethodRunner runner;
  ASSERT_TRUE(runner.SetMethodName(VString("scale")));  // names ignore case
  VLanguageParameterList list(4, VT_REAL);
  list.SetLong(1, 6);
  list.SetReal(2, 1.5);
  list.SetString(3, VString("hi"));
  ASSERT_TRUE(runner.Run(list));
  EXPECT_EQ(list.GetReal(0), 9.0);
  EXPECT_EQ(list.GetLong(0), 9);
  EXPECT_EQ(VariableText(fContext, "seen"), "hi!");
}

TEST_F(MethodRunner, UnknownMethodsAndDatabaseMethodsDoNotRun) {
  _qzMethodRunner runner;
  EXPECT_FALSE(runner.SetMethodName(VString("Nowhere")));
  VLanguageParameterList list(1, VT_REAL);
  EXPECT_FALSE(runner.Run(list));
  EXPECT_FALSE(runner.SetMethodNumber(0));
}

TEST(LanguageParameterList, TypedCellsConvertOrKeepTheirKind) {
  VLanguageParameterList empty(0, VT_REAL);
  empty.SetLong(0, 7);
  EXPECT_EQ(empty.GetLong(0), 0);
  EXPECT_EQ(empty.GetCells(), nullptr);

  VLanguageParameterList list(3, VT_REAL);
  list.SetLong(0, 7);
  EXPECT_EQ(list.GetCells()[0].type, VT_REAL);
  EXPECT_EQ(list.GetReal(0), 7.0);
  list.SetBoolean(1, true);
  EXPECT_EQ(list.GetLong(1), 1);
  list.SetString(2, VString("abc"));
  list.SetLong(2, 5);  // a number does not convert into a text cell, which stays as it was
  VString s;
  list.GetString(2, s);
  EXPECT_EQ(s.ToUTF8(), "abc");
  list.GetString(9, s);
  EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
