#include "design/methodeditor/ME_MethodPrefsDelegate.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VMethodList.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "runtime/QzAlerts.h"
#include "ui/dialogs/VQzDialog.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr sLONG kNameAlerts = 172;
constexpr sLONG kEmptyName = 3, kNameTaken = 1;
// The REST targets, in the order of "Lst_scope" (1-based).
const char* const kRestTargets[] = {"Table", "Current selection", "Current record"};
const struct {
  const char* name;
  bool MethodPrefs::*flag;
} kBoxes[] = {{"cbInvisible104", &MethodPrefs::invisible},   {"cbWebService105", &MethodPrefs::webService},
              {"cbWDSDL106", &MethodPrefs::wsdl},            {"cbQzACTION107", &MethodPrefs::actionURL},
              {"cbExportComp", &MethodPrefs::shared},        {"cbAvailableThroughSQL", &MethodPrefs::sql},
              {"cbRemote", &MethodPrefs::onServer}};

VRefPtr<VDataSource_variable> ListVariable(VQzDialog* dialog, const char* name) {
  return VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
}

void FillList(VQzDialog* dialog, const char* name, const std::vector<VString>& items, sLONG selected) {
  VRefPtr<VDataSource_variable> variable = ListVariable(dialog, name);
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  for (const VString& item : items) array.AppendText(item);
  array.SetSelectedElement(sWORD(selected));
}

sLONG SelectedItem(VQzDialog* dialog, const char* name) {
  VRefPtr<VDataSource_variable> variable = ListVariable(dialog, name);
  VDataSource_array array(variable.Get());
  const sLONG selected = array.GetSelectedElement();
  return selected >= 1 && selected <= array.GetCount() ? selected : 0;
}

}  // namespace

bool ReadMethodPrefs(const VMethodList& list, sLONG id, MethodPrefs& out) {
  const uBYTE* record = list.GetRecordById(id);
  if (!record || !list.GetMethodNameById(id, out.name)) return false;
  out.invisible = record[kMethodRecordInvisible] != 0;
  out.webService = record[kMethodRecordPublishedSOAP] != 0;
  out.wsdl = record[kMethodRecordPublishedWSDL] != 0;
  out.actionURL = record[kMethodRecordPublishedWeb] != 0;
  out.shared = record[kMethodRecordShared] != 0;
  out.sql = record[kMethodRecordPublishedSQL] != 0;
  out.onServer = record[kMethodRecordExecutedOnServer] != 0;
  out.restTarget = record[kMethodRecordRestScope];
  out.restTable = sWORD(nexa::uWORD(record[kMethodRecordRestTable] | record[kMethodRecordRestTable + 1] << 8));
  return true;
}

sLONG CheckMethodName(const VMethodList& list, sLONG id, const VString& name) {
  if (name.IsEmpty()) return kEmptyName;
  const sLONG holder = list.FindIdByName(name);
  return holder != 0 && holder != id ? kNameTaken : 0;
}

bool StoreMethodPrefs(VMethodList& list, sLONG id, const MethodPrefs& prefs) {
  const uBYTE* stored = list.GetRecordById(id);
  if (!stored || CheckMethodName(list, id, prefs.name) != 0) return false;
  VString name;
  list.GetMethodNameById(id, name);
  if (!name.EqualToStringRaw(prefs.name) && !list.RenameMethod(id, prefs.name)) return false;
  uBYTE record[kMethodRecordSize];
  std::copy(stored, stored + kMethodRecordSize, record);
  record[kMethodRecordInvisible] = prefs.invisible;
  record[kMethodRecordPublishedSOAP] = prefs.webService;
  record[kMethodRecordPublishedWSDL] = prefs.wsdl;
  record[kMethodRecordPublishedWeb] = prefs.actionURL;
  record[kMethodRecordShared] = prefs.shared;
  record[kMethodRecordPublishedSQL] = prefs.sql;
  record[kMethodRecordExecutedOnServer] = prefs.onServer;
  record[kMethodRecordRestScope] = uBYTE(prefs.restTarget);
  record[kMethodRecordRestTable] = uBYTE(nexa::uWORD(prefs.restTable));
  record[kMethodRecordRestTable + 1] = uBYTE(nexa::uWORD(prefs.restTable) >> 8);
  return list.ModifyMethod(id, record);
}

