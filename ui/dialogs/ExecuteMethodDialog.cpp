#include "ui/dialogs/ExecuteMethodDialog.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/base/VWindowStack.h"
#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VMethodInfo.h"
#include "design/VMethodList.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/InputForms.h"
#include "forms/input/LanguageProcessStart.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "lists/VTree.h"
#include "platform/fenestra/VWindow.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzStringLists.h"
#include "ui/ExecuteMenuItem.h"
#include "ui/dialogs/FormRecordUtilities.h"

using namespace nexa;

namespace {

sLONG gMethodProcesses = 0;
sLONG gNewProcessPreference = 1;

constexpr sLONG kMethodProcessKind = 3;
constexpr sLONG kProcessOptions = 15;
constexpr sLONG kDebugProcessOptions = 31;
constexpr sWORD kDialogMethodWithoutCode = -9991;
constexpr sLONG kWhereStrings = 1029;

VString WhereText(sLONG entry, const char* fallback) {
  VString text;
  if (!LookupIndexedString(text, kWhereStrings, entry)) text = VString(fallback);
  return text;
}

// The "where to run" pop-up: a text array of the dialog's process.
VRefPtr<VDataSource_variable> WhereArray(DialQzRec* record) {
  return VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(record->GetLanguageContext(), 1, VString("vClientsLists"), 5));
}

void FillWhereList(DialQzRec* record, VQzDatabase* database) {
  VRefPtr<VDataSource_variable> variable = WhereArray(record);
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  array.AppendText(WhereText(7, "This machine"));
  // This program has no client of a server: "the server" and its clients are never offered.
  if (database->IsRemote()) array.AppendText(WhereText(8, "The server"));
  array.SetSelectedElement(1);
}

void CollectMethods(VQzDatabase* database, std::vector<std::pair<VString, sLONG>>& out) {
  VMethodList* methods = database ? database->GetMethodList() : nullptr;
  if (!methods) return;
  for (sLONG position = 1; position <= methods->CountMethods(); ++position) {
    const sLONG id = methods->GetIdAt(position);
    VMethodInfo* info = methods->RetainMethodInfoById(id, database);
    if (!info) continue;
    VString name;
    info->GetName(name);
    if (info->IsUsable(false) && info->GetCodeResource(0)) out.emplace_back(name, id);
    info->Release();
  }
}

}  // namespace

sLONG NextMethodProcessNumber() { return ++gMethodProcesses; }
sLONG GetNewProcessPreference() { return gNewProcessPreference; }
void SetNewProcessPreference(sLONG value) { gNewProcessPreference = value; }

void FillMethodList(VTree* list, VQzDatabase* database, DialQzRec* record) {
  std::vector<std::pair<VString, sLONG>> methods;
  CollectMethods(database, methods);
  for (sLONG n = 1; database && n <= database->CountSubDatabases(); ++n) CollectMethods(database->GetSubDatabase(n), methods);
  std::stable_sort(methods.begin(), methods.end(),
                   [](const auto& a, const auto& b) { return a.first.CompareToString(b.first) < 0; });
  for (const auto& [name, id] : methods) list->AppendItem(name, id);
  if (record) SetDialogLong(record, VString("listeProc"), list->GetListRef());
}

bool ExecuteMethodAsChosen(VQzDatabase* database, sLONG methodID, bool debug, bool newProcess, sLONG clientIndex,
                           bool onServer, const VString&) {
  if (!database) return false;
  VMethodInfo* info = database->RetainMethodInfo(methodID);
  if (!info) return false;
  VString name;
  info->GetName(name);
  const bool hasCode = info->GetCodeResource(0);
  info->Release();
  if (!hasCode) {
    ReportIndexedLanguageError(nullptr, '?', kDialogMethodWithoutCode);
    return false;
  }
  // The server and its clients are never offered here (no client of a server in this program).
  if (database->IsRemote() && (onServer || clientIndex > 0)) return false;
  if (newProcess) {
    const std::string processName = "P_" + std::to_string(NextMethodProcessNumber());
    LanguageProcessBody body = RunsProjectMethod(name, 0);
    // In the debugger: the new process stops before the method's first line, as the current one
    // does below (its options alone start no tracing).
    if (debug)
      body = [run = std::move(body)](taskuser& process, VQzDatabase& database) {
        if (VDBLanguageContext* language = process.GetLanguageContext()) language->StartTracing(0, nullptr);
        run(process, database);
      };
    return StartLanguageProcess(VString(processName.c_str()), kMethodProcessKind,
                                debug ? kDebugProcessOptions : kProcessOptions, kLanguageProcessStack,
                                std::move(body)) > 0;
  }
  taskuser* record = GetCurrentTaskUser();
  if (!record || !record->GetLanguageContext()) return false;
  // In the debugger: the method stops before its first line, as one in a new process does.
  if (debug) record->GetLanguageContext()->StartTracing(0, nullptr);
  database->RunProjectMethodByName(record->GetLanguageContext(), name, 0, nullptr);
  // The windows the method left open above the process's first close with the call.
  VWindowStack::OfProcess(CurrentProcessNumber()).CloseWindowsAbove(1, false);
  return true;
}

