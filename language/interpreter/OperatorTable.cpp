#include "language/interpreter/OperatorTable.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "language/interpreter/IInterpreterContext.h"
#include "language/values/LegacyText.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VString.h"
#include "runtime/DateRecord.h"
#include "runtime/LegacyUtilities.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::VString;

namespace {

void SetReal(ValueCell* r, double v) {
  r->type = VT_REAL;
  r->u.real = v;
}
void SetLong(ValueCell* r, sLONG v) {
  r->type = VT_LONGINT;
  r->u.longint = v;
}
void SetLong8(ValueCell* r, sLONG8 v) {
  r->type = VT_LONG8;
  r->u.long8 = v;
}
void SetBool(ValueCell* r, bool v) {
  r->type = VT_BOOLEAN;
  r->u.boolean = v ? 1 : 0;
}
void SetTime(ValueCell* r, sLONG v) {
  r->type = VT_TIME;
  r->u.time = v;
}

bool IsNumber(uint8_t t) { return t == VT_REAL || t == VT_LONGINT || t == VT_LONG8; }
bool IsText(uint8_t t) { return t == VT_TEXT || t == VT_FIXED_STRING || t == VT_UNITEXT; }
bool IsBitOperator(uint8_t op) {
  return op == kOpAnd || op == kOpOr || op == kOpExclusiveOr || (op >= kOpShiftRight && op <= kOpTestBit);
}

double AsReal(const ValueCell* c) {
  switch (c->type) {
    case VT_REAL:
      return c->u.real;
    case VT_LONGINT:
      return c->u.longint;
    case VT_LONG8:
      return double(c->u.long8);
    case VT_TIME:
      return c->u.time;
    default:
      return 0.0;
  }
}

sLONG WrapAdd(sLONG a, sLONG b) { return sLONG(uint32_t(a) + uint32_t(b)); }
sLONG WrapSub(sLONG a, sLONG b) { return sLONG(uint32_t(a) - uint32_t(b)); }
sLONG WrapMul(sLONG a, sLONG b) { return sLONG(uint32_t(a) * uint32_t(b)); }
sLONG8 WrapAdd8(sLONG8 a, sLONG8 b) { return sLONG8(uint64_t(a) + uint64_t(b)); }
sLONG8 WrapSub8(sLONG8 a, sLONG8 b) { return sLONG8(uint64_t(a) - uint64_t(b)); }
sLONG8 WrapMul8(sLONG8 a, sLONG8 b) { return sLONG8(uint64_t(a) * uint64_t(b)); }

// Integer division and remainder by 0 give 0, as applications expect; the one overflowing
// quotient wraps.
template <class T>
T IntDiv(T a, T b) {
  if (b == 0) return 0;
  if (b == -1) return T(std::make_unsigned_t<T>(0) - std::make_unsigned_t<T>(a));
  return a / b;
}
template <class T>
T IntMod(T a, T b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

// The remainder of two reals rounded to longints, 0 when the divisor rounds to 0.
double RealModulo(double a, double b) { return double(IntMod<sLONG>(RoundRealToLong(a), RoundRealToLong(b))); }

double Power(double a, double b) { return std::pow(a, b); }

// The comparison `op` answered from the relations of its two sides; false when `op` compares not.
bool AnswerComparison(uint8_t op, bool equal, bool less, bool greater, bool lessOrEqual, bool greaterOrEqual,
                      ValueCell* result) {
  switch (op) {
    case kOpEqual:
      SetBool(result, equal);
      return true;
    case kOpNotEqual:
      SetBool(result, !equal);
      return true;
    case kOpLess:
      SetBool(result, less);
      return true;
    case kOpGreater:
      SetBool(result, greater);
      return true;
    case kOpLessOrEqual:
      SetBool(result, lessOrEqual);
      return true;
    case kOpGreaterOrEqual:
      SetBool(result, greaterOrEqual);
      return true;
    default:
      return false;
  }
}

bool CompareNumbers(double l, double r, uint8_t op, double precision, bool directOrder, ValueCell* result) {
  bool equal = std::fabs(l - r) <= precision;
  bool less = directOrder ? l < r : r - l > precision;
  bool greater = directOrder ? l > r : l - r > precision;
  return AnswerComparison(op, equal, less, greater, directOrder ? l <= r : (equal || less),
                          directOrder ? l >= r : (equal || greater), result);
}

sWORD RealWithReal(double l, double r, uint8_t op, double precision, ValueCell* result) {
  switch (op) {
    case kOpPlus:
      SetReal(result, l + r);
      return 0;
    case kOpMinus:
      SetReal(result, l - r);
      return 0;
    case kOpMultiply:
      SetReal(result, l * r);
      return 0;
    case kOpDivide:
      SetReal(result, l / r);
      return 0;
    case kOpPower:
      SetReal(result, Power(l, r));
      return 0;
    case kOpIntegerDivide:
      // By 0 the quotient is 0, as for the integers, not the infinity that "/" gives.
      SetReal(result, r == 0 ? 0.0 : std::floor(l / r));
      return 0;
    case kOpModulo:
      SetReal(result, RealModulo(l, r));
      return 0;
    default:
      return CompareNumbers(l, r, op, precision, false, result) ? 0 : kOpErrNumbers;
  }
}

template <class T>
bool CompareOrdered(T l, T r, uint8_t op, ValueCell* result) {
  return AnswerComparison(op, l == r, l < r, l > r, l <= r, l >= r, result);
}

// Shift and bit numbers below 0 count modulo 32.
sLONG BitNumber(sLONG n) { return n < 0 ? (n & 31) : n; }

sWORD LongWithLong(sLONG l, sLONG r, uint8_t op, ValueCell* result) {
  switch (op) {
    case kOpPlus:
      SetLong(result, WrapAdd(l, r));
      return 0;
    case kOpMinus:
      SetLong(result, WrapSub(l, r));
      return 0;
    case kOpMultiply:
      SetLong(result, WrapMul(l, r));
      return 0;
    case kOpDivide:
      SetReal(result, double(l) / double(r));
      return 0;
    case kOpAnd:
      SetLong(result, l & r);
      return 0;
    case kOpOr:
      SetLong(result, l | r);
      return 0;
    case kOpExclusiveOr:
      SetLong(result, l ^ r);
      return 0;
    case kOpPower:
      SetReal(result, Power(l, r));
      return 0;
    case kOpIntegerDivide:
      SetLong(result, IntDiv(l, r));
      return 0;
    case kOpModulo:
      SetLong(result, IntMod(l, r));
      return 0;
    case kOpShiftRight: {
      sLONG n = BitNumber(r);
      SetLong(result, n >= 32 ? 0 : sLONG(uint32_t(l) >> n));
      return 0;
    }
    case kOpShiftLeft: {
      sLONG n = BitNumber(r);
      SetLong(result, n >= 32 ? 0 : sLONG(uint32_t(l) << n));
      return 0;
    }
    case kOpSetBit: {
      sLONG n = BitNumber(r);
      SetLong(result, n >= 32 ? l : sLONG(uint32_t(l) | (1u << n)));
      return 0;
    }
    case kOpClearBit: {
      sLONG n = BitNumber(r);
      SetLong(result, n >= 32 ? l : sLONG(uint32_t(l) & ~(1u << n)));
      return 0;
    }
    case kOpTestBit: {
      sLONG n = BitNumber(r);
      SetBool(result, n < 32 && (uint32_t(l) >> n) & 1u);
      return 0;
    }
    default:
      return CompareOrdered(l, r, op, result) ? 0 : kOpErrNumbers;
  }
}

sWORD Long8WithLong8(sLONG8 l, sLONG8 r, uint8_t op, ValueCell* result) {
  switch (op) {
    case kOpPlus:
      SetLong8(result, WrapAdd8(l, r));
      return 0;
    case kOpMinus:
      SetLong8(result, WrapSub8(l, r));
      return 0;
    case kOpMultiply:
      SetLong8(result, WrapMul8(l, r));
      return 0;
    case kOpDivide:
      SetReal(result, double(l) / double(r));
      return 0;
    case kOpPower:
      SetReal(result, Power(double(l), double(r)));
      return 0;
    case kOpIntegerDivide:
      SetLong8(result, IntDiv(l, r));
      return 0;
    case kOpModulo:
      SetLong8(result, IntMod(l, r));
      return 0;
    default:
      return CompareOrdered(l, r, op, result) ? 0 : kOpErrNumbers;
  }
}

sWORD TimeWithTime(sLONG l, sLONG r, uint8_t op, ValueCell* result) {
  switch (op) {
    case kOpPlus:
      SetTime(result, WrapAdd(l, r));
      return 0;
    case kOpMinus:
      SetTime(result, WrapSub(l, r));
      return 0;
    case kOpMultiply:
      SetReal(result, double(l) * double(r));
      return 0;
    case kOpDivide:
      SetReal(result, double(l) / double(r));
      return 0;
    case kOpPower:
      SetReal(result, Power(l, r));
      return 0;
    case kOpIntegerDivide:
      SetTime(result, IntDiv(l, r));
      return 0;
    case kOpModulo:
      SetTime(result, IntMod(l, r));
      return 0;
    default:
      return CompareOrdered(l, r, op, result) ? 0 : kOpErrNumbers;
  }
}

// A time with a number: both as reals; the order comparisons without the precision.
sWORD TimeWithNumber(double l, double r, uint8_t op, double precision, ValueCell* result) {
  switch (op) {
    case kOpPlus:
    case kOpMinus:
    case kOpMultiply:
    case kOpDivide:
    case kOpPower:
    case kOpIntegerDivide:
    case kOpModulo:
      return RealWithReal(l, r, op, precision, result);
    default:
      return CompareNumbers(l, r, op, precision, true, result) ? 0 : kOpErrNumbers;
  }
}

sWORD DateWith(const DateRecord& l, const ValueCell* right, uint8_t op, ValueCell* result) {
  if (right->type == VT_DATE) {
    const DateRecord& r = right->u.date;
    switch (op) {
      case kOpMinus:
        SetReal(result, double(DateToDays(l)) - double(DateToDays(r)));
        return 0;
      case kOpEqual:
        SetBool(result, EqualDates(l, r));
        return 0;
      case kOpNotEqual:
        SetBool(result, !EqualDates(l, r));
        return 0;
      case kOpLess:
        SetBool(result, DateBefore(l, r));
        return 0;
      case kOpGreater:
        SetBool(result, DateAfter(l, r));
        return 0;
      case kOpLessOrEqual:
        SetBool(result, DateOnOrBefore(l, r));
        return 0;
      case kOpGreaterOrEqual:
        SetBool(result, DateOnOrAfter(l, r));
        return 0;
      default:
        return kOpErrDates;
    }
  }
  if (IsNumber(right->type) && (op == kOpPlus || op == kOpMinus)) {
    sLONG days = RoundRealToLong(AsReal(right));
    if (op == kOpMinus) days = WrapSub(0, days);
    result->type = VT_DATE;
    AddDaysToDate(l, days, result->u.date);
    return 0;
  }
  return kOpErrTypes;
}

// The bytes of a legacy text or string of declared length.
void LegacyBytes(const ValueCell* c, const uint8_t*& bytes, sLONG& length) {
  if (c->type == VT_FIXED_STRING) {
    bytes = c->u.fixedString.string + 1;
    length = c->u.fixedString.string[0];
  } else {
    length = LegacyTextLength(&c->u.text);
    bytes = c->u.text.block ? reinterpret_cast<const uint8_t*>(*c->u.text.block) : nullptr;
    if (!bytes) length = 0;
  }
}

const nexa::VIntlMgr* IntlMgr() {
  const nexa::VIntlMgr* mgr = nexa::VIntlMgr::GetCurrentMgr();
  return mgr ? mgr : nexa::VIntlMgr::GetDefaultMgr();
}

// -1, 0 or 1 by the language's like-comparison (case never counts).
int CompareTexts(const VString& l, const VString& r) {
  if (const nexa::VIntlMgr* mgr = IntlMgr()) return int(mgr->CompareString_Like(l, r, false));
  int c = l.View().compare(r.View());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool EqualTexts(const VString& l, const VString& r) {
  if (const nexa::VIntlMgr* mgr = IntlMgr()) return mgr->EqualString_Like(l, r, false);
  return l.View() == r.View();
}

// Whether the pattern matches one of the text's words, diacritics ignored.
bool ContainsWord(const VString& text, const VString& pattern) {
  const nexa::VIntlMgr* mgr = IntlMgr();
  if (!mgr) return false;
  std::vector<nexa::VTextRange> words;
  mgr->GetWordBoundaries(text, words);
  for (const nexa::VTextRange& w : words) {
    VString word;
    text.GetSubString(w.fStart, w.fLength, word);
    if (mgr->EqualString_Like(word, pattern, false)) return true;
  }
  return false;
}

bool CompareTextsBy(int order, bool equal, uint8_t op, ValueCell* result) {
  return AnswerComparison(op, equal, order < 0, order > 0, order <= 0, order >= 0, result);
}

sWORD UnicodeTexts(const ValueCell* left, const ValueCell* right, uint8_t op, ValueCell* result) {
  if (op == kOpPlus && left->type == VT_UNITEXT && right->type == VT_UNITEXT) {
    // A text past the most a text holds is an error, never a silently shorter text.
    if (sLONG8(left->u.unitext.length) + right->u.unitext.length > VString::kMaxLength) return kOpErrTextTooLong;
    result->type = VT_UNITEXT;
    if (!JoinTextPayloads(&left->u.unitext, &right->u.unitext, &result->u.unitext)) {
      result->type = VT_UNDEFINED;
      return kOpErrMemory;
    }
    return 0;
  }
  VString l, r;
  TextCellToString(left, l);
  TextCellToString(right, r);
  if (op == kOpPlus) {
    // A text past the most a text holds is an error, never a silently shorter text.
    if (sLONG8(l.GetLength()) + r.GetLength() > VString::kMaxLength) return kOpErrTextTooLong;
    l.AppendString(r);
    StringToTextCell(l, result);
    return 0;
  }
  if (op == kOpModulo) {
    SetBool(result, ContainsWord(l, r));
    return 0;
  }
  if (op == kOpEqual || op == kOpNotEqual) return CompareTextsBy(0, EqualTexts(l, r), op, result) ? 0 : kOpErrTexts;
  int order = CompareTexts(l, r);
  return CompareTextsBy(order, order == 0, op, result) ? 0 : kOpErrTexts;
}

// Legacy texts and strings of declared length (Unicode operands already converted).
sWORD LegacyTexts(const ValueCell* left, const ValueCell* right, uint8_t op, ValueCell* result) {
  const uint8_t *lb, *rb;
  sLONG ll, rl;
  LegacyBytes(left, lb, ll);
  LegacyBytes(right, rb, rl);
  if (op == kOpPlus) {
    if (left->type == VT_FIXED_STRING && right->type == VT_FIXED_STRING && ll + rl < 256) {
      result->type = VT_FIXED_STRING;
      result->u.fixedString.declaredLength = sWORD(ll + rl);
      result->u.fixedString.string[0] = uint8_t(ll + rl);
      if (ll) std::memcpy(result->u.fixedString.string + 1, lb, size_t(ll));
      if (rl) std::memcpy(result->u.fixedString.string + 1 + ll, rb, size_t(rl));
      return 0;
    }
    result->type = VT_TEXT;
    result->u.text = LegacyTextPayload{0, nullptr};
    if (!JoinLegacyTextPayload(lb, rb, ll, rl, &result->u.text)) {
      result->type = VT_UNDEFINED;
      return kOpErrMemory;
    }
    return 0;
  }
  VString l, r;
  MacStringToVString(lb, ll, l);
  MacStringToVString(rb, rl, r);
  int order = CompareTexts(l, r);
  bool equal = op == kOpEqual || op == kOpNotEqual ? EqualTexts(l, r) : order == 0;
  return CompareTextsBy(order, equal, op, result) ? 0 : kOpErrTexts;
}

sWORD TextWithText(const ValueCell* left, const ValueCell* right, uint8_t op, bool unicodeMode, ValueCell* result) {
  if (unicodeMode || op == kOpModulo) return UnicodeTexts(left, right, op, result);
  if (op != kOpPlus && !CompareTextsBy(0, false, op, result)) return kOpErrTexts;
  // Unicode operands become legacy texts first.
  ValueCell converted[2];
  const ValueCell* operands[2] = {left, right};
  bool owned[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    if (operands[i]->type != VT_UNITEXT) continue;
    VString text;
    TextCellToString(operands[i], text);
    std::string bytes;
    VStringToMacBytes(text, bytes, kMaxLegacyTextLength);
    converted[i].type = VT_TEXT;
    converted[i].u.text = LegacyTextPayload{0, nullptr};
    SetLegacyTextBytes(&converted[i].u.text, bytes.data(), sLONG(bytes.size()));
    operands[i] = &converted[i];
    owned[i] = true;
  }
  sWORD err = LegacyTexts(operands[0], operands[1], op, result);
  for (int i = 0; i < 2; ++i) {
    if (owned[i]) ClearValueCell(&converted[i]);
  }
  return err;
}

sWORD RepeatText(const ValueCell* text, const ValueCell* number, bool unicodeMode, ValueCell* result) {
  sLONG count = RoundRealToLong(AsReal(number));
  // A result past the most a text holds is an error, found before anything is allocated.
  if (text->type == VT_UNITEXT || unicodeMode) {
    VString s;
    TextCellToString(text, s);
    if (count > 0 && sLONG8(count) * s.GetLength() > VString::kMaxLength) return kOpErrTextTooLong;
    RepeatUnicodeText(result, count, s.GetCPointer(), s.GetLength());
  } else {
    const uint8_t* bytes;
    sLONG length;
    LegacyBytes(text, bytes, length);
    if (count > 0 && sLONG8(count) * length > kMaxLegacyTextLength) return kOpErrTextTooLong;
    RepeatLegacyText(result, count, bytes, length);
  }
  return 0;
}

void Negate(ValueCell* c) {
  switch (c->type) {
    case VT_REAL:
      c->u.real = -c->u.real;
      break;
    case VT_LONGINT:
      c->u.longint = WrapSub(0, c->u.longint);
      break;
    case VT_LONG8:
      c->u.long8 = WrapSub8(0, c->u.long8);
      break;
    default:
      break;
  }
}

}  // namespace

void RepeatLegacyText(ValueCell* result, sLONG count, const void* bytes, sLONG length) {
  result->type = VT_TEXT;
  result->u.text = LegacyTextPayload{0, nullptr};
  if (count <= 0 || length <= 0) return;
  if (sLONG8(count) * length > kMaxLegacyTextLength) count = kMaxLegacyTextLength / length;
  if (count <= 0 || !SetLegacyTextSize(&result->u.text, count * length)) return;
  uint8_t* out = reinterpret_cast<uint8_t*>(*result->u.text.block);
  for (sLONG i = 0; i < count; ++i) std::memcpy(out + size_t(i) * size_t(length), bytes, size_t(length));
}

void RepeatUnicodeText(ValueCell* result, sLONG count, const nexa::UniChar* characters, sLONG length) {
  VString text;
  if (count > 0 && length > 0) {
    if (sLONG8(count) * length > std::numeric_limits<sLONG>::max()) count = std::numeric_limits<sLONG>::max() / length;
    if (text.EnsureSize(count * length)) {
      for (sLONG i = 0; i < count; ++i) text.AppendUniChars(characters, length);
    }
  }
  StringToTextCell(text, result);
}

bool CombineNumbersInPlace(ValueCell* left, const ValueCell* right, uint8_t op, bool negate,
                           IInterpreterContext* context, sWORD* err) {
  const uint8_t lt = left->type, rt = right->type;
  if ((lt != VT_REAL && lt != VT_LONGINT) || (rt != VT_REAL && rt != VT_LONGINT)) return false;
  switch (op) {
    case kOpPlus:
    case kOpMinus:
    case kOpDivide:
    case kOpMultiply:
    case kOpPower:
    case kOpIntegerDivide:
    case kOpModulo:
    case kOpLess:
    case kOpGreater:
    case kOpEqual:
    case kOpNotEqual:
    case kOpLessOrEqual:
    case kOpGreaterOrEqual:
      break;
    default:
      return false;
  }
  if (lt == VT_LONGINT && rt == VT_LONGINT) {
    const sLONG r = negate ? WrapSub(0, right->u.longint) : right->u.longint;
    const sLONG l = left->u.longint;
    *err = LongWithLong(l, r, op, left);
  } else {
    double r = rt == VT_REAL ? right->u.real : double(right->u.longint);
    if (negate) r = -r;
    const double l = lt == VT_REAL ? left->u.real : double(left->u.longint);
    // Only the comparisons ask the precision.
    const bool compares = op != kOpPlus && op != kOpMinus && op != kOpDivide && op != kOpMultiply &&
                          op != kOpPower && op != kOpIntegerDivide && op != kOpModulo;
    const double precision = compares && context ? context->GetRealPrecision() : kDefaultPrecision;
    *err = RealWithReal(l, r, op, precision, left);
  }
  if (*err != 0) left->type = VT_UNDEFINED;
  return true;
}

sWORD StartWithOperand(ValueCell* right, bool negate, ValueCell* result) {
  result->type = VT_UNDEFINED;
  if (negate) Negate(right);
  if (!CopyValueCell(right, result)) {
    result->type = VT_UNDEFINED;
    return kOpErrMemory;
  }
  return 0;
}

sWORD ApplyOperator(ValueCell* left, ValueCell* right, uint8_t op, bool negate, ValueCell* result,
                    IInterpreterContext* context) {
  result->type = VT_UNDEFINED;
  if (negate) Negate(right);
  // Asked only by the operations that need them: numbers, the most frequent, need neither.
  auto precision = [context]() { return context ? context->GetRealPrecision() : kDefaultPrecision; };
  auto unicodeMode = [context]() { return context ? context->IsUnicodeMode() : true; };

  // The operands' copies that promotion changes; the callers' cells keep their types.
  ValueCell l, r;
  const ValueCell* L = left;
  const ValueCell* R = right;
  if (IsBitOperator(op)) {
    if (left->type == VT_REAL) {
      SetLong(&l, RoundRealToLong(left->u.real));
      L = &l;
    }
    if (right->type == VT_REAL) {
      SetLong(&r, RoundRealToLong(right->u.real));
      R = &r;
    }
  }

  // Promotion of the left operand.
  if (L->type == VT_LONGINT && R->type != VT_LONGINT) {
    if (R->type == VT_LONG8) {
      SetLong8(&l, L->u.longint);
    } else {
      SetReal(&l, L->u.longint);
    }
    L = &l;
  } else if (L->type == VT_LONG8 && R->type != VT_LONG8 && R->type != VT_LONGINT) {
    SetReal(&l, double(L->u.long8));
    L = &l;
  }

  switch (L->type) {
    case VT_REAL: {
      if (IsNumber(R->type)) {
        if (op == kOpAnd || op == kOpOr || op == kOpPlusMinus || op == kOpScaleHorizontal ||
            op == kOpScaleVertical || op > kOpModulo) {
          return kOpErrNumbers;
        }
        return RealWithReal(L->u.real, AsReal(R), op, precision(), result);
      }
      if (R->type == VT_DATE) return DateWith(R->u.date, L, op, result);
      if (R->type == VT_TIME) return TimeWithNumber(L->u.real, R->u.time, op, precision(), result);
      if (IsText(R->type)) return op == kOpMultiply ? RepeatText(R, L, unicodeMode(), result) : sWORD(kOpErrTypes);
      return kOpErrTypes;
    }
    case VT_LONGINT:
      if (op == kOpPlusMinus || op == kOpScaleHorizontal || op == kOpScaleVertical || op == kOpTilde) return kOpErrNumbers;
      return LongWithLong(L->u.longint, R->u.longint, op, result);
    case VT_LONG8: {
      sLONG8 rv = R->type == VT_LONGINT ? sLONG8(R->u.longint) : R->u.long8;
      return Long8WithLong8(L->u.long8, rv, op, result);
    }
    case VT_TIME:
      if (op == kOpAnd || op == kOpOr || op == kOpPlusMinus || op == kOpScaleHorizontal || op == kOpScaleVertical ||
          op > kOpModulo) {
        return kOpErrNumbers;
      }
      if (R->type == VT_TIME) return TimeWithTime(L->u.time, R->u.time, op, result);
      if (IsNumber(R->type)) return TimeWithNumber(L->u.time, AsReal(R), op, precision(), result);
      return kOpErrTypes;
    case VT_DATE:
      return DateWith(L->u.date, R, op, result);
    case VT_BOOLEAN:
      if (R->type != VT_BOOLEAN) return kOpErrTypes;
      switch (op) {
        case kOpEqual:
          SetBool(result, (L->u.boolean != 0) == (R->u.boolean != 0));
          return 0;
        case kOpNotEqual:
          SetBool(result, (L->u.boolean != 0) != (R->u.boolean != 0));
          return 0;
        case kOpAnd:
          SetBool(result, L->u.boolean && R->u.boolean);
          return 0;
        case kOpOr:
          SetBool(result, L->u.boolean || R->u.boolean);
          return 0;
        default:
          return kOpErrBooleans;
      }
    case VT_POINTER: {
      if (R->type != VT_POINTER || (op != kOpEqual && op != kOpNotEqual)) return kOpErrTypes;
      bool same = false;
      const Handle a = L->u.pointer, b = R->u.pointer;
      if (a && b && context) {
        same = context->CompareVariableReferences(*reinterpret_cast<const VariableReference*>(*a),
                                                  *reinterpret_cast<const VariableReference*>(*b));
      } else {
        same = !a && !b;
      }
      SetBool(result, op == kOpEqual ? same : !same);
      return 0;
    }
    case VT_TEXT:
    case VT_FIXED_STRING:
    case VT_UNITEXT:
      if (IsText(R->type)) return TextWithText(L, R, op, unicodeMode(), result);
      if (IsNumber(R->type)) return op == kOpMultiply ? RepeatText(L, R, unicodeMode(), result) : sWORD(kOpErrTypes);
      return kOpErrTypes;
    case VT_PICTURE:
      return R->type == VT_PICTURE ? kOpErrPictures : kOpErrTypes;
    default:
      return kOpErrTypes;
  }
}
