// Array commands. An array parameter is read into a private copy, changed, and written back
// through its data source, so a failure leaves the variable as it was.
#include <cstring>
#include <memory>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "language/interpreter/VariableSlots.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ArraySearch.h"
#include "language/values/ArraySort.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/VQzVariables.h"
#include "language/values/ValueCell.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sWORD kArrayMessageIndex = 62;
constexpr sWORD kSortMessageIndex = 68;
constexpr sWORD kCmdErrTooManyParameters = 58;
constexpr uint8_t kOrderAscending = 5;
// The sort request has room for this many arrays.
constexpr sLONG kMaxSortArrays = 128;

// The parameter read with that code is not an array: a row or element past the end says so,
// anything else is the array error.
void RaiseNotAnArrayError(const CommandCall& call, nexa::sWORD code) {
  if (code == kErrOutOfRange)
    RaiseCommandError(call.block, code, VT_UNDEFINED);
  else
    RaiseCallError(kCmdErrNotAnArray, call);
}

// Holds a copy of an array parameter and gives it back to the parameter; or, for commands that
// only read it, the variable's own array, borrowed (a copy would make every read cost the
// array's size).
class ArrayParameter {
 public:
  enum Use { kCopy, kBorrow };
  ArrayParameter(CommandCall& call, sLONG n, Use use = kCopy)
      : fCall(call), fN(n), fOwned(use == kCopy),
        fSource(std::make_unique<DataSourceRef>(GetTransientParameterDataSource(call, n, true))) {
    ValueCell value;
    fCode = *fSource ? (*fSource)->GetValue(&value) : nexa::sWORD(kErrNoTarget);
    if (fCode != kValueOK) return;
    // A borrowed cell may live in the data source: the source is kept as long as the cell.
    if (fOwned) {
      fRead = CopyValueCell(&value, &fCell);
      fSource.reset();
    } else {
      fCell = value;
      fRead = true;
    }
  }
  ~ArrayParameter() {
    if (fOwned) ClearValueCell(&fCell);
  }
  ArrayParameter(const ArrayParameter&) = delete;
  ArrayParameter& operator=(const ArrayParameter&) = delete;
  ArrayParameter(ArrayParameter&& other) noexcept
      : fCall(other.fCall), fN(other.fN), fOwned(other.fOwned), fSource(std::move(other.fSource)), fRead(other.fRead) {
    fCell = other.fCell;
    fCode = other.fCode;
    other.fCell.type = VT_UNDEFINED;
  }
  void RaiseNotAnArray() const { RaiseNotAnArrayError(fCall, fCode); }
  bool IsArray() const { return fRead && IsArrayValueType(fCell.type) && fCell.type != VT_ARRAY_2D; }
  bool Read() const { return fRead; }
  ValueCell* Cell() { return &fCell; }
  // The variable takes the contents over (a copy only).
  bool WriteBack() {
    if (!fOwned) return false;
    bool written = SetParameterValue(fCall, fN, &fCell, VT_UNDEFINED);
    if (written) fCell.type = VT_UNDEFINED;
    return written;
  }

 private:
  CommandCall& fCall;
  sLONG fN;
  bool fOwned;
  std::unique_ptr<DataSourceRef> fSource;
  bool fRead = false;
  nexa::sWORD fCode = kValueOK;
  ValueCell fCell{VT_UNDEFINED, 0, {}};
};

uint8_t ElementTypeForCommand(sLONG command, bool unicode) {
  switch (command) {
    case 219: return VT_REAL;
    case 220: return VT_INTEGER;
    case 221: return VT_LONGINT;
    case 222: return unicode ? VT_UNITEXT : VT_TEXT;
    case 223: return VT_BOOLEAN;
    case 224: return VT_DATE;
    case 279: return VT_PICTURE;
    case 280: return VT_POINTER;
    case 1221: return VT_OBJECT;
    case 1222: return VT_BLOB;
    case 1223: return VT_TIME;
    default: return VT_UNDEFINED;
  }
}

}  // namespace

