// Searches of a real table: each builds an engine query (or asks the engine for a selection),
// combines the result with the current selection as the settings ask and stores it where they
// ask: the current selection, a named set, a named selection, or a count in a variable.
#include "database/EngineErrorReporting.h"
#include "database/EngineQueryBuilder.h"
#include "database/VDBBaseContext.h"
#include "database/VDBLanguageExpression.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VNamedSelection.h"
#include "database/VNamedSetOperations.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzTokens.h"
#include "language/values/VDataSource.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VCollator.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzQuery.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzErrors.h"

#include <algorithm>
#include <iterator>

using nexa::CDBQzQuery;
using nexa::CDBQzQueryResult;
using nexa::CDBQzSelection;
using nexa::CDBQzSet;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VE_OK;
using nexa::VError;
using nexa::VRefPtr;

namespace {

const std::initializer_list<sLONG> kSilentSearchErrors = {nexa::kDBErr_RecordLocked, nexa::kDBErr_Interrupted};

VRefPtr<CDBQzQueryResult> NewResult() { return VRefPtr<CDBQzQueryResult>::Adopt(new CDBQzQueryResult); }

}  // namespace

bool VDBTableContext_dbqz_Table::RunQuery(CDBQzQuery* query, VQuerySettings* destination,
                                          VRefPtr<CDBQzQueryResult>& out) {
  out = nullptr;
  nexa::CDBQzTable* table = GetEngineTable();
  if (!query || !table || !destination) return false;
  // Only a search inside the selection reads it as a set.
  nexa::uBYTE mode = destination->GetSearchIn();
  bool within = mode == kSearchIn_Selection || mode == kSearchIn_SelectionCombined;
  VRefPtr<CDBQzSet> filter = within && GetCurrentSelection() ? GetCurrentSelection()->ToSet() : nullptr;
  nexa::DBQzQueryOptions options = MakeQueryOptions(*destination, filter.Get(), IsReadOnly());
  VError err = VE_OK;
  out = table->ExecuteQuery(*query, GetEngineContext(), options, err);
  PushEngineFormulaError(err, kSilentSearchErrors);
  return err == VE_OK;
}

namespace {

// The record to show first of a combined set: the result's when it is in the set, else the
// set's first one. Added to the selection, the selection's own first record leads.
VRefPtr<nexa::CDBQzRecord> FirstRecordOf(VDBTableContext_dbqz_Table& context, const CDBQzQueryResult& result,
                                         const CDBQzSet& combined, sLONG leading) {
  sLONG first = leading >= 0 ? leading : combined.FindFrom(0);
  if (result.firstRecord && result.firstRecord->GetRecordNumber() == first) return result.firstRecord;
  if (leading < 0 && result.firstRecord && combined.Contains(result.firstRecord->GetRecordNumber()))
    return result.firstRecord;
  if (first < 0 || !context.GetEngineTable()) return nullptr;
  VError err = VE_OK;
  return context.GetEngineTable()->LoadRecord(first, !context.IsReadOnly(), context.GetEngineContext(), err);
}

}  // namespace

// Mode 2 keeps the records of the result that are selected; mode 3 adds the result to the
// selection. The result comes back unchanged when there is nothing to combine.
static VRefPtr<CDBQzQueryResult> CombineWithSelection(VDBTableContext_dbqz_Table& context, VQuerySettings& destination,
                                                      CDBQzQueryResult* result) {
  VRefPtr<CDBQzQueryResult> unchanged(result);
  nexa::uBYTE mode = destination.GetSearchIn();
  CDBQzSelection* current = context.GetCurrentSelection();
  if ((mode != kSearchIn_SelectionCombined && mode != kSearchIn_TableAddedToSelection) || !current || !result ||
      !result->set)
    return unchanged;
  VRefPtr<CDBQzSet> combined = current->ToSet();
  if (!combined) return unchanged;
  if (mode == kSearchIn_SelectionCombined)
    combined->Intersect(*result->set);
  else
    combined->Union(*result->set);
  VRefPtr<CDBQzQueryResult> out = NewResult();
  out->set = combined;
  out->count = combined->Count();
  out->lockedSet = result->lockedSet;
  sLONG kind = destination.GetDestinationKind();
  if (kind == kQueryTo_CurrentSelection || kind == kQueryTo_NamedSelection) {
    if (mode == kSearchIn_TableAddedToSelection) {
      // The selection keeps its order; the records found join at its end.
      VRefPtr<CDBQzSelection> selection = current->Clone();
      for (sLONG n : result->set->ToVector())
        if (!current->ToSet()->Contains(n)) selection->Append(n);
      out->selection = selection;
    } else {
      out->selection = combined->ToSelection();
    }
  }
  if (kind == kQueryTo_CurrentSelection) {
    sLONG leading = out->selection && mode == kSearchIn_TableAddedToSelection ? out->selection->GetRecordAt(1) : -1;
    out->firstRecord = FirstRecordOf(context, *result, *combined, leading);
  }
  return out;
}

