// Relations of a real table in one process: the modes kept in the process's engine context, the
// automatic loading of related records into the other table contexts, and the relate-one and
// relate-many of the current record. Held contexts are left alone.
#include "database/EngineErrorReporting.h"
#include "database/EngineQueryBuilder.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext_dbqz.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzQuery.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzRelation.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzErrors.h"

using nexa::CDBQzRecord;
using nexa::CDBQzRelation;
using nexa::CDBQzSelection;
using nexa::sLONG;
using nexa::VE_OK;
using nexa::VError;
using nexa::VRefPtr;

namespace {

// What a relation load hands to one table context.
struct RelatedEntry {
  sLONG table;
  VRefPtr<CDBQzRecord> record;
  VRefPtr<CDBQzSelection> selection;
};

// Each entry goes to its table's context, unless that context is held. A writable record of the
// context is not replaced by a read-only copy of itself.
void ApplyRelatedResults(VDBBaseContext* base, const std::vector<RelatedEntry>& entries) {
  for (const RelatedEntry& entry : entries) {
    auto* context = dynamic_cast<VDBTableContext_dbqz_Table*>(base->GetTableContextByNumber(entry.table, true));
    if (!context || context->IsRecordHeld()) continue;
    if (entry.selection.Get() != context->GetCurrentSelection()) context->ReplaceSelection(entry.selection.Get());
    CDBQzRecord* current = context->GetCurrentEngineRecord();
    if (entry.record && current && current->GetRecordNumber() == entry.record->GetRecordNumber() &&
        entry.record->IsReadOnly() && !current->IsReadOnly()) {
      context->SetPosition(1);
      continue;
    }
    context->SetCurrentRecord(entry.record ? 1 : 0, entry.record.Get());
  }
}

bool IsAutomatic(VDBBaseContext* base, nexa::CDBQzBaseContext* engine, const CDBQzRelation& relation,
                 bool manyToOne) {
  if (manyToOne ? base->IsAutomaticManyToOne() : base->IsAutomaticOneToMany()) return true;
  return engine && engine->IsRelationAutomatic(relation, manyToOne);
}

}  // namespace

bool VDBTableContext_dbqz_Table::IsManyToOneAutomatic(sLONG field) {
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(GetTableProxy(), field);
  return relation && GetBaseContext() && IsAutomatic(GetBaseContext(), GetEngineContext(), *relation, true);
}

bool VDBTableContext_dbqz_Table::IsOneToManyAutomatic(sLONG field) {
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(GetTableProxy(), field);
  return relation && GetBaseContext() && IsAutomatic(GetBaseContext(), GetEngineContext(), *relation, false);
}

sLONG VDBTableContext_dbqz_Table::GetManyToOneMode(sLONG field) {
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(GetTableProxy(), field);
  if (!relation || !GetEngineContext()) return 0;
  return EngineToLanguageRelationMode(GetEngineContext()->GetRelationMode(*relation, true));
}

sLONG VDBTableContext_dbqz_Table::GetOneToManyMode(sLONG field) {
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(GetTableProxy(), field);
  if (!relation || !GetEngineContext()) return 0;
  return EngineToLanguageRelationMode(GetEngineContext()->GetRelationMode(*relation, false));
}

bool VDBTableContext_dbqz_Table::SetFieldRelationModes(sLONG field, sLONG manyToOne, sLONG oneToMany) {
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(GetTableProxy(), field);
  // A field that starts no relation sets nothing, and says so.
  if (!relation || !GetEngineContext()) return false;
  if (manyToOne != 0) GetEngineContext()->SetRelationMode(*relation, true, LanguageToEngineRelationMode(manyToOne));
  if (oneToMany != 0) GetEngineContext()->SetRelationMode(*relation, false, LanguageToEngineRelationMode(oneToMany));
  return true;
}

void VDBTableContext_dbqz_Table::SetTableRelationModes(sLONG manyToOne, sLONG oneToMany) {
  nexa::CDBQzTable* table = GetEngineTable();
  nexa::CDBQzBaseContext* engine = GetEngineContext();
  if (!table || !engine) return;
  if (manyToOne != 0)
    for (const auto& relation : table->GetRelationsStarting())
      engine->SetRelationMode(*relation, true, LanguageToEngineRelationMode(manyToOne));
  if (oneToMany != 0)
    for (const auto& relation : table->GetRelationsEnding())
      engine->SetRelationMode(*relation, false, LanguageToEngineRelationMode(oneToMany));
}

