#include "language/interpreter/CompiledPathServices.h"

#include <cstring>

#include "language/interpreter/CompiledCodeErrors.h"
#include "language/interpreter/CompiledCodeHeader.h"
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

bool RangeChecking(CompiledProcessFrame* frame) { return frame && frame->rangeChecking; }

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
  PathWalker(CompiledProcessFrame* frame, bool designate) : fFrame(frame), fDesignate(designate) {}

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

  bool Fail(sLONG error) {
    RaiseCompiledRuntimeError(fFrame, error);
    return false;
  }

 private:
  bool Index(sLONG index) {
    fLastIndex = index;
    fIndexAfterReference = true;
    switch (fAt.kind) {
      case Location::kField:
        if (fAt.fieldElement >= 0) return Fail(kErrNotResolved);
        fAt.fieldElement = index;
        return true;
      case Location::kCell:
        return IndexCell(index);
      default:
        return Fail(kErrNotResolved);
    }
  }

  bool IndexCell(sLONG index) {
    ValueCell* cell = fAt.cell;
    if (cell->type == VT_UNDEFINED) return Fail(kErrIndex);
    if (!IsArrayValueType(cell->type)) return Fail(kErrNotResolved);
    if (index < 0 || index > ArrayLastStoredElement(cell)) {
      // Without range checking the walk still stops: nothing outside the array is touched.
      if (RangeChecking(fFrame)) Fail(kErrIndex);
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
      return Fail(kErrNotResolved);
    }
    if (empty) {
      if (RangeChecking(fFrame)) Fail(kErrEmptyPointer);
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
  bool fDesignate;
  Location fAt;
  VariableReference fReference{};
  bool fHasReference = false;
  bool fIndexAfterReference = false;
  sLONG fLastIndex = -1;
};

bool IsTextKind(uint8_t type) { return IsTextValueType(type); }

// The typed move: the same kind or an untyped target takes a copy; text kinds convert into each
// other; any other pair is error 7 and the target is left alone.
bool MoveValue(CompiledProcessFrame* frame, const ValueCell* from, ValueCell* to) {
  uint8_t marker = to->marker;
  bool ok;
  if (IsTextKind(to->type) && IsTextKind(from->type))
    ok = AssignValueCellConverted(from, to, false, true);
  else if (to->type == from->type)
    ok = CopyValueCellSameKind(from, to) || CopyValueCell(from, to);
  else if (to->type == VT_UNTYPED)
    ok = CopyValueCell(from, to);
  else
    return RaiseCompiledRuntimeError(frame, kErrWrongType), false;
  to->marker = marker;
  return ok;
}

bool ReadReference(CompiledProcessFrame* frame, const uint8_t* bytes, ValueCell* to) {
  if (to->type == VT_UNTYPED) {
    to->type = VT_POINTER;
    to->u.pointer = nullptr;
  }
  if (to->type != VT_POINTER) return RaiseCompiledRuntimeError(frame, kErrWrongType), false;
  if (!to->u.pointer) to->u.pointer = NewHandleChecked(sizeof(VariableReference));
  if (!to->u.pointer || ResizeHandleIfNeeded(to->u.pointer, sizeof(VariableReference)) != 0) return false;
  std::memcpy(*to->u.pointer, bytes, sizeof(VariableReference));
  return true;
}

bool WriteReference(CompiledProcessFrame* frame, const ValueCell* from, uint8_t* bytes) {
  if (from->type != VT_POINTER) return RaiseCompiledRuntimeError(frame, kErrWrongType), false;
  VariableReference reference;
  ClearVariableReference(&reference);
  if (from->u.pointer && GetHandleSizeOrZero(from->u.pointer) >= nexa::sLONG8(sizeof reference))
    std::memcpy(&reference, *from->u.pointer, sizeof reference);
  std::memcpy(bytes, &reference, sizeof reference);
  return true;
}

bool ReadElement(CompiledProcessFrame* frame, const Location& at, ValueCell* to) {
  ValueCell element;
  std::memset(&element, 0, sizeof element);
  bool owned = false;
  if (GetArrayElementCell(at.cell, at.index, -1, &element, &owned, true) != 0) return false;
  bool ok = MoveValue(frame, &element, to);
  if (owned) ClearValueCell(&element);
  return ok;
}

bool WriteElement(CompiledProcessFrame* frame, const Location& at, ValueCell* from) {
  uint8_t elementType = ElementTypeOfArray(at.cell->type);
  bool integers = (elementType == VT_INTEGER || elementType == VT_LONGINT) &&
                  (from->type == VT_INTEGER || from->type == VT_LONGINT);
  if (from->type != elementType && !integers && !(IsTextKind(from->type) && IsTextKind(elementType)))
    return RaiseCompiledRuntimeError(frame, kErrWrongType), false;
  return SetArrayElementFromCell(at.cell, at.index, -1, from, kAssignConvert | kAssignBooleanNumbers) == 0;
}

bool AccessField(CompiledProcessFrame* frame, const Location& at, bool write, ValueCell* value) {
  const CompiledRuntimeHooks& hooks = GetCompiledRuntimeHooks();
  VDBLanguageContext_compiled* context = frame ? frame->context : nullptr;
  if (!context || !(write ? hooks.writeField : hooks.readField)) return RaiseCompiledRuntimeError(frame, kErrNotResolved), false;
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
  bool write = direction == kPathWrite;
  PathWalker walker(frame, false);
  if (!walker.Walk(path[1], path + 2)) return 1;
  const Location& at = walker.At();
  bool ok = false;
  switch (at.kind) {
    case Location::kCell:
      ok = write ? MoveValue(frame, value, at.cell) : MoveValue(frame, at.cell, value);
      break;
    case Location::kElement:
      ok = write ? WriteElement(frame, at, value) : ReadElement(frame, at, value);
      break;
    case Location::kReference:
      ok = write ? WriteReference(frame, value, at.reference) : ReadReference(frame, at.reference, value);
      break;
    case Location::kField:
      ok = AccessField(frame, at, write, value);
      break;
  }
  if (!ok) return 1;
  ValueCell* moved = write ? at.variable : value;
  if (moved && HasStampPrefix(moved)) AdvanceCellStamp(moved);
  return 0;
}

sLONG CompiledPointerPath(CompiledProcessFrame* frame, ValueCell** path) {
  if (!path || !path[0] || !path[1]) return 1;
  ValueCell* result = path[0];
  PathWalker walker(frame, true);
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
