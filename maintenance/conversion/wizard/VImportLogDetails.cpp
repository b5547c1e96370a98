// The import log shown in its details dialog when it holds errors.
#include "maintenance/conversion/VStructureUpgrade.h"
#include "maintenance/conversion/wizard/VLegacyStructureConversion.h"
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

void InstallLegacyConversionDialogs() {
  InstallStructureUpgrade();
  InstallLegacyResourceConverters();
  SetImportLogPresenter([](const VString& text) {
    ImportLogDetailsDelegate delegate(text);
    // Nobody at the screen: the responder hears the dialog with its text.
    if (RunProgramDialogForm(VString("FDDetails"), VString(), delegate) < 0) AskImportLogDetails(text);
  });
}
