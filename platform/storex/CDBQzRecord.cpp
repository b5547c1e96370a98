#include "platform/storex/CDBQzRecord.h"

#include <algorithm>
#include <memory>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/DBQzSQLite.h"

namespace nexa {

namespace {
// The text cut to at most `limit` units, never between the two halves of a surrogate pair (half
// a pair is no character at all).
VString CutText(const VString& text, sLONG limit) {
  VString cut = text;
  if (limit > 0 && limit < text.GetLength() && text[limit - 1] >= 0xD800 && text[limit - 1] <= 0xDBFF) --limit;
  cut.Truncate(limit);
  return cut;
}
}

static_assert(alignof(CDBQzRecord) % alignof(DBQzValue) == 0, "a record's slots follow it in its allocation");

void* CDBQzRecord::operator new(size_t size, SlotRoom room) { return ::operator new(size + room.count * sizeof(Slot)); }

void CDBQzRecord::operator delete(void* p, SlotRoom) { ::operator delete(p); }

void CDBQzRecord::operator delete(void* p) { ::operator delete(p); }

inline CDBQzRecord::CDBQzRecord(CDBQzTable* table, CDBQzBaseContext* context, Layout layout, size_t room)
    : fTable(table), fContext(context), fLayout(layout), fSlots(InlineSlots()), fSlotRoom(room) {
  if (context) context->HoldForRecord();
  if (!context || !table->GetBase() || context->GetBase() != table->GetBase()) fTableHold = VRefPtr<CDBQzTable>(table);
}

// The layout makes a new record's values once for all records; a record read before fields were
// added takes theirs for those fields.
inline void CDBQzRecord::FillSlots(Layout layout) {
  const size_t n = layout->empties.size();
  for (; fSlotCount < n; ++fSlotCount) {
    Slot* slot = new (fSlots + fSlotCount) Slot;
    const DBQzValue& empty = layout->empties[fSlotCount];
    if (empty.IsScalar()) slot->value.AssignScalar(empty);
    else slot->value = empty;
  }
  fLayout = layout;
}

VRefPtr<CDBQzRecord> CDBQzRecord::Make(CDBQzTable* table, CDBQzBaseContext* context, Layout layout) {
  const size_t room = layout->empties.size();
  CDBQzRecord* record = new (SlotRoom{room}) CDBQzRecord(table, context, layout, room);
  record->FillSlots(layout);
  return VRefPtr<CDBQzRecord>::Adopt(record);
}

CDBQzRecord::~CDBQzRecord() {
  if (fLockPending) fContext->RemovePendingLock(this);
  else if (fHoldsLock && fContext) fContext->ReleaseRecordLock(fTable->GetNumber(), fRecordNumber);
  std::destroy_n(fSlots, fSlotCount);
  if (fSlots != InlineSlots()) ::operator delete(fSlots);
  if (fContext) fContext->DropForRecord();  // the last use: it may end the context
}

void CDBQzRecord::AdoptLayout(Layout layout) {
  const size_t n = layout->empties.size();
  if (n > fSlotRoom) {
    Slot* block = static_cast<Slot*>(::operator new(n * sizeof(Slot)));
    std::uninitialized_move_n(fSlots, fSlotCount, block);
    std::destroy_n(fSlots, fSlotCount);
    if (fSlots != InlineSlots()) ::operator delete(fSlots);
    fSlots = block;
    fSlotRoom = n;
  }
  FillSlots(layout);
}

inline void CDBQzRecord::ClearModified() {
  for (size_t i = 0; i < fSlotCount; ++i) fSlots[i].modified = false;
}

inline const CDBQzRecord::SlotForm* CDBQzRecord::FormAt(sLONG field) {
  if (field < 1) return nullptr;
  if (size_t(field) > fLayout->forms.size()) {
    if (!fTable->GetBase()) return nullptr;
    AdoptLayout(fTable->GetDataStatements());
    if (size_t(field) > fLayout->forms.size()) return nullptr;
  }
  const SlotForm& form = fLayout->forms[size_t(field - 1)];
  return form.live ? &form : nullptr;
}

bool CDBQzRecord::IsModified() const {
  for (size_t i = 0; i < fSlotCount; ++i)
    if (fSlots[i].modified) return true;
  return false;
}

bool CDBQzRecord::IsFieldModified(sLONG field) const {
  return field >= 1 && size_t(field) <= fSlotCount && fSlots[size_t(field - 1)].modified;
}

sLONG CDBQzRecord::GetFieldStamp(sLONG field) const {
  return field >= 1 && size_t(field) <= fSlotCount ? fSlots[size_t(field - 1)].stamp : 0;
}

const DBQzValue* CDBQzRecord::GetFieldValue(sLONG field) const {
  return const_cast<CDBQzRecord*>(this)->GetFieldValueForWrite(field);
}

DBQzValue* CDBQzRecord::GetFieldValueForWrite(sLONG field) {
  return FormAt(field) ? &fSlots[size_t(field - 1)].value : nullptr;
}

void CDBQzRecord::TouchField(sLONG field) {
  if (!FormAt(field)) return;
  Slot& state = fSlots[size_t(field - 1)];
  state.modified = true;
  ++state.stamp;
}

namespace {
// A value that needs the general conversion to its field's form (and an alpha field's cut).
[[gnu::noinline]] VError StoreConverted(const CDBQzTable::SlotForm& form, DBQzValue& slot, const DBQzValue& value) {
  DBQzValue converted;
  if (!value.ConvertTo(form.kind, converted)) return MakeDBError(kDBErr_ValueConversion);
  if (form.kind == DB_STRING && converted.GetString().GetLength() > form.alphaLimit)
    converted = DBQzValue::String(CutText(converted.GetString(), form.alphaLimit));
  slot = std::move(converted);
  return VE_OK;
}
}  // namespace

VError CDBQzRecord::StoreValue(sLONG field, const DBQzValue& value, DBQzValue* movable) {
  const SlotForm* form = FormAt(field);
  if (!form) return MakeDBError(kDBErr_NoSuchField);
  Slot& state = fSlots[size_t(field - 1)];
  DBQzValue& slot = state.value;
  const DBQzValue::Kind given = value.GetKind();
  // A number for an integer field and a text within an alpha field's length, the usual values,
  // are stored without the general conversion and its temporaries (as it would: the number's
  // integer part, narrowed to the field's width).
  if ((given == DBQzValue::kInteger || given == DBQzValue::kReal) && form->storage == DBQzValue::kInteger) {
    slot.AssignInteger(DBQzValue::NarrowTo(form->kind, given == DBQzValue::kInteger ? value.RawInteger() : value.GetInteger()));
  } else if (given == form->storage &&
             (form->storesAsGiven || (form->kind == DB_STRING && value.GetString().GetLength() <= form->alphaLimit))) {
    if (value.IsScalar()) slot.AssignScalar(value);
    else if (movable) slot = std::move(*movable);
    else slot = value;
  } else if (VError err = StoreConverted(*form, slot, value); err != VE_OK) {
    return err;
  }
  if (slot.IsNull() && form->neverNull) slot = DBQzValue::EmptyOfKind(form->kind);
  state.modified = true;
  ++state.stamp;
  return VE_OK;
}

VError CDBQzRecord::SetFieldNull(sLONG field) { return SetFieldValue(field, DBQzValue()); }

sLONG CDBQzRecord::GetAlphaLimit(sLONG field) {
  const SlotForm* form = FormAt(field);
  return form ? form->alphaLimit : 0;
}

std::vector<sLONG> CDBQzRecord::GetModifiedFields() const {
  std::vector<sLONG> out;
  for (size_t i = 0; i < fSlotCount; ++i)
    if (fSlots[i].modified) out.push_back(sLONG(i + 1));
  return out;
}

VRefPtr<CDBQzRecord> CDBQzRecord::NewRemote(CDBQzTable* table, CDBQzBaseContext* context, sLONG recordNumber,
                                            bool readOnly) {
  if (!table) return nullptr;
  VRefPtr<CDBQzRecord> record = Make(table, context, table->GetDataStatements());
  record->fRecordNumber = recordNumber;
  record->fReadOnly = readOnly;
  return record;
}

void CDBQzRecord::NoteSavedRemotely(sLONG recordNumber) {
  fRecordNumber = recordNumber;
  ++fStamp;
  ClearModified();
}

VError CDBQzRecord::Save() {
  CDBQzBase* base = fTable->GetBase();
  if (!base || base->IsClosed()) return MakeDBError(kDBErr_BaseClosed);
  if (!fContext) return MakeDBError(kDBErr_InvalidArgument);
  if (fReadOnly) {
    sLONG table = fTable->GetNumber();
    CDBQzBaseContext* owner = base->GetRecordLockOwner(table, fRecordNumber);
    return MakeDBError(owner && owner != fContext ? kDBErr_RecordLocked : kDBErr_DataReadOnly);
  }
  if (!base->IsDataWritable()) return MakeDBError(base->HasDataFile() ? kDBErr_DataReadOnly : kDBErr_NoDataFile);
  if (!IsNew() && !IsModified()) return VE_OK;
  DBQzTriggerManager* triggers = base->GetTriggerManager();
  const DBQzTriggerEvent event = IsNew() ? DB_TriggerSaveNew : DB_TriggerSaveExisting;
  if (!triggers || !triggers->HasTrigger(fTable->GetNumber(), event)) return Write();
  // The trigger's own writes and the record's are one unit: a write refused after the trigger
  // ran (a duplicate unique value) takes back what the trigger wrote for it.
  VError err = fContext->StartTransaction();
  if (err != VE_OK) return err;
  err = triggers->RunTrigger(fContext, this, event);
  if (err == VE_OK) err = Write();
  if (err != VE_OK) {
    fContext->CancelTransaction();
    return err;
  }
  return fContext->ValidateTransaction();
}

VError CDBQzRecord::Write() {
  if (fLayout->version != fTable->GetLayoutVersion())
    AdoptLayout(fTable->GetDataStatements());  // fields added since the load are written too
  VError err = IsNew() ? fContext->InsertRecord(*this) : UpdateStored();
  if (err != VE_OK) return err;
  ++fStamp;
  ClearModified();
  return VE_OK;
}

VError CDBQzRecord::UpdateStored() {
  VError err;
  DBQzConnection* connection = fContext->GetConnection(err);
  if (!connection) return err;
  const auto& statements = fLayout;
  bool started = false;
  if ((err = fContext->BeginWrite(started)) != VE_OK) return err;
  std::string sql = "UPDATE " + DataTableName(fTable->GetNumber()) + " SET st = st + 1";
  std::vector<size_t> bound;
  for (size_t i = 0; i < statements->columns.size(); ++i) {
    if (!IsFieldModified(statements->columns[i])) continue;
    bound.push_back(i);
    sql += ", " + DataColumnName(statements->columns[i]) + " = ?" + std::to_string(bound.size());
  }
  sql += " WHERE rn = ?" + std::to_string(bound.size() + 1);
  sqlite3_stmt* stmt = connection->Prepare(sql, err);
  if (stmt) {
    for (size_t j = 0; j < bound.size(); ++j) BindValue(stmt, int(j) + 1, ColumnValue(bound[j]));
    sqlite3_bind_int64(stmt, int(bound.size()) + 1, fRecordNumber);
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) err = DBQzErrorFromSQLite(rc);
    else if (sqlite3_changes(connection->Get()) == 0) err = MakeDBError(kDBErr_RecordDeleted);
  }
  return fContext->EndWrite(started, err);
}