sWORD VDBTableContext_dbqz_Table::StoreResult(VDBLanguageContext* context, VQuerySettings* destination,
                                              CDBQzQueryResult* engineResult) {
  if (!destination) return -1;
  VRefPtr<CDBQzQueryResult> r = CombineWithSelection(*this, *destination, engineResult);
  VRefPtr<CDBQzSelection> s = r ? r->selection : nullptr;
  VRefPtr<CDBQzSet> t = r ? r->set : nullptr;
  sLONG limit = destination->GetRecordLimit();
  if (limit != 0 && s && s->Count() > limit) {
    s->Reduce(limit);
    t = nullptr;
  }
  sWORD code = 0;
  const nexa::VString& name = destination->GetDestinationName();
  switch (destination->GetDestinationKind()) {
    case kQueryTo_CurrentSelection:
      ReplaceSelection(s.Get());
      LoadAfterNewSelection(r && s && s->Count() > 0 ? r->firstRecord.Get() : nullptr, 0);
      break;
    case kQueryTo_NamedSet:
      if (t) {
        if (limit != 0 && t->Count() > limit) {
          // A set has no order: the limit keeps the lowest record numbers, as the engine does.
          std::vector<sLONG> kept = t->ToVector();
          kept.resize(size_t(limit));
          t = GetEngineTable()->NewSet();
          for (sLONG n : kept) t->Add(n);
        }
        code = StoreSetAsNamedSet(context, name, GetTableNumber(), t.Get(), -1, -1);
      } else {
        code = StoreSelectionAsNamedSet(context, name, GetTableNumber(), s.Get(), -1, -1);
      }
      break;
    case kQueryTo_NamedSelection: {
      if (!s && GetEngineTable()) s = GetEngineTable()->NewSelection(3);
      code = StoreSelectionAsNamedSelection(context, name, GetTableNumber(), s.Get(), -1, true);
      break;
    }
    default: {
      nexa::sLONG8 n = r ? r->count : 0;
      if (limit != 0 && n > limit) n = limit;
      if (VDataSource* variable = destination->GetDestinationVariable()) variable->SetLong(sLONG(n));
      break;
    }
  }
  if (destination->GetLockFound()) StoreLockedSet(context, r ? r->lockedSet.Get() : nullptr);
  return code;
}

sWORD VDBTableContext_dbqz_Table::StoreQueryResult(VDBLanguageContext* context, VQuerySettings* destination,
                                                   CDBQzSelection* selection, CDBQzSet* lockedSet) {
  if (!destination) return -1;
  sLONG limit = destination->GetRecordLimit();
  sLONG kind = destination->GetDestinationKind();
  sLONG count = 0;
  if (selection) {
    if (limit != 0) {
      if (selection->Count() > limit) selection->Reduce(limit);
      count = selection->Count();
    } else {
      count = kind == kQueryTo_Variable ? selection->Count() : selection->Count() > 0 ? 1 : 0;
    }
  }
  sWORD code = 0;
  const nexa::VString& name = destination->GetDestinationName();
  switch (kind) {
    case kQueryTo_CurrentSelection:
      ReplaceSelection(selection);
      if (count < 1)
        UnloadRecord(false);
      else
        GotoSelectedRecord(0, 0);
      break;
    case kQueryTo_NamedSet: code = StoreSelectionAsNamedSet(context, name, GetTableNumber(), selection, -1, -1); break;
    case kQueryTo_NamedSelection: {
      VRefPtr<CDBQzSelection> stored(selection);
      if (!stored && GetEngineTable()) stored = GetEngineTable()->NewSelection(3);
      code = StoreSelectionAsNamedSelection(context, name, GetTableNumber(), stored.Get(), -1, true);
      break;
    }
    default:
      if (VDataSource* variable = destination->GetDestinationVariable()) variable->SetLong(count);
      break;
  }
  if (destination->GetLockFound()) StoreLockedSet(context, lockedSet);
  return code;
}

namespace {

// The answer of a search: the engine work went well and the result was stored.
bool Finish(VDBTableContext_dbqz_Table& table, VDBLanguageContext* context, VQuerySettings* destination, bool ran,
            CDBQzQueryResult* result) {
  return table.StoreResult(context, destination, result) == 0 && ran;
}

}  // namespace

