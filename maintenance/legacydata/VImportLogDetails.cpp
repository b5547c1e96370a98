// The import log shown when it holds errors.
#include "app/base/VQzDialogResponder.h"
#include "maintenance/legacydata/VImportLog.h"
#include "ui/dialogs/IQzDialogDelegate.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

class ImportLogDetailsDelegate : public IQzDialogDelegate {
 public:
  explicit ImportLogDetailsDelegate(const VString& text) : fText(text) {}
  void DialogCreated(VQzDialog* dialog) override {
    dialog->SetTextVariable(VString("vDetails"), fText);
    dialog->MarkVariablesChanged();
  }

 private:
  VString fText;
};

}  // namespace

void ShowImportLogDetails(const VString& text) {
  ImportLogDetailsDelegate delegate(text);
  if (RunProgramDialogForm(VString("FDDetails"), VString(), delegate) >= 0) return;
  // Nobody at the screen: the responder hears the dialog with its text.
  QzDialogRequest request;
  request.form = "FDDetails";
  request.texts = {{"vDetails", text}};
  request.choices = {"bOK"};
  request.defaultChoice = "bOK";
  RunHeadlessDialog(request);
}
