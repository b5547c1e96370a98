#include "database/VDBQzTableProxy.h"

#include <algorithm>

#include "database/StructureProperties.h"
#include "database/VQzDatabase.h"

using namespace nexa;

void (*VDBQzTableProxy::sDisposeFormList)(VFormList*) = nullptr;

namespace {
enum TriggerFlag { kTriggerInsert, kTriggerUpdate, kTriggerDelete, kTriggerLoad };
}

QzValueType FieldKindToValueType(const CDBQzField* field, sWORD* outLength, int mode) {
  if (outLength) *outLength = 0;
  if (!field) return kQzType_Undefined;
  bool first = mode == 0;
  auto textOrAlpha = [&](bool uuidAlpha) {
    if (!first) return kQzType_UnicodeText;
    if (uuidAlpha) return kQzType_Alpha;
    sLONG length = field->GetLimitingLength();
    if (length < 1 || length > 255) return kQzType_Text;
    if (outLength) *outLength = sWORD(length);
    return kQzType_Alpha;
  };
  switch (field->GetKind()) {
    case DB_BOOLEAN: return kQzType_Boolean;
    case DB_BYTE: case DB_LONG: case DB_SUBTABLE_KEY: return kQzType_Longint;
    case DB_WORD: return kQzType_Integer;
    case DB_LONG8: return kQzType_Integer64;
    case DB_REAL: return kQzType_Real;
    case DB_FLOAT: return first ? kQzType_Float : kQzType_Real;
    case DB_TIME: return kQzType_Date;
    case DB_DURATION: return kQzType_Time;
    case DB_STRING: return textOrAlpha(field->GetSecondaryKind() == DB_UUID);
    case DB_TEXT: return textOrAlpha(false);
    case DB_PICTURE: return first ? kQzType_Picture : kQzType_PictureCell;
    case DB_SUBTABLE: return kQzType_Subtable;
    case DB_BLOB: return kQzType_Blob;
    default: return kQzType_Undefined;
  }
}

VDBQzTableProxy::VDBQzTableProxy(CDBQzTable* table) : fEngineTable(table) {
  if (!table) return;
  fTableNumber = table->GetNumber();
  fStructureStamp = table->GetStamp();
  ReloadTableFlags();
  for (sLONG n = 1; n <= table->CountFields(); ++n) {
    FieldSlot slot;
    slot.field = table->RetainField(n);
    slot.type = FieldKindToValueType(slot.field.Get(), nullptr, 0);
    slot.stamp = slot.field ? slot.field->GetStamp() : 0;
    fSlots.push_back(std::move(slot));
  }
}

VDBQzTableProxy::~VDBQzTableProxy() {
  // Twins point at each other; the survivor must not keep a link to this one.
  if (fTwin && fTwin->fTwin == this) fTwin->fTwin = nullptr;
  fEngineTable = nullptr;
  for (FieldSlot& slot : fSlots) {
    delete slot.subtable;
    slot.field = nullptr;
  }
  if (!fParent && fFormList && sDisposeFormList) sDisposeFormList(fFormList);
  fDetached.clear();
}

void VDBQzTableProxy::SetFormList(VFormList* list) {
  if (!fParent && fFormList && fFormList != list && sDisposeFormList) sDisposeFormList(fFormList);
  fFormList = list;
}

VDBQzTableProxy* VDBQzTableProxy::MakeSubtableView(VDBQzTableProxy* parent) {
  if (fParent || fTwin) return nullptr;
  auto* view = new VDBQzTableProxy();
  view->fEngineTable = fEngineTable;
  view->fFormList = fFormList;  // shared, not owned
  view->fSlots.reserve(fSlots.size());
  for (const FieldSlot& slot : fSlots) {
    FieldSlot copy;
    copy.type = slot.type;
    copy.field = slot.field;
    copy.stamp = slot.stamp;
    view->fSlots.push_back(std::move(copy));  // the subtable proxies stay with their owner
  }
  view->fParent = parent;
  view->fTableNumber = 0;
  view->fStructureStamp = 0;
  view->fTwin = this;
  fTwin = view;
  return view;
}

