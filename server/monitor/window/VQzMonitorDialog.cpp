#include "server/monitor/window/VQzMonitorDialog.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "app/base/VQzLocalizationManager.h"
#include "app/base/VWindowStack.h"
#include "database/NativeMethodRegistry.h"
#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_MonitorGraph.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueCell.h"
#include "language/values/VDataSource_proxy.h"
#include "listbox/VFormGrid_Array.h"
#include "listbox/VFormObject_ListBox.h"
#include "network/server/VRequestLogger.h"
#include "network/server/VShutdownDialogDelegate.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus_ipc/VProcessLauncher.h"
#include "platform/pictor/VRect.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VValueBag.h"
#include "runtime/QzAlerts.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VObjectController.h"
#include "server/monitor/data/VQzServerDataController.h"
#include "server/monitor/window/VQzMonitorDialogTask.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

VQzMonitorDialog* gCurrentMonitorDialog = nullptr;

constexpr sLONG kMonitorScope = kScopeProcess;
constexpr sLONG kMonitorConvertAndChange = kDataSourceConvert | 1;
constexpr char kMonitorActionPrefix[] = "Moni_UIAction_";

// What the page forms name for each list.
struct MonitorListNames {
  sLONG kind;
  const char* listBox;
  const char* selection;
  const char* ids;
  const char* hidden;
  const char* isNew;
  const char* search;
  std::vector<const char*> searched;
};

const MonitorListNames& ListNames(sLONG kind) {
  static const MonitorListNames kLists[] = {
      {kMonitorListUsers, "Moni_Users_LB", "_Moni_Users_LB", "_Moni_US_User_ID", "_Moni_US_User_Hidden",
       "_Moni_US_User_IsNew", "Moni_Users_SearchValue",
       {"_Moni_US_User_MachineName", "_Moni_US_User_Name", "_Moni_US_User_SessionName"}},
      {kMonitorListProcesses, "Moni_Process_LB", "_Moni_Process_LB", "_Moni_PS_Process_ID", "_Moni_PS_Process_Hidden",
       "_Moni_PS_Process_IsNew", "Moni_Process_SearchValue", {"_Moni_PS_Process_Name", "_Moni_PS_Process_SessionName"}},
      {kMonitorListConsole, "Moni_Console_LB", "", "_Moni_CO_Console_ID", "_Moni_CO_Console_Hidden",
       "_Moni_CO_Console_IsNew", "Moni_Console_SearchValue", {"_Moni_CO_Console_Message"}},
  };
  for (const MonitorListNames& list : kLists)
    if (list.kind == kind) return list;
  return kLists[0];
}

// A list kind of the data controller's list index (0 users, 1 processes, 2 console).
sLONG ListKindOfIndex(sLONG index) { return index >= 0 && index <= 2 ? index + 2 : 0; }

// One array of the window's process, changed in place and written back once, at the end.
class MonitorArray {
 public:
  MonitorArray(VDBLanguageContext* context, const VString& name)
      : fSource(VRefPtr<VDataSource>::Adopt(
            context && !name.IsEmpty() ? new VDataSource_variable(context, uint8_t(kMonitorScope), name, kMonitorConvertAndChange)
                                       : nullptr)),
        fArray(fSource.Get()) {}
  // An array of that type: a page form makes its list box's columns before the monitor says what
  // they hold, so an array of another type becomes one of this type.
  bool Ensure(uint8_t type) {
    if (!fSource) return false;
    sLONG width = 0;
    if (IsArray() && fArray.GetValueType(&width) == type) return true;
    return fArray.EnsureArrayKind(type, 0) == 0;
  }
  bool IsArray() {
    if (!fSource) return false;
    sLONG width = 0;
    uint8_t type = fArray.GetValueType(&width);
    return type >= VT_ARRAY_2D && type != VT_ARRAY_2D && type <= VT_ARRAY_OBJECT;
  }
  sLONG Count() { return fSource ? fArray.GetCount() : 0; }
  VDataSource_array& operator*() { return fArray; }
  VDataSource_array* operator->() { return &fArray; }

 private:
  VRefPtr<VDataSource> fSource;
  VDataSource_array fArray;
};

VString Name(const char* name) { return VString(name); }

bool BooleanAt(MonitorArray& array, sLONG row) {
  bool value = false;
  return array.IsArray() && row >= 1 && row <= array.Count() && array->GetBooleanElement(row, &value) == 0 && value;
}

void SetBooleanAt(MonitorArray& array, sLONG row, bool value) {
  if (row < 1) return;
  if (!array.Ensure(VT_ARRAY_BOOLEAN)) return;
  if (array.Count() < row) array->InsertElements(array.Count() + 1, row - array.Count());
  ValueCell cell{};
  cell.type = VT_BOOLEAN;
  cell.u.boolean = value ? 1 : 0;
  array->SetElementCell(row, &cell, 0);
}

sLONG LongAt(MonitorArray& array, sLONG row) {
  sLONG value = 0;
  if (array.IsArray() && row >= 1 && row <= array.Count()) array->GetLongElement(row, &value);
  return value;
}

VString TextAt(MonitorArray& array, sLONG row) {
  VString text;
  if (array.IsArray() && row >= 1 && row <= array.Count()) array->GetTextElement(row, text);
  return text;
}

sLONG SecondsSinceMidnight(const VTime& time) {
  sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  time.GetLocalTime(year, month, day, hour, minute, second, ms);
  return hour * 3600 + minute * 60 + second;
}

// The local date of a time stamp as a date variable reads it ("2026-03-01"); empty for none.
VString LocalDateText(const VTime& time) {
  if (time.GetStamp() == 0) return {};
  sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  time.GetLocalTime(year, month, day, hour, minute, second, ms);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(year), int(month), int(day));
  return VString(text);
}

VDBLanguageContext* ContextOf(VQzDialog* form) { return form ? form->GetLanguageContext() : nullptr; }

// --- Native methods of the page forms ---

void ProcessSelectionChangedMethod(void*) {
  if (VQzMonitorDialog* dialog = VQzMonitorDialog::GetCurrent(); dialog && dialog->IsDialogTask())
    dialog->ProcessSelectionChanged();
}

// Kind 1 the monitor's own update interval, 2 the one asked of a server; -1 otherwise.
void GetUpdateIntervalMethod(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  const sLONG kind = GetLongParameter(call, 1);
  VQzMonitor* monitor = VQzMonitor::Peek();
  sLONG interval = -1;
  if (monitor && kind == 1) interval = monitor->GetUpdateInterval();
  if (monitor && kind == 2) interval = monitor->GetRemoteUpdateInterval();
  SetLongResult(call, interval);
}

void SetUpdateIntervalMethod(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  const sLONG kind = GetLongParameter(call, 1);
  const sLONG value = GetLongParameter(call, 2);
  VQzMonitor* monitor = VQzMonitor::Peek();
  if (!monitor) return;
  if (kind == 1) monitor->SetUpdateInterval(value);
  if (kind == 2) monitor->SetRemoteUpdateInterval(value);
}

