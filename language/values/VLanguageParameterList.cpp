#include "language/values/VLanguageParameterList.h"

#include <cstring>
#include <utility>

#include "language/values/ValueCellJSON.h"
#include "language/values/ValueCellToolboxValues.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VJSONValue.h"

using nexa::sLONG;

namespace {

const nexa::VError kErrNoCell = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
const nexa::VError kErrNoCellForm = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 100);

void ClearCells(Handle block, sLONG count) {
  if (!block) return;
  LockHandle(block);
  auto* cells = reinterpret_cast<ValueCell*>(*block);
  for (sLONG i = 0; i < count; ++i) ClearValueCell(&cells[i]);
  UnlockHandle(block);
}

}  // namespace

VLanguageParameterList::VLanguageParameterList(sLONG count, uint8_t resultType) {
  if (count <= 0) return;
  fCells = NewHandleFilled(sLONG(sizeof(ValueCell)) * count, 0);
  if (!fCells) return;
  fCount = count;
  auto* cells = reinterpret_cast<ValueCell*>(*fCells);
  InitValueCell(resultType, 0, &cells[0]);
  for (sLONG i = 1; i < count; ++i) cells[i].type = VT_UNDEFINED;
}

VLanguageParameterList::~VLanguageParameterList() { DisposeValueCellArray(fCells, fCount); }

void VLanguageParameterList::Swap(VLanguageParameterList& other) {
  std::swap(fCells, other.fCells);
  std::swap(fCount, other.fCount);
}

ValueCell* VLanguageParameterList::GetCells() const {
  return fCells ? reinterpret_cast<ValueCell*>(*fCells) : nullptr;
}

ValueCell* VLanguageParameterList::Cell(sLONG n) const {
  return n >= 0 && n < fCount && fCells ? reinterpret_cast<ValueCell*>(*fCells) + n : nullptr;
}

void VLanguageParameterList::AssignTemporary(sLONG n, ValueCell* temporary) {
  ValueCell* cell = Cell(n);
  if (!cell) return;
  if (cell->type == VT_UNDEFINED) {
    CopyValueCell(temporary, cell);
  } else {
    AssignValueCellConverted(temporary, cell, true, true);
  }
}

void VLanguageParameterList::SetBoolean(sLONG n, bool value) {
  ValueCell t;
  t.type = VT_BOOLEAN;
  t.u.boolean = value ? 1 : 0;
  AssignTemporary(n, &t);
}

void VLanguageParameterList::SetLong(sLONG n, sLONG value) {
  ValueCell t;
  t.type = VT_LONGINT;
  t.u.longint = value;
  AssignTemporary(n, &t);
}

void VLanguageParameterList::SetReal(sLONG n, double value) {
  ValueCell t;
  t.type = VT_REAL;
  t.u.real = value;
  AssignTemporary(n, &t);
}

void VLanguageParameterList::SetString(sLONG n, const nexa::VString& value) {
  ValueCell t;
  StringToTextCell(value, &t);
  AssignTemporary(n, &t);
  ClearValueCell(&t);
}

bool VLanguageParameterList::GetBoolean(sLONG n) const {
  bool value = false;
  if (const ValueCell* cell = Cell(n)) ValueCellToBoolean(cell, &value, true);
  return value;
}

sLONG VLanguageParameterList::GetLong(sLONG n) const {
  sLONG value = 0;
  if (const ValueCell* cell = Cell(n)) ValueCellToLong(cell, &value, true);
  return value;
}

double VLanguageParameterList::GetReal(sLONG n) const {
  double value = 0;
  if (const ValueCell* cell = Cell(n)) ValueCellToReal(cell, &value, true);
  return value;
}

void VLanguageParameterList::GetString(sLONG n, nexa::VString& out) const {
  out.Clear();
  if (const ValueCell* cell = Cell(n)) TextCellToString(cell, out);
}

void VLanguageParameterList::SetJSONValue(sLONG n, const nexa::VJSONValue& value, bool localDates) {
  ValueCell* cell = Cell(n);
  if (!cell) return;
  ValueCell old;
  CopyValueCellRaw(cell, &old);
  bool taken = false;
  JSONValueToValueCell(value, cell, localDates, &taken);
  if (taken) ClearValueCell(&old);
}

void VLanguageParameterList::GetJSONValue(sLONG n, nexa::VJSONValue& out, bool localDates) const {
  const ValueCell* cell = Cell(n);
  if (!cell || ValueCellToJSONValue(cell, out, localDates) != 0) out.SetUndefined();
}

nexa::VError VLanguageParameterList::SetVValue(sLONG n, const nexa::VValue& value) {
  ValueCell* cell = Cell(n);
  if (!cell) return kErrNoCell;
  ValueCell t;
  t.type = VT_UNDEFINED;
  nexa::VError err = nexa::VE_OK;
  if (VValueToValueCell(&value, &t) != 0) {
    err = kErrNoCellForm;
  } else if (cell->type == VT_UNDEFINED) {
    if (!CopyValueCell(&t, cell)) err = kErrNoCell;
  } else if (!AssignValueCellConverted(&t, cell, true, true)) {
    err = kErrNoCell;
  }
  ClearValueCell(&t);
  return err;
}

void DisposeValueCellArray(Handle& block, sLONG& count) {
  if (block) {
    ClearCells(block, count);
    DisposeHandleChecked(block);
  }
  block = nullptr;
  count = 0;
}

void DisposeValueCellBlock(Handle& block, sLONG& count) {
  if (block) {
    ClearCells(block, count + 1);
    DisposeHandleChecked(block);
  }
  block = nullptr;
  count = -1;
}
