#include "ui/dialogs/UserModePrintActions.h"

#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "forms/VFormListContext.h"
#include "forms/input/saisierec_list.h"
#include "reports/quick_report/editor/DAvoziDoraze.h"
#include "reports/PrintFormRecords.h"
#include "reports/PrintLabels.h"
#include "reports/VQzPrintManager.h"
#include "runtime/QzAlerts.h"
#include "ui/dialogs/UserMode.h"
#include "ui/dialogs/UserModeSupport.h"

using namespace nexa;

namespace {

void TellFailure(bool done, const VString& reason) {
  if (!done && !reason.IsEmpty()) ShowAlert(reason, 0);
}

void PrintSelection(sLONG table) {
  VDBTableContext* context = GetUserTableContext(table);
  VRefPtr<VCurrentForm> form = GetCurrentForm(table, true);
  VString reason("There is no output form to print with.");
  bool done = false;
  if (context && form && form->HasForm())
    done = PrintFormRecords(VQzDatabase::GetCurrentDatabase(), GetProcessLanguageContext(), context, *form, &reason);
  TellFailure(done, reason);
}

void RunLabels(sLONG table) {
  VString reason;
  saisierec_list* list = GetUserModeList();
  // The labels' methods and values run in a block of the list's form.
  VUserModeCalcBlockSetter current(list ? list->GetList() : nullptr);
  const bool done = PrintLabels(GetUserTableContext(table), false, true, VString(kLabelEditorName), &reason);
  TellFailure(done, reason);
}

void RunQuickReport(sLONG table) {
  VString reason;
  const bool done = NewQuickReportDialog(GetUserTableContext(table), nullptr, &reason);
  TellFailure(done, reason);
}

}  // namespace

bool RunPrintingStandardAction(uLONG command) {
  const sLONG table = GetCurrentUserTable();
  if (command == FourCharCode("PGST")) {
    VQzPrintManager* manager = VQzPrintManager::Get();
    manager->OpenPrinting();
    manager->RunPageSetupDialog(VQzPrintManager::GetPrintRecord());
    manager->ClosePrinting();
    return true;
  }
  if (!ValidateEntry(false)) return true;
  if (command == FourCharCode("PRNT")) {
    StUserAction action;
    if (table > 0) PrintSelection(table);
  } else if (command == FourCharCode("LBLS")) {
    if (table == 0) return true;
    StUserAction action;
    RunLabels(table);
  } else if (command == FourCharCode("RPRT")) {
    if (table <= 0) return true;
    StUserAction action;
    RunQuickReport(table);
  }
  return true;
}
