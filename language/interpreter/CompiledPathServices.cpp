#include "language/interpreter/CompiledPathServices.h"

#include <cstring>

#include "language/interpreter/CompiledCodeErrors.h"
#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/CompiledDesignation.h"
#include "language/interpreter/CompiledMiscOperation.h"
#include "language/interpreter/CompiledVariableTable.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueConversions.h"
#include "language/values/VariableReference.h"
#include "runtime/LegacyHandles.h"
#include "runtime/LegacyUtilities.h"

using nexa::sLONG;

namespace {

constexpr sLONG kErrIndex = 1;
constexpr sLONG kErrEmptyPointer = 3;
constexpr sLONG kErrWrongType = 7;
constexpr sLONG kErrTwoDimDereference = 9;
constexpr sLONG kErrNotResolved = 10;

// The interpreter's codes for the same faults, raised instead when the code asks for them.
constexpr nexa::sWORD kLineErrNotArray = 52;
constexpr nexa::sWORD kLineErrOutOfRange = 53;
constexpr nexa::sWORD kLineErrWrongKind = 54;
constexpr nexa::sWORD kLineErrBadPointer = 56;

bool RangeChecking(CompiledProcessFrame* frame) { return frame && frame->rangeChecking; }

// Raises a path's errors: runtime error n, or with `language` the interpreter's error for the same
// fault (given), which an error method sees at the running method and line. A designation that
// cannot be resolved has no interpreted counterpart (0): it stays runtime error 10.
struct PathErrors {
  CompiledProcessFrame* frame;
  bool language;
  bool Raise(sLONG n, nexa::sWORD code = 0) const {
    if (language && code != 0)
      RaiseCompiledLanguageError(frame, code);
    else
      RaiseCompiledRuntimeError(frame, n);
    return false;
  }
  bool WrongKind() const { return Raise(kErrWrongType, kLineErrWrongKind); }
};

// Where a walk stands: a whole cell, an element of an array, the 42-byte reference of a pointer
// array element, or a field.
struct Location {
  enum Kind { kCell, kElement, kReference, kField } kind = kCell;
  ValueCell* cell = nullptr;      // the cell, or the array of an element
  sLONG index = -1;               // element number
  uint8_t* reference = nullptr;   // the element's 42 bytes
  bool row = false;               // the cell is a row of a two-dimensional array
  VariableReference field{};      // kField
  sLONG fieldElement = -1;
  ValueCell* variable = nullptr;  // the variable cell that holds what is reached
};

class PathWalker {
 public:
  PathWalker(const PathErrors& errors, bool designate)
      : fFrame(errors.frame), fErrors(errors), fDesignate(designate) {}

  // False when a step failed (its error raised).
  bool Walk(ValueCell* start, ValueCell* const* steps) {
    fAt.cell = fAt.variable = start;
    for (; *steps; ++steps) {
      bool ok = *steps == kDereferenceStep ? Dereference() : Index(ValueCellToLongOrZero(*steps));
      if (!ok) return false;
    }
    return true;
  }

  const Location& At() const { return fAt; }
  bool HasReference() const { return fHasReference; }
  VariableReference Designation() const {
    VariableReference reference = fReference;
    if (fIndexAfterReference) reference.u.variable.elementIndex = fLastIndex;
    return reference;
  }

  bool Fail(sLONG error, nexa::sWORD code = 0) { return fErrors.Raise(error, code); }

  // The process or interprocess variable the walk ended at whole, reached by a pointer naming it
  // (one the interpreter keeps, compiled code holding no cell of it); else null.
  const VariableReference* NamedVariable() const {
    const VariableReference& r = fReference;
    if (!fHasReference || fIndexAfterReference || !r.isVariable || IsAddressForm(r.u.variable.name) ||
        r.u.variable.elementIndex >= 0 || (r.scope != kScopeProcess && r.scope != kScopeInterprocess) ||
        fAt.kind != Location::kCell || fAt.cell != fAt.variable)
      return nullptr;
    return &r;
  }

 private:
  bool Index(sLONG index) {
    fLastIndex = index;
    fIndexAfterReference = true;
    switch (fAt.kind) {
      case Location::kField:
        if (fAt.fieldElement >= 0) return Fail(kErrNotResolved, kLineErrNotArray);
        fAt.fieldElement = index;
        return true;
      case Location::kCell:
        return IndexCell(index);
      default:
        return Fail(kErrNotResolved, kLineErrNotArray);
    }
  }