bool VDBTableContext_dbqz_Table::QueryByFormula(VDBLanguageContext* context, VQueryLines* lines,
                                                VQuerySettings* destination) {
  if (!destination) return false;
  if (destination->SkipsSearch(GetCurrentSelection() != nullptr))
    return Finish(*this, context, destination, true, nullptr);
  VRefPtr<CDBQzQuery> query = lines ? BuildEngineQueryFromQueryLines(context, *lines, GetEngineTable()) : nullptr;
  VRefPtr<CDBQzQueryResult> result;
  bool ran = RunQuery(query.Get(), destination, result);
  return Finish(*this, context, destination, ran, result.Get());
}

bool VDBTableContext_dbqz_Table::QueryByFormulaPerRecord(VDBLanguageContext* context, VQzTokens* formula,
                                                         sLONG argumentCount, ValueCell* arguments,
                                                         VQuerySettings* destination) {
  if (!destination) return false;
  if (destination->SkipsSearch(GetCurrentSelection() != nullptr))
    return Finish(*this, context, destination, true, nullptr);
  Handle line = formula ? formula->GetLine(1) : nullptr;
  VRefPtr<CDBQzQuery> query = BuildEngineQueryFromFormula(context, line, argumentCount, arguments, GetEngineTable());
  if (!query && line && GetEngineTable()) {
    // The engine evaluates the whole formula for each record.
    Handle copy = nullptr;
    if (DuplicateHandleData(line, copy)) {
      query = CDBQzQuery::New(GetTableNumber());
      auto expression =
          VRefPtr<VDBLanguageExpression>::Adopt(new VDBLanguageExpression(context, copy, argumentCount, arguments));
      if (query->AddExpression(expression.Get(), GetTableNumber()) != VE_OK) query = nullptr;
    }
  }
  VRefPtr<CDBQzQueryResult> result;
  bool ran = RunQuery(query.Get(), destination, result);
  return Finish(*this, context, destination, ran, result.Get());
}

bool VDBTableContext_dbqz_Table::QueryWithArray(VDBLanguageContext* context, sLONG fieldNumber,
                                                VDataSource_array* array, VQuerySettings* destination) {
  nexa::CDBQzTable* table = GetEngineTable();
  VRefPtr<nexa::CDBQzField> field = table ? table->RetainField(fieldNumber) : nullptr;
  if (!field || !destination) return false;
  if (destination->SkipsSearch(GetCurrentSelection() != nullptr))
    return Finish(*this, context, destination, true, nullptr);
  std::vector<nexa::DBQzValue> values;
  sLONG count = array ? array->GetCount() : 0;
  for (sLONG n = 1; n <= count; ++n) {
    ValueCell cell{};
    bool owned = false;
    if (array->GetElementCell(n, &cell, &owned) != 0) continue;
    nexa::DBQzValue value;
    if (ValueCellToEngineValue(&cell, field->GetKind(), value)) values.push_back(std::move(value));
    if (owned) ClearValueCell(&cell);
  }
  // Text elements holding the wildcard match as patterns, as in a query's "=".
  std::vector<nexa::DBQzValue> patterns;
  if (table->GetBase() && (field->GetKind() == nexa::DB_STRING || field->GetKind() == nexa::DB_TEXT)) {
    const nexa::DBQzCollator& collator = table->GetBase()->GetCollator();
    auto isPattern = [&](const nexa::DBQzValue& v) {
      return v.GetKind() == nexa::DBQzValue::kString && collator.HasWildcard(v.GetString().View());
    };
    std::copy_if(values.begin(), values.end(), std::back_inserter(patterns), isPattern);
    std::erase_if(values, isPattern);
  }
  bool ran = true;
  VRefPtr<CDBQzQueryResult> result;
  if (!values.empty() || !patterns.empty()) {
    VRefPtr<CDBQzQuery> query = CDBQzQuery::New(GetTableNumber());
    VError err = values.empty() ? VE_OK : query->AddCriterionIn(field.Get(), std::move(values));
    for (const auto& pattern : patterns) {
      if (err == VE_OK && !query->IsEmpty()) err = query->AddConjunction(nexa::DB_Or);
      if (err == VE_OK) err = query->AddCriterion(field.Get(), nexa::DB_Equal, pattern);
    }
    ran = err == VE_OK && RunQuery(query.Get(), destination, result);
  }
  return Finish(*this, context, destination, ran, result.Get());
}