bool VDBQzTableProxy::LinkSubtableProxies(VQzDatabase* database) {
  for (FieldSlot& slot : fSlots) {
    if (slot.type != kQzType_Subtable) continue;
    if (slot.subtable || !slot.field || !database) return false;
    VDBQzTableProxy* target = database->GetTableProxy(slot.field->GetSubtableTableNumber());
    VDBQzTableProxy* view = target ? target->MakeSubtableView(this) : nullptr;
    if (!view) return false;
    slot.subtable = view;
  }
  return true;
}

void VDBQzTableProxy::ReloadTableFlags() {
  if (fParent || !fEngineTable) return;
  VRefPtr<DBQzBag> bag = fEngineTable->RetainExtraProperties();
  fTriggers[kTriggerInsert] = GetBagBooleanWithDefault(kKeyTriggerInsert, bag.Get());
  fTriggers[kTriggerUpdate] = GetBagBooleanWithDefault(kKeyTriggerUpdate, bag.Get());
  fTriggers[kTriggerDelete] = GetBagBooleanWithDefault(kKeyTriggerDelete, bag.Get());
  fTriggers[kTriggerLoad] = GetBagBooleanWithDefault(kKeyTriggerLoad, bag.Get());
  fVisible = GetBagBooleanWithDefault(kKeyTableVisible, bag.Get());
  fTrashed = GetBagBooleanWithDefault(kKeyTableTrashed, bag.Get());
}

void VDBQzTableProxy::SyncWithEngine(bool force, bool* outChanged, sLONG* count) {
  if (!fEngineTable) return;
  sLONG stamp = fEngineTable->GetStamp();
  bool changed = stamp != fStructureStamp;
  if (outChanged) *outChanged = changed;
  if (!changed && !force) return;
  ReloadTableFlags();
  std::vector<sLONG> stamps = fEngineTable->GetFieldStamps();
  size_t n = std::max(fSlots.size(), stamps.size());
  for (size_t i = 0; i < n; ++i) {
    bool hasStamp = i < stamps.size() && stamps[i] != 0;
    VRefPtr<CDBQzField> engineField = fEngineTable->RetainField(sLONG(i + 1));
    bool present = hasStamp && engineField;
    FieldSlot* slot = i < fSlots.size() ? &fSlots[i] : nullptr;
    if (slot && slot->field) {
      if (present) {
        if (slot->field->GetUUID() != engineField->GetUUID()) {
          RemoveFieldByUUID(slot->field->GetUUID());
          UpdateFieldSlot(engineField.Get(), nullptr);
          if (count) ++*count;
        } else if (slot->stamp != stamps[i] || force) {
          UpdateFieldSlot(engineField.Get(), count);
        }
      } else {
        RemoveFieldByUUID(slot->field->GetUUID());
        if (count) ++*count;
      }
    } else if (present) {
      UpdateFieldSlot(engineField.Get(), nullptr);  // a new field
    }
  }
  fStructureStamp = stamp;
}

void VDBQzTableProxy::UpdateFieldSlot(CDBQzField* field, sLONG* count) {
  ApplyFieldSlot(field, count);
  if (!fParent && fTwin) fTwin->ApplyFieldSlot(field, count);
}

void VDBQzTableProxy::ApplyFieldSlot(CDBQzField* field, sLONG* count) {
  if (!field) return;
  sLONG n = field->GetNumber();
  QzValueType type = FieldKindToValueType(field, nullptr, 0);
  if (n > sLONG(fSlots.size())) {
    fSlots.resize(size_t(n));  // new slots are empty (type undefined)
    FieldSlot& slot = fSlots[size_t(n - 1)];
    slot.field = VRefPtr<CDBQzField>(field);
    slot.type = type;
    slot.stamp = field->GetStamp();
    return;
  }
  if (n <= 0) return;
  FieldSlot& slot = fSlots[size_t(n - 1)];
  if (slot.field.Get() != field) slot.field = VRefPtr<CDBQzField>(field);
  bool typeChanged = slot.type != type;
  slot.type = type;
  slot.stamp = field->GetStamp();
  if (type != kQzType_Subtable && slot.subtable) DetachSlotSubtable(slot);
  if (typeChanged && count) ++*count;
}

