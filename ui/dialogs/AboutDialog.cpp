#include "ui/dialogs/AboutDialog.h"

#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "runtime/QzErrorReporting.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {
bool gAboutRunning = false;
bool gAboutMethodRunning = false;
constexpr sWORD kMethodWithoutCode = -9991;
}  // namespace

void VAboutDialog::DialogCreated(VQzDialog* dialog) {
  dialog->SetTextVariable(VString("vVersion"), VString("Version " QZ_DIALOGS_VERSION_TEXT));
}

void ShowAboutDialog() {
  if (VQzDialog* open = VQzDialog::FindDialogByWindowTag(kAboutWindowTag)) {
    open->BringToFront();
    open->Release();
    return;
  }
  auto* delegate = new VAboutDialog;
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("About"), delegate, false);
  if (!dialog) {
    delete delegate;
    return;
  }
  dialog->OpenWindow(0, 8);
  dialog->SetWindowTag(kAboutWindowTag);
  // The open window keeps it until the user closes it.
  dialog->Release();
}

bool ShowAbout() {
  if (gAboutRunning) return false;
  gAboutRunning = true;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  taskuser* user = GetCurrentTaskUser();
  VDBLanguageContext* context = user ? user->GetLanguageContext() : nullptr;
  VString method;
  if (!gAboutMethodRunning && database && database->GetLanguageRoot()) database->GetLanguageRoot()->GetAboutMethodName(method);
  if (method.IsEmpty()) {
    if (!gAboutMethodRunning) ShowAboutDialog();
  } else if (VMethodInfo* info = database->FindMethodInfo(method)) {
    const bool hasCode = info->GetCodeResource(0);
    info->Release();
    if (!hasCode) {
      ReportIndexedLanguageError(nullptr, '?', kMethodWithoutCode);
    } else if (context) {
      gAboutMethodRunning = true;
      gAboutRunning = false;  // the method may show windows that choose About again: nothing shows
      database->RunProjectMethodByName(context, method, 0, nullptr);
      gAboutMethodRunning = false;
    }
  }
  gAboutRunning = false;
  return true;
}