  bool IndexCell(sLONG index) {
    ValueCell* cell = fAt.cell;
    if (cell->type == VT_UNDEFINED) return Fail(kErrIndex, kLineErrNotArray);
    if (!IsArrayValueType(cell->type)) return Fail(kErrNotResolved, kLineErrNotArray);
    if (index < 0 || index > ArrayLastStoredElement(cell)) {
      // Without range checking the walk still stops: nothing outside the array is touched.
      if (RangeChecking(fFrame)) Fail(kErrIndex, kLineErrOutOfRange);
      return false;
    }
    if (cell->type == VT_ARRAY_2D) {
      fAt.cell = RowElement(cell, index);
      fAt.row = true;
    } else if (cell->type == VT_ARRAY_POINTER) {
      fAt.kind = Location::kReference;
      fAt.reference = reinterpret_cast<uint8_t*>(ArrayElementAddress(cell, kPointerElementWidth, index));
    } else {
      fAt.kind = Location::kElement;
      fAt.index = index;
    }
    return true;
  }

  bool Dereference() {
    if (fDesignate && (fAt.row || (fAt.kind == Location::kCell && fAt.cell->type == VT_ARRAY_2D)))
      return Fail(kErrTwoDimDereference);
    VariableReference reference;
    std::memset(&reference, 0, sizeof reference);
    bool empty = true;
    if (fAt.kind == Location::kCell && fAt.cell->type == VT_POINTER) {
      Handle block = fAt.cell->u.pointer;
      if (block && GetHandleSizeOrZero(block) >= nexa::sLONG8(sizeof reference)) {
        std::memcpy(&reference, *block, sizeof reference);
        empty = IsEmptyPointerReference(block);
      }
    } else if (fAt.kind == Location::kReference) {
      std::memcpy(&reference, fAt.reference, sizeof reference);
      empty = (reference.isVariable && reference.u.variable.name[0] == 0) ||
              (!reference.isVariable && reference.u.field.table == 0 && reference.u.field.field == 0);
    } else {
      return Fail(kErrNotResolved, kLineErrBadPointer);
    }
    if (empty) {
      if (RangeChecking(fFrame)) Fail(kErrEmptyPointer, kLineErrBadPointer);
      return false;
    }
    fReference = reference;
    fHasReference = true;
    fIndexAfterReference = false;
    fAt = Location{};
    if (!reference.isVariable) {
      fAt.kind = Location::kField;
      fAt.field = reference;
      return true;
    }
    ValueCell* cell = fFrame && fFrame->context ? fFrame->context->ResolveDesignation(&reference) : nullptr;
    if (!cell) return Fail(kErrNotResolved);
    fAt.cell = fAt.variable = cell;
    sLONG element = reference.u.variable.elementIndex;
    if (element >= 0 && !fDesignate) return IndexCell(element);
    return true;
  }

  CompiledProcessFrame* fFrame;
  PathErrors fErrors;
  bool fDesignate;
  Location fAt;
  VariableReference fReference{};
  bool fHasReference = false;
  bool fIndexAfterReference = false;
  sLONG fLastIndex = -1;
};

bool IsTextKind(uint8_t type) { return IsTextValueType(type); }

// The typed move: the same kind or an untyped target takes a copy; text kinds convert into each
// other; any other pair is error 7 and the target is left alone. Raising the interpreter's errors,
// a number also converts into a number, as an interpreted assignment converts it.
bool MoveValue(const PathErrors& errors, const ValueCell* from, ValueCell* to) {
  uint8_t marker = to->marker;
  bool ok;
  const bool numbers = errors.language && IsNumericValueType(to->type) && IsNumericValueType(from->type);
  if ((IsTextKind(to->type) && IsTextKind(from->type)) || (numbers && to->type != from->type))
    ok = AssignValueCellConverted(from, to, false, true);
  else if (to->type == from->type)
    ok = CopyValueCellSameKind(from, to) || CopyValueCell(from, to);
  else if (to->type == VT_UNTYPED)
    ok = CopyValueCell(from, to);
  else
    return errors.WrongKind();
  to->marker = marker;
  return ok;
}

bool ReadReference(const PathErrors& errors, const uint8_t* bytes, ValueCell* to) {
  if (to->type == VT_UNTYPED) {
    to->type = VT_POINTER;
    to->u.pointer = nullptr;
  }
  if (to->type != VT_POINTER) return errors.WrongKind();
  if (!to->u.pointer) to->u.pointer = NewHandleChecked(sizeof(VariableReference));
  if (!to->u.pointer || ResizeHandleIfNeeded(to->u.pointer, sizeof(VariableReference)) != 0) return false;
  std::memcpy(*to->u.pointer, bytes, sizeof(VariableReference));
  return true;
}

bool WriteReference(const PathErrors& errors, const ValueCell* from, uint8_t* bytes) {
  if (from->type != VT_POINTER) return errors.WrongKind();
  VariableReference reference;
  ClearVariableReference(&reference);
  if (from->u.pointer && GetHandleSizeOrZero(from->u.pointer) >= nexa::sLONG8(sizeof reference))
    std::memcpy(&reference, *from->u.pointer, sizeof reference);
  std::memcpy(bytes, &reference, sizeof reference);
  return true;
}

bool ReadElement(const PathErrors& errors, const Location& at, ValueCell* to) {
  ValueCell element;
  std::memset(&element, 0, sizeof element);
  bool owned = false;
  if (GetArrayElementCell(at.cell, at.index, -1, &element, &owned, true) != 0) return false;
  bool ok = MoveValue(errors, &element, to);
  if (owned) ClearValueCell(&element);
  return ok;
}

bool WriteElement(const PathErrors& errors, const Location& at, ValueCell* from) {
  if (errors.language) {
    // As the interpreter's element assignment: converted into the array's kind where it converts.
    const nexa::sWORD code = SetArrayElementFromCell(at.cell, at.index, -1, from, kAssignConvert);
    if (code == kErrOutOfRange) return errors.Raise(kErrIndex, kLineErrOutOfRange);
    return code == 0 || errors.WrongKind();
  }
  uint8_t elementType = ElementTypeOfArray(at.cell->type);
  bool integers = (elementType == VT_INTEGER || elementType == VT_LONGINT) &&
                  (from->type == VT_INTEGER || from->type == VT_LONGINT);
  if (from->type != elementType && !integers && !(IsTextKind(from->type) && IsTextKind(elementType)))
    return errors.WrongKind();
  return SetArrayElementFromCell(at.cell, at.index, -1, from, kAssignConvert | kAssignBooleanNumbers) == 0;
}

bool AccessField(const PathErrors& errors, const Location& at, bool write, ValueCell* value) {
  const CompiledRuntimeHooks& hooks = GetCompiledRuntimeHooks();
  VDBLanguageContext_compiled* context = errors.frame ? errors.frame->context : nullptr;
  if (!context || !(write ? hooks.writeField : hooks.readField)) return errors.Raise(kErrNotResolved);
  if (write) return hooks.writeField(context, &at.field, at.fieldElement, value) == 0;
  if (hooks.readField(context, &at.field, at.fieldElement, value) != 0) return false;
  bool converted = false;
  ConvertValueCellTextKind(context->GetRoot()->IsUnicodeMode(), value, true, &converted);
  return true;
}

}  // namespace