VRefPtr<CDBQzRecord> CDBQzRecord::Clone() const {
  VRefPtr<CDBQzRecord> copy = VRefPtr<CDBQzRecord>::Adopt(
      new (SlotRoom{fSlotCount}) CDBQzRecord(fTable, fContext, fLayout, fSlotCount));
  copy->fRecordNumber = fRecordNumber;
  copy->fSequence = fSequence;
  copy->fStamp = fStamp;
  copy->fReadOnly = true;
  for (; copy->fSlotCount < fSlotCount; ++copy->fSlotCount) new (copy->fSlots + copy->fSlotCount) Slot(fSlots[copy->fSlotCount]);
  return copy;
}

VRefPtr<CDBQzRecord> CDBQzRecord::CopyForPush() const {
  VRefPtr<CDBQzRecord> copy = Clone();
  copy->fReadOnly = fReadOnly;
  CDBQzBase* base = fTable->GetBase();
  if (fLockPending) {
    copy->fContext->AddPendingLock(copy.Get());
    copy->fHoldsLock = true;
  } else if (fHoldsLock && base) {
    // The same owner takes the lock once more; each holder gives its share back.
    copy->fHoldsLock = base->TryLockRecord(fTable->GetNumber(), fRecordNumber, fContext);
    copy->fReadOnly = !copy->fHoldsLock;
  }
  return copy;
}

}  // namespace nexa
