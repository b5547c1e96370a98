#pragma once
// Every binary operation of interpreted code: the value accumulated so far (left) combined with
// the next operand (right) by an operator code, after the right operand's optional negation.
#include "language/values/ValueCell.h"

class IInterpreterContext;

// The precision of real comparisons without a context to ask.
inline constexpr double kDefaultPrecision = 1e-6;

enum OperatorCode : uint8_t {
  kOpPlus = 0,
  kOpMinus = 1,
  kOpDivide = 2,
  kOpMultiply = 3,
  kOpLess = 4,
  kOpGreater = 5,
  kOpEqual = 6,
  kOpNotEqual = 7,
  kOpAnd = 8,
  kOpOr = 9,
  kOpPower = 10,
  kOpLessOrEqual = 11,
  kOpGreaterOrEqual = 12,
  kOpPlusMinus = 13,
  kOpScaleHorizontal = 14,
  kOpScaleVertical = 15,
  kOpIntegerDivide = 16,
  kOpModulo = 17,
  kOpExclusiveOr = 18,
  kOpTilde = 19,
  kOpShiftRight = 20,
  kOpShiftLeft = 21,
  kOpSetBit = 22,
  kOpClearBit = 23,
  kOpTestBit = 24,
};

// Result codes besides 0.
enum : nexa::sWORD {
  kOpErrMemory = -108,
  kOpErrBooleans = 11,
  kOpErrNumbers = 12,
  kOpErrTexts = 13,
  kOpErrDates = 14,
  kOpErrTypes = 15,
  kOpErrTextTooLong = 27,
  kOpErrPictures = 70,
};

// The result cell is made undefined first and holds the result on success. The right cell may
// be changed by the negation and by conversions; the caller clears both operands afterwards.
// The context gives the real comparison precision and the text mode (none: 1e-6 and Unicode).
nexa::sWORD ApplyOperator(ValueCell* left, ValueCell* right, uint8_t op, bool negate, ValueCell* result,
                          IInterpreterContext* context);
// The first operand of an expression (negated when asked) as the value so far: a copy of it.
// Only there does an undefined value so far take the operand; an operator given an undefined
// left operand anywhere else is error 15, as for every other kind it cannot combine.
nexa::sWORD StartWithOperand(ValueCell* right, bool negate, ValueCell* result);

// The frequent pair of numbers (reals and longints, any mix) combined by an arithmetic or a
// comparison operator straight into `left`, as ApplyOperator would give it; `*err` is its error
// code (left undefined then). False, with nothing changed, for any other pair or operator.
bool CombineNumbersInPlace(ValueCell* left, const ValueCell* right, uint8_t op, bool negate,
                           IInterpreterContext* context, nexa::sWORD* err);

// The bytes repeated count times as a legacy text of at most 32000 bytes.
void RepeatLegacyText(ValueCell* result, nexa::sLONG count, const void* bytes, nexa::sLONG length);
// The characters repeated count times as a Unicode text.
void RepeatUnicodeText(ValueCell* result, nexa::sLONG count, const nexa::UniChar* characters, nexa::sLONG length);
