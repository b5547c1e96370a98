// Questions about a table's current record and selection in the calling process, the process's
// default table and its default query settings. A missing or invalid table raises error 5 in
// the table reader; the command then gives its neutral result.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/StructureReferences.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQuerySettings.h"
#include "forms/RecordEntryForms.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fundus/VValue.h"
#include "platform/storex/CDBQzTable.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// Selectors of Command_36.
enum : sLONG {
  kStatePastLast = 1,      // 36
  kStateReadOnly = 2,      // 147
  kStateBeforeFirst = 3,   // 198
  kStateModified = 4,      // 314
  kStateNewRecord = 5,     // 668
  kStateHasRecord = 6,     // 669
};
// Selectors of Command_76 and Command_243.
enum : sLONG {
  kCountRecordsInTable = 0,  // 83
  kCountSelection = 1,       // 76
  kRecordNumber = 1,         // 243
  kSequenceNumber = 2,       // 244
  kSelectedRecordNumber = 3, // 246
};

// The calling process's context of the table of parameter 1 (the default table without one);
// null after the reader raised 5.
VDBTableContext* ReadTableContext(const CommandCall& call) {
  sLONG table = 0;
  ReadTableParameter(call, 1, &table, true);
  return table ? TableContextForNumber(call, table) : nullptr;
}

}  // namespace

void Command_32(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  bool touched = false;
  if (ReadFieldReferenceParameter(call, 1, &proxy, &field, true)) {
    VDBTableContext* context = TableContextForProxy(call, proxy);
    VDBRecord* record = context ? context->GetCurrentRecord() : nullptr;
    touched = record && record->IsFieldTouched(field);
  }
  SetBooleanResult(call, touched);
}

void Command_36(CommandCall& call, sLONG selector) {
  VDBTableContext* context = ReadTableContext(call);
  bool answer = false;
  if (context) {
    switch (selector) {
      case kStatePastLast: answer = context->IsPastLastSelected(); break;
      case kStateReadOnly: answer = context->HasCurrentRecord() && context->IsCurrentRecordReadOnly(); break;
      case kStateBeforeFirst: answer = context->IsBeforeFirstSelected(); break;
      case kStateModified: answer = context->IsCurrentRecordModified(false); break;
      case kStateNewRecord: answer = context->GetLoadedRecordNumber() == kNewRecordNumber; break;
      case kStateHasRecord: answer = context->HasCurrentRecord(); break;
      default: break;
    }
  }
  SetBooleanResult(call, answer);
}

void Command_76(CommandCall& call, sLONG selector) {
  VDBTableContext* context = ReadTableContext(call);
  sLONG count = 0;
  if (context) count = selector == kCountSelection ? context->GetSelectionCount() : context->CountRecordsInTable();
  SetLongResult(call, count);
}

// Selected record count: the size of the table's current selection.
void Command_7(CommandCall& call, sLONG) { Command_76(call, kCountSelection); }

// The field of the current record read as a longint: 0 without a current record; error 6 when
// the field holds no integer.
void Command_1137(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  sLONG answer = 0;
  if (ReadFieldReferenceParameter(call, 1, &proxy, &field, true)) {
    VDBTableContext* context = TableContextForProxy(call, proxy);
    VDBRecord* record = context && context->HasCurrentRecord() ? context->GetCurrentRecord() : nullptr;
    nexa::VValue* value = nullptr;
    bool owned = false;
    if (record && record->GetFieldVValue(field, 0, &value, &owned) == 0 && value) {
      auto* single = dynamic_cast<nexa::VValueSingle*>(value);
      switch (single ? value->GetValueKind() : nexa::VK_EMPTY) {
        case nexa::VK_BYTE: case nexa::VK_WORD: case nexa::VK_LONG: case nexa::VK_LONG8: case nexa::VK_SUBTABLE_KEY:
          answer = single->GetLong();
          break;
        default:
          RaiseCallError(kCmdErrWrongFieldKind, call);
          break;
      }
      if (owned) delete value;
    }
  }
  SetLongResult(call, answer);
}

// Moves the table's sequence on: by nothing, or by one with "*".
void Command_1293(CommandCall& call, sLONG) {
  if (!CheckCommandAvailable(call)) return;
  sLONG table = 0;
  const sLONG next = ReadTableParameter(call, 1, &table, true);
  if (!table) return;
  const sLONG count = IsStarParameter(call, next) ? 1 : 0;
  VDBQzTableProxy* proxy = GetCallTableProxy(call, table);
  if (nexa::VRefPtr<nexa::CDBQzTable> engine = proxy ? proxy->RetainEngineTable() : nullptr) engine->SkipSequenceNumbers(count);
}

void Command_243(CommandCall& call, sLONG selector) {
  VDBTableContext* context = ReadTableContext(call);
  sLONG answer = 0;
  if (context) {
    switch (selector) {
      case kRecordNumber: answer = context->GetLoadedRecordNumber(); break;
      case kSequenceNumber: answer = context->GetSequenceNumber(); break;
      case kSelectedRecordNumber: answer = context->GetSelectedRecordIndex() + 1; break;
      default: break;
    }
  }
  SetLongResult(call, answer);
}

void Command_362(CommandCall& call, sLONG) {
  VDBTableContext* context = ReadTableContext(call);
  SetBooleanResult(call, context && context->IsReadOnly());
}

void Command_1051(CommandCall& call, sLONG) {
  VDBTableContext* context = ReadTableContext(call);
  SetOKVariable(call, context && context->DeleteAllRecords());
}

void Command_361(CommandCall& call, sLONG) { SetOKVariable(call, false); }

// --- the default table ----------------------------------------------------------------------------

void Command_46(CommandCall& call, sLONG) {
  sLONG table = 0;
  if (!ReadTableReferenceParameter(call, 1, &table, true)) return;
  if (VDBLanguageContext* context = GetCallLanguageContext(call)) context->SetDefaultTable(sWORD(table));
}

void Command_993(CommandCall& call, sLONG) {
  if (VDBLanguageContext* context = GetCallLanguageContext(call)) context->SetDefaultTable(0);
}

void Command_363(CommandCall& call, sLONG) {
  VDBLanguageContext* context = GetCallLanguageContext(call);
  const sWORD table = context ? context->GetDefaultTable() : 0;
  VariableReference pointer;
  if (table > 0)
    MakeFieldPointer(table, 0, 0, &pointer);
  else
    ClearVariableReference(&pointer);
  SetPointerResult(call, pointer);
}

// --- the default query settings -------------------------------------------------------------------

void Command_395(CommandCall& call, sLONG) {
  const sLONG limit = GetLongParameter(call, 1);
  VQuerySettings* settings = GetDefaultQuerySettings(call);
  if (!settings || GetPendingLanguageErrorCode()) return;
  settings->SetRecordLimit(limit);
  settings->IncrementChangeCount();
}

void Command_1156(CommandCall& call, sLONG) {
  VQuerySettings* settings = GetDefaultQuerySettings(call);
  SetLongResult(call, settings ? settings->GetRecordLimit() : 0);
}

void Command_661(CommandCall& call, sLONG) {
  const bool lock = GetBooleanParameter(call, 1);
  VQuerySettings* settings = GetDefaultQuerySettings(call);
  if (!settings || GetPendingLanguageErrorCode()) return;
  settings->SetLockFound(lock);
  settings->IncrementChangeCount();
}