void SetCleanupFrequencyMethod(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  const sLONG value = GetLongParameter(call, 2);
  if (VQzMonitor* monitor = VQzMonitor::Peek()) monitor->SetCleanupFrequency(value);
}

void SetGraphTimeLengthMethod(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  const sLONG seconds = GetLongParameter(call, 1);
  if (VQzMonitorDialog* dialog = VQzMonitorDialog::GetCurrent(); dialog && dialog->IsDialogTask())
    dialog->SetGraphTimeLength(seconds);
}

}  // namespace

// --- Texts ---

std::vector<VString> SplitMonitorSearchItems(const VString& text) {
  std::vector<VString> items;
  std::string all = text.ToUTF8();
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    std::string item = all.substr(start, end - start);
    const char* blanks = " \t\r\n";
    size_t first = item.find_first_not_of(blanks);
    if (first != std::string::npos) items.push_back(VString(item.substr(first, item.find_last_not_of(blanks) - first + 1)));
    start = end + 1;
  }
  return items;
}

bool IsMonitorUserProcessType(sLONG type) { return (type >= 6 && type <= 8) || (type >= 21 && type <= 24); }

bool IsMonitorSystemProcessType(sLONG type) { return (type >= 1 && type <= 5) || type == 9 || type == 10 || type == 13; }

VString MonitorErrorMessage(VError err) {
  if (err == VE_OK) return {};
  const uLONG component = uLONG(uLONG8(err) >> 32);
  const sLONG number = ErrorCode(err);
  const char* key = "MONI_ERR_MonitorError";
  if (component == kCOMPONENT_MONI) {
    switch (number) {
      case 2: key = "MONI_ERR_VerifyRunning"; break;
      case 3: key = "MONI_ERR_CompactRunning"; break;
      case 4: key = "MONI_ERR_BackupRunning"; break;
      case 5: key = "MONI_ERR_RestartRunning"; break;
      default: break;
    }
  }
  VString text;
  GetLocalizedStringByKeyString(VString(key), text);
  FormatWithParameter(text, "errNum", sLONG8(number));
  VString code;
  if (component != 0 && component != kCOMPONENT_MONI) {
    char four[5] = {char(component >> 24), char(component >> 16), char(component >> 8), char(component), 0};
    code = VString(four);
  }
  FormatWithParameter(text, "component", code);
  return text;
}

void ShowMonitorError(VError err) {
  if (err == VE_OK) return;
  ShowQuickAlert(MonitorErrorMessage(err), false, nullptr);
}

// --- Life ---

VQzMonitorDialog::VQzMonitorDialog(VQzMonitor* monitor) : fMonitor(monitor), fTask(VTask::GetCurrent()) {
  if (fMonitor) fMonitor->Retain();
  gCurrentMonitorDialog = this;
}

VQzMonitorDialog::~VQzMonitorDialog() {
  CloseForm();
  if (fMonitor) fMonitor->Release();
  if (gCurrentMonitorDialog == this) gCurrentMonitorDialog = nullptr;
}

VQzMonitorDialog* VQzMonitorDialog::GetCurrent() { return gCurrentMonitorDialog; }

bool VQzMonitorDialog::IsDialogTask() const { return VTask::GetCurrent() == fTask; }

bool VQzMonitorDialog::IsVisible() const { return fForm && fForm->IsVisible(); }

VQzServerDataController* VQzMonitorDialog::Data() const { return fMonitor ? fMonitor->GetDataController() : nullptr; }

void VQzMonitorDialog::CloseForm() {
  fActive = false;
  if (fForm) VQzDialog::CloseAndReleaseDialog(&fForm);
}

bool VQzMonitorDialog::Activate(bool bringToFront) {
  if (!IsDialogTask()) return false;
  if (fForm) {
    fForm->ShowWindow();
  } else {
    if (fMonitor && !fViewing) {
      fMonitor->RegisterViewer(VUUID());
      fViewing = true;
    }
    ShowPage(1);
    if (fForm) SetOpenMonitorWindowAtStartup(true);
  }
  if (bringToFront && fForm) fForm->BringToFront();
  return true;
}

// --- Pages ---

bool VQzMonitorDialog::CreatePage(sLONG page) {
  const VString form(("Server_Window_" + std::to_string(page)).c_str());
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!dialogs) return false;
  VDBLanguageContext* context = ContextOf(fForm);
  if (context) context->Retain();
  // The next page shows in the same window, where the administrator put it and at its size.
  VRect bounds;
  const VWindow kept = fForm ? fForm->GetWindow() : VWindow();
  if (!kept.IsNull()) bounds = kept.GetBounds();
  if (fForm) {
    // The page's variables live in the context, which the next page keeps.
    ++fPageSwitch;
    VQzDialog::CloseAndReleaseDialog(&fForm, true);
    --fPageSwitch;
  }
  VQzDialog* next = context ? NewDialogFromFormInContext(dialogs, context, form, this, false)
                            : NewDialogFromForm(dialogs, form, this, false);
  if (context) context->Release();
  // A page that did not take the window leaves none behind.
  if (!kept.IsNull() && (!next || next->GetWindow() != kept)) {
    VWindow empty = kept;
    VWindowStack::OfProcess(VWindowStack::FindProcessOfWindow(empty)).Remove(empty);
    empty.Close();
  }
  if (!next) return false;
  fForm = next;
  const bool placed = !kept.IsNull();
  // The page's graphs learn which they are.
  if (VFormObject_MonitorGraph* main = page == 1 ? FindGraph("Moni_MainGraph") : nullptr) main->SetGraphKind(1);
  if (VFormObject_MonitorGraph* multi = page == 3 ? FindGraph("Moni_MultiGraph") : nullptr) multi->SetGraphKind(2);
  // Its idle turns refresh the page.
  fForm->SetTickPeriod(6);
  if (fForm->OpenWindow(0, 77)) {
    if (placed) fForm->GetWindow().SetBounds(bounds);
    fPage = page;
    fActive = true;
    return true;
  }
  return false;
}

void VQzMonitorDialog::ShowPage(sLONG page) {
  if (page < 1 || page > 10) return;
  const sLONG old = fPage;
  if (!fForm || page != fPage) {
    const bool first = !fForm;
    fActive = false;
    if (!CreatePage(page)) return;
    if (first) {
      fForm->SetBooleanVariable(Name("Moni_Inited"), false);
      // Every user and system process, every console message, until the administrator chooses.
      fForm->SetLongVariable(Name("Moni_UIAction_ProcessSearch11"), 1);
      fForm->SetLongVariable(Name("Moni_UIAction_ProcessSearch12"), 1);
      fForm->SetLongVariable(Name("Moni_UIAction_ConsoleSearch1"), 1);
      if (fMonitor && fMonitor->GetDatabase()) {
        const bool remote = fMonitor->IsRemote();
        fForm->SetBooleanVariable(Name("Moni_C_Context_Remote"), remote);
        fForm->SetBooleanVariable(Name("Moni_C_Context_Local"), !remote);
      }
    }
  }
  fTaskCount = 0;
  if (old != page && fMonitor) {
    if (old == 2) fMonitor->UnwatchKind(VUUID(), 1);
    if (old == 3) fMonitor->UnwatchKind(VUUID(), 2);
    if (page == 2 || page == 3) {
      fMonitor->WatchKind(VUUID(), page == 2 ? 1 : 2);
      fMonitor->RequestSample(true);
      Refresh(true);
      RefilterPage(page, true);
    }
    // Console lines that came while another page showed were added hidden: filtered now.
    if (page == 4) RefilterPage(page, true);
  }
  SetUpPage(page);
}

