#include "database/VQzDatabase_dialQz.h"
#include "design/explorer/ObjectQz.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {
YesNoForAllResponder gYesNoResponder = nullptr;
}

void SetYesNoForAllResponder(YesNoForAllResponder responder) { gYesNoResponder = responder; }

sWORD ShowYesNoForAllDialog(const VString& message) {
  if (gYesNoResponder) return gYesNoResponder(message);
  VRefPtr<VQzDialog> dialog = VRefPtr<VQzDialog>::Adopt(NewDialogFromForm(GetDialogDatabase(), VString("DaccordTous"), nullptr, false));
  // Without its form nothing may be replaced or renamed: the restore is refused.
  if (!dialog) return 3;
  dialog->SetTextVariable(VString("mess0"), message);
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  sWORD answer = dialog->IsCancelled() ? 3 : 1;
  if (dialog->GetLongVariable(VString("bOK")))
    answer = 1;
  else if (dialog->GetLongVariable(VString("bNoForAll")))
    answer = 2;
  else if (dialog->GetLongVariable(VString("bCancel")))
    answer = 3;
  else if (dialog->GetLongVariable(VString("bYesForAll")))
    answer = 4;
  dialog->Close();
  return answer;
}
