#include "listbox/VGridDataCache.h"

#include <algorithm>

#include "database/VDBTableContext.h"
#include "language/interpreter/VDataSource_expression.h"
#include "language/values/VDataSource.h"
#include "listbox/VGridData.h"
#include "listbox/VGridDataKinds.h"
#include "listbox/VGridSelectionContext.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VValue.h"

using namespace nexa;

namespace {
// Records are read as they are, without locks or related records, and quietly.
constexpr sLONG kWindowLoadFlags = kLoad_ManyToOne | kLoad_ReadOnly | kLoad_Quiet;
}  // namespace

VGridDataCache::VGridDataCache(VGridSelectionContext* selection) {
  if (selection && selection->IsValid()) fRemote = selection->GetTableContext()->IsRemoteDatabase();
}

VGridDataCache::~VGridDataCache() {
  for (VGridData* d : fColumns) d->Release();
  if (fHeld) fHeld->Release();
}

void VGridDataCache::SetCallbacks(RowLoaded rowLoaded, RowsLoaded rowsLoaded) {
  fRowLoaded = std::move(rowLoaded);
  fRowsLoaded = std::move(rowsLoaded);
}

void VGridDataCache::AddColumn(VGridData* data) {
  if (!data || fOuter > 0) return;
  IGridDataCache* cache = data->GetCache();
  if (!cache) return;
  cache->ResizeSlots(0);
  cache->SetCacheFirst(0);
  data->Retain();
  fColumns.push_back(data);
}

void VGridDataCache::RemoveColumn(VGridData* data) {
  if (!data || fOuter > 0) return;
  for (auto it = fColumns.begin(); it != fColumns.end();) {
    if (*it == data) {
      (*it)->Release();
      it = fColumns.erase(it);
    } else {
      ++it;
    }
  }
}

void VGridDataCache::Invalidate() {
  SetWindowCount(0);
  SetWindowFirst(0);
  if (fOuter > 0) return;
  for (VGridData* d : fColumns) d->Release();
  fColumns.clear();
}

void VGridDataCache::SetWindowFirst(sLONG position) {
  if (fOuter > 0) return;
  for (VGridData* d : fColumns) d->GetCache()->SetCacheFirst(position);
  fFirst = position;
}

void VGridDataCache::SetWindowCount(sLONG count) {
  if (fOuter > 0 || fInner > 0) return;
  for (VGridData* d : fColumns)
    if (d->GetCache()->GetSlotCount() != count) d->GetCache()->ResizeSlots(count);
  fCount = count;
}

void VGridDataCache::ShiftWindow(sLONG m) {
  if (fOuter > 0 || fInner > 0) return;
  for (VGridData* d : fColumns) d->GetCache()->ShiftSlots(m);
}

void VGridDataCache::StoreCurrentRecord(sLONG slot) {
  if (fOuter > 0 || fInner > 0) return;
  ++fInner;
  for (VGridData* d : std::vector<VGridData*>(fColumns)) {
    VDataSource* source = d->GetDataSource(0);
    if (!source) continue;
    if (d->GetDataKind() == kGridDataExpression) {
      auto* expression = static_cast<VGridDataExpression*>(d);
      if (!expression->IsValid()) continue;
      // The formula is evaluated again for this record.
      if (dynamic_cast<VDataSource_expression*>(source)) source->ValueChanged();
    }
    VValue* value = nullptr;
    if (source->GetVValueCopy(&value) != 0 || !value) {
      delete value;
      continue;
    }
    if (auto* single = dynamic_cast<VValueSingle*>(value)) d->GetCache()->StoreAtSlot(slot, single);
    delete value;
  }
  --fInner;
}

sLONG VGridDataCache::GetWindow(sLONG* outFirst, sLONG* outLast) const {
  const sLONG count = fColumns.empty() ? fCount : fColumns.front()->GetCache()->GetSlotCount();
  if (outFirst) *outFirst = count > 0 ? fFirst : -1;
  if (outLast) *outLast = count > 0 ? fFirst + count - 1 : -1;
  return count;
}

bool VGridDataCache::NeedsFullReload() {
  if (fOuter > 0) return false;
  for (VGridData* d : fColumns)
    if (d->GetCache()->GetSlotCount() == 0) return true;
  return false;
}