void DoDeclareArray(CommandCall& call, sLONG) {
  bool unicode = IsUnicodeCall(call);
  sLONG first = call.command == 218 ? 2 : 1;
  sLONG width = call.command == 218 ? GetWordParameter(call, 1) : 0;
  uint8_t elementType = call.command == 218 ? uint8_t(unicode ? VT_UNITEXT : VT_STRING)
                                            : ElementTypeForCommand(call.command, unicode);
  sLONG size = GetLongParameter(call, first + 1);
  const bool twoDimensions = call.parameterCount > first + 1;
  sLONG columns = twoDimensions ? GetLongParameter(call, first + 2) : 0;
  if (GetPendingLanguageErrorCode()) return;
  uint8_t arrayType = elementType;
  if (!ArrayKindForType(&arrayType, width) || size < 0 || columns < 0) {
    RaiseCommandError(call.block, size < 0 || columns < 0 ? kErrBadCount : kErrWrongKind, VT_UNDEFINED, true,
                      kArrayMessageIndex);
    return;
  }
  ArrayParameter array(call, first);
  ValueCell* cell = array.Cell();
  sWORD code = kValueOK;
  if (twoDimensions) {
    // Rows are arrays of the element type: the rows kept when the variable already has them.
    const bool same = array.Read() && cell->type == VT_ARRAY_2D && ArrayLastStoredElement(cell) >= 0 &&
                      RowElement(cell, 0)->type == arrayType;
    if (!same) {
      ClearValueCell(cell);
      code = NewTwoDimArrayCell(cell, arrayType, width);
    }
    if (code == kValueOK) code = ResizeArrayCell(cell, VT_UNDEFINED, 0, size, false);
    for (sLONG row = 1; code == kValueOK && row <= size; ++row)
      code = ResizeArrayCell(RowElement(cell, row), elementType, width, columns, false);
    if (code != kValueOK && cell->type == VT_ARRAY_2D) ResizeArrayCell(cell, VT_UNDEFINED, 0, 0, false);
  } else if (array.Read() && cell->type == arrayType) {
    code = ResizeArrayCell(cell, elementType, width, size, false);
  } else {
    ClearValueCell(cell);
    code = NewArrayCell(cell, arrayType, width, size);
  }
  if (RaiseCommandError(call.block, code, VT_UNDEFINED, true, kArrayMessageIndex)) array.WriteBack();
}

void DoArraySize(CommandCall& call, sLONG) {
  // Only read: the variable's own array, borrowed from its record or from the source for as long
  // as the source lives.
  ValueCell value;
  if (PeekFrameVariableParameter(call, 1, &value) && IsArrayValueType(value.type)) {
    SetLongResult(call, GetArrayValueCount(&value));
    return;
  }
  DataSourceRef source(GetTransientParameterDataSource(call, 1, true));
  const sWORD code = source ? source->GetValue(&value) : sWORD(kErrNoTarget);
  if (code != kValueOK || !IsArrayValueType(value.type)) {
    RaiseNotAnArrayError(call, code);
    return;
  }
  SetLongResult(call, GetArrayValueCount(&value));
}

void DoInsertOrDeleteElements(CommandCall& call, sLONG selector) {
  sLONG position = GetLongParameter(call, 2);
  sLONG count = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 1;
  if (GetPendingLanguageErrorCode()) return;
  // A variable of the running frame is changed in its record: what the data source below does,
  // without making one.
  BoundCommandVariable found;
  if (FindFrameVariableParameter(call, 1, &found)) {
    ValueCell array;
    CopyValueCellRaw(&SlotRecord(found.record)->value, &array);
    if (IsArrayValueType(array.type)) {
      if (selector == 0 && count == 0) return;
      sWORD code = InsertOrDeleteElements(&array, selector == 1, position, count);
      // The same array, changed where it is held, goes back to its record with a new stamp.
      const sWORD stored = found.table->StoreRecordValue(found.record, &array);
      if (code == kValueOK) code = stored;
      RaiseCommandError(call.block, code, VT_UNDEFINED, true, kArrayMessageIndex);
      return;
    }
  }
  // One data source checks the kind and changes the variable's own array in place: the variable
  // is looked up once to read and once to store, and growing one element at a time stays linear.
  DataSourceRef source(GetTransientParameterDataSource(call, 1, false));
  sWORD code = kErrNoTarget;
  {
    VDataSource_array array(source.fSource);
    // Rows of a two-dimensional array come and go as elements do, each new one shaped as row 0.
    if (!source || !array.IsLoadedArray()) {
      // The reading of a copy tells which error it is (a literal, an element past the end...).
      ArrayParameter(call, 1, ArrayParameter::kBorrow).RaiseNotAnArray();
      return;
    }
    if (selector == 0 && count == 0) return;
    code = selector == 1 ? array.InsertElements(position, count) : array.DeleteElements(position, count);
    const sWORD committed = array.Commit();
    if (code == kValueOK) code = committed;
  }
  RaiseCommandError(call.block, code, VT_UNDEFINED, true, kArrayMessageIndex);
}

