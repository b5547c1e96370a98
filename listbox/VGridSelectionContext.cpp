#include "listbox/VGridSelectionContext.h"

#include <algorithm>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSelection.h"
#include "database/VNamedSetOperations.h"
#include "language/interpreter/VDBLanguageContext.h"

using namespace nexa;

// ---- VGridSelectionContext

VGridSelectionContext::VGridSelectionContext(VDBLanguageContext* context, sLONG tableNumber)
    : fMode(0), fContext(context), fTable(tableNumber) {
  if (fContext) fContext->Retain();
}

VGridSelectionContext::VGridSelectionContext(VDBLanguageContext* context, const VString& selectionName)
    : fMode(1), fContext(context) {
  if (fContext) fContext->Retain();
  if (fContext && !selectionName.IsEmpty()) {
    VRefPtr<VNamedSelection> found = GetNamedSelection(fContext, selectionName);
    if (found) {
      fSelection = found.Get();
      fSelection->Retain();
      fTable = fSelection->GetTableNumber();
    }
  }
}

VGridSelectionContext::~VGridSelectionContext() {
  if (fSelection) fSelection->Release();
  if (fContext) fContext->Release();
}

VDBTableContext* VGridSelectionContext::GetTableContext() const {
  if (!fContext || fTable < 1) return nullptr;
  VDBBaseContext* base = fContext->GetBaseContext();
  if (!base || fTable > base->GetHighestTableNumber()) return nullptr;
  return base->GetTableContextByNumber(fTable, true);
}

bool VGridSelectionContext::IsValid() const {
  if (fMode == 1 && !fSelection) return false;
  return GetTableContext() != nullptr;
}

CDBQzSelection* VGridSelectionContext::GetSelection() const {
  if (!IsValid()) return nullptr;
  return fMode == 1 ? fSelection->GetSelection() : GetTableContext()->GetCurrentSelection();
}

sLONG VGridSelectionContext::GetCurrentPosition() const {
  if (!IsValid()) return 0;
  return fMode == 1 ? fSelection->GetIndex() : GetTableContext()->GetSelectedRecordIndex();
}

uLONG VGridSelectionContext::GetChangeStamp() const {
  if (!IsValid()) return 0;
  return fMode == 1 ? fSelection->GetStamp() : uLONG(GetTableContext()->GetSelectionChangeCount());
}

sLONG VGridSelectionContext::GetCount() const {
  if (!IsValid()) return 0;
  return fMode == 1 ? fSelection->CountRecords() : GetTableContext()->GetSelectionCount();
}

sLONG VGridSelectionContext::GetRecordNumberAt(sLONG position) const {
  if (!IsValid() || position < 0 || position >= GetCount()) return -1;
  if (fMode == 1) return fSelection->GetRecordNumberAt(position, fContext->GetBaseContext());
  return GetTableContext()->GetSelectedRecordNumber(position);
}

// ---- VGridSetContext

VGridSetContext::VGridSetContext(VDBLanguageContext* context, const VString& setName, VGridSelectionContext* selection)
    : fContext(context), fName(setName), fSelection(selection) {
  if (fContext) fContext->Retain();
  if (fSelection) fSelection->Retain();
}

VGridSetContext::~VGridSetContext() {
  if (fSet) fSet->Release();
  if (fSelection) fSelection->Release();
  if (fContext) fContext->Release();
}

bool VGridSetContext::IsUsable() const {
  return fContext && !fName.IsEmpty() && fSelection && fSelection->IsValid();
}

VNamedSet* VGridSetContext::FindSet() const {
  if (!fSet && IsUsable()) {
    VRefPtr<VNamedSet> found = GetNamedSet(fContext, fName);
    if (found) {
      fSet = found.Get();
      fSet->Retain();
    }
  }
  return fSet;
}

sWORD VGridSetContext::AddRecordToSet(sLONG recordNumber) {
  if (!IsUsable()) return 0;
  return SetRecordInNamedSet(fContext, fName, fSelection->GetTableNumber(), recordNumber, true);
}

sWORD VGridSetContext::RemoveRecordFromSet(sLONG recordNumber) {
  if (!IsUsable()) return 0;
  return SetRecordInNamedSet(fContext, fName, fSelection->GetTableNumber(), recordNumber, false);
}

