// What the input form controller keeps between an event and the end of its step: the line of the
// list last used by a standard action, the highlighted records the methods read, and the print
// job its methods opened.
#include <utility>

#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSet.h"
#include "forms/SaisierecEntryHooks.h"
#include "forms/VFormContext.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"

using nexa::sLONG;

namespace {

ProcessPrintJobQuery gPrintJobOpen = nullptr;
ProcessPrintJobEnd gPrintJobEnd = nullptr;

}  // namespace

void SetProcessPrintJobHooks(ProcessPrintJobQuery isOpen, ProcessPrintJobEnd end) {
  gPrintJobOpen = isOpen;
  gPrintJobEnd = end;
}

void saisierec::NotePrintJobAtStepStart() { fPrintJobOpenAtStep = gPrintJobOpen && gPrintJobOpen(); }

void saisierec::EndEventPrintJob() {
  if (!fPrintJobOpenAtStep && gPrintJobEnd) gPrintJobEnd();
}

void saisierec::SetCurrentLineFromList(VObjectRecord* record) {
  const auto listLine = GetSaisierecEntryHooks().listLine;
  if (const sLONG line = record && listLine ? listLine(record) : 0; line > 0) fCurrentLine = line;
}

void saisierec::SaveHighlightedRecords() {
  VDBBaseContext* base = fLanguageContext ? fLanguageContext->GetBaseContext() : nullptr;
  if (!base) {
    taskuser* process = GetCurrentTaskUser();
    base = process ? process->GetBaseContext() : nullptr;
  }
  VDBTableContext* table = base && fTable ? base->GetTableContext(fTable, false) : nullptr;
  if (VUserSet* highlighted = table ? table->GetUserSet(false) : nullptr)
    StoreNamedSet(fLanguageContext, kSetKind_Process, highlighted);
}