void VQzMonitorDialog::SetUpPage(sLONG page) {
  if (!fForm) return;
  if (page == 1) {
    if (VQzServerDataController* data = Data()) data->InvalidateKind(fGraphKind);
    fGraphReset = true;
    UpdateGraphTitle();
  }
  if (page >= 2 && page <= 4) {
    // The list box shows what its filter leaves: a row whose hidden element is true is not shown.
    const MonitorListNames& names = ListNames(page);
    auto* box = dynamic_cast<VFormObject_ListBox*>(fForm->FindObject(Name(names.listBox)));
    auto* grid = box ? dynamic_cast<VFormGrid_Array*>(box->GetGrid()) : nullptr;
    // Made empty when no row came yet, so that the rows that come later are filtered too.
    if (grid && MonitorArray(ContextOf(fForm), Name(names.hidden)).Ensure(VT_ARRAY_BOOLEAN))
      grid->SetHiddenRowsVariable(Name(names.hidden), kGridScopeProcess);
    RedrawList(page);
  }
  if (page == 3) UpdateMultiGraph();
}

VFormObject_MonitorGraph* VQzMonitorDialog::FindGraph(const char* name) {
  return fForm ? dynamic_cast<VFormObject_MonitorGraph*>(fForm->FindObject(Name(name))) : nullptr;
}

void VQzMonitorDialog::Idle() {
  if (!IsDialogTask()) return;
  if (fFormClosed) {
    // Closed by its close box: the form's record has ended, so the window is gone for good. The
    // reference goes now (outside the form's own event), and with it the window process.
    fFormClosed = false;
    fClosingByAdministrator = true;
    CloseForm();
    fClosingByAdministrator = false;
    return;
  }
  RunPendingActions();
  ShowFailedActions();
  ShowMaintenanceLogs();
  const uLONG now = VSystem::GetCurrentTicks();
  const uLONG since = now >= fLastIdleRefresh ? now - fLastIdleRefresh : fLastIdleRefresh - now;
  if (!fRefreshedOnce || since > 60) {
    fRefreshedOnce = true;
    Refresh(false);
    fLastIdleRefresh = now;
  }
  if (!fForm || (!fForm->IsVisible() && fForm->GetWindow().IsNull())) fDataVersion = 0;
}

void VQzMonitorDialog::ShowMaintenanceLogs() {
  if (!fMonitor) return;
  const VString log = fMonitor->GetLastMaintenanceLog();
  if (fActive && fForm && log != fShownMaintenanceLog) {
    fShownMaintenanceLog = log;
    fForm->SetTextVariable(Name("Moni_C_MNTCE_LogPath"), log);
    fForm->SetBooleanVariable(Name("Moni_X_MNTCE_LogPath_U"), true);
    fForm->MarkVariablesChanged();
  }
  if (fMonitor->TakeShowRequestLog()) RevealRequestLogFolder();
}

void VQzMonitorDialog::RevealRequestLogFolder() {
  VQzDatabase* database = fMonitor ? fMonitor->GetDatabase() : nullptr;
  if (!database) return;
  // A client shows the copies it brought home, on its own screen.
  if (fMonitor->IsRemote()) {
    const VString folder = VQzMonitor::GetHost().GetLocalLogsFolder(database);
    if (!folder.IsEmpty()) LaunchDesktopOpener(folder.ToUTF8());
    return;
  }
  const std::string structure = database->GetStructureFile().ToUTF8();
  if (!structure.empty()) LaunchDesktopOpener(VRequestLogger::LogsFolderOf(structure));
}

void VQzMonitorDialog::SetGraphTimeLength(sLONG seconds) {
  VFormObject_MonitorGraph* graph = fPage == 1 && fGraphKind != -1 ? FindGraph("Moni_MainGraph") : nullptr;
  if (!graph || !fMonitor) return;
  const sLONG length = seconds == -1 ? -1 : seconds >= 60 ? seconds * 1000 : 60000;
  VRect bounds;
  graph->GetDisplayBounds(bounds, 0);
  const sLONG width = std::max<sLONG>(1, sLONG(bounds.GetWidth()));
  const sLONG step = length == -1 ? 1000 : std::max<sLONG>(1000, length / width);
  fMonitor->SetGraphDisplay(fGraphKind, length, step);
}

// --- Refresh ---

void VQzMonitorDialog::Refresh(bool forced) {
  const bool wasActive = fActive;
  if (forced) fActive = true;
  struct StRestore {
    bool& flag;
    bool value;
    ~StRestore() { flag = value; }
  } restore{fActive, wasActive};
  VQzServerDataController* data = Data();
  if (!fActive || !fForm || !data) return;
  const uLONG now = VSystem::GetTickCount();
  sLONG interval = 1000;
  if (!forced && !fMonitor->IsRemote()) interval = fMonitor->GetUpdateInterval();
  if (!forced && fMonitor->IsRemote() && now - fLastRefresh > 900000) interval = fMonitor->GetUpdateInterval();
  if (interval <= 0) interval = 1000;
  if (!forced && fLastRefresh != 0 && now - fLastRefresh < uLONG(interval)) return;
  fLastRefresh = now;
  bool stampChanged = false, countChanged = false;
  if (VObjectsArrayController_Processes* processes = data->GetProcessesList()) {
    if (fPage == 3 && processes->GetTaskStamp() != fProcessStamp) {
      fProcessStamp = processes->GetTaskStamp();
      stampChanged = true;
    }
    if (processes->GetTaskCount() != fTaskCount) {
      fTaskCount = processes->GetTaskCount();
      fForm->SetLongVariable(Name("Moni_C_countOfTasks"), fTaskCount);
      countChanged = true;
    }
  }
  ClearNewMarks();
  const sLONG8 since = fDataVersion;
  std::map<sLONG, sLONG8> added, removed;
  VValueList values;
  sLONG8 version = 0;
  {
    StCriticalSectionLocker lock(data->GetLock());
    data->GetObjectChangesSince(since, added, removed);
    version = data->GetValueChangesSince(since, values);
  }
  fDataVersion = version;
  data->SetReadVersion(since);
  std::set<sLONG> removedIds, addedIds;
  for (const auto& [id, at] : removed) removedIds.insert(id);
  for (const auto& [id, at] : added) addedIds.insert(id);
  RemoveRows(removedIds);
  ListsChanged changed = AddRows(addedIds);
  changed.Add(ApplyValues(values, false, false));
  // Figures alone changed (a graph's new point, the uptime): drawn again as well.
  const bool valuesChanged = !values.empty();
  VQzServerDataController::ReleaseValueList(values);
  if (!removedIds.empty() || !addedIds.empty() || valuesChanged || changed.Any() || stampChanged) {
    if (fPage == 2 && changed.users) RefilterPage(2, true);
    if (fPage == 3 && (changed.processes || stampChanged)) {
      RefilterPage(3, true);
      RestoreProcessSelection();
    }
    if (fPage == 4 && changed.console) RefilterPage(4, true);
    fForm->MarkVariablesChanged();
    fForm->RefreshIfChanged();
  } else if (countChanged) {
    fForm->MarkVariablesChanged();
    fForm->RefreshIfChanged();
  }
}

