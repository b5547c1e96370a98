#include "database/RemoteSubrecords.h"

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "database/EngineFieldValues.h"
#include "database/VDBRecord.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzTable.h"

using nexa::CDBQzRecord;
using nexa::CDBQzSubtableValue;
using nexa::CDBQzTable;
using nexa::sLONG;
using nexa::VE_OK;
using nexa::VRefPtr;
using nexa::VStream;

namespace {

// Wire counts are checked against these before anything is made of them; the subrecords of all
// the subtables of one record count together.
constexpr sLONG kMaxSubrecords = 100000;
constexpr sLONG kMaxFields = 4096;

// The fields of a subrecord that travel: not its link, not subtables of its own.
bool Travels(nexa::DBQzFieldKind kind) {
  return kind != nexa::DB_SUBTABLE && kind != nexa::DB_SUBTABLE_KEY && kind != nexa::DB_NONE;
}

std::vector<sLONG> SubtableFields(const CDBQzTable& table) {
  std::vector<sLONG> fields;
  for (sLONG f = 1; f <= table.CountFields(); ++f)
    if (VRefPtr<nexa::CDBQzField> field = table.RetainField(f); field && field->GetKind() == nexa::DB_SUBTABLE)
      fields.push_back(f);
  return fields;
}

struct SentSubrecord {
  sLONG number;
  std::vector<std::pair<sLONG, nexa::DBQzValue>> values;
};

// One subtable's list; false when it does not read as records of the table or holds more than
// the budget left of subrecords.
bool ReadList(VStream* in, const CDBQzTable& table, sLONG& budget, std::vector<SentSubrecord>& out) {
  sLONG count = in->GetLong();
  if (in->GetLastError() != VE_OK || count < 0 || count > budget) return false;
  budget -= count;
  for (sLONG i = 0; i < count; ++i) {
    SentSubrecord sent{in->GetLong(), {}};
    sLONG fields = in->GetLong();
    if (in->GetLastError() != VE_OK || fields < 0 || fields > kMaxFields) return false;
    for (sLONG j = 0; j < fields; ++j) {
      sLONG f = in->GetLong();
      std::unique_ptr<nexa::VValue> value(in->GetValue());
      if (in->GetLastError() != VE_OK || !value) return false;
      VRefPtr<nexa::CDBQzField> field = f > 0 ? table.RetainField(f) : nullptr;
      if (!field || !Travels(field->GetKind())) return false;
      sent.values.emplace_back(f, ToolboxValueToEngine(field->GetKind(), *value));
    }
    out.push_back(std::move(sent));
  }
  return true;
}

CDBQzSubtableValue* SubtableOf(VDBRecord_dbqz& record, sLONG field) {
  nexa::VValue* value = nullptr;
  if (record.GetEngineFieldValue(field, 0, &value) != 0) return nullptr;
  return dynamic_cast<CDBQzSubtableValue*>(value);
}

}  // namespace

void PutSubrecords(VStream* out, sLONG field, CDBQzSubtableValue& value) {
  CDBQzTable* table = value.GetTable();
  std::vector<VRefPtr<CDBQzRecord>> records;
  for (sLONG n = 1; n <= value.CountAll(); ++n) {
    nexa::VError err;
    if (VRefPtr<CDBQzRecord> record = value.GetSubrecord(n, err)) records.push_back(record);
  }
  out->PutLong(field);
  out->PutLong(sLONG(records.size()));
  for (auto& record : records) {
    out->PutLong(record->GetRecordNumber());
    std::vector<std::pair<sLONG, std::unique_ptr<nexa::VValue>>> values;
    for (sLONG f = 1; f <= table->CountFields(); ++f) {
      VRefPtr<nexa::CDBQzField> engineField = table->RetainField(f);
      const nexa::DBQzValue* stored = record->GetFieldValue(f);
      if (!engineField || !stored || !Travels(engineField->GetKind())) continue;
      std::unique_ptr<nexa::VValue> toolbox(NewToolboxFieldValue(engineField->GetKind()));
      if (!toolbox) continue;
      EngineValueIntoToolbox(engineField->GetKind(), *stored, *toolbox);
      values.emplace_back(f, std::move(toolbox));
    }
    out->PutLong(sLONG(values.size()));
    for (auto& [f, toolbox] : values) {
      out->PutLong(f);
      out->PutValue(*toolbox);
    }
  }
}

void PutAllSubrecords(VStream* out, VDBRecord_dbqz& record) {
  std::vector<std::pair<sLONG, CDBQzSubtableValue*>> subtables;
  for (sLONG f : SubtableFields(*record.GetEngineRecord()->GetTable()))
    if (CDBQzSubtableValue* value = SubtableOf(record, f)) subtables.emplace_back(f, value);
  out->PutLong(sLONG(subtables.size()));
  for (auto& [f, value] : subtables) PutSubrecords(out, f, *value);
}

