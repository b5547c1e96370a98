#include "language/interpreter/OperatorTable.h"

#include <gtest/gtest.h>

#include <cmath>

#include "language/values/ValueConversions.h"
#include "platform/fundus/VString.h"

namespace {

ValueCell Real(double v) {
  ValueCell c;
  c.type = VT_REAL;
  c.u.real = v;
  return c;
}
ValueCell OperatorLong(int32_t v) {
  ValueCell c;
  c.type = VT_LONGINT;
  c.u.longint = v;
  return c;
}
ValueCell Long8(int64_t v) {
  ValueCell c;
  c.type = VT_LONG8;
  c.u.long8 = v;
  return c;
}
ValueCell Time(int32_t v) {
  ValueCell c;
  c.type = VT_TIME;
  c.u.time = v;
  return c;
}
ValueCell Bool(bool v) {
  ValueCell c;
  c.type = VT_BOOLEAN;
  c.u.boolean = v;
  return c;
}
ValueCell Date(int d, int m, int y) {
  ValueCell c;
  c.type = VT_DATE;
  c.u.date = DateRecord{nexa::sWORD(d), nexa::sWORD(m), nexa::sWORD(y)};
  return c;
}
ValueCell Text(const char* t) {
  ValueCell c;
  StringToTextCell(nexa::VString(t), &c);
  return c;
}
ValueCell Undefined() {
  ValueCell c;
  c.type = VT_UNDEFINED;
  return c;
}

struct Outcome {
  nexa::sWORD code;
  ValueCell value;
};

Outcome Apply(ValueCell left, ValueCell right, uint8_t op, bool negate = false) {
  Outcome out;
  out.code = ApplyOperator(&left, &right, op, negate, &out.value, nullptr);
  ClearValueCell(&left);
  ClearValueCell(&right);
  return out;
}

double AsReal(const ValueCell& c) {
  double v = NAN;
  ValueCellToReal(&c, &v, true);
  return v;
}

// Arithmetic across the numeric type pairs; shifts by 32 give 0.
TEST(OperatorTable, ArithmeticAndWideShiftsAcrossTypePairs) {
  struct Case {
    const char* name;
    ValueCell left, right;
    uint8_t op;
    uint8_t type;
    double value;
  } cases[] = {
      {"-7 % 2", OperatorLong(-7), OperatorLong(2), kOpModulo, VT_LONGINT, -1},
      {"7.4 % 2", Real(7.4), OperatorLong(2), kOpModulo, VT_REAL, 1},
      {"minimum \\ -1 wraps", OperatorLong(INT32_MIN), OperatorLong(-1), kOpIntegerDivide, VT_LONGINT, double(INT32_MIN)},
      {"1 << 32", OperatorLong(1), OperatorLong(32), kOpShiftLeft, VT_LONGINT, 0},
      {"1 << 31", OperatorLong(1), OperatorLong(31), kOpShiftLeft, VT_LONGINT, double(INT32_MIN)},
      {"-1 >> 28 is logical", OperatorLong(-1), OperatorLong(28), kOpShiftRight, VT_LONGINT, 15},
      {"1 << 33.0 (real rounded)", OperatorLong(1), Real(33), kOpShiftLeft, VT_LONGINT, 0},
      {"1 << -31 (modulo 32)", OperatorLong(1), OperatorLong(-31), kOpShiftLeft, VT_LONGINT, 2},
      {"set bit 40", OperatorLong(5), OperatorLong(40), kOpSetBit, VT_LONGINT, 5},
      {"set bit 1", OperatorLong(5), OperatorLong(1), kOpSetBit, VT_LONGINT, 7},
      {"clear bit 0", OperatorLong(5), OperatorLong(0), kOpClearBit, VT_LONGINT, 4},
      {"longint + long8", OperatorLong(1), Long8(2), kOpPlus, VT_LONG8, 3},
      {"longint + real", OperatorLong(1), Real(0.5), kOpPlus, VT_REAL, 1.5},
      {"longint wraps", OperatorLong(INT32_MAX), OperatorLong(1), kOpPlus, VT_LONGINT, double(INT32_MIN)},
      {"real \\ real floors", Real(-7), Real(2), kOpIntegerDivide, VT_REAL, -4},
      {"time + time", Time(60), Time(30), kOpPlus, VT_TIME, 90},
      {"time * number", Time(60), OperatorLong(2), kOpMultiply, VT_REAL, 120},
      {"date - date", Date(1, 1, 2001), Date(31, 12, 2000), kOpMinus, VT_REAL, 1},
      // By 0: "/" gives the infinity, integer division and the remainder 0, without an error.
      {"longint % 0", OperatorLong(7), OperatorLong(0), kOpModulo, VT_LONGINT, 0},
      {"longint \\ 0", OperatorLong(7), OperatorLong(0), kOpIntegerDivide, VT_LONGINT, 0},
      {"longint / 0", OperatorLong(7), OperatorLong(0), kOpDivide, VT_REAL, INFINITY},
      {"-longint / 0", OperatorLong(-7), OperatorLong(0), kOpDivide, VT_REAL, -INFINITY},
      {"real % 0", Real(7), Real(0), kOpModulo, VT_REAL, 0},
      {"real % 0.4 (rounds to 0)", Real(7), Real(0.4), kOpModulo, VT_REAL, 0},
      {"real \\ 0", Real(7), Real(0), kOpIntegerDivide, VT_REAL, 0},
      {"real / 0", Real(7), Real(0), kOpDivide, VT_REAL, INFINITY},
      {"longint % real 0", OperatorLong(7), Real(0), kOpModulo, VT_REAL, 0},
      {"long8 % 0", Long8(7), Long8(0), kOpModulo, VT_LONG8, 0},
      {"long8 \\ longint 0", Long8(7), OperatorLong(0), kOpIntegerDivide, VT_LONG8, 0},
      {"long8 / 0", Long8(7), Long8(0), kOpDivide, VT_REAL, INFINITY},
      {"time % 0", Time(7), Time(0), kOpModulo, VT_TIME, 0},
      {"time \\ 0", Time(7), Time(0), kOpIntegerDivide, VT_TIME, 0},
      {"time / 0", Time(7), Time(0), kOpDivide, VT_REAL, INFINITY},
  };
  for (Case& c : cases) {
    Outcome out = Apply(c.left, c.right, c.op);
    EXPECT_EQ(out.code, 0) << c.name;
    EXPECT_EQ(out.value.type, c.type) << c.name;
    EXPECT_EQ(AsReal(out.value), c.value) << c.name;
  }
}

TEST(OperatorTable, ErrorCodesForOperatorsTheTypesDoNotTake) {
  struct Case {
    const char* name;
    ValueCell left, right;
    uint8_t op;
    nexa::sWORD code;
  } cases[] = {
      {"long8 << 32", Long8(1), Long8(32), kOpShiftLeft, 12},
      {"real & real", Real(1), Real(2), kOpScaleHorizontal, 12},
      {"true + false", Bool(true), Bool(false), kOpPlus, 11},
      {"text - text", Text("a"), Text("b"), kOpMinus, 13},
      {"date * date", Date(1, 1, 2001), Date(1, 1, 2001), kOpMultiply, 14},
      {"date * number", Date(1, 1, 2001), OperatorLong(2), kOpMultiply, 15},
      {"undefined + 1", Undefined(), OperatorLong(1), kOpPlus, 15},
      // Only the first operand of an expression takes the place of an undefined value so far.
      {"undefined * 2", Undefined(), OperatorLong(2), kOpMultiply, 15},
      {"undefined * text", Undefined(), Text("x"), kOpMultiply, 15},
      {"text + number", Text("a"), OperatorLong(1), kOpPlus, 15},
      {"boolean = number", Bool(true), OperatorLong(1), kOpEqual, 15},
  };
  for (Case& c : cases) {
    Outcome out = Apply(c.left, c.right, c.op);
    EXPECT_EQ(out.code, c.code) << c.name;
    EXPECT_EQ(out.value.type, VT_UNDEFINED) << c.name;
  }
}

TEST(OperatorTable, ComparisonsAndBooleans) {
  struct Case {
    const char* name;
    ValueCell left, right;
    uint8_t op;
    bool expected;
  } cases[] = {
      {"reals within precision are equal", Real(1), Real(1 + 1e-7), kOpEqual, true},
      {"and then not less", Real(1), Real(1 + 1e-7), kOpLess, false},
      {"and not greater", Real(1 + 1e-7), Real(1), kOpGreater, false},
      {"less", Real(1), Real(2), kOpLess, true},
      {"true & false", Bool(true), Bool(false), kOpAnd, false},
      {"true | false", Bool(true), Bool(false), kOpOr, true},
      {"bit 2 of 5", OperatorLong(5), OperatorLong(2), kOpTestBit, true},
      {"bit 40 of -1", OperatorLong(-1), OperatorLong(40), kOpTestBit, false},
      {"texts equal without case", Text("abc"), Text("ABC"), kOpEqual, true},
      {"texts ordered", Text("abc"), Text("abd"), kOpLess, true},
      {"word found", Text("the quick fox"), Text("quick"), kOpModulo, true},
      {"word part not found", Text("the quick fox"), Text("qui"), kOpModulo, false},
      {"dates", Date(31, 12, 2000), Date(1, 1, 2001), kOpLess, true},
  };
  for (Case& c : cases) {
    Outcome out = Apply(c.left, c.right, c.op);
    ASSERT_EQ(out.code, 0) << c.name;
    ASSERT_EQ(out.value.type, VT_BOOLEAN) << c.name;
    EXPECT_EQ(out.value.u.boolean != 0, c.expected) << c.name;
  }
}

TEST(OperatorTable, NegationAndFirstOperand) {
  ValueCell five = OperatorLong(5);
  Outcome out;
  out.code = StartWithOperand(&five, true, &out.value);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.value.type, VT_LONGINT);
  EXPECT_EQ(out.value.u.longint, -5);
  ValueCell x = Text("x");
  Outcome text;
  text.code = StartWithOperand(&x, true, &text.value);
  EXPECT_EQ(text.value.type, VT_UNITEXT);
  ClearValueCell(&text.value);
  ClearValueCell(&x);
}