sWORD VGridSetContext::ClearSet() {
  if (!IsUsable()) return 0;
  return ClearNamedSetContents(fContext, fName, fSelection->GetTableNumber());
}

sWORD VGridSetContext::SetRangeInSet(sLONG first, sLONG last) {
  if (!IsUsable()) return 0;
  first = std::max<sLONG>(first, 0);
  last = std::min<sLONG>(last, fSelection->GetCount() - 1);
  for (sLONG p = first; p <= last; ++p) {
    const sWORD err = AddRecordToSet(fSelection->GetRecordNumberAt(p));
    if (err != 0) return err;
  }
  return 0;
}

bool VGridSetContext::IsRecordInSet(sLONG recordNumber) const {
  VNamedSet* set = FindSet();
  return set && recordNumber >= 0 && set->ContainsRecord(recordNumber);
}

sLONG VGridSetContext::GetSetCount() const {
  VNamedSet* set = FindSet();
  return set ? sLONG(set->CountRecords()) : 0;
}

uLONG VGridSetContext::GetSetStamp() const {
  VNamedSet* set = FindSet();
  return set ? set->GetStamp() : 0;
}

bool VGridSetContext::EnsureSet(bool create) {
  if (FindSet()) return true;
  if (!create || !IsUsable()) return false;
  CreateEmptyNamedSet(fContext, fName, fSelection->GetTableNumber());
  return FindSet() != nullptr;
}

// ---- VGridSetCache

void VGridSetCache::SetFlags(sLONG first, sLONG last, bool value) {
  if (fFirst < 0) return;
  first = std::max(first, fFirst);
  last = std::min(last, fFirst + GetCount() - 1);
  for (sLONG p = first; p <= last; ++p) fFlags[size_t(p - fFirst)] = value;
}

void VGridSetCache::ClearFlags() { std::fill(fFlags.begin(), fFlags.end(), uint8_t(0)); }

bool VGridSetCache::IsHighlighted(sLONG position) const {
  if (fFirst < 0 || position < fFirst || position >= fFirst + GetCount()) return false;
  return fFlags[size_t(position - fFirst)] != 0;
}

void VGridSetCache::ReloadFlags(sLONG slot, sLONG count, sLONG firstPosition, VGridSetContext* set) {
  if (count <= 0 || slot < 0 || slot + count - 1 >= GetCount() || !set || !set->GetSelectionContext()) return;
  VGridSelectionContext* selection = set->GetSelectionContext();
  for (sLONG i = 0; i < count; ++i)
    fFlags[size_t(slot + i)] = set->IsRecordInSet(selection->GetRecordNumberAt(firstPosition + slot + i));
}

void VGridSetCache::ShiftFlags(sLONG m) {
  const sLONG n = GetCount();
  const sLONG k = m < 0 ? -m : m;
  if (k == 0) return;
  if (k >= n) {
    ClearFlags();
    return;
  }
  for (sLONG i = 0; i < k; ++i) {
    if (m < 0) {
      fFlags.pop_front();
      fFlags.push_back(0);
    } else {
      fFlags.pop_back();
      fFlags.push_front(0);
    }
  }
}

void VGridSetCache::SetFlagRange(sLONG first, sLONG last, VGridSetContext* set) {
  if (first < 0 || last < first) return;
  const sLONG n = last - first + 1;
  const sLONG oldLast = fFirst + GetCount() - 1;
  if (fFirst < 0 || GetCount() == 0 || last < fFirst || oldLast < first) {
    fFirst = first;
    fFlags.assign(size_t(n), 0);
    ReloadAllFlags(set);
    return;
  }
  if (first != fFirst) {
    const sLONG m = fFirst - first;
    ShiftFlags(m);
    const sLONG count = GetCount();
    if (m > 0) {
      ReloadFlags(0, std::min(m, count), first, set);
    } else {
      const sLONG s = count - (-m);
      fFirst = first;
      ReloadFlags(s, -m, first, set);
    }
    fFirst = first;
  }
  const sLONG k = GetCount();
  if (k > n) {
    fFlags.resize(size_t(n));
  } else if (k < n) {
    fFlags.resize(size_t(n), 0);
    ReloadFlags(k, n - k, first, set);
  }
}

void VGridSetCache::ResetFlags() {
  fFirst = -1;
  fFlags.clear();
}