bool ReadHeldSubrecords(VStream* in, CDBQzRecord& parentRecord, HeldSubtables& out) {
  CDBQzRecord* parent = &parentRecord;
  CDBQzTable* table = parent->GetTable();
  nexa::CDBQzBase* base = table->GetBase();
  sLONG count = in->GetLong();
  if (in->GetLastError() != VE_OK || count < 0 || count > kMaxFields || !base) return false;
  sLONG budget = kMaxSubrecords;
  for (sLONG i = 0; i < count; ++i) {
    sLONG f = in->GetLong();
    VRefPtr<nexa::CDBQzField> field = f > 0 ? table->RetainField(f) : nullptr;
    VRefPtr<CDBQzTable> subtable = field && field->GetKind() == nexa::DB_SUBTABLE
                                       ? base->RetainTable(field->GetSubtableTableNumber())
                                       : nullptr;
    std::vector<SentSubrecord> list;
    if (!subtable || !ReadList(in, *subtable, budget, list)) return false;
    std::vector<VRefPtr<CDBQzRecord>> records;
    for (auto& sent : list) {
      VRefPtr<CDBQzRecord> sub = CDBQzRecord::NewRemote(subtable.Get(), parent->GetContext(), sent.number, parent->IsReadOnly());
      for (auto& [sf, value] : sent.values) sub->SetFieldValue(sf, value);
      sub->NoteSavedRemotely(sent.number);
      records.push_back(sub);
    }
    out.emplace_back(f, CDBQzSubtableValue::NewHeld(subtable.Get(), parent->GetContext(), std::move(records)));
  }
  return true;
}

void AdoptHeldSubrecords(VDBRecord_dbqz& record, HeldSubtables& held) {
  for (auto& [f, value] : held) record.AdoptSubtableValue(f, value.release());
  held.clear();
}

bool ApplySubrecords(VStream* in, VDBRecord_dbqz& record) {
  CDBQzTable* table = record.GetEngineRecord()->GetTable();
  sLONG count = in->GetLong();
  if (in->GetLastError() != VE_OK || count < 0 || count > kMaxFields) return false;
  // Every list is read and checked before anything changes: a body wrong in its last subtable
  // leaves the first ones as they were too, in the record as on disk.
  struct Plan {
    CDBQzSubtableValue* value;
    std::vector<SentSubrecord> list;
    std::map<sLONG, VRefPtr<CDBQzRecord>> stored;
    std::set<sLONG> kept;
  };
  std::vector<Plan> plans;
  std::set<sLONG> fields;
  sLONG budget = kMaxSubrecords;
  for (sLONG i = 0; i < count; ++i) {
    sLONG f = in->GetLong();
    VRefPtr<nexa::CDBQzField> field = f > 0 ? table->RetainField(f) : nullptr;
    CDBQzSubtableValue* value = field && field->GetKind() == nexa::DB_SUBTABLE ? SubtableOf(record, f) : nullptr;
    if (!value || !fields.insert(f).second) return false;
    Plan plan{value, {}, {}, {}};
    if (!ReadList(in, *value->GetTable(), budget, plan.list)) return false;
    // Every stored subrecord a stored number names must be there.
    for (sLONG n = 1; n <= value->CountAll(); ++n) {
      nexa::VError err;
      VRefPtr<CDBQzRecord> sub = value->GetSubrecord(n, err);
      if (!sub) return false;
      if (!sub->IsNew()) plan.stored.emplace(sub->GetRecordNumber(), sub);
    }
    for (auto& sent : plan.list) {
      if (sent.number == CDBQzRecord::kNewRecordNumber) continue;
      if (!plan.stored.contains(sent.number) || !plan.kept.insert(sent.number).second) return false;
    }
    plans.push_back(std::move(plan));
  }
  for (Plan& plan : plans) {
    CDBQzSubtableValue* value = plan.value;
    value->SelectAll();
    for (sLONG n = value->CountAll(); n >= 1; --n) {
      nexa::VError err;
      VRefPtr<CDBQzRecord> sub = value->GetSubrecord(n, err);
      if (sub && (sub->IsNew() || !plan.kept.contains(sub->GetRecordNumber()))) value->DeleteSelected(n);
    }
    for (auto& sent : plan.list) {
      nexa::VError err;
      VRefPtr<CDBQzRecord> sub =
          sent.number == CDBQzRecord::kNewRecordNumber ? value->AddNew(err) : plan.stored[sent.number];
      if (!sub) return false;
      for (auto& [sf, v] : sent.values)
        if (const nexa::DBQzValue* now = sub->GetFieldValue(sf); !now || !(*now == v)) sub->SetFieldValue(sf, v);
    }
    value->SelectAll();
  }
  return true;
}

void HoldNoSubrecords(CDBQzRecord& parent, HeldSubtables& out) {
  CDBQzTable* table = parent.GetTable();
  nexa::CDBQzBase* base = table->GetBase();
  if (!base) return;
  for (sLONG f : SubtableFields(*table)) {
    VRefPtr<nexa::CDBQzField> field = table->RetainField(f);
    if (VRefPtr<CDBQzTable> subtable = base->RetainTable(field->GetSubtableTableNumber()))
      out.emplace_back(f, CDBQzSubtableValue::NewHeld(subtable.Get(), parent.GetContext(), {}));
  }
}

bool PutChangedSubrecords(VStream* out, VDBRecord_dbqz& record) {
  std::vector<std::pair<sLONG, CDBQzSubtableValue*>> changed;
  for (sLONG f : SubtableFields(*record.GetEngineRecord()->GetTable()))
    if (CDBQzSubtableValue* value = SubtableOf(record, f); value && value->IsHeld() && value->IsModified())
      changed.emplace_back(f, value);
  if (changed.empty()) return false;
  out->PutLong(sLONG(changed.size()));
  for (auto& [f, value] : changed) PutSubrecords(out, f, *value);
  return true;
}
