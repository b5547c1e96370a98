#include "ui/dialogs/TableChooser.h"

#include <algorithm>

#include "app/base/taskuser.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VCurrentForm.h"
#include "forms/RecordEntryForms.h"
#include "forms/VFormListContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "ui/dialogs/UserMode.h"
#include "ui/dialogs/UserModeWindow.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

constexpr uLONG kChooserTag = FourCharCode("TABL");
VTableChooserDelegate* gChooser = nullptr;

VQzDatabase_application_impl* HostDatabase() {
  return dynamic_cast<VQzDatabase_application_impl*>(VQzDatabase::GetCurrentDatabase());
}

uLONG StructureStamp() {
  VQzDatabase_application_impl* host = HostDatabase();
  return host ? uLONG(host->GetStructureStamp()) : 0;
}

void WriteTextArray(VQzDialog* dialog, const char* name, const std::vector<VString>& items, sLONG selected) {
  auto variable = VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  for (const VString& item : items) array.AppendText(item);
  array.SetSelectedElement(selected);
}

sLONG SelectedElement(VQzDialog* dialog, const char* name, VString* outText) {
  auto variable = VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
  VDataSource_array array(variable.Get());
  const sLONG selected = array.GetSelectedElement();
  if (outText && selected > 0) array.GetTextElement(selected, *outText);
  return selected;
}

// The list shows the record being entered again (its position), or the list itself.
void ShowListRecordAgain() {
  if (saisierec_list* list = GetUserModeList()) list->GetList()->SyncWithSelection();
}

}  // namespace

void SelectChooserForms(const std::vector<ChooserForm>& forms, const VString& current, bool output,
                        std::vector<VString>& outNames, sLONG& outSelected) {
  outNames.clear();
  outSelected = 0;
  for (const ChooserForm& form : forms) {
    const bool ofKind = output ? form.type == 2 || form.type == 4 : form.type == 1 || form.type == 3;
    if (form.type == 0 || ofKind || (!current.IsEmpty() && form.name == current)) outNames.push_back(form.name);
  }
  std::stable_sort(outNames.begin(), outNames.end(),
                   [](const VString& a, const VString& b) { return a.CompareToString(b) < 0; });
  for (size_t i = 0; i < outNames.size(); ++i)
    if (!current.IsEmpty() && outNames[i] == current) outSelected = sLONG(i + 1);
}

// --- the delegate ------------------------------------------------------------------------------------

VTableChooserDelegate::VTableChooserDelegate() { gChooser = this; }
VTableChooserDelegate::~VTableChooserDelegate() {
  if (gChooser == this) gChooser = nullptr;
}
VTableChooserDelegate* VTableChooserDelegate::GetCurrent() { return gChooser; }

void VTableChooserDelegate::DialogCreated(VQzDialog* dialog) { Fill(dialog); }

void VTableChooserDelegate::DialogOpened(VQzDialog* dialog) {
  fStructureStamp = StructureStamp();
  dialog->SetTickPeriod(30);
}

void VTableChooserDelegate::DialogDestroyed(VQzDialog*) { delete this; }

void VTableChooserDelegate::Idle(VQzDialog* dialog) {
  const uLONG stamp = StructureStamp();
  if (stamp == fStructureStamp) return;
  fStructureStamp = stamp;
  Fill(dialog);
}

void VTableChooserDelegate::Fill(VQzDialog* dialog) {
  const sLONG current = GetCurrentUserTable();
  std::vector<VString> names;
  sLONG selected = 0;
  fTables.clear();
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  for (sLONG t = GetDatabaseFirstTableNumber(database); t > 0; t = GetNextTableNumber(database, t)) {
    if (!IsValidUserTable(t)) continue;
    VString name;
    GetTableName(GetTableProxy(t), name);
    fTables.push_back(t);
    names.push_back(name);
    if (t == current) selected = sLONG(fTables.size());
  }
  WriteTextArray(dialog, "C_Tables", names, selected);
  for (const bool output : {false, true}) {
    ChooserGetForms(current, output, names, selected);
    WriteTextArray(dialog, output ? "C_Outputs" : "C_Inputs", names, selected);
  }
  dialog->SetLongVariable(VString("C_CurrentTable"), current);
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
}

void VTableChooserDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  if (!object) return;
  VString name, text;
  object->GetName(name);
  if (name == VString("C_Tables")) {
    const sLONG selected = SelectedElement(dialog, "C_Tables", nullptr);
    if (selected > 0 && size_t(selected) <= fTables.size()) ChooserSetTable(fTables[size_t(selected - 1)]);
  } else if (name == VString("C_Inputs") || name == VString("C_Outputs")) {
    const bool output = name == VString("C_Outputs");
    if (SelectedElement(dialog, output ? "C_Outputs" : "C_Inputs", &text) > 0)
      ChooserSetForm(GetCurrentUserTable(), text, output);
  }
  Fill(dialog);
}