void DoAppendToArray(CommandCall& call, sLONG) {
  ValueCell value;
  CopyParameterValue(call, 2, &value);
  DataSourceRef source(GetTransientParameterDataSource(call, 1, false));
  sWORD code = kValueOK;
  {
    // The element goes on the end of the variable's own array, not of a copy: appending stays
    // as cheap for the ten-thousandth element as for the first.
    VDataSource_array array(source.fSource);
    const uint8_t current = source ? array.GetValueType(nullptr) : uint8_t(VT_UNDEFINED);
    if (!source) {
      code = kErrNoTarget;
    } else if (current == VT_UNDEFINED) {
      uint8_t type = value.type;
      code = ArrayKindForType(&type, 0) ? array.EnsureArrayKind(type, 0) : sWORD(kErrWrongKind);
    } else if (!IsArrayValueType(current) || current == VT_ARRAY_2D) {
      code = kErrWrongKind;
    }
    if (code == kValueOK) code = array.AppendValueCell(&value);
    sWORD committed = array.Commit();
    if (code == kValueOK) code = committed;
  }
  ClearValueCell(&value);
  RaiseCommandError(call.block, code, VT_UNDEFINED, true, kArrayMessageIndex);
}

void DoFindInArray(CommandCall& call, sLONG selector) {
  ArrayParameter array(call, 1, ArrayParameter::kBorrow);
  ValueCell value;
  CopyParameterValue(call, 2, &value);
  sLONG start = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 1;
  if (start < 0) {
    ClearValueCell(&value);
    SetLongResult(call, selector == 0 ? -1 : 0);
    return;
  }
  sLONG index = -1, count = 0;
  sWORD code = array.Read() ? FindInArray(array.Cell(), &value, start, &index, selector == 1 ? &count : nullptr,
                                          call.block ? call.block->GetLanguageContext() : nullptr)
                            : sWORD(kErrNoTarget);
  ClearValueCell(&value);
  if (!RaiseCommandError(call.block, code, VT_UNDEFINED)) return;
  SetLongResult(call, selector == 0 ? index : count);
}

void DoSortArray(CommandCall& call, sLONG) {
  if (call.parameterCount > kMaxSortArrays) {
    RaiseCallError(kCmdErrTooManyParameters, call);
    return;
  }
  std::vector<ArrayParameter> arrays;
  arrays.reserve(size_t(call.parameterCount));
  bool ascending = true;
  for (sLONG n = 1; n <= call.parameterCount && GetPendingLanguageErrorCode() == 0; ++n) {
    const uint8_t* reference = GetCommandReferenceParameter(call, n);
    if (reference && reference[0] == 0) {
      ascending = reference[2] == kOrderAscending;
      continue;
    }
    arrays.emplace_back(call, n);
    if (!arrays.back().IsArray()) arrays.back().RaiseNotAnArray();
  }
  if (GetPendingLanguageErrorCode() != 0 || arrays.empty()) return;
  // An array too short to move along with the sorted one would leave its elements paired with
  // other ones than before.
  const sLONG elements = GetArrayValueCount(arrays.front().Cell());
  for (ArrayParameter& array : arrays)
    if (GetArrayValueCount(array.Cell()) < elements) {
      RaiseCallError(kCmdErrArrayCounts, call);
      return;
    }
  MultiArraySortRequest request;
  for (ArrayParameter& array : arrays) AddSortArray(&request, array.Cell());
  request.keys.push_back(SortKey{0, uint8_t(ascending ? 1 : 0)});
  sWORD code = SortMultipleArrays(&request);
  if (code != 0) {
    ReportCommandError(call.block, kSortMessageIndex, code);
    return;
  }
  // The sorter moved the elements in the blocks the copies hold.
  for (ArrayParameter& array : arrays) array.WriteBack();
}

void DoCopyArray(CommandCall& call, sLONG) {
  ValueCell value;
  if (!CopyParameterValue(call, 1, &value)) {
    RaiseCommandError(call.block, kErrNoTarget, VT_UNDEFINED);
    return;
  }
  DataSourceRef target(GetParameterDataSource(call, 2, false));
  sWORD code = target ? target->SetValue(&value, kDataSourceConvert | kDataSourceTake) : sWORD(kErrNoTarget);
  if (!target) ClearValueCell(&value);
  if (code == kErrOutOfMemory)
    ReportCommandError(call.block, kSortMessageIndex, kCmdErrMemory);
  else
    RaiseCommandError(call.block, code, VT_UNDEFINED);
}

namespace {

// One array of a multiple sort: a copy of its value, sorted and then written back through the
// data source it came from.
struct SortedArray {
  explicit SortedArray(VDataSource* from) : source(from) { cell.type = VT_UNDEFINED; }
  ~SortedArray() {
    ClearValueCell(&cell);
    if (source) source->Release();
  }
  SortedArray(const SortedArray&) = delete;
  SortedArray& operator=(const SortedArray&) = delete;
  VDataSource* source;
  ValueCell cell;
};

constexpr sWORD kCmdErrNotOneDimension = 76;
constexpr sWORD kCmdErrBadDirection = 78;
constexpr uint8_t kOrderDescending = 4;

}  // namespace

