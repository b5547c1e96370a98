#pragma once
// Numbers combined where they are held: what both runners of compiled lines do before going to
// the operator table.
#include <cmath>
#include <cstring>

#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/OperatorTable.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"

// A plain number (real or longint) as it is held; null for any other value.
inline const ValueCell* PlainNumber(const ValueCell* cell) {
  return cell->type == VT_REAL || cell->type == VT_LONGINT ? cell : nullptr;
}

// A plain number (real or longint) copied into any cell with a value cell's number fields; false
// for any other value.
template <class Cell>
[[gnu::always_inline]] inline bool ReadPlainNumber(const ValueCell* cell, Cell& out) {
  if (cell->type == VT_REAL) {
    out.u.real = cell->u.real;
  } else if (cell->type == VT_LONGINT) {
    out.u.longint = cell->u.longint;
  } else {
    return false;
  }
  out.type = cell->type;
  return true;
}

// A plain number read as an index: its whole value, else -1, which an index read the general way
// also refuses (a fraction, a value out of range or another kind go that way).
inline nexa::sLONG WholeIndexOf(const ValueCell* number) {
  if (!number) return -1;
  if (number->type == VT_LONGINT) return number->u.longint;
  if (number->type == VT_REAL && number->u.real > -2147483648.0 && number->u.real < 2147483647.0 &&
      double(nexa::sLONG(number->u.real)) == number->u.real)
    return nexa::sLONG(number->u.real);
  return -1;
}

// Element `index` of an array of reals or longints as it is held, into any cell with a value
// cell's number fields; false, with nothing written, for another kind or an index out of range.
template <class Cell>
[[gnu::always_inline]] inline bool ReadHeldNumberElement(const ValueCell* array, nexa::sLONG index, Cell& out) {
  if (!array || (array->type != VT_ARRAY_LONGINT && array->type != VT_ARRAY_REAL) || index < 0 ||
      index > ArrayLastStoredElement(array))
    return false;
  const auto* block = reinterpret_cast<const unsigned char*>(*array->u.array.block);
  if (array->type == VT_ARRAY_REAL) {
    std::memcpy(&out.u.real, block + size_t(index) * sizeof(double), sizeof(double));
    out.type = VT_REAL;
  } else {
    std::memcpy(&out.u.longint, block + size_t(index) * sizeof(nexa::sLONG), sizeof(nexa::sLONG));
    out.type = VT_LONGINT;
  }
  return true;
}

// A plain number written into element `index` of an array of reals or longints as it is held,
// as an element assignment converts it; false, with nothing written, for another kind or an
// index out of range.
inline bool WriteHeldNumberElement(ValueCell* array, nexa::sLONG index, uint8_t type, double real,
                                   nexa::sLONG longint) {
  if ((type != VT_REAL && type != VT_LONGINT) ||
      (array->type != VT_ARRAY_LONGINT && array->type != VT_ARRAY_REAL) || index < 0 ||
      index > ArrayLastStoredElement(array))
    return false;
  StoreNumberElement(array, index, type, real, longint);
  return true;
}

// Two reals compared under < > = or # as the operator table compares them, within the comparison
// level `precision`.
[[gnu::always_inline]] inline bool CompareReals(double l, double r, uint8_t op, double precision) {
  if (op == kOpLess) return r - l > precision;
  if (op == kOpGreater) return l - r > precision;
  return (std::fabs(l - r) <= precision) == (op == kOpEqual);
}

// Two numbers as reals under + - * / % or a comparison, as the operator table combines a real with
// a real or a longint: `r` with its sign applied. False, with nothing written, for another operator
// or a remainder the table takes.
template <class Out>
[[gnu::always_inline]] inline bool CombineReals(double l, double r, uint8_t op, IInterpreterContext* context, Out* out) {
  switch (op) {
    case kOpPlus:
      out->u.real = l + r;
      break;
    case kOpMinus:
      out->u.real = l - r;
      break;
    case kOpMultiply:
      out->u.real = l * r;
      break;
    case kOpDivide:
      // By 0 the infinity or not-a-number of the division, as the table gives.
      out->u.real = l / r;
      break;
    case kOpModulo: {
      // Whole numbers in range, as counters are, need no rounding: their remainder as longints.
      // Any other pair, and a divisor of 0, goes the table's way.
      if (!(l > -2147483648.0 && l < 2147483647.0 && r > -2147483648.0 && r < 2147483647.0)) return false;
      const nexa::sLONG a = nexa::sLONG(l), b = nexa::sLONG(r);
      if (double(a) != l || double(b) != r || b == 0) return false;
      out->u.real = b == -1 ? 0.0 : double(a % b);
      break;
    }
    case kOpLess:
    case kOpGreater:
    case kOpEqual:
    case kOpNotEqual:
      out->type = VT_BOOLEAN;
      out->u.boolean = CompareReals(l, r, op, context ? context->GetRealPrecision() : kDefaultPrecision) ? 1 : 0;
      return true;
    default:
      return false;
  }
  out->type = VT_REAL;
  return true;
}

// A real met with a real or a longint under + - * / % or a comparison, and two longints under /,
// the most frequent operations of running code, done here as the operator table does them; false,
// with nothing changed, for any other operands or operator (two longints wrap under + - *, which
// the table does).
// The result goes into `out`, which may be `left`. Any cell with a value cell's type and number
// fields will do (the number lines' own cells are smaller).
template <class Left, class Right, class Out>
[[gnu::always_inline]] inline bool CombineRealsInto(const Left* left, const Right* right, uint8_t op, bool negate,
                                                    IInterpreterContext* context, Out* out) {
  const uint8_t lt = left->type, rt = right->type;
  if (!(lt == VT_REAL || rt == VT_REAL || op == kOpDivide) || !(lt == VT_REAL || lt == VT_LONGINT) ||
      !(rt == VT_REAL || rt == VT_LONGINT)) {
    return false;
  }
  // A longint's sign is changed as a longint (the lowest stays itself), as the table changes it.
  double r = rt == VT_REAL ? right->u.real : double(right->u.longint);
  if (negate) r = rt == VT_REAL || right->u.longint != INT32_MIN ? -r : r;
  const double l = lt == VT_REAL ? left->u.real : double(left->u.longint);
  return CombineReals(l, r, op, context, out);
}
template <class Left, class Right>
[[gnu::always_inline]] inline bool CombineRealsHere(Left* left, const Right* right, uint8_t op, bool negate,
                                                    IInterpreterContext* context) {
  return CombineRealsInto(left, right, op, negate, context, left);
}


// The kinds a variable's read gives as they are held (an array gives its element number
// instead): what may be borrowed where it is rather than copied.
inline bool IsReadAsHeld(uint8_t type) {
  switch (type) {
    case VT_UNITEXT:
    case VT_REAL:
    case VT_LONGINT:
    case VT_LONG8:
    case VT_BOOLEAN:
    case VT_TIME:
    case VT_DATE:
      return true;
    default:
      return false;
  }
}