void VDBQzTableProxy::DetachSlotSubtable(FieldSlot& slot) {
  VDBQzTableProxy* sub = slot.subtable;
  if (!sub || !sub->DetachFromParent(this)) return;
  bool listed = std::any_of(fDetached.begin(), fDetached.end(), [&](const auto& p) { return p.get() == sub; });
  if (!listed) fDetached.emplace_back(sub);
  slot.subtable = nullptr;
}

void VDBQzTableProxy::RemoveFieldByUUID(const DBQzUUID& uuid) {
  for (FieldSlot& slot : fSlots) {
    if (!slot.field || slot.field->GetUUID() != uuid) continue;
    if (slot.subtable) DetachSlotSubtable(slot);
    if (!slot.subtable) {
      slot.field = nullptr;
      slot.type = kQzType_Undefined;
      slot.stamp = 0;
    }
    return;
  }
}

void VDBQzTableProxy::EmptySlots() {
  for (FieldSlot& slot : fSlots) {
    slot.field = nullptr;
    slot.type = kQzType_Undefined;
    slot.stamp = 0;
  }
}

bool VDBQzTableProxy::MarkDeletedIfUUID(const DBQzUUID& uuid) {
  if (!fEngineTable || fEngineTable->GetUUID() != uuid) return false;
  for (FieldSlot& slot : fSlots)
    if (slot.field) RemoveFieldByUUID(slot.field->GetUUID());
  fVisible = false;
  fTrashed = true;
  fEngineTable = nullptr;
  return true;
}

bool VDBQzTableProxy::DetachFromParent(VDBQzTableProxy* parent) {
  if (fParent != parent) return false;
  if (fTwin && fTwin->fTwin == this) fTwin->fTwin = nullptr;
  fTwin = nullptr;
  if (fEngineTable) {
    EmptySlots();
    fVisible = false;
    fTrashed = true;
    fEngineTable = nullptr;
  }
  return true;
}

bool VDBQzTableProxy::HasTableUUID(const DBQzUUID& uuid) const { return fEngineTable && fEngineTable->GetUUID() == uuid; }

const VDBQzTableProxy::FieldSlot* VDBQzTableProxy::GetSlot(sLONG field) const {
  return field >= 1 && field <= sLONG(fSlots.size()) ? &fSlots[size_t(field - 1)] : nullptr;
}

VRefPtr<CDBQzField> VDBQzTableProxy::RetainField(sLONG field) const {
  const FieldSlot* slot = GetSlot(field);
  return slot ? slot->field : nullptr;
}

bool VDBQzTableProxy::IsFieldSlotEmpty(sLONG field) const {
  const FieldSlot* slot = GetSlot(sWORD(field));
  return !slot || !slot->field;
}

CDBQzField* VDBQzTableProxy::GetField(sWORD field) const {
  const FieldSlot* slot = GetSlot(field);
  return slot ? slot->field.Get() : nullptr;
}

sWORD VDBQzTableProxy::GetNextFieldNumber(sWORD field) const {
  sLONG count = CountSlots();
  for (sLONG i = std::max<sLONG>(field, 0) + 1; i <= count && i <= 32767; ++i) {
    if (fSlots[size_t(i - 1)].field) return sWORD(i);
  }
  return 0;
}

sLONG VDBQzTableProxy::FindSlotOfSubtable(const VDBQzTableProxy* subtable) const {
  for (size_t i = 0; i < fSlots.size(); ++i)
    if (subtable && fSlots[i].subtable == subtable) return sLONG(i + 1);
  return 0;
}

bool VDBQzTableProxy::SetTrashed(bool trashed, CDBQzBaseContext* context) {
  if (!fEngineTable) return false;
  VRefPtr<DBQzBag> bag = fEngineTable->RetainExtraProperties();
  if (!bag) bag = DBQzBag::New();
  SetBagBooleanWithDefault(kKeyTableTrashed, bag.Get(), trashed);
  if (fEngineTable->SetExtraProperties(bag.Get(), context) != VE_OK) return false;
  fTrashed = trashed;
  return true;
}