VQzMonitorDialog::ListsChanged VQzMonitorDialog::AddRows(const std::set<sLONG>& ids) {
  ListsChanged changed;
  VQzServerDataController* data = Data();
  VDBLanguageContext* context = ContextOf(fForm);
  if (!data || !context || !fActive) return changed;
  for (sLONG id : ids) {
    VObjectController* row = data->FindObject(id);
    if (!row) continue;
    VObjectsArrayController* list = row->GetList();
    if (list) {
      MonitorArray idArray(context, row->GetIdListName());
      if (idArray.Ensure(VT_ARRAY_LONGINT)) {
        idArray->AppendLong(id);
        const sLONG at = idArray.Count();
        const sLONG kind = ListKindOfIndex(list->GetListIndex());
        if (kind != 0) {
          const MonitorListNames& names = ListNames(kind);
          MonitorArray isNew(context, Name(names.isNew)), hidden(context, Name(names.hidden));
          SetBooleanAt(isNew, at, true);
          SetBooleanAt(hidden, at, true);
          if (kind == kMonitorListUsers) changed.users = true;
          if (kind == kMonitorListProcesses) changed.processes = true;
          if (kind == kMonitorListConsole) changed.console = true;
        }
        for (VValueController* value : row->GetValueList()) {
          WriteRowValue(value, at, true);
          SetUpdateFlag(value);
        }
        fForm->SetBooleanVariable(list->GetListName(), true);
        fForm->SetBooleanVariable(list->GetSortName(), true);
      }
    }
    row->Release();
  }
  return changed;
}

void VQzMonitorDialog::RemoveRows(const std::set<sLONG>& ids) {
  VQzServerDataController* data = Data();
  VDBLanguageContext* context = ContextOf(fForm);
  if (!data || !context) return;
  for (sLONG id : ids) {
    std::vector<VString> names;
    data->GetRemovedNames(names, id);
    if (names.empty()) continue;
    const sLONG row = FindRow(names[0], id);
    if (row < 1) continue;
    for (const VString& name : names) {
      MonitorArray array(context, name);
      if (array.IsArray() && row <= array.Count()) array->DeleteElements(row, 1);
    }
    // The list's own arrays stay parallel to its id array.
    for (sLONG kind : {kMonitorListUsers, kMonitorListProcesses, kMonitorListConsole}) {
      const MonitorListNames& list = ListNames(kind);
      if (names[0] != Name(list.ids)) continue;
      for (const char* own : {list.hidden, list.isNew, list.selection}) {
        MonitorArray array(context, Name(own));
        if (*own && array.IsArray() && row <= array.Count()) array->DeleteElements(row, 1);
      }
    }
  }
}

// The overview's processor list: what each share is, and the share in percent.
void VQzMonitorDialog::WriteProcessorRows(const std::vector<Real>& shares) {
  static const char* const kLabels[] = {"MONI_CPU_Application", "MONI_CPU_Other"};
  MonitorArray labels(ContextOf(fForm), Name("Moni_CPU_Labels"));
  MonitorArray percents(ContextOf(fForm), Name("Moni_CPU_Percents"));
  if (!labels.Ensure(VT_ARRAY_UNITEXT) || !percents.Ensure(VT_ARRAY_UNITEXT)) return;
  if (labels.Count() > 0) labels->DeleteElements(1, labels.Count());
  if (percents.Count() > 0) percents->DeleteElements(1, percents.Count());
  for (size_t i = 0; i < shares.size() && i < std::size(kLabels); ++i) {
    VString label;
    GetLocalizedStringByKeyString(VString(kLabels[i]), label);
    labels->AppendText(label);
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f %%", shares[i] * 100);
    percents->AppendText(VString(percent));
  }
}

// The overview's graph says what it draws, its unit and its scale; the choice field shows it.
void VQzMonitorDialog::UpdateGraphTitle() {
  if (!fForm || fPage != 1) return;
  static const std::pair<sLONG, sLONG> kChoices[] = {{1, 17}, {2, 18}, {3, 15}, {4, 16}, {5, 52}};
  for (const auto& [choice, kind] : kChoices) {
    if (kind != fGraphKind) continue;
    fForm->SetLongVariable(Name("Moni_R_SetDisplay"), choice);
    VString title;
    GetLocalizedStringByKeyString(VString(("MONI_GRAPH_" + std::to_string(kind)).c_str()), title);
    if (VQzServerDataController* data = Data()) {
      if (VValueController* value = data->FindValueByKind(kind)) {
        VString unit;
        value->GetUnit(unit);
        if (!unit.IsEmpty()) title.AppendCString(" (").AppendString(unit).AppendCString(")");
        if (value->GetMax() > value->GetMin()) {
          char scale[64];
          std::snprintf(scale, sizeof scale, ", %g to %g", double(value->GetMin()), double(value->GetMax()));
          title.AppendCString(scale);
        }
        value->Release();
      }
    }
    fForm->SetTextVariable(Name("Moni_MainGraphTitle"), title);
  }
}

void VQzMonitorDialog::WritePlainValue(VValueController* value) {
  const VString& name = value->GetName();
  if (name.IsEmpty() || !fForm) return;
  switch (value->GetValueType()) {
    case 0: {
      VString text;
      value->GetString(text);
      fForm->SetTextVariable(name, text);
      break;
    }
    case 1: fForm->SetRealVariable(name, value->GetReal()); break;
    case 2: fForm->SetLongVariable(name, value->GetLong()); break;
    case 4: fForm->SetLongVariable(name, value->GetLong()); break;
    case 5: {
      VTime time;
      value->GetTime(time);
      fForm->SetVariableFromText(value->GetDateName(), LocalDateText(time));
      fForm->SetLongVariable(value->GetTimeName(), time.GetStamp() != 0 ? SecondsSinceMidnight(time) : 0);
      break;
    }
    case 7: {
      MonitorArray array(ContextOf(fForm), name);
      if (!array.Ensure(VT_ARRAY_REAL)) break;
      std::vector<Real> reals;
      value->GetReals(reals);
      if (array.Count() > 0) array->DeleteElements(1, array.Count());
      for (Real r : reals) array->AppendReal(r);
      if (value->GetKind() == 17) WriteProcessorRows(reals);
      break;
    }
    default: break;
  }
}

