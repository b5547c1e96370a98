#include "reports/quick_report/editor/CQR_AutoFormatDelegate.h"

#include <set>
#include <string>
#include <vector>

#include "app/base/taskuser.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/InputForms.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_Document.h"
#include "reports/ReportDialogs.h"
#include "reports/quick_report/editor/VQz_Package.h"

using namespace nexa;

namespace {

bool RunFormattingDialog(CQR_BuilderPlugin& area) {
  const VString reference(std::to_string(area.GetAreaReference()).c_str());
  if (!IsFormUserPresent()) {
    // No one to press the form's buttons: the responder can only accept or cancel.
    QzDialogTexts texts = {{"Lon_reportArea", reference}};
    return RunReportDialog("DAZ_Formatting", texts);
  }
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!user || !user->GetLanguageContext() || !dialogs) return false;
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  SetDialogLong(record, VString("Lon_reportArea"), area.GetAreaReference());
  OpenDialogByName(VString("DAZ_Formatting"), 1, record);
  bool finished = record->ended, cancelled = true;
  VString hit;
  while (!finished) finished = ModalDialog(record, hit, &cancelled);
  CloseDialog(record, false);
  return !cancelled;
}

// The areas whose formatting dialog is open now.
std::set<sLONG>& AreasBeingFormatted() {
  static std::set<sLONG> areas;
  return areas;
}

}  // namespace

bool ShowAutoFormatDialog(CQR_BuilderPlugin& area) {
  CQR_Document& document = area.GetDocument();
  const sLONG reference = area.GetAreaReference();
  if (document.IsRunning() || !AreasBeingFormatted().insert(reference).second) return false;
  // The form's methods change the report as its buttons are pressed; what they changed goes
  // again when the dialog is cancelled.
  const sLONG table = document.GetTableNumber();
  const std::vector<CQR_Column> columns = document.GetColumns();
  const CQR_ReportLayout layout = document.GetLayout();
  const bool asked = document.GetShowPrintDialog();
  const bool accepted = RunFormattingDialog(area);
  AreasBeingFormatted().erase(reference);
  // A method of the form may have deleted the area: then there is nothing to give back.
  if (VQz_Package::FindArea(reference) != &area) return accepted;
  if (!accepted && !document.IsRunning()) {
    if (document.GetTableNumber() != table) document.SetTableNumber(table);
    document.GetColumns() = columns;
    document.GetLayout() = layout;
    document.SetShowPrintDialog(asked);
    area.ShowViewForKind(area.GetReportKind());
    area.Redraw();
  }
  return accepted;
}