bool VDBTableContext_dbqz_Table::ScanIndex(VDBLanguageContext* context, sLONG fieldNumber, bool descending,
                                           VQuerySettings* destination) {
  nexa::CDBQzTable* table = GetEngineTable();
  if (!table || !destination) return false;
  VRefPtr<nexa::CDBQzIndex> index;
  for (const auto& candidate : table->GetIndexes())
    if (!candidate->GetFields().empty() && candidate->GetFields().front().second == fieldNumber) {
      index = candidate;
      break;
    }
  if (!index) return false;
  if (destination->SkipsSearch(GetCurrentSelection() != nullptr))
    return Finish(*this, context, destination, true, nullptr);
  VError err = VE_OK;
  VRefPtr<CDBQzSelection> scanned = index->Scan(GetEngineContext(), !descending, err);
  PushEngineError(err, kSilentSearchErrors);
  VRefPtr<CDBQzQueryResult> result;
  if (scanned) {
    if (destination->GetSearchIn() == kSearchIn_Selection || destination->GetSearchIn() == kSearchIn_SelectionCombined) {
      VRefPtr<CDBQzSet> within = GetCurrentSelection()->ToSet();
      std::vector<sLONG> kept;
      for (sLONG n : scanned->GetRecords())
        if (within->Contains(n)) kept.push_back(n);
      scanned->Assign(std::move(kept));
    }
    result = NewResult();
    result->selection = scanned;
    result->set = scanned->ToSet();
    result->count = scanned->Count();
    if (scanned->Count() > 0 && destination->GetDestinationKind() == kQueryTo_CurrentSelection)
      result->firstRecord = table->LoadRecord(scanned->GetRecordAt(1), !IsReadOnly(), GetEngineContext(), err);
  }
  return Finish(*this, context, destination, err == VE_OK, result.Get());
}

namespace {

// A result holding a selection the engine made.
VRefPtr<CDBQzQueryResult> ResultOfSelection(VDBTableContext_dbqz_Table& table, CDBQzSelection* selection,
                                            sLONG limit) {
  if (!selection) return nullptr;
  if (limit > 0 && selection->Count() > limit) selection->Reduce(limit);
  VRefPtr<CDBQzQueryResult> result = NewResult();
  result->selection = VRefPtr<CDBQzSelection>(selection);
  result->set = selection->ToSet();
  result->count = selection->Count();
  if (selection->Count() > 0 && table.GetEngineTable()) {
    VError err = VE_OK;
    result->firstRecord =
        table.GetEngineTable()->LoadRecord(selection->GetRecordAt(1), !table.IsReadOnly(), table.GetEngineContext(), err);
  }
  return result;
}

}  // namespace

bool VDBTableContext_dbqz_Table::RelateOneSelection(VDBLanguageContext* context, sLONG tableNumber,
                                                    VQuerySettings* destination) {
  VDBBaseContext* base = GetBaseContext();
  VDBTableContext* many = base ? base->GetTableContextByNumber(tableNumber, true) : nullptr;
  nexa::CDBQzTable* table = GetEngineTable();
  if (!destination || !table) return false;
  VRefPtr<CDBQzQueryResult> result;
  VError err = VE_OK;
  if (many && many->GetCurrentSelection() && many->GetEngineTable()) {
    // The relations from the many table to this one: their one records together.
    VRefPtr<CDBQzSet> found = table->NewSet();
    for (const auto& relation : many->GetEngineTable()->GetRelationsStarting()) {
      if (relation->GetDestinationTableNumber() != GetTableNumber()) continue;
      VRefPtr<CDBQzSelection> related = relation->RelateOneSelection(*many->GetCurrentSelection(), GetEngineContext(), err);
      if (err != VE_OK) break;
      if (related) found->Union(*related->ToSet());
    }
    PushEngineError(err, kSilentSearchErrors);
    if (err == VE_OK) {
      if (destination->GetSearchIn() == kSearchIn_Selection && GetCurrentSelection())
        found->Intersect(*GetCurrentSelection()->ToSet());
      VRefPtr<CDBQzSelection> selection = found->ToSelection();
      result = ResultOfSelection(*this, selection.Get(), destination->GetRecordLimit());
    }
  }
  return Finish(*this, context, destination, err == VE_OK, result.Get());
}