void VQzMonitorDialog::WriteRowValue(VValueController* value, sLONG row, bool append) {
  VDBLanguageContext* context = ContextOf(fForm);
  if (!context || row < 1) return;
  const sLONG type = value->GetValueType();
  auto put = [&](const VString& name, uint8_t arrayType, auto&& set) {
    MonitorArray array(context, name);
    if (!array.Ensure(arrayType)) return;
    if (array.Count() < row) array->InsertElements(array.Count() + 1, row - array.Count());
    set(array);
  };
  (void)append;
  switch (type) {
    case 0: {
      VString text;
      value->GetString(text);
      put(value->GetQualifiedName(), VT_ARRAY_UNITEXT, [&](MonitorArray& a) { a->SetTextElement(row, text); });
      break;
    }
    case 1: put(value->GetQualifiedName(), VT_ARRAY_REAL, [&](MonitorArray& a) { a->SetRealElement(row, value->GetReal()); }); break;
    case 2:
    case 4: put(value->GetQualifiedName(), VT_ARRAY_LONGINT, [&](MonitorArray& a) { a->SetLongElement(row, value->GetLong()); }); break;
    case 5: {
      VTime time;
      value->GetTime(time);
      // The local date in the date-name array, the seconds since midnight in the time-name one.
      ValueCell date{};
      date.type = VT_DATE;
      if (time.GetStamp() != 0) {
        sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
        time.GetLocalTime(year, month, day, hour, minute, second, ms);
        date.u.date = DateRecord{day, month, year};
      }
      put(value->GetDateName(), VT_ARRAY_DATE, [&](MonitorArray& a) { a->SetElementCell(row, &date, 0); });
      put(value->GetTimeName(), VT_ARRAY_LONGINT,
          [&](MonitorArray& a) { a->SetLongElement(row, time.GetStamp() != 0 ? SecondsSinceMidnight(time) : 0); });
      break;
    }
    default: break;
  }
}

void VQzMonitorDialog::SetUpdateFlag(VValueController* value) {
  if (!fForm || !value->HasUpdateFlag()) return;
  const VString& flag = value->GetUpdateFlagName();
  // A name the language cannot hold is never written.
  if (flag.IsEmpty() || flag.GetLength() > 31) return;
  fForm->SetBooleanVariable(flag, true);
}

VQzMonitorDialog::ListsChanged VQzMonitorDialog::ApplyValues(const VValueList& values, bool refilter, bool markChanged) {
  ListsChanged changed;
  if (!fActive || !fForm) return changed;
  for (VValueController* value : values) {
    if (VObjectController* owner = value->GetOwner()) {
      VObjectsArrayController* list = owner->GetList();
      const sLONG row = list ? FindRow(owner->GetIdListName(), owner->GetId()) : -1;
      if (row < 1) continue;
      WriteRowValue(value, row, false);
      if (fPage == 3 && value->GetKind() == 24 && IsRowSelected(Name("_Moni_Process_LB"), row))
        if (VFormObject_MonitorGraph* multi = FindGraph("Moni_MultiGraph")) FeedGraph(multi, value, owner->GetId());
      SetUpdateFlag(value);
      fForm->SetBooleanVariable(list->GetListName(), true);
      const sLONG kind = ListKindOfIndex(list->GetListIndex());
      if (kind == kMonitorListUsers) changed.users = true;
      if (kind == kMonitorListProcesses) changed.processes = true;
      if (kind == kMonitorListConsole) changed.console = true;
      continue;
    }
    WritePlainValue(value);
    if (fPage == 1 && fGraphKind != -1 && value->GetKind() == fGraphKind)
      if (VFormObject_MonitorGraph* main = FindGraph("Moni_MainGraph")) FeedGraph(main, value, 0);
    SetUpdateFlag(value);
  }
  if (refilter) {
    if (changed.users) RefilterPage(kMonitorListUsers, true);
    if (changed.processes) RefilterPage(kMonitorListProcesses, true);
    if (changed.console) RefilterPage(kMonitorListConsole, true);
  }
  if (markChanged) fForm->MarkVariablesChanged();
  return changed;
}

void VQzMonitorDialog::FeedGraph(VFormObject_MonitorGraph* graph, VValueController* value, sLONG) {
  VHistorySeries history;
  value->CopyHistory(history);
  std::vector<double> points;
  points.reserve(history.size());
  for (const VHistoryPoint& point : history) points.push_back(point.value);
  if (fGraphReset && graph->GetGraphKind() == 1) {
    graph->SetSeries({}, 0);
    fGraphReset = false;
  }
  graph->SetSeries(points, value->GetMax() > value->GetMin() ? value->GetMax() : 0);
}

void VQzMonitorDialog::ClearNewMarks() {
  VDBLanguageContext* context = ContextOf(fForm);
  if (!context) return;
  for (sLONG kind : {kMonitorListUsers, kMonitorListProcesses, kMonitorListConsole}) {
    MonitorArray isNew(context, Name(ListNames(kind).isNew));
    if (!isNew.IsArray()) continue;
    for (sLONG row = 1; row <= isNew.Count(); ++row)
      if (BooleanAt(isNew, row)) SetBooleanAt(isNew, row, false);
  }
}

// --- Rows and selections ---

sLONG VQzMonitorDialog::FindRow(const VString& idArray, sLONG id) {
  MonitorArray ids(ContextOf(fForm), idArray);
  if (!ids.IsArray()) return -1;
  for (sLONG row = 1; row <= ids.Count(); ++row)
    if (LongAt(ids, row) == id) return row;
  return -1;
}

bool VQzMonitorDialog::IsRowSelected(const VString& selection, sLONG row) {
  MonitorArray selected(ContextOf(fForm), selection);
  return BooleanAt(selected, row);
}

std::vector<sLONG> VQzMonitorDialog::CollectSelectedIDs(const VString& selection, const VString& ids,
                                                       const VString& hidden) {
  std::vector<sLONG> out;
  VDBLanguageContext* context = ContextOf(fForm);
  MonitorArray selected(context, selection), idArray(context, ids), hiddenArray(context, hidden);
  if (!selected.IsArray() || !idArray.IsArray()) return out;
  for (sLONG row = 1; row <= std::min(selected.Count(), idArray.Count()); ++row) {
    if (!BooleanAt(selected, row) || BooleanAt(hiddenArray, row)) continue;
    if (sLONG id = LongAt(idArray, row); id != 0) out.push_back(id);
  }
  return out;
}