TEST(OperatorTable, TextRepetitionAndConcatenation) {
  Outcome out = Apply(Text("ab"), OperatorLong(3), kOpMultiply);
  nexa::VString s;
  TextCellToString(&out.value, s);
  EXPECT_EQ(s.ToUTF8(), "ababab");
  ClearValueCell(&out.value);
  out = Apply(Text("ab"), OperatorLong(0), kOpMultiply);
  TextCellToString(&out.value, s);
  EXPECT_TRUE(s.IsEmpty());
  ClearValueCell(&out.value);
  out = Apply(Text("ab"), Text("cd"), kOpPlus);
  TextCellToString(&out.value, s);
  EXPECT_EQ(s.ToUTF8(), "abcd");
  ClearValueCell(&out.value);
}

TEST(OperatorTable, LegacyTextsOutsideUnicodeMode) {
  ValueCell result;
  RepeatLegacyText(&result, 20000, "ab", 2);
  EXPECT_EQ(result.type, VT_TEXT);
  nexa::VString s;
  TextCellToString(&result, s);
  EXPECT_EQ(s.GetLength(), 32000);
  ClearValueCell(&result);
  RepeatLegacyText(&result, -1, "ab", 2);
  TextCellToString(&result, s);
  EXPECT_TRUE(s.IsEmpty());
  ClearValueCell(&result);
}

}  // namespace