// --- opening and closing -----------------------------------------------------------------------------

bool IsTableChooserOpen() {
  VQzDialog* dialog = VQzDialog::FindDialogByWindowTag(kChooserTag);
  if (!dialog) return false;
  dialog->Release();
  return true;
}

void OpenTableChooser(sLONG table) {
  if (VQzDialog* dialog = VQzDialog::FindDialogByWindowTag(kChooserTag)) {
    dialog->GetWindow().Show();
    dialog->BringToFront();
    dialog->Release();
  } else {
    auto* delegate = new VTableChooserDelegate();
    VQzDialog* made = NewDialogFromForm(GetDialogDatabase(), VString("TABLES_LIST"), delegate, false);
    if (!made) {
      delete delegate;
      return;
    }
    made->SetWindowTag(kChooserTag);
    if (!made->OpenWindow(2, 8)) {
      VQzDialog::CloseAndReleaseDialog(&made);
      return;
    }
    made->Release();  // it lives while its window is open
  }
  if (IsValidUserTable(table) && table != GetCurrentUserTable()) ChooserSetTable(table);
}

void ShowTableChooser(sLONG table) {
  SelectUserModeWindow();
  OpenTableChooser(table);
}

void CloseTableChooser() {
  VQzDialog* dialog = VQzDialog::FindDialogByWindowTag(kChooserTag);
  if (dialog) VQzDialog::CloseAndReleaseDialog(&dialog);
}

sLONG SetChooserCurrentTable(sLONG table) {
  VQzDialog* dialog = VQzDialog::FindDialogByWindowTag(kChooserTag);
  if (!dialog) return 0;
  dialog->SetLongVariable(VString("C_CurrentTable"), table);
  if (gChooser) gChooser->Fill(dialog);
  dialog->Release();
  return table;
}

void UpdateChooserCurrentTable() { SetChooserCurrentTable(GetCurrentUserTable()); }

void IdleTableChooser() {
  VQzDialog* dialog = VQzDialog::FindDialogByWindowTag(kChooserTag);
  if (!dialog) return;
  if (gChooser) gChooser->Idle(dialog);
  dialog->Release();
}

// --- the commands ------------------------------------------------------------------------------------

void GotoTableFromChooser(sLONG table, bool input, bool output) {
  if (!IsValidUserTable(table)) return;
  const bool current = table == GetCurrentUserTable();
  if (current && !input && !output) return;
  saisierec_list* list = GetUserModeList();
  if (list && GetUserModeState() != 3) {
    if (current && !output) return;
    if (!ValidateEntry(true)) return;
    SetCurrentTable(table);
    OpenTableList();
  } else if (list) {
    if (current) {
      if (input && ValidateEntry(false)) ShowListRecordAgain();
    } else if (ValidateEntry(false)) {
      SetCurrentTable(table);
      OpenTableList();
    }
  } else {
    SetCurrentTable(table);
    OpenTableList();
  }
}

void ChooserSetTable(sLONG table) {
  if (!IsValidUserTable(table)) return;
  GotoTableFromChooser(table, false, true);
}

void ChooserSetForm(sLONG table, const VString& name, bool output) {
  if (!IsValidUserTable(table)) table = GetCurrentUserTable();
  VDBQzTableProxy* proxy = GetTableProxy(table);
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VFormList* forms = proxy && database ? database->GetTableFormList(proxy) : nullptr;
  const sLONG index = forms ? forms->FindFormByName(name) : 0;
  sLONG key = 0;
  VString found;
  if (index < 1 || !forms->GetFormAt(index, &key, &found)) return;
  SetCurrentForm(table, output, key, found);
  forms->SetSelectedForms(output ? &key : nullptr, output ? nullptr : &key);
  GotoTableFromChooser(table, !output, output);
}

void ChooserGetForms(sLONG table, bool output, std::vector<VString>& outNames, sLONG& outSelected) {
  outNames.clear();
  outSelected = 0;
  if (!IsValidUserTable(table)) table = GetCurrentUserTable();
  VDBQzTableProxy* proxy = GetTableProxy(table);
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VFormList* forms = proxy && database ? database->GetTableFormList(proxy) : nullptr;
  if (!forms) return;
  std::vector<ChooserForm> all;
  for (sLONG i = 1; i <= forms->CountForms(); ++i) {
    VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(forms->NewFormInfoByIndex(i));
    if (info) all.push_back({info->GetName(), info->GetFormKind()});
  }
  VRefPtr<VCurrentForm> current = GetCurrentForm(table, output);
  SelectChooserForms(all, current ? current->GetFormName() : VString(), output, outNames, outSelected);
}