VString VQzMonitorDialog::SelectedIDsText(const VString& selection, const VString& ids, const VString& hidden) {
  std::string text;
  for (sLONG id : CollectSelectedIDs(selection, ids, hidden)) text += std::to_string(id) + " ";
  return VString(text);
}

void VQzMonitorDialog::RestoreProcessSelection() {
  if (fSelectedProcesses.empty()) return;
  VDBLanguageContext* context = ContextOf(fForm);
  const MonitorListNames& names = ListNames(kMonitorListProcesses);
  MonitorArray selected(context, Name(names.selection)), ids(context, Name(names.ids)), hidden(context, Name(names.hidden));
  if (!selected.IsArray() || !ids.IsArray()) return;
  selected->FillBooleans(false);
  for (sLONG row = 1; row <= ids.Count(); ++row) {
    const sLONG id = LongAt(ids, row);
    if (!BooleanAt(hidden, row) && std::find(fSelectedProcesses.begin(), fSelectedProcesses.end(), id) != fSelectedProcesses.end())
      SetBooleanAt(selected, row, true);
  }
}

void VQzMonitorDialog::UpdateMultiGraph() {
  if (fPage != 3 || !fForm) return;
  // The selection is kept even where the page has no multi graph: a refilter restores it.
  const MonitorListNames& names = ListNames(kMonitorListProcesses);
  fSelectedProcesses = CollectSelectedIDs(Name(names.selection), Name(names.ids), Name(names.hidden));
  if (VFormObject_MonitorGraph* multi = FindGraph("Moni_MultiGraph")) multi->SetSeries({}, 0);
  Refresh(false);
}

// --- Filters ---

void VQzMonitorDialog::RefilterPage(sLONG kind, bool forced) {
  if (kind < kMonitorListUsers || kind > kMonitorListConsole || !fForm) return;
  VString text;
  fForm->GetTextVariable(Name(ListNames(kind).search), text);
  // While a search is being typed the field's variable has not taken it yet: a refresh must not
  // undo what the list shows.
  auto typed = fTypedSearch.find(kind);
  if (typed != fTypedSearch.end()) {
    if (typed->second.second == text)
      text = typed->second.first;
    else
      fTypedSearch.erase(typed);
  }
  FilterList(text, kind, forced);
}

void VQzMonitorDialog::FilterList(const VString& text, sLONG kind, bool forced) {
  if (kind < kMonitorListUsers || kind > kMonitorListConsole || !fForm) return;
  if (!forced && fFilteredOnce && text == fFilteredText && kind == fFilteredKind) return;
  fFilteredOnce = true;
  fFilteredText = text;
  fFilteredKind = kind;
  TextFilter(kind, text);
  KindFilter(kind);
  RedrawList(kind);
}

void VQzMonitorDialog::TextFilter(sLONG kind, const VString& text) {
  VDBLanguageContext* context = ContextOf(fForm);
  const MonitorListNames& names = ListNames(kind);
  MonitorArray hidden(context, Name(names.hidden)), ids(context, Name(names.ids));
  if (!hidden.IsArray() || ids.Count() == 0) return;
  std::vector<std::unique_ptr<MonitorArray>> columns;
  for (const char* column : names.searched) {
    columns.push_back(std::make_unique<MonitorArray>(context, Name(column)));
    if (!columns.back()->IsArray()) return;
  }
  const std::vector<VString> items = SplitMonitorSearchItems(text);
  VQzServerDataController* data = Data();
  VObjectsArrayController* processes = data ? data->GetProcessesList() : nullptr;
  for (sLONG row = 1; row <= ids.Count(); ++row) {
    bool excluded = false;
    if (kind == kMonitorListProcesses && processes && processes->GetMergeMode()) {
      if (VObjectController* process = data->FindObject(LongAt(ids, row))) {
        excluded = process->IsDependent();
        process->Release();
      }
    }
    bool hide = excluded;
    if (!excluded && !items.empty()) {
      bool found = false;
      for (auto& column : columns) {
        const VString cell = TextAt(*column, row);
        for (const VString& item : items)
          if (cell.Find(item, 1, false) > 0) found = true;
      }
      hide = !found;
    }
    SetBooleanAt(hidden, row, hide);
  }
}

void VQzMonitorDialog::KindFilter(sLONG kind) {
  VDBLanguageContext* context = ContextOf(fForm);
  const MonitorListNames& names = ListNames(kind);
  MonitorArray hidden(context, Name(names.hidden)), ids(context, Name(names.ids));
  if (!hidden.IsArray() || ids.Count() == 0) return;
  if (kind == kMonitorListProcesses) {
    const bool users = fForm->GetLongVariable(Name("Moni_UIAction_ProcessSearch11")) > 0;
    const bool system = fForm->GetLongVariable(Name("Moni_UIAction_ProcessSearch12")) > 0;
    const bool spare = fForm->GetLongVariable(Name("Moni_UIAction_ProcessSearch13")) > 0;
    VQzServerDataController* data = Data();
    MonitorArray types(context, Name("_Moni_PS_Process_Type_L"));
    for (sLONG row = 1; row <= ids.Count(); ++row) {
      const sLONG id = LongAt(ids, row);
      if (id == 0 || BooleanAt(hidden, row)) continue;
      // The type of the process the row stands for; its column when the row has no object here.
      sLONG type = LongAt(types, row);
      if (VObjectController* row_ = data ? data->FindObject(id) : nullptr) {
        if (row_->GetObjectKind() == 1) type = static_cast<VObjectController_Process*>(row_)->GetProcessType();
        row_->Release();
      }
      const bool matches = type == 9 ? spare : (users && IsMonitorUserProcessType(type)) || (system && IsMonitorSystemProcessType(type));
      if (!matches) SetBooleanAt(hidden, row, true);
    }
  }
  if (kind == kMonitorListConsole && fForm->GetLongVariable(Name("Moni_UIAction_ConsoleSearch1")) == 0) {
    sLONG source = 0;
    if (fForm->GetLongVariable(Name("Moni_UIAction_ConsoleSearch2")) > 0)
      source = 1;
    else if (fForm->GetLongVariable(Name("Moni_UIAction_ConsoleSearch3")) > 0)
      source = 2;
    else if (fForm->GetLongVariable(Name("Moni_UIAction_ConsoleSearch4")) > 0)
      source = 3;
    if (source != 0) {
      MonitorArray sources(context, Name("_Moni_CO_Console_Source_L"));
      for (sLONG row = 1; row <= ids.Count(); ++row)
        if (LongAt(sources, row) != source) SetBooleanAt(hidden, row, true);
    }
  }
}

void VQzMonitorDialog::RedrawList(sLONG) {
  if (!fForm) return;
  fForm->MarkVariablesChanged();
  fForm->RefreshIfChanged();
}

// --- Actions ---

