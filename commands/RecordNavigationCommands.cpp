// Moving through a table's selection and the record operations that share its shape: one
// handler, the mode given by the command table. Parameter 1 is the table (the default table when
// left out); without one nothing happens.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSet.h"

using nexa::sLONG;

namespace {

enum NavigationMode : sLONG {
  kCreate = 0,
  kSave = 1,
  kReload = 2,
  kNext = 3,
  kFirst = 4,
  kAll = 5,
  kDeleteCurrent = 6,
  kDeleteSelection = 8,
  kPrevious = 10,
  kPush = 11,
  kPop = 12,
  kLast = 13,
  kUnload = 16,
  kOnlyCurrent = 17,
  kResetState = 19,
};

}  // namespace

void DoRecordNavigation(CommandCall& call, sLONG mode) {
  sLONG table = 0;
  ReadTableParameter(call, 1, &table, true);
  if (table == 0) return;
  VDBTableContext* context = TableContextForNumber(call, table);
  if (!context) return;
  switch (mode) {
    case kCreate:
      context->CreateRecord(0);
      break;
    case kSave:
      // A save that did not happen (a refused value, a full disk, a duplicate) says so; a save
      // that did leaves OK as it was.
      if (!context->SaveCurrentRecord(1)) SetOKVariable(call, false);
      break;
    case kReload: {
      // The record is read again at its place; without a place there is nothing to read.
      sLONG index = context->GetSelectedRecordIndex();
      if (index >= 0) {
        context->UnloadRecord(true);
        context->GotoSelectedRecord(index, 0);
      }
      break;
    }
    case kNext:
      context->GotoNextSelectedRecord(0);
      break;
    case kFirst:
      context->GotoFirstSelectedRecord(0);
      break;
    case kAll:
      context->SelectAllRecords(0);
      break;
    case kDeleteCurrent:
      context->DeleteCurrentRecord(context->HasCurrentRecord() ? 0 : 2);
      break;
    case kDeleteSelection: {
      // The records left (locked, or refused by the table's trigger) are in LockedSet: a deletion
      // that left any did less than asked.
      VDBLanguageContext* owner = GetCallLanguageContext(call);
      context->DeleteSelection(owner);
      nexa::VRefPtr<VNamedSet> left = FindNamedSet(owner, kSetKind_Process, nexa::VString("LockedSet"));
      if (left && left->CountRecords() > 0) SetOKVariable(call, false);
      break;
    }
    case kPrevious:
      context->GotoPreviousSelectedRecord(0);
      break;
    case kPush:
      if (!context->PushRecord()) RaiseCallError(kCmdErrNoRecord, call);
      break;
    case kPop:
      context->PopRecord();
      break;
    case kLast:
      context->GotoLastSelectedRecord(0);
      break;
    case kUnload:
      // The engine keeps no copy of an unloaded record, so unloading it here is the whole of it.
      context->UnloadRecord(true);
      break;
    case kOnlyCurrent:
      context->SelectCurrentRecordOnly();
      break;
    case kResetState:
      context->ResetCurrentRecordState();
      break;
    default:
      break;
  }
}
