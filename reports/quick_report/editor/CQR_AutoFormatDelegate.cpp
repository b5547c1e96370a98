#include "reports/quick_report/editor/CQR_AutoFormatDelegate.h"

#include <string>

#include "app/base/taskuser.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/InputForms.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/ReportDialogs.h"

using namespace nexa;

bool ShowAutoFormatDialog(CQR_BuilderPlugin& area) {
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