void VQzMonitorDialog::ObjectClicked(VQzDialog*, sLONG, const VString& name) {
  const std::string text = name.ToUTF8();
  if (text.rfind(kMonitorActionPrefix, 0) == 0) {
    // Run once the click's event is over: an action may replace the page that delivers it.
    fPendingActions.push_back(VString(text.substr(sizeof kMonitorActionPrefix - 1)));
    return;
  }
  if (!fForm) return;
  VString search;
  fForm->GetTextVariable(name, search);
  FilterBySearchField(name, search);
}

void VQzMonitorDialog::FilterBySearchField(const VString& name, const VString& search) {
  const std::string text = name.ToUTF8();
  const std::string suffix = "_SearchValue";
  if (text.size() < suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0 || !fForm) return;
  if (text.rfind("Moni_Users", 0) == 0) FilterList(search, kMonitorListUsers, false);
  if (text.rfind("Moni_Process", 0) == 0) FilterList(search, kMonitorListProcesses, false);
  if (text.rfind("Moni_Console", 0) == 0) FilterList(search, kMonitorListConsole, false);
}

void VQzMonitorDialog::ObjectDataChanged(VQzDialog*, VFormObject* object) {
  if (!object) return;
  VString name, typed;
  object->GetName(name);
  // The text as it stands in the field: while typing, the variable has not taken it yet.
  if (!object->GetText(typed, false)) return;
  const std::string text = name.ToUTF8();
  const sLONG kind = text.rfind("Moni_Users", 0) == 0     ? kMonitorListUsers
                     : text.rfind("Moni_Process", 0) == 0 ? kMonitorListProcesses
                     : text.rfind("Moni_Console", 0) == 0 ? kMonitorListConsole
                                                          : 0;
  if (kind != 0 && fForm && name == Name(ListNames(kind).search)) {
    VString held;
    fForm->GetTextVariable(name, held);
    fTypedSearch[kind] = {typed, held};
  }
  FilterBySearchField(name, typed);
}

void VQzMonitorDialog::ObjectEvent45(VQzDialog* dialog, VFormObject* object) { ObjectDataChanged(dialog, object); }

void VQzMonitorDialog::RunPendingActions() {
  while (!fPendingActions.empty()) {
    const VString action = fPendingActions.front();
    fPendingActions.erase(fPendingActions.begin());
    HandleAction(action);
  }
}

void VQzMonitorDialog::ShowProcessesOfSelectedUsers(bool users) {
  // Users to their processes, or processes to their users: by session name.
  const MonitorListNames& from = ListNames(users ? kMonitorListUsers : kMonitorListProcesses);
  const MonitorListNames& to = ListNames(users ? kMonitorListProcesses : kMonitorListUsers);
  VDBLanguageContext* context = ContextOf(fForm);
  MonitorArray selected(context, Name(from.selection)), hidden(context, Name(from.hidden)),
      sessions(context, Name(users ? "_Moni_US_User_SessionName" : "_Moni_PS_Process_SessionName"));
  std::string joined;
  for (sLONG row = 1; row <= selected.Count(); ++row)
    if (BooleanAt(selected, row) && !BooleanAt(hidden, row)) joined += TextAt(sessions, row).ToUTF8() + ";";
  if (joined.empty()) return;
  const VString text(joined);
  fForm->SetTextVariable(Name(to.search), text);
  if (users) {
    fForm->SetLongVariable(Name("Moni_UIAction_ProcessSearch11"), 1);
    fForm->SetLongVariable(Name("Moni_UIAction_ProcessSearch12"), 1);
    fForm->SetLongVariable(Name("Moni_UIAction_ProcessSearch13"), 0);
  }
  FilterList(text, to.kind, true);
  ShowPage(users ? 3 : 2);
}

VError VQzMonitorDialog::Act(sLONG code, VValueBag* bag) {
  VQzMonitorActionTicket ticket;
  const VError err = fMonitor->ExecuteAction(code, kMonitorOwnActionID, bag, nullptr, &ticket);
  if (ticket) fActionTickets.push_back({std::move(ticket), VSystem::GetCurrentTicks()});
  return err;
}

void VQzMonitorDialog::ShowFailedActions() {
  // Taken out first: the alert runs events, and with them this idle turn again.
  std::vector<VError> failed;
  for (auto it = fActionTickets.begin(); it != fActionTickets.end();) {
    if (it->ticket->done) {
      if (it->ticket->error != VE_OK) failed.push_back(it->ticket->error);
      it = fActionTickets.erase(it);
    } else if (!it->ticket->taken && GetTickDistance(it->since) >= fTicketLifetime) {
      it = fActionTickets.erase(it);
    } else {
      ++it;
    }
  }
  // The maintenance a server accepted, once it ended there.
  std::vector<QzEndedMonitorAction> ended;
  if (fMonitor) fMonitor->TakeEndedActions(ended);
  for (const QzEndedMonitorAction& action : ended)
    if (action.error != VE_OK) failed.push_back(action.error);
  for (VError err : failed) ShowMonitorError(err);
}

