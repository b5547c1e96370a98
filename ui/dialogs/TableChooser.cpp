#include "ui/dialogs/TableChooser.h"

#include <algorithm>

#include "app/base/taskuser.h"
#include "language/interpreter/CommandParameters.h"
#include "database/NativeMethodRegistry.h"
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
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/calcblock.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "runtime/VQzLegacyGlobals.h"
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

// The array resized to the items, element type text, with the one selected (0: none); when it
// cannot be resized it keeps its contents and selects nothing.
void WriteTextArray(VDataSource* source, const std::vector<VString>& items, sLONG selected) {
  VDataSource_array array(source);
  if (array.EnsureArrayKind(VT_ARRAY_TEXT, 0) != 0 ||
      (array.GetCount() > 0 && array.DeleteElements(1, array.GetCount()) != 0)) {
    array.SetSelectedElement(0);
    return;
  }
  for (const VString& item : items) array.AppendText(item);
  array.SetSelectedElement(sWORD(selected));
}

VRefPtr<VDataSource> DialogVariable(VQzDialog* dialog, const char* name) {
  return VRefPtr<VDataSource>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
}

// --- the commands of the palette's form ----------------------------------------------------------

// Parameter 2 of the list commands: the array itself, or a pointer to it.
VRefPtr<VDataSource> ArrayParameter(const CommandCall& call) {
  if (IsReferenceParameter(call, 2)) return VRefPtr<VDataSource>::Adopt(GetParameterDataSource(call, 2, false));
  VariableReference reference;
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  if (!context || !GetPointerParameter(call, 2, &reference)) return nullptr;
  return VRefPtr<VDataSource>::Adopt(NewFieldOrVariableDataSource(context, &reference));
}

void SetTableCommand(void* record) {
  const CommandCall& call = *static_cast<CommandCall*>(record);
  ChooserSetTable(GetLongParameter(call, 1));
}

template <bool output>
void SetFormCommand(void* record) {
  const CommandCall& call = *static_cast<CommandCall*>(record);
  VString name;
  const sLONG table = GetLongParameter(call, 1);
  if (GetTextParameter(call, 2, name)) ChooserSetForm(table, name, output);
}

template <bool output>
void GetFormsCommand(void* record) {
  const CommandCall& call = *static_cast<CommandCall*>(record);
  const sLONG table = GetLongParameter(call, 1);
  VRefPtr<VDataSource> array = ArrayParameter(call);
  if (!array) {
    // A value of another kind has had its pointer error raised already.
    if (GetPendingLanguageErrorCode() == 0) RaiseCallError(kCmdErrNotAnArray, call);
    return;
  }
  std::vector<VString> names;
  sLONG selected = 0;
  ChooserGetForms(table, output, names, selected);
  WriteTextArray(array.Get(), names, selected);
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

std::unique_ptr<StNativeMethodRegistration> RegisterTableChooserCommands(VQzDatabase* database) {
  return std::make_unique<StNativeMethodRegistration>(
      database, std::initializer_list<StNativeMethodRegistration::Entry>{
                    {"C_SET_TABLE", &SetTableCommand},
                    {"C_SET_INPUT", &SetFormCommand<false>},
                    {"C_SET_OUTPUT", &SetFormCommand<true>},
                    {"C_GET_INPUT", &GetFormsCommand<false>},
                    {"C_GET_OUTPUT", &GetFormsCommand<true>}});
}

VTableChooserDelegate::VTableChooserDelegate() { gChooser = this; }
VTableChooserDelegate::~VTableChooserDelegate() {
  if (gChooser == this) gChooser = nullptr;
}
VTableChooserDelegate* VTableChooserDelegate::GetCurrent() { return gChooser; }

void VTableChooserDelegate::DialogCreated(VQzDialog* dialog) {
  // The form's methods run in the dialog's language context: its root's database finds them.
  VDBLanguageContext* context = dialog->GetLanguageContext();
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  fCommands = RegisterTableChooserCommands(root ? dynamic_cast<VQzDatabase*>(root->GetDatabase()) : nullptr);
  Fill(dialog, GetCurrentUserTable());
}

void VTableChooserDelegate::DialogOpened(VQzDialog* dialog) {
  fStructureStamp = StructureStamp();
  dialog->SetTickPeriod(30);
}

void VTableChooserDelegate::DialogDestroyed(VQzDialog*) { delete this; }

void VTableChooserDelegate::Idle(VQzDialog* dialog) {
  const uLONG stamp = StructureStamp();
  if (stamp == fStructureStamp) return;
  fStructureStamp = stamp;
  Fill(dialog, GetCurrentUserTable());
}

void VTableChooserDelegate::Fill(VQzDialog* dialog, sLONG current) {
  std::vector<VString> names;
  sLONG selected = 0;
  VRefPtr<VDataSource> numbers = DialogVariable(dialog, "C_TableNumbers");
  VDataSource_array numberArray(numbers.Get());
  numberArray.EnsureArrayKind(VT_ARRAY_LONGINT, 0);
  numberArray.DeleteElements(1, numberArray.GetCount());
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  for (sLONG t = GetDatabaseFirstTableNumber(database); t > 0; t = GetNextTableNumber(database, t)) {
    if (!IsValidUserTable(t)) continue;
    VString name;
    GetTableName(GetTableProxy(t), name);
    numberArray.AppendLong(t);
    names.push_back(name);
    if (t == current) selected = sLONG(names.size());
  }
  numberArray.Commit();  // handed back before the refresh reads it
  WriteTextArray(DialogVariable(dialog, "C_Tables").Get(), names, selected);
  dialog->SetLongVariable(VString("C_CurrentTable"), current);
  // The form method lists the table's forms at its next timer event.
  dialog->SetTimer(-1, 0);
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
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
  if (gChooser) gChooser->Fill(dialog, table);
  dialog->Release();
  return table;
}

void UpdateChooserCurrentTable() { SetChooserCurrentTable(GetCurrentUserTable()); }

void IdleTableChooser() {
  VQzDialog* dialog = VQzDialog::FindDialogByWindowTag(kChooserTag);
  if (!dialog) return;
  // A modeless dialog is not among the process's form windows: its turn gives the form its timer
  // event and the delegate its idle tick.
  if (saisierec* controller = dialog->GetFormController())
    controller->IdleStep();
  else if (gChooser)
    gChooser->Idle(dialog);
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
