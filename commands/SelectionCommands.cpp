// Moving through a table's selection: its ends, a position, loading the current record, and
// whether the position stands before the first or past the last record. Parameter 1 is the
// table (the default table when left out).
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VDBTableContext.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;

namespace {

enum SelectionMove : sLONG {
  kFirst = 0,
  kNext = 1,
  kAll = 2,
  kLoad = 3,
  kCreate = 4,
  kPrevious = 5,
  kLast = 6,
};

VDBTableContext* TableOfCall(const CommandCall& call) {
  sLONG table = 0;
  ReadTableParameter(call, 1, &table, true);
  return table != 0 ? TableContextForNumber(call, table) : nullptr;
}

}  // namespace

void Command_61(CommandCall& call, sLONG move) {
  VDBTableContext* context = TableOfCall(call);
  if (!context) return;
  switch (move) {
    case kFirst: context->GotoFirstSelectedRecord(0); break;
    case kNext: context->GotoNextSelectedRecord(0); break;
    case kPrevious: context->GotoPreviousSelectedRecord(0); break;
    case kLast: context->GotoLastSelectedRecord(0); break;
    case kAll: context->SelectAllRecords(0); break;
    case kCreate: context->CreateRecord(0); break;
    case kLoad: {
      // The record at the selection's position, read when it is not loaded yet.
      const sLONG index = context->GetSelectedRecordIndex();
      if (index >= 0 && !context->HasCurrentRecord()) context->GotoSelectedRecord(index, 0);
      break;
    }
    default: break;
  }
}

void Command_37(CommandCall& call, sLONG before) {
  VDBTableContext* context = TableOfCall(call);
  if (!context) return;
  SetBooleanResult(call, before ? context->IsBeforeFirstSelected() : context->IsPastLastSelected());
}

void Command_351(CommandCall& call, sLONG) {
  sLONG table = 0;
  const sLONG next = ReadTableParameter(call, 1, &table, true);
  const sLONG position = GetLongParameter(call, next);
  if (table == 0 || GetPendingLanguageErrorCode() != 0) return;
  VDBTableContext* context = TableContextForNumber(call, table);
  // A position outside the selection moves nothing.
  if (context && position >= 1 && position <= context->GetSelectionCount()) context->GotoSelectedRecord(position - 1, 0);
}