bool VDBTableContext_dbqz_Table::HasAutomaticOneToMany(sLONG fieldNumber) {
  nexa::CDBQzTable* table = GetEngineTable();
  VRefPtr<nexa::CDBQzField> field = table ? table->RetainField(fieldNumber) : nullptr;
  if (!field || !GetBaseContext()) return false;
  auto relations = field->GetRelations();
  if (relations.empty()) return false;
  if (GetBaseContext()->IsAutomaticOneToMany()) return true;
  for (const auto& relation : relations)
    if (IsAutomatic(GetBaseContext(), GetEngineContext(), *relation, false)) return true;
  return false;
}

namespace {

// The related data of one record: the one records of the relations starting at its table and
// the many selections of those ending at it, as the states let (255: leave the table alone).
std::vector<RelatedEntry> LoadRelated(VDBTableContext_dbqz_Table& context, const CDBQzRecord& record,
                                      const std::vector<nexa::uBYTE>& states, bool manyToOne, bool oneToMany,
                                      bool onlyAutomatic, sLONG onlyField, VError& err) {
  std::vector<RelatedEntry> entries;
  nexa::CDBQzTable* table = context.GetEngineTable();
  nexa::CDBQzBaseContext* engine = context.GetEngineContext();
  VDBBaseContext* base = context.GetBaseContext();
  auto state = [&](sLONG t) { return t >= 1 && size_t(t) <= states.size() ? states[size_t(t - 1)] : nexa::uBYTE(1); };
  if (manyToOne) {
    for (const auto& relation : table->GetRelationsStarting()) {
      sLONG target = relation->GetDestinationTableNumber();
      if (target == context.GetTableNumber() || state(target) == 255) continue;
      if (onlyAutomatic && !IsAutomatic(base, engine, *relation, true)) continue;
      VRefPtr<CDBQzRecord> one = relation->LoadOne(record, state(target) == 1, engine, err);
      if (err != VE_OK) return entries;
      VRefPtr<CDBQzSelection> selection;
      if (one) {
        selection = CDBQzSelection::New(target);
        selection->SetSingle(one->GetRecordNumber());
      }
      entries.push_back({target, one, selection});
    }
  }
  if (oneToMany) {
    for (const auto& relation : table->GetRelationsEnding()) {
      sLONG source = relation->GetSourceTableNumber();
      if (source == context.GetTableNumber() || state(source) == 255) continue;
      if (onlyField > 0 && relation->GetDestinationFieldNumber() != onlyField) continue;
      if (onlyAutomatic && !IsAutomatic(base, engine, *relation, false)) continue;
      VRefPtr<CDBQzSelection> many = relation->LoadMany(record, engine, err);
      if (err != VE_OK) return entries;
      VRefPtr<CDBQzRecord> first;
      if (many && many->Count() > 0) {
        VRefPtr<nexa::CDBQzTable> sourceTable = table->GetBase() ? table->GetBase()->RetainTable(source) : nullptr;
        if (sourceTable) first = sourceTable->LoadRecord(many->GetRecordAt(1), state(source) == 1, engine, err);
        if (err != VE_OK) return entries;
      }
      entries.push_back({source, first, many});
    }
  }
  return entries;
}

}  // namespace

void VDBTableContext_dbqz_Table::LoadRelatedRecords(bool manyToOne, bool oneToMany, sLONG) {
  if (!manyToOne && !oneToMany) return;
  VDBBaseContext* base = GetBaseContext();
  CDBQzRecord* record = GetCurrentEngineRecord();
  std::vector<nexa::uBYTE> states;
  if (!base || !record || !GetEngineTable() || base->GetRelationStates(states) != VE_OK) return;
  VError err = VE_OK;
  std::vector<RelatedEntry> entries = LoadRelated(*this, *record, states, manyToOne, oneToMany, true, 0, err);
  if (PushEngineError(err, {nexa::kDBErr_RecordLocked}) == VE_OK) ApplyRelatedResults(base, entries);
}

