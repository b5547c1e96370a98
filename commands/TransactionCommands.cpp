// Transactions of the calling process. Where the database does not allow nested transactions,
// one start opens the only level and a validation or cancellation closes every level open.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "forms/VFormContext.h"
#include "forms/sousrec.h"
#include "forms/saisierec.h"

using nexa::sLONG;

namespace {

bool AllowsNesting(const VDBBaseContext& base) {
  VQzDatabase* database = base.GetDatabase();
  return !database || database->AllowsNestedTransactions();
}

// A list form entry still open belongs to the transaction: it goes first. Left alone while
// the form controller is busy with its own steps or a trigger runs.
void CancelPendingListEntry(const CommandCall& call, const VDBBaseContext& base) {
  saisierec* controller = GetBlockFormController(call.block);
  if (!controller || controller->GetStateByte() != 0) return;
  VDBBaseContext::TriggerEntry trigger;
  if (base.GetTriggerEntry(1, trigger)) return;
  if (auto* list = dynamic_cast<sousrec*>(controller->GetListContext())) list->CancelPendingEntry(1);
}

}  // namespace

// 239
void DoStartTransaction(CommandCall& call, sLONG) {
  VDBBaseContext* base = GetCallBaseContext(call);
  if (!base) return;
  if (!AllowsNesting(*base) && base->IsInTransaction()) return;
  base->StartTransaction();
}

// 240
void DoValidateTransaction(CommandCall& call, sLONG) {
  VDBBaseContext* base = GetCallBaseContext(call);
  if (!base || !base->IsInTransaction()) {
    SetOKVariable(call, true);
    return;
  }
  bool done = base->ValidateTransaction();
  if (!AllowsNesting(*base))
    while (done && base->IsInTransaction()) done = base->ValidateTransaction();
  SetOKVariable(call, done);
}

// 241
void DoCancelTransaction(CommandCall& call, sLONG) {
  VDBBaseContext* base = GetCallBaseContext(call);
  if (!base || !base->IsInTransaction()) return;
  CancelPendingListEntry(call, *base);
  bool done = base->CancelTransaction();
  if (!AllowsNesting(*base))
    while (done && base->IsInTransaction()) done = base->CancelTransaction();
}

// 397
void DoInTransaction(CommandCall& call, sLONG) {
  VDBBaseContext* base = GetCallBaseContext(call);
  SetBooleanResult(call, base && base->IsInTransaction());
}

// 961
void DoTransactionLevel(CommandCall& call, sLONG) {
  VDBBaseContext* base = GetCallBaseContext(call);
  SetLongResult(call, base ? base->GetTransactionLevel() : 0);
}
