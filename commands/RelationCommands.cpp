// Relation walks of the calling process: the one record of a many record (loaded, saved, made
// when missing), the many records of a one record, and the related records of whole selections.
#include "commands/CallQuerySettings.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "language/values/ValueCell.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sLONG kMessageNotRelationStart = 83;
constexpr sWORD kErrNotRelationStart = -9951;

// The field of parameter N and its table's context; false (the error raised) without them.
bool ReadFieldAndContext(const CommandCall& call, sLONG n, VDBQzTableProxy** outProxy, sLONG* outField,
                         VDBTableContext** outContext) {
  if (!ReadFieldReferenceParameter(call, n, outProxy, outField, true)) return false;
  *outContext = TableContextForProxy(call, *outProxy);
  return *outContext != nullptr;
}

// The context at the one end of the field's relation; error 16 without one.
VDBTableContext* RelatedOneContext(const CommandCall& call, VDBTableContext* context, sLONG field, sWORD* outField) {
  VDBTableContext* related = context->GetRelatedTableContext(field, outField);
  if (!related) RaiseCallError(kCmdErrNoRelation, call);
  return related;
}

}  // namespace

// Relate one selection: the many table; the one table whose selection becomes the related one
// records of the many table's selection.
void Command_349(CommandCall& call, sLONG) {
  sLONG many = 0, one = 0;
  if (!ReadTableReferenceParameter(call, 1, &many, true) || !ReadTableReferenceParameter(call, 2, &one, true)) return;
  VDBTableContext* context = TableContextForNumber(call, one);
  if (!context) return;
  VQuerySettings settings;
  FreshQuerySettings(call, settings);
  SetOKVariable(call, context->RelateOneSelection(GetCallLanguageContext(call), many, &settings));
}

// Relate many selection: the many field whose table's selection becomes the records related to
// the selection of the one table.
void Command_340(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  VDBTableContext* context = nullptr;
  if (!ReadFieldAndContext(call, 1, &proxy, &field, &context)) return;
  VDBQzTableProxy* oneTable = nullptr;
  sLONG oneField = 0;
  if (!GetRelatedOneField(proxy, field, &oneTable, &oneField)) {
    ReportCommandError(call.block, kMessageNotRelationStart, kErrNotRelationStart);
    return;
  }
  VQuerySettings settings;
  FreshQuerySettings(call, settings);
  SetOKVariable(call, context->RelateManySelection(GetCallLanguageContext(call), field, oneTable, &settings));
}

// Relate many: the one field, or the table (every relation), or nothing (the default table).
void Command_262(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  VDBTableContext* context = nullptr;
  if (ReadFieldReferenceOptional(call, 1, &proxy, &field, false)) {
    context = TableContextForProxy(call, proxy);
  } else {
    sLONG table = 0;
    ReadTableParameter(call, 1, &table, true);
    if (table > 0) context = TableContextForNumber(call, table);
  }
  if (!context) return;
  if (field != 0) {
    context->RelateManyByField(field, 0);
  } else {
    context->RelateManyAll();
  }
}

// Relate many by field: the one field.
void Command_263(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  VDBTableContext* context = nullptr;
  if (!ReadFieldAndContext(call, 1, &proxy, &field, &context) || field == 0) return;
  context->RelateManyByField(field, 1);
}

// Relate one (selector: the option): nothing or a table loads the related one records of the
// table's record; a many field loads its one record; a second field (of the one table) looks
// the one record up by the value typed into the many field.
void Command_42(CommandCall& call, sLONG option) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  VDBTableContext* context = nullptr;
  if (call.parameterCount == 0) {
    sLONG table = 0;
    ReadTableParameter(call, 1, &table, true);
    if (table > 0) context = TableContextForNumber(call, table);
  } else if (ReadFieldReferenceOptional(call, 1, &proxy, &field, true)) {
    context = TableContextForProxy(call, proxy);
  }
  if (!context) return;
  if (field == 0) {
    context->LoadRelatedRecords(true, false, 1);
    return;
  }
  sWORD oneField = 0;
  VDBTableContext* related = RelatedOneContext(call, context, field, &oneField);
  if (!related) {
    SetOKVariable(call, false);
    return;
  }
  if (call.parameterCount < 2) {
    context->RelateOneByField(field, option);
    SetOKVariable(call, true);
    return;
  }
  VDBQzTableProxy* shownTable = nullptr;
  sLONG shownField = 0;
  if (!ReadFieldReferenceParameter(call, 2, &shownTable, &shownField, true)) return;
  QzValueType type = GetFieldValueType(shownTable, shownField, nullptr, 0);
  if (type == kQzType_Picture || type == kQzType_PictureCell || type == kQzType_Subtable) {
    RaiseCallError(kCmdErrWrongSecondField, call);
    return;
  }
  if (GetRootTableNumber(shownTable) != related->GetTableNumber()) {
    RaiseCallError(kCmdErrBadName, call);
    return;
  }
  bool found = context->RelateOneByValue(false, field, option, shownField, false, call.block);
  if (!found) related->UnloadRecord(false);
  SetOKVariable(call, found);
}

// Save related one (both selectors): the many field whose one record is saved.
void Command_43(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  VDBTableContext* context = nullptr;
  if (!ReadFieldAndContext(call, 1, &proxy, &field, &context)) return;
  sWORD oneField = 0;
  if (VDBTableContext* related = RelatedOneContext(call, context, field, &oneField)) related->SaveCurrentRecord(1);
}

// Create related one: the many field. The one record holding its value becomes the only selected
// record of the one table; without one, a record with that key is made and saved.
void Command_65(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  VDBTableContext* context = nullptr;
  if (!ReadFieldAndContext(call, 1, &proxy, &field, &context) || field == 0) return;
  sWORD oneField = 0;
  VDBTableContext* related = RelatedOneContext(call, context, field, &oneField);
  if (!related) return;
  ValueCell value{};
  value.type = VT_UNDEFINED;
  context->GetCurrentRecord()->GetFieldValue(field, 0, &value);
  sLONG found = -1;
  related->FindInField(oneField, &value, false, nullptr, &found);
  if (found != -1) {
    if (related->GotoRecordNumber(found, 0)) related->SelectCurrentRecordOnly();
  } else if (related->CreateRecord(0)) {
    // The new one record carries the key, so that the many record relates to it.
    related->GetCurrentRecord()->SetFieldValue(oneField, &value, 0);
    related->SaveCurrentRecord(1);
  }
  ClearValueCell(&value);
}

// Kept for old methods: does nothing.
void Command_701(CommandCall&, sLONG) {}