void VDBTableContext_dbqz_Table::RelateManyByField(sLONG field, sLONG) {
  VDBBaseContext* base = GetBaseContext();
  CDBQzRecord* record = GetCurrentEngineRecord();
  std::vector<nexa::uBYTE> states;
  if (!base || !record || !GetEngineTable() || base->GetRelationStates(states) != VE_OK) return;
  VError err = VE_OK;
  std::vector<RelatedEntry> entries = LoadRelated(*this, *record, states, false, true, false, field, err);
  if (PushEngineError(err, {nexa::kDBErr_RecordLocked}) == VE_OK) ApplyRelatedResults(base, entries);
}

void VDBTableContext_dbqz_Table::RelateManyAll() { RelateManyByField(0, 0); }

void VDBTableContext_dbqz_Table::RelateOneByField(sLONG field, sLONG) {
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(GetTableProxy(), field);
  VDBBaseContext* base = GetBaseContext();
  if (!relation || !base || relation->GetSourceTableNumber() != GetTableNumber()) return;
  auto* destination =
      dynamic_cast<VDBTableContext_dbqz_Table*>(base->GetTableContextByNumber(relation->GetDestinationTableNumber(), true));
  if (!destination || destination == this) return;
  VRefPtr<CDBQzRecord> one;
  VRefPtr<CDBQzSelection> selection;
  if (CDBQzRecord* record = GetCurrentEngineRecord()) {
    VError err = VE_OK;
    one = relation->LoadOne(*record, !destination->IsReadOnly(), GetEngineContext(), err);
    PushEngineError(err, {nexa::kDBErr_RecordLocked});
    selection = CDBQzSelection::New(destination->GetTableNumber());
    if (one) selection->SetSingle(one->GetRecordNumber());
  }
  destination->UnloadRecord(false);
  destination->ReplaceSelection(selection.Get());
  destination->LoadAfterNewSelection(one.Get(), 0);
}

VDBTableContext* VDBTableContext_dbqz_Table::GetRelatedTableContext(sLONG field, nexa::sWORD* outField) {
  if (outField) *outField = 0;
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(GetTableProxy(), field);
  VDBBaseContext* base = GetBaseContext();
  return relation && base ? base->GetRelationEndContext(relation.Get(), true, outField) : nullptr;
}

bool VDBTableContext_dbqz_Table::RelateOneByValue(bool relateAfter, sLONG field, sLONG, sLONG, bool, calcblock*) {
  nexa::sWORD destinationField = 0;
  auto* destination = dynamic_cast<VDBTableContext_dbqz_Table*>(GetRelatedTableContext(field, &destinationField));
  CDBQzRecord* record = GetCurrentEngineRecord();
  if (!destination || destination == this || !record || !destination->GetEngineTable()) return false;
  HoldRecord();
  bool found = false;
  const nexa::DBQzValue* typed = record->GetFieldValue(field);
  VRefPtr<nexa::CDBQzField> key = destination->GetEngineTable()->RetainField(destinationField);
  if (typed && key) {
    VRefPtr<nexa::CDBQzQuery> query = nexa::CDBQzQuery::New(destination->GetTableNumber());
    VError err = query->AddCriterion(key.Get(), nexa::DB_Equal, *typed);
    VRefPtr<nexa::CDBQzQueryResult> result;
    if (err == VE_OK)
      result = destination->GetEngineTable()->ExecuteQuery(*query, GetEngineContext(), MakeDefaultQueryOptions(true), err);
    PushEngineError(err, {nexa::kDBErr_RecordLocked, nexa::kDBErr_Interrupted});
    if (result && result->selection && result->selection->Count() == 1 &&
        destination->GotoRecordNumber(result->selection->GetRecordAt(1), 0)) {
      destination->SelectCurrentRecordOnly();
      CDBQzRecord* one = destination->GetCurrentEngineRecord();
      const nexa::DBQzValue* value = one ? one->GetFieldValue(destinationField) : nullptr;
      nexa::DBQzValue converted;
      VRefPtr<nexa::CDBQzField> many = GetEngineTable()->RetainField(field);
      found = value && many && value->ConvertTo(many->GetKind(), converted) &&
              record->SetFieldValue(field, converted) == VE_OK;
      if (found) record->TouchField(field);
    }
  }
  ReleaseRecordHold();
  if (relateAfter) RelateManyAll();
  return found;
}