ME_MethodPrefsDelegate::ME_MethodPrefsDelegate(VQzDatabase* database, sLONG methodID)
    : fDatabase(database), fMethodID(methodID) {
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  fKnown = list && ReadMethodPrefs(*list, methodID, fPrefs);
}

void ME_MethodPrefsDelegate::DialogCreated(VQzDialog* dialog) {
  if (!fKnown) return;
  dialog->SetLongVariable(VString("cbRest"), fPrefs.restTarget != 0 ? 1 : 0);
  // Every table by name; the method's own REST table even when it is gone.
  std::vector<std::pair<VString, sLONG>> tables;
  bool ownTable = false;
  for (sLONG n = 1; n <= fDatabase->CountTableProxies(); ++n) {
    if (VDBQzTableProxy* proxy = fDatabase->GetTableProxy(n)) {
      VString name;
      GetTableName(proxy, name);
      tables.emplace_back(name, n);
      ownTable = ownTable || n == fPrefs.restTable;
    }
  }
  if (!ownTable && fPrefs.restTarget != 0 && fPrefs.restTable != 0) {
    VString name("#");
    name.AppendLong(fPrefs.restTable);
    tables.emplace_back(name, fPrefs.restTable);
  }
  std::stable_sort(tables.begin(), tables.end(),
                   [](const auto& a, const auto& b) { return a.first.CompareToString(b.first) < 0; });
  std::vector<VString> names;
  sLONG selected = 0;
  fTables.clear();
  for (const auto& [name, number] : tables) {
    names.push_back(name);
    fTables.push_back(number);
    if (number == fPrefs.restTable) selected = sLONG(fTables.size());
  }
  FillList(dialog, "Lst_tables", names, selected);
}

void ME_MethodPrefsDelegate::DialogOpened(VQzDialog* dialog) {
  if (!fKnown) return;
  dialog->SetTextVariable(VString("vName101"), fPrefs.name);
  for (const auto& box : kBoxes) dialog->SetLongVariable(VString(box.name), fPrefs.*box.flag ? 1 : 0);
  std::vector<VString> targets;
  for (const char* target : kRestTargets) targets.emplace_back(target);
  FillList(dialog, "Lst_scope", targets, fPrefs.restTarget != 0 ? fPrefs.restTarget : 1);
  if (fTables.empty()) dialog->SetObjectEnabled(VString("cbRest"), false, false);
  dialog->MarkVariablesChanged();
}

bool ME_MethodPrefsDelegate::CanAccept(VQzDialog* dialog) {
  if (!fKnown) return true;
  VString name;
  dialog->GetTextVariable(VString("vName101"), name);
  VMethodList* list = fDatabase->GetMethodList();
  if (const sLONG refused = list ? CheckMethodName(*list, fMethodID, name) : kEmptyName; refused != 0) {
    ShowIndexedAlert(QzWindowRef(0), kNameAlerts, refused);
    dialog->SetTextVariable(VString("vName101"), fPrefs.name);
    dialog->MarkVariablesChanged();
    return false;
  }
  fPrefs.name = name;
  for (const auto& box : kBoxes) fPrefs.*box.flag = dialog->GetLongVariable(VString(box.name)) != 0;
  fPrefs.restTarget = 0;
  fPrefs.restTable = 0;
  if (dialog->GetLongVariable(VString("cbRest")) != 0) {
    fPrefs.restTarget = SelectedItem(dialog, "Lst_scope");
    const sLONG table = SelectedItem(dialog, "Lst_tables");
    fPrefs.restTable = table > 0 && table <= sLONG(fTables.size()) ? sWORD(fTables[size_t(table - 1)]) : 0;
  }
  return true;
}

bool OpenMethodPrefsDialog(VQzDatabase* database, sLONG methodID, VString* outName) {
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  if (!list) return false;
  auto delegate = std::make_unique<ME_MethodPrefsDelegate>(database, methodID);
  VRefPtr<VQzDialog> dialog =
      VRefPtr<VQzDialog>::Adopt(NewDialogFromForm(GetDialogDatabase(), VString("Proc_Info"), delegate.get(), false));
  if (!dialog) return false;
  dialog->OpenWindow(1, 4);
  dialog->RunModalLoop();
  const bool accepted = dialog->IsAccepted();
  dialog->Close();
  if (!accepted || !StoreMethodPrefs(*list, methodID, delegate->GetPrefs())) return false;
  if (outName) *outName = delegate->GetPrefs().name;
  return true;
}