bool VDBTableContext_dbqz_Table::RelateManySelection(VDBLanguageContext* context, sLONG fieldNumber,
                                                     VDBQzTableProxy* oneTable, VQuerySettings* destination) {
  VDBBaseContext* base = GetBaseContext();
  VDBTableContext* one = base && oneTable ? base->GetTableContext(oneTable, true) : nullptr;
  nexa::CDBQzTable* table = GetEngineTable();
  VRefPtr<nexa::CDBQzField> field = table ? table->RetainField(fieldNumber) : nullptr;
  if (!destination || !field) return false;
  VRefPtr<CDBQzQueryResult> result;
  VError err = VE_OK;
  if (one && one->GetCurrentSelection()) {
    for (const auto& relation : field->GetRelations()) {
      if (relation->GetSourceTableNumber() != GetTableNumber() || relation->GetSourceFieldNumber() != fieldNumber)
        continue;
      VRefPtr<CDBQzSelection> related = relation->RelateManySelection(*one->GetCurrentSelection(), GetEngineContext(), err);
      PushEngineError(err, kSilentSearchErrors);
      if (err == VE_OK && related) {
        if (destination->GetSearchIn() == kSearchIn_Selection && GetCurrentSelection()) {
          VRefPtr<CDBQzSet> found = related->ToSet();
          found->Intersect(*GetCurrentSelection()->ToSet());
          related = found->ToSelection();
        }
        result = ResultOfSelection(*this, related.Get(), destination->GetRecordLimit());
      }
      break;
    }
  }
  return Finish(*this, context, destination, err == VE_OK, result.Get());
}

bool VDBTableContext_dbqz_Table::FindInField(sLONG fieldNumber, const ValueCell* value, bool inSelection,
                                             ValueCell* outValue, sLONG* outRecordNumber) {
  sLONG found = -1;
  if (outValue) outValue->type = VT_UNDEFINED;
  nexa::CDBQzTable* table = GetEngineTable();
  VRefPtr<nexa::CDBQzField> field = table ? table->RetainField(fieldNumber) : nullptr;
  nexa::DBQzValue wanted;
  bool searchable = field && !(inSelection && !GetCurrentSelection()) &&
                    ValueCellToEngineValue(value, field->GetKind(), wanted);
  if (searchable) {
    VRefPtr<CDBQzSet> within = inSelection ? GetCurrentSelection()->ToSet() : nullptr;
    nexa::DBQzValue stored;
    // An index answers only for a wildcard at the very end (or none).
    bool useIndex = true;
    if (wanted.GetKind() == nexa::DBQzValue::kString) {
      const nexa::VString& text = wanted.GetString();
      for (sLONG i = 1; i < text.GetLength(); ++i)
        if (text.GetUniChar(i) == '@') useIndex = false;
    }
    VError err = VE_OK;
    bool answered = false;
    if (useIndex)
      for (const auto& index : table->GetIndexes())
        if (!index->GetFields().empty() && index->GetFields().front().second == fieldNumber &&
            index->GetFields().size() == 1) {
          found = index->FindKey(wanted, GetEngineContext(), within.Get(), &stored, err);
          answered = err == VE_OK;
          break;
        }
    if (!answered) {
      VRefPtr<CDBQzQuery> query = CDBQzQuery::New(GetTableNumber());
      nexa::DBQzQueryOptions options;
      options.filter = within.Get();
      err = query->AddCriterion(field.Get(), nexa::DB_Equal, wanted);
      VRefPtr<CDBQzQueryResult> result;
      if (err == VE_OK) result = table->ExecuteQuery(*query, GetEngineContext(), options, err);
      PushEngineError(err, {nexa::kDBErr_Interrupted});
      found = result && result->selection && result->selection->Count() > 0 ? result->selection->GetRecordAt(1) : -1;
      if (found != -1) {
        VRefPtr<nexa::CDBQzRecord> record = table->LoadRecord(found, false, GetEngineContext(), err);
        if (record && record->GetFieldValue(fieldNumber)) stored = *record->GetFieldValue(fieldNumber);
      }
    }
    if (found != -1 && outValue) {
      // The stored value in the language's form.
      switch (stored.GetKind()) {
        case nexa::DBQzValue::kString: StringToTextCell(stored.GetString(), outValue); break;
        case nexa::DBQzValue::kReal: outValue->type = VT_REAL; outValue->u.real = stored.GetReal(); break;
        case nexa::DBQzValue::kBoolean: outValue->type = VT_BOOLEAN; outValue->u.boolean = stored.GetBoolean(); break;
        case nexa::DBQzValue::kInteger:
          outValue->type = VT_LONG8;
          outValue->u.long8 = stored.GetInteger();
          break;
        default: break;
      }
    }
  }
  if (outRecordNumber) *outRecordNumber = found;
  return found != -1;
}