void DoMultiSortArray(CommandCall& call, sLONG) {
  if (call.parameterCount < 1) {
    RaiseCallError(kCmdErrNotAnArray, call);
    return;
  }
  std::vector<std::unique_ptr<SortedArray>> arrays;
  std::vector<SortKey> keys;
  // Takes the data source; false (with the error raised) unless it holds a one-dimensional array.
  auto add = [&](VDataSource* source) {
    arrays.push_back(std::make_unique<SortedArray>(source));
    SortedArray& added = *arrays.back();
    ValueCell value;
    if (!source || source->GetValue(&value) != kValueOK || !IsArrayValueType(value.type) ||
        value.type == VT_ARRAY_2D || !CopyValueCell(&value, &added.cell)) {
      RaiseCallError(kCmdErrNotOneDimension, call);
      return false;
    }
    return true;
  };
  DataSourceRef first(GetParameterDataSource(call, 1, false));
  if (first && first->GetValueType(nullptr) == VT_ARRAY_POINTER) {
    // Pointers to the arrays, and a longint array of directions: 1 ascending, -1 descending,
    // 0 moved along.
    ValueCell pointers, directions;
    CopyParameterValue(call, 1, &pointers);
    CopyParameterValue(call, 2, &directions);
    if (directions.type == VT_ARRAY_LONGINT) {
      const sLONG count = GetArrayValueCount(&pointers);
      if (count != GetArrayValueCount(&directions)) RaiseCallError(kCmdErrArrayCounts, call);
      for (sLONG i = 1; i <= count && GetPendingLanguageErrorCode() == 0; ++i) {
        const sLONG direction = GetLongElement(&directions, i);
        if (direction < -1 || direction > 1) {
          RaiseCallError(kCmdErrBadDirection, call);
          break;
        }
        ValueCell pointer;
        bool owned = false;
        VDataSource* pointed = nullptr;
        if (GetArrayElementCell(&pointers, i, -1, &pointer, &owned) == kValueOK && pointer.type == VT_POINTER &&
            pointer.u.pointer) {
          VariableReference reference;
          std::memcpy(&reference, *pointer.u.pointer, sizeof reference);
          pointed = NewFieldOrVariableDataSource(GetCallLanguageContext(call), &reference);
        }
        if (owned) ClearValueCell(&pointer);
        if (!add(pointed)) break;
        if (direction != 0) keys.push_back(SortKey{sLONG(arrays.size() - 1), uint8_t(direction > 0 ? 1 : 0)});
      }
    }
    ClearValueCell(&pointers);
    ClearValueCell(&directions);
    if (keys.empty()) return;  // nothing to sort by: no sort, and no error
  } else {
    // Arrays, each followed by an optional ">" (an ascending key) or "<" (a descending key).
    for (sLONG n = 1; n <= call.parameterCount && GetPendingLanguageErrorCode() == 0; ++n) {
      const uint8_t* reference = GetCommandReferenceParameter(call, n);
      if (reference && reference[0] == 0) {
        if (arrays.empty() || (reference[2] != kOrderAscending && reference[2] != kOrderDescending)) {
          RaiseCallError(kCmdErrBadDirection, call);
          break;
        }
        keys.push_back(SortKey{sLONG(arrays.size() - 1), uint8_t(reference[2] == kOrderAscending ? 1 : 0)});
        continue;
      }
      if (!add(GetParameterDataSource(call, n, false))) break;
    }
    if (GetPendingLanguageErrorCode() == 0 && keys.empty()) RaiseCallError(kCmdErrBadDirection, call);
  }
  if (GetPendingLanguageErrorCode() != 0 || arrays.empty()) return;
  const sLONG elements = GetArrayValueCount(&arrays.front()->cell);
  for (const auto& sorted : arrays) {
    if (GetArrayValueCount(&sorted->cell) != elements) {
      RaiseCallError(kCmdErrArrayCounts, call);
      return;
    }
  }
  if (elements == 0) return;
  MultiArraySortRequest request;
  for (const auto& sorted : arrays) AddSortArray(&request, &sorted->cell);
  request.keys = keys;
  sWORD code = SortMultipleArrays(&request);
  if (code != 0) {
    ReportCommandError(call.block, kSortMessageIndex, code);
    return;
  }
  // The sorter moved the elements in the blocks the copies hold.
  for (const auto& sorted : arrays) {
    sWORD written = sorted->source->SetValue(&sorted->cell, kSetValueNewStampTake);
    sorted->cell.type = VT_UNDEFINED;
    if (!RaiseCommandError(call.block, written, VT_UNDEFINED)) return;
  }
}