bool ExecuteMethodDialogEvent(DialQzRec* record, const VString& objectName, sLONG event) {
  saisierec* controller = record ? record->GetController() : nullptr;
  if (!controller || event != kFormEventDoubleClick || !objectName.EqualToString(VString("listeProc"))) return false;
  SetDialogLong(record, VString("doisexe"), 1);
  controller->finished = true;
  controller->cancelled = false;
  return true;
}

namespace {

// Hears the form's events for the double-click on the list.
class ExecProcObserver : public IFormDialogObserver {
 public:
  explicit ExecProcObserver(DialQzRec* record) : fRecord(record) {}
  void FormEventDelivered(sLONG code, VObjectRecord* object) override {
    if (object) ExecuteMethodDialogEvent(fRecord, object->name, code);
  }
  void FormPageShown(sLONG) override {}
  void FormPageHiding(sLONG) override {}
  void FormIdleTurn() override {}

 private:
  DialQzRec* fRecord;
};

// What the buttons allow for the method selected and where it is to run.
void UpdateButtons(DialQzRec* record, VTree* list, bool remote) {
  VRefPtr<VTreeItem> selected = VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(list, record));
  const bool typed = !GetDialogText(record, VString("vMethod")).IsEmpty();
  EnableDialogObject(record, VString("bex"), selected || typed);
  EnableDialogObject(record, VString("bDebug"), (selected || typed) && !remote);
  EnableDialogObject(record, VString("cbnewprocess"), !remote);
}

}  // namespace

void RunExecuteMethodDialog() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VQzDatabase* dialogs = GetDialogDatabase();
  taskuser* user = GetCurrentTaskUser();
  if (!database || !dialogs || !user || !user->GetLanguageContext()) return;
  auto list = VRefPtr<VTree>::Adopt(new VTree);
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  FillMethodList(list.Get(), database, record);
  SetDialogLong(record, VString("doisexe"), 0);
  SetDialogText(record, VString("vMethod"), VString());
  ExecProcObserver observer(record);
  record->observer = &observer;
  OpenDialogByName(VString("ExecProc"), 1, record);
  if (record->ended) {
    CloseDialog(record, false);
    return;
  }
  // Titled for the developer, not by the dialog's form name.
  if (!record->GetWindow().IsNull()) record->GetWindow().SetTitle(VString("Execute Method"));
  {
    DialQzRec* batch = BeginDialogChanges(record);
    SetDialogLong(record, VString("cbnewprocess"), gNewProcessPreference);
    FillWhereList(record, database);
    // Only this machine for a local database: nothing to choose.
    if (!database->IsRemote()) EnableDialogObject(record, VString("vClientsLists"), false);
    if (list->GetItemCount() > 0) SelectDialogListItem(list.Get(), record, list->GetItemAt(1));
    UpdateButtons(record, list.Get(), false);
    EndDialogChanges(batch);
  }
  bool onServer = false;
  sLONG clientIndex = 0;
  VString clientName, hit, lastHit;
  bool finished = false, cancelled = true;
  while (!finished) {
    finished = ModalDialog(record, hit, &cancelled);
    if (!hit.IsEmpty()) lastHit = hit;
    if (finished) break;
    DialQzRec* batch = BeginDialogChanges(record);
    if (hit.EqualToString(VString("vClientsLists"))) {
      const sLONG element = GetDialogLong(record, VString("vClientsLists"));
      onServer = element == 2;
      clientIndex = element - 2;
      if (onServer || clientIndex > 0) SetDialogLong(record, VString("cbnewprocess"), 0);
    }
    UpdateButtons(record, list.Get(), onServer || clientIndex > 0);
    EndDialogChanges(batch);
  }
  // Kept even when the dialog was cancelled.
  gNewProcessPreference = GetDialogLong(record, VString("cbnewprocess"));
  const bool newProcess = gNewProcessPreference != 0;
  const bool doubleClicked = GetDialogLong(record, VString("doisexe")) == 1;
  // A name typed wins over the line selected; a name that is no method runs nothing.
  const VString typed = GetDialogText(record, VString("vMethod"));
  sLONG methodID = 0;
  if (!typed.IsEmpty()) {
    if (const VTreeItem* named = list->FindItemByText(typed)) methodID = named->GetRef();
  } else if (VRefPtr<VTreeItem> selected = VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(list.Get(), record))) {
    methodID = selected->GetRef();
  }
  CloseDialog(record, false);
  const bool debug = lastHit.EqualToString(VString("bDebug"));
  const bool run =
      !cancelled && (debug || lastHit.EqualToString(VString("bex")) || doubleClicked || lastHit.IsEmpty() ||
                     lastHit.EqualToString(VString("listeProc")) || lastHit.EqualToString(VString("vMethod")));
  if (methodID != 0 && run) ExecuteMethodAsChosen(database, methodID, debug, newProcess, clientIndex, onServer, clientName);
}
