#include "design/explorer/MethodPropInterface.h"

#include <memory>

#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VMethodList.h"
#include "design/explorer/GroupMgr.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

const VString kPropertyVariable("vProperty");

VRefPtr<VDataSource_variable> PropertyVariable(VQzDialog* dialog) {
  return VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, kPropertyVariable, 5));
}

VString KeyText(const char* key, const char* fallback) {
  VString text;
  GetLocalizedStringOrDefault(text, VString(key), fallback);
  return text;
}

// One delegate for every opening, as long as the program runs.
std::unique_ptr<MethodPropInterface> gDelegate;

}  // namespace

MethodPropInterface::MethodPropInterface(VQzDatabase* database) : fDatabase(database) {
  const struct {
    sLONG item;
    const char* fallback;
  } items[] = {{6, "Invisible"}, {9, "Available through web requests"}, {7, "Offered as a Web Service"},
               {8, "Published in WSDL"}, {21, "Shared by components and host database"}};
  for (const auto& [item, fallback] : items) fNames.push_back(ExplorerText(1078, item, fallback));
  fNames.push_back(KeyText("AvailableThroughSQL", "Available through SQL"));
  fNames.push_back(KeyText("Mthd_ExecuteOnServer", "Execute on Server"));
}

void MethodPropInterface::DialogCreated(VQzDialog* dialog) {
  VRefPtr<VDataSource_variable> variable = PropertyVariable(dialog);
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  for (const VString& name : fNames) array.AppendText(name);
  array.SetSelectedElement(1);
  dialog->SetLongVariable(VString("rbFalse"), 1);
  dialog->SetLongVariable(VString("rbTrue"), 0);
  dialog->SetTextVariable(VString("vMethNameMatch"), VString("@"));
  dialog->MarkVariablesChanged();
}

void MethodPropInterface::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (name.EqualToStringRaw(VString("bApplyAll"))) {
    const bool value = dialog->GetLongVariable(VString("rbTrue")) != 0;
    VRefPtr<VDataSource_variable> variable = PropertyVariable(dialog);
    VDataSource_array array(variable.Get());
    VString pattern;
    dialog->GetTextVariable(VString("vMethNameMatch"), pattern);
    ApplyMethodProperty(fDatabase, MethodPropertyCodeOfPosition(array.GetSelectedElement()), value, pattern);
  } else if (name.EqualToStringRaw(VString("bOK1"))) {
    dialog->Accept();
  }
}

sLONG MethodPropertyCodeOfPosition(sLONG position) { return position > 5 ? position + 1 : position; }

std::vector<sLONG> ApplyMethodProperty(VQzDatabase* database, sLONG code, bool value, const VString& pattern) {
  std::vector<sLONG> changed;
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  if (!list || pattern.IsEmpty() || code < 1 || code > 8 || code == 6) return changed;
  list->SetAttributeOfMatchingMethods(code, value, pattern, &changed);
  // The explorer's lists show the methods' new icons.
  if (GroupMgr* groups = GetGroupMgr(database)) groups->RefreshLists();
  return changed;
}

void OpenMethodPropertiesDialog(VQzDatabase* database) {
  if (!database) return;
  if (database->IsCompiledMode()) {
    ShowIndexedAlert(QzWindowRef(0), 444, 1);
    return;
  }
  if (!gDelegate) gDelegate = std::make_unique<MethodPropInterface>(database);
  gDelegate->SetDatabase(database);
  VRefPtr<VQzDialog> dialog =
      VRefPtr<VQzDialog>::Adopt(NewDialogFromForm(GetDialogDatabase(), VString("Proc_Info_All"), gDelegate.get(), false));
  if (!dialog) return;
  dialog->OpenWindow(1, 4);
  dialog->RunModalLoop();
  dialog->Close();
}