void VGridDataCache::LoadRows(sLONG a, sLONG b, sLONG c, VGridSelectionContext* selection) {
  if (!selection || !selection->IsValid() || b < a) return;
  VDBTableContext* table = selection->GetTableContext();
  // A record that cannot be set aside (a client whose server refused) is not walked over: the
  // loads would drop the record being entered or give its lock away. The rows wait for a later turn.
  if (!table->SaveRecordState()) return;
  ++fOuter;
  b = std::min(b, fCount - 1);
  const sLONG last = c + (b - a);
  if (fHeld) {
    // A new batch cancels a pending release of the server's state.
    fHeld->Release();
    fHeld = nullptr;
    fReleasePending = false;
  }
  for (sLONG i = a, p = c; i <= b; ++i, ++p) {
    bool loaded = false;
    if (selection->GetMode() == 1)
      loaded = table->GotoRecordNumber(selection->GetRecordNumberAt(p), kWindowLoadFlags);
    else
      loaded = table->GotoSelectedRecord(p, kWindowLoadFlags);
    if (loaded && table->HasCurrentRecord()) {
      ++fLoadCount;
      if (fRowLoaded) fRowLoaded(p, c, last);
      --fOuter;
      StoreCurrentRecord(i);
      ++fOuter;
    }
    table->UnloadRecord(false);
  }
  table->RestoreRecordState();
  --fOuter;
  if (fRowsLoaded) fRowsLoaded(c, last);
}

void VGridDataCache::SetRange(sLONG f, sLONG l, VGridSelectionContext* selection) {
  if (!selection || !selection->IsValid()) return;
  l = std::min(l, selection->GetCount() - 1);
  if (l < f) return;
  const sLONG n = l - f + 1;
  sLONG first = -1, end = -1;
  GetWindow(&first, &end);
  if (first < 0 || l < first || end < f || NeedsFullReload()) {
    SetWindowCount(n);
    SetWindowFirst(f);
    LoadRows(0, l - f, f, selection);
    return;
  }
  if (f == first && l == end) return;
  if (f != first) {
    const sLONG m = first - f;
    ShiftWindow(m);
    const sLONG count = GetWindow(nullptr, nullptr);
    SetWindowFirst(f);
    if (m > 0) {
      LoadRows(0, m - 1, f, selection);
    } else {
      const sLONG s = count - (-m);
      LoadRows(s, s + (-m) - 1, s + f, selection);
    }
  }
  const sLONG k = GetWindow(nullptr, nullptr);
  if (k > n) {
    SetWindowCount(n);
  } else if (k < n) {
    SetWindowCount(n);
    LoadRows(k, l - f, f + k, selection);
  }
}

void VGridDataCache::RefreshRow(sLONG position, VGridSelectionContext* selection) {
  if (!selection || !selection->IsValid()) return;
  sLONG first = -1, last = -1;
  GetWindow(&first, &last);
  if (first < 0 || position < first || position > last) return;
  VDBTableContext* table = selection->GetTableContext();
  if (!table->HasCurrentRecord()) return;
  if (selection->GetMode() == 1) {
    if (selection->GetRecordNumberAt(position) != table->GetLoadedRecordNumber()) return;
  } else if (table->GetSelectedRecordIndex() != position) {
    return;
  }
  if (fRowLoaded) fRowLoaded(position, position, position);
  StoreCurrentRecord(position - first);
  if (fRowsLoaded) fRowsLoaded(position, position);
}

void VGridDataCache::HoldTableContext(VDBTableContext* context) {
  if (!fRemote) return;
  fReleasePending = false;
  if (fHeld) fHeld->Release();
  fHeld = nullptr;
  if (context && context->IsRemoteDatabase()) {
    fHeld = context;
    fHeld->Retain();
  }
}

void VGridDataCache::ArmRelease(uLONG delay) {
  if (!fRemote || !fHeld) return;
  fReleasePending = true;
  fDeadline = VSystem::GetCurrentTicks() + delay;
}

void VGridDataCache::CheckRelease() {
  if (!fRemote || !fReleasePending || !fHeld) return;
  if (VSystem::GetCurrentTicks() <= fDeadline) return;
  // The engine keeps nothing a server would have to forget for a local context: letting the
  // held context go is all there is to do until the client/server layer joins.
  fHeld->Release();
  fHeld = nullptr;
  fReleasePending = false;
}