sLONG CompiledPathAccess(CompiledProcessFrame* frame, sLONG direction, ValueCell** path) {
  if (!path || !path[0] || !path[1]) return 1;
  ValueCell* value = path[0];
  const bool write = (direction & ~kPathLanguageErrors) == kPathWrite;
  const PathErrors errors{frame, (direction & kPathLanguageErrors) != 0};
  PathWalker walker(errors, false);
  if (!walker.Walk(path[1], path + 2)) return 1;
  const Location& at = walker.At();
  // A variable the interpreter keeps is written as the interpreter assigns it: an undeclared one
  // takes a value of another kind.
  if (const VariableReference* named = write ? walker.NamedVariable() : nullptr)
    return AssignVariableByName(frame, frame->context, named->scope, named->u.variable.name, value) ? 1 : 0;
  bool ok = false;
  switch (at.kind) {
    case Location::kCell:
      ok = write ? MoveValue(errors, value, at.cell) : MoveValue(errors, at.cell, value);
      break;
    case Location::kElement:
      ok = write ? WriteElement(errors, at, value) : ReadElement(errors, at, value);
      break;
    case Location::kReference:
      ok = write ? WriteReference(errors, value, at.reference) : ReadReference(errors, at.reference, value);
      break;
    case Location::kField:
      ok = AccessField(errors, at, write, value);
      break;
  }
  if (!ok) return 1;
  ValueCell* moved = write ? at.variable : value;
  if (moved && HasStampPrefix(moved)) AdvanceCellStamp(moved);
  return 0;
}

sLONG CompiledPointerPath(CompiledProcessFrame* frame, sLONG how, ValueCell** path) {
  if (!path || !path[0] || !path[1]) return 1;
  ValueCell* result = path[0];
  PathWalker walker(PathErrors{frame, (how & kPathLanguageErrors) != 0}, true);
  if (!walker.Walk(path[1], path + 2)) return 1;
  if (!walker.HasReference()) return walker.Fail(kErrNotResolved), 1;
  VariableReference reference = walker.Designation();
  if (!reference.isVariable) {
    if (reference.u.field.table <= 0 || reference.u.field.field < 0) return walker.Fail(kErrEmptyPointer), 1;
    result->type = VT_PICTURE_OLD;
  } else {
    if (reference.u.variable.name[0] > kMaxVariableNameLength) reference.u.variable.name[0] = kMaxVariableNameLength;
    result->type = VT_LONGINT;
  }
  result->marker = 1;
  std::memcpy(&result->u, &reference, sizeof reference);
  return 0;
}
