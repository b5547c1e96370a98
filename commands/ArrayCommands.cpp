// Array commands. An array parameter is read into a private copy, changed, and written back
// through its data source, so a failure leaves the variable as it was.
#include <vector>

#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ArraySearch.h"
#include "language/values/ArraySort.h"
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

// Holds a copy of an array parameter and gives it back to the parameter.
class ArrayParameter {
 public:
  ArrayParameter(CommandCall& call, sLONG n) : fCall(call), fN(n) { fRead = CopyParameterValue(call, n, &fCell); }
  ~ArrayParameter() { ClearValueCell(&fCell); }
  ArrayParameter(const ArrayParameter&) = delete;
  ArrayParameter& operator=(const ArrayParameter&) = delete;
  ArrayParameter(ArrayParameter&& other) noexcept : fCall(other.fCall), fN(other.fN), fRead(other.fRead) {
    fCell = other.fCell;
    other.fCell.type = VT_UNDEFINED;
  }
  bool IsArray() const { return fRead && IsArrayValueType(fCell.type) && fCell.type != VT_ARRAY_2D; }
  bool Read() const { return fRead; }
  ValueCell* Cell() { return &fCell; }
  // The variable takes the contents over.
  bool WriteBack() {
    bool written = SetParameterValue(fCall, fN, &fCell, VT_UNDEFINED);
    if (written) fCell.type = VT_UNDEFINED;
    return written;
  }

 private:
  CommandCall& fCall;
  sLONG fN;
  bool fRead = false;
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
  if (GetPendingLanguageErrorCode()) return;
  if (call.parameterCount > first + 1) {
    // Two dimensions are declared by the arrays of the values subsystem; one row type each.
    RaiseCommandError(call.block, kErrNotStored, VT_UNDEFINED, true, kArrayMessageIndex);
    return;
  }
  uint8_t arrayType = elementType;
  if (!ArrayKindForType(&arrayType, width) || size < 0) {
    RaiseCommandError(call.block, size < 0 ? kErrBadCount : kErrWrongKind, VT_UNDEFINED, true, kArrayMessageIndex);
    return;
  }
  ArrayParameter array(call, first);
  sWORD code = kValueOK;
  if (array.Read() && array.Cell()->type == arrayType) {
    code = ResizeArrayCell(array.Cell(), elementType, width, size, false);
  } else {
    ClearValueCell(array.Cell());
    code = NewArrayCell(array.Cell(), arrayType, width, size);
  }
  if (RaiseCommandError(call.block, code, VT_UNDEFINED, true, kArrayMessageIndex)) array.WriteBack();
}

void DoArraySize(CommandCall& call, sLONG) {
  ArrayParameter array(call, 1);
  if (!array.Read() || !IsArrayValueType(array.Cell()->type)) {
    RaiseCallError(kCmdErrNotAnArray, call);
    return;
  }
  SetLongResult(call, GetArrayValueCount(array.Cell()));
}

void DoInsertOrDeleteElements(CommandCall& call, sLONG selector) {
  ArrayParameter array(call, 1);
  sLONG position = GetLongParameter(call, 2);
  sLONG count = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 1;
  if (GetPendingLanguageErrorCode()) return;
  if (!array.IsArray()) {
    RaiseCallError(kCmdErrNotAnArray, call);
    return;
  }
  sWORD code = selector == 1 ? InsertArrayElements(array.Cell(), position, count)
                             : DeleteArrayElements(array.Cell(), position, count);
  if (RaiseCommandError(call.block, code, VT_UNDEFINED, true, kArrayMessageIndex)) array.WriteBack();
}

void DoAppendToArray(CommandCall& call, sLONG) {
  ArrayParameter array(call, 1);
  ValueCell value;
  CopyParameterValue(call, 2, &value);
  sWORD code = kValueOK;
  if (!array.Read() || array.Cell()->type == VT_UNDEFINED) {
    uint8_t type = value.type;
    if (!ArrayKindForType(&type, 0)) code = kErrWrongKind;
    if (code == kValueOK) code = NewArrayCell(array.Cell(), type, 0, 0);
  } else if (!array.IsArray()) {
    code = kErrWrongKind;
  }
  if (code == kValueOK) code = AppendValueCellToArray(array.Cell(), &value);
  ClearValueCell(&value);
  if (RaiseCommandError(call.block, code, VT_UNDEFINED, true, kArrayMessageIndex)) array.WriteBack();
}

void DoFindInArray(CommandCall& call, sLONG selector) {
  ArrayParameter array(call, 1);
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
    if (!arrays.back().IsArray()) RaiseCallError(kCmdErrNotAnArray, call);
  }
  if (GetPendingLanguageErrorCode() != 0 || arrays.empty()) return;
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