void VQzMonitorDialog::HandleAction(const VString& name) {
  if (!fMonitor) return;
  const std::string action = name.ToUTF8();
  VError err = VE_OK;
  static const std::map<std::string, sLONG> kPlain = {
      {"SQZ_Publish", 1},       {"HTTP_StartStop", 2}, {"WEB_StartStop", 3},   {"SOAP_StartStop", 4},
      {"HTTP_ClearCache", 5},   {"SQL_StartStop", 6},  {"VerifyRecords", 7},   {"VerifyApplication", 8},
      {"BackupRecords", 10},    {"GetVerifyLog", 23},  {"GetCompactLog", 25},  {"RequestLog", 26}};
  // What acts on users or processes is confirmed first: the administrator's answer becomes the
  // form's OK, which the action then requires.
  auto withIDs = [&](sLONG code, sLONG kind, const char* confirmation, bool withMessage) {
    if (!fForm) return;
    const MonitorListNames& list = ListNames(kind);
    VString ids = SelectedIDsText(Name(list.selection), Name(list.ids), Name(list.hidden));
    if (ids.IsEmpty()) return;
    if (confirmation) {
      VString question;
      GetLocalizedStringByKeyString(VString(confirmation), question);
      const bool ok = AskConfirmation(0, question);
      if (VDBLanguageContext* context = ContextOf(fForm)) context->SetOK(ok);
      if (!ok || !fForm) return;
    }
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
    bag->SetString(VString("IDs"), ids);
    if (withMessage) {
      VString message;
      fForm->GetTextVariable(Name("Moni_R_Users_SendMessage"), message);
      bag->SetString(VString("message"), message);
    }
    err = Act(code, bag.Get());
  };
  if (action.rfind("Toolbar_", 0) == 0) {
    ShowPage(std::atoi(action.c_str() + 8));
  } else if (action == "GetRequestLog") {
    // A client brings the server's request log home first; at the server itself the folder is
    // there already, and the server has nothing to carry out.
    if (fMonitor->IsRemote()) {
      VRefPtr<VValueBag> empty = VRefPtr<VValueBag>::Adopt(new VValueBag());
      err = Act(27, empty.Get());
    } else {
      RevealRequestLogFolder();
    }
  } else if (auto plain = kPlain.find(action); plain != kPlain.end()) {
    VRefPtr<VValueBag> empty = VRefPtr<VValueBag>::Adopt(new VValueBag());
    err = Act(plain->second, empty.Get());
  } else if (action == "CompactRecords" || action == "RestartServer") {
    const sLONG code = action == "CompactRecords" ? 9 : 11;
    // The administrator chooses in the server quit dialog how the users are told and how long
    // they have; cancelled, nothing starts.
    if (fMonitor->CanExecuteAction(code, &err)) {
      VString message;
      GetLocalizedStringByKeyString(VString(code == 9 ? "MONI_MSG_Compact" : "MONI_MSG_Restart"), message);
      VRefPtr<VValueBag> bag = RunShutdownDialog(2, EShutdownChoice::kDisconnectAfter, &message);
      if (bag && !bag->IsEmpty()) err = Act(code, bag.Get());
    }
  } else if (action == "SetDisplay") {
    static const std::map<sLONG, sLONG> kKinds = {{1, 17}, {2, 18}, {3, 15}, {4, 16}, {5, 52}};
    auto kind = fForm ? kKinds.find(fForm->GetLongVariable(Name("Moni_R_SetDisplay"))) : kKinds.end();
    if (kind != kKinds.end()) {
      fGraphKind = kind->second;
      if (VQzServerDataController* data = Data()) data->InvalidateKind(fGraphKind);
      fGraphReset = true;
      UpdateGraphTitle();
      Refresh(false);
    }
  } else if (action.rfind("UserSearch", 0) == 0) {
    RefilterPage(kMonitorListUsers, true);
  } else if (action.rfind("ProcessSearch", 0) == 0) {
    RefilterPage(kMonitorListProcesses, true);
  } else if (action.rfind("ConsoleSearch", 0) == 0) {
    RefilterPage(kMonitorListConsole, true);
  } else if (action == "SearchClear") {
    if (fPage >= 2 && fPage <= 4 && fForm) {
      fForm->SetTextVariable(Name(ListNames(fPage).search), VString());
      fTypedSearch.erase(fPage);  // or the next refresh would filter by it again
      FilterList(VString(), fPage, false);
    }
  } else if (action == "UsersMessage") {
    withIDs(30, kMonitorListUsers, "MONI_MSG_SendMessage", true);
  } else if (action == "UsersDeconnect") {
    withIDs(31, kMonitorListUsers, "MONI_MSG_Disconnect", false);
  } else if (action == "ProcessKill") {
    withIDs(32, kMonitorListProcesses, "MONI_MSG_Kill", false);
  } else if (action == "ProcessPause") {
    withIDs(33, kMonitorListProcesses, nullptr, false);
  } else if (action == "ProcessRun") {
    withIDs(34, kMonitorListProcesses, nullptr, false);
  } else if (action == "ProcessDebug") {
    withIDs(35, kMonitorListProcesses, "MONI_MSG_Debug", false);
  } else if (action == "UsersProcesses" || action == "ProcessUsers") {
    if (fForm) ShowProcessesOfSelectedUsers(action == "UsersProcesses");
  } else if (action == "ProcessMerge") {
    VQzServerDataController* data = Data();
    if (fForm && data && data->GetProcessesList()) {
      data->GetProcessesList()->SetMergeMode(fForm->GetLongVariable(Name("Moni_UIAction_ProcessMerge")) != 0);
      RefilterPage(kMonitorListProcesses, true);
      VValueList values;
      data->GetProcessesList()->GetAllValues(values);
      ApplyValues(values, true, true);
      VQzServerDataController::ReleaseValueList(values);
    }
  }
  ShowMonitorError(err);
}

// --- The form ---

void VQzMonitorDialog::DialogCreated(VQzDialog* dialog) {
  if (fNativeMethods) return;
  VDBLanguageContext* context = dialog->GetLanguageContext();
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  auto* database = root ? dynamic_cast<VQzDatabase*>(root->GetDatabase()) : nullptr;
  if (!database) return;
  InstallNativeMethodFinder();
  fNativeMethods = std::make_unique<StNativeMethodRegistration>(
      database, std::initializer_list<StNativeMethodRegistration::Entry>{
                    {"C_PROCESS_GV_SELECTION_CHANGED", &ProcessSelectionChangedMethod},
                    {"C_PROCESS_GET_UPDATE_INTERVALL", &GetUpdateIntervalMethod},
                    {"C_PROCESS_SET_UPDATE_INTERVALL", &SetUpdateIntervalMethod},
                    {"C_PROCESS_SET_LOCAL_CLEANUP_FREQUENCY", &SetCleanupFrequencyMethod},
                    {"C_PROCESS_SET_GRAPH_TIMELENGTH", &SetGraphTimeLengthMethod}});
}

void VQzMonitorDialog::ObjectSelectionChanged(VQzDialog*, VFormObject* object) {
  if (!object) return;
  VString name;
  object->GetName(name);
  if (name == Name(ListNames(kMonitorListProcesses).listBox)) UpdateMultiGraph();
}

void VQzMonitorDialog::DialogOpened(VQzDialog* dialog) {
  VString title;
  GetLocalizedStringByKeyString(VString("WinTitle_QzServerAdministration"), title);
  if (VQzDatabase* database = VQzDatabase::GetCurrentDatabase()) {
    VString name;
    database->GetName(name);
    name += VString(" - ");
    name += title;
    title = name;
  }
  dialog->SetTitle(title);
}

void VQzMonitorDialog::Idle(VQzDialog*) { Idle(); }

// The window is modeless: its clicks come as mouse events of their objects.
void VQzMonitorDialog::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, VMouseEvent*) {
  if (!object) return;
  VString name;
  object->GetName(name);
  ObjectClicked(dialog, 0, name);
}

bool VQzMonitorDialog::HandleCommand(VQzDialog*, uLONG command, sLONG a, sLONG b) {
  return fCommandHandler && fCommandHandler(command, a, b);
}

void VQzMonitorDialog::DialogClosing(VQzDialog* dialog) {
  fActive = false;
  if (fPageSwitch > 0) return;
  fDataVersion = 0;
  if (dialog == fForm) fFormClosed = true;
}

void VQzMonitorDialog::DialogDestroyed(VQzDialog*) {
  if (fPageSwitch > 0) return;
  StopViewing(fClosingByAdministrator);
}

void VQzMonitorDialog::StopViewing(bool byAdministrator) {
  if (!fViewing || !fMonitor) return;
  fViewing = false;
  fMonitor->UnregisterViewer(VUUID());
  if (!fMonitor->GetDatabase()) return;
  if (fMonitor->IsRemote()) {
    fMonitor->SetPaused();
  } else if (byAdministrator && !IsMonitorApplicationQuitting() && !VTask::GetCurrent()->IsDying()) {
    SetOpenMonitorWindowAtStartup(false);
  }
}
