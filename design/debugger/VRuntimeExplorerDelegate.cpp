#include "design/debugger/VRuntimeExplorerDelegate.h"

#include <algorithm>

#include "app/base/LanguageProcessTable.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/debugger/ABreakManager.h"
#include "design/debugger/DebuggerPanes.h"
#include "design/debugger/TRPlugIn.h"
#include "design/debugger/TRProcessStates.h"
#include "design/debugger/VBreakListViewDelegate.h"
#include "design/debugger/VDebugger.h"
#include "design/debugger/watch/AWatchContext.h"
#include "forms/objects/VFormObject.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "lists/view/VFormObject_listView.h"
#include "runtime/QzProcessAPI.h"
#include "ui/dialogs/VQzDialog.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr sLONG kExplorerPaneTitles = 852;
constexpr sLONG kExplorerTitleList = 1094;
constexpr uint8_t kExplorerListOptions = 203, kExplorerWatchOptions = 123;
constexpr nexa::uLONG kExplorerTag = nexa::MakeOsType('R', 't', 'E', 'x');
constexpr sLONG kAddedCatchCommand = 41;

VQzDialog* gExplorer = nullptr;
sLONG gRememberedPage = 1;

taskuser* EntryOf(sLONG process) {
  return process > 0 ? LanguageProcessTable::Get().FindByProcessNumber(process) : nullptr;
}

bool IsUserProcess(sLONG kind) { return kind >= 0 || kind == -8; }

VString Indexed(sLONG list, sLONG item) {
  VString text;
  GetIndexedStringOrRef(list, item, text);
  return text;
}

// The process pop-up's text array, in the dialog's process.
nexa::VRefPtr<VDataSource_variable> ProcessPopupVariable(VQzDialog* dialog) {
  return nexa::VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(dialog->GetLanguageContext(), 1, VString("ar_ProcessName"), 5));
}

}  // namespace

bool CanDoProcessAction(sLONG n, sLONG action) {
  taskuser* entry = EntryOf(n);
  if (!entry || entry->IsEnded() || entry->IsAbortRequested()) return false;
  if (entry->GetProcessNumber() == CurrentProcessNumber()) return false;
  const sLONG kind = entry->GetKind();
  switch (action) {
    case kProcessActionPause:
    case kProcessActionResume: return kind != -8 && IsUserProcess(kind);
    case kProcessActionTrace: return false;  // tracing another process has no effect here
    case kProcessActionHide: return kind != -1 && kind != -2 && kind != -25 && kind != -24;
    case kProcessActionShow: return kind != -25 && kind != -2 && kind != -24;
    case kProcessActionBringToFront: return true;
    case kProcessActionAbort: return IsUserProcess(kind);
    default: return false;
  }
}

bool DoProcessAction(sLONG n, sLONG action) {
  if (!CanDoProcessAction(n, action)) return false;
  taskuser* entry = EntryOf(n);
  const sLONG process = entry->GetProcessNumber();
  switch (action) {
    case kProcessActionPause: PauseProcess(process); break;
    case kProcessActionResume: ResumeProcess(process); break;
    case kProcessActionHide: HideProcessWindows(process); break;
    case kProcessActionShow: ShowProcessWindows(process); break;
    case kProcessActionBringToFront: BringProcessToFront(process); break;
    case kProcessActionAbort:
      // Its waits end on the flag; its language, when the record holds it, stops at its next line.
      entry->SetAbortRequested(true);
      if (VDBLanguageContext* context = entry->GetLanguageContext()) context->AbortExecution(true);
      // A paused process must run to see its abort.
      ResumeProcess(process);
      break;
    default: return false;
  }
  return true;
}

VRuntimeExplorerDelegate::VRuntimeExplorerDelegate(VQzDatabase* database)
    : fDatabase(database) {
  fBreaks = std::make_unique<VBreakListViewDelegate>(Manager());
  fCatches = std::make_unique<VCatchListViewDelegate>(Manager());
  fWatches = std::make_unique<VWatchViewDelegate>(9, 0);
}

VRuntimeExplorerDelegate::~VRuntimeExplorerDelegate() = default;

ABreakManager* VRuntimeExplorerDelegate::Manager() const {
  VDBLanguageRoot* root = fDatabase ? fDatabase->GetLanguageRoot() : nullptr;
  VDebugger* debugger = root ? root->GetDebugger() : nullptr;
  return debugger ? debugger->GetBreakManager() : nullptr;
}

void VRuntimeExplorerDelegate::PageShown(VQzDialog* dialog, sLONG page) {
  if (page == 0) SetUp(dialog);
}

void VRuntimeExplorerDelegate::SetUp(VQzDialog* dialog) {
  if (fSetUp) return;
  fSetUp = true;
  FillProcessPopup(dialog);
  const struct {
    const char* name;
    IListViewDelegate* pane;
    uint8_t options;
    sLONG first, second;
  } panes[] = {{"xBreaks", fBreaks.get(), kExplorerListOptions, 21, 22},
               {"xCatches", fCatches.get(), kExplorerListOptions, 24, 22},
               {"xWatches", fWatches.get(), kExplorerWatchOptions, 19, 20}};
  for (const auto& p : panes)
    AttachListPane(dialog, p.name, p.pane, p.options, Indexed(kExplorerPaneTitles, p.first),
                   Indexed(kExplorerPaneTitles, p.second));
  fWatches->ShowProcessWatches(fWatchedProcess);
  dialog->SetLongVariable(VString("vRefreshRate"), fRefreshPeriod / 60);
  dialog->InstallAreaViews(VString("vZoneScript"));
  dialog->RefreshIfChanged();
}

void VRuntimeExplorerDelegate::DialogOpened(VQzDialog* dialog) {
  if (fDatabase && fDatabase->IsCompiledMode())
    for (const char* radio : {"RTI_RadioBtn3", "RTI_RadioBtn4"}) dialog->SetObjectEnabled(VString(radio), false, false);
  UpdateListButtons(dialog);
  dialog->SetObjectEnabled(VString("bTrace"), false, false);
  PageActivated(dialog, dialog->GetCurrentPage());
}

void VRuntimeExplorerDelegate::DialogClosing(VQzDialog* dialog) {
  gRememberedPage = std::clamp<sLONG>(dialog->GetCurrentPage(), 1, 4);
  // Its area ends with the form, which deletes it.
  fProcessPane = nullptr;
  DetachListPanes(dialog, {"xBreaks", "xCatches", "xWatches"});
}

void VRuntimeExplorerDelegate::DialogClosed(VQzDialog* dialog) {
  if (gExplorer != dialog) return;
  gExplorer = nullptr;
  dialog->Release();
}

void VRuntimeExplorerDelegate::DialogDestroyed(VQzDialog*) { delete this; }

void VRuntimeExplorerDelegate::ShowPage(VQzDialog* dialog, sLONG page) {
  if (page < 1 || page > 4) return;
  dialog->ClearTickPeriod();
  dialog->GotoPage(page);
  PageActivated(dialog, page);
}

void VRuntimeExplorerDelegate::PageActivated(VQzDialog* dialog, sLONG page) {
  switch (page) {
    case 1: {
      AWatchContext watches(fWatches.get());
      watches.FillStandardWatches();
      dialog->SetTickPeriod(fRefreshPeriod);
      break;
    }
    case 2:
      FillProcessList(dialog);
      dialog->SetTickPeriod(60);
      break;
    case 3:
    case 4:
      fBreaks->Refresh();
      fCatches->Refresh();
      UpdateListButtons(dialog);
      // The lists follow the debug windows' changes while they show.
      dialog->SetTickPeriod(30);
      break;
    default: break;
  }
  for (sLONG i = 1; i <= 4; ++i) {
    VString radio("RTI_RadioBtn");
    radio.AppendLong(i);
    dialog->SetLongVariable(radio, i == page ? 1 : 0);
  }
  dialog->RefreshIfChanged();
}

void VRuntimeExplorerDelegate::Idle(VQzDialog* dialog) {
  switch (dialog->GetCurrentPage()) {
    case 1:
      if (VFormObject_listView* list = FindListPane(dialog, "xWatches")) {
        ++fWatchRedraws;
        list->Invalidate(false, false);
      }
      break;
    case 2: FillProcessList(dialog); break;
    case 3:
    case 4:
      for (const char* name : {"xBreaks", "xCatches"})
        if (VFormObject_listView* list = FindListPane(dialog, name))
          if (static_cast<VTraceListViewDelegate*>(list->GetDelegate())->Refresh()) list->Invalidate(false, false);
      UpdateListButtons(dialog);
      break;
    default: break;
  }
}

void VRuntimeExplorerDelegate::FillProcessPopup(VQzDialog* dialog) {
  if (!dialog->GetLanguageContext()) return;
  const auto variable = ProcessPopupVariable(dialog);
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  fListedProcesses.clear();
  LanguageProcessTable& table = LanguageProcessTable::Get();
  for (nexa::sWORD i = 0; i < table.GetCount(); ++i) {
    taskuser* entry = table.GetAt(i);
    if (!entry) continue;
    const sLONG n = entry->GetProcessNumber();
    if ((entry->IsEnded() || entry->IsAbortRequested()) && n != fWatchedProcess) continue;
    array.AppendText(entry->GetName());
    fListedProcesses.push_back(n);
  }
  const auto found = std::find(fListedProcesses.begin(), fListedProcesses.end(), fWatchedProcess);
  if (found != fListedProcesses.end()) {
    array.SetSelectedElement(nexa::sWORD(found - fListedProcesses.begin() + 1));
  } else if (!fListedProcesses.empty()) {
    fWatchedProcess = fListedProcesses.front();
    array.SetSelectedElement(1);
  }
  dialog->MarkVariablesChanged();
}

void VRuntimeExplorerDelegate::FillProcessList(VQzDialog* dialog) {
  UpdateProcessButtons(dialog);
  dialog->MarkVariablesChanged();
}

sLONG VRuntimeExplorerDelegate::GetSelectedProcess() const {
  const taskuser* entry = fProcessPane ? MonitoredProcess(fProcessPane->GetSelectedProcess()) : nullptr;
  return entry && !entry->IsEnded() ? entry->GetProcessNumber() : 0;
}

void VRuntimeExplorerDelegate::SelectProcess(sLONG process) {
  if (!fProcessPane) return;
  for (sLONG n = 1; n <= CountMonitoredProcesses(); ++n)
    if (const taskuser* entry = MonitoredProcess(n); entry && !entry->IsEnded() && entry->GetProcessNumber() == process) {
      fProcessPane->SelectProcess(n);
      return;
    }
}

oldbox::VPlugIn* VRuntimeExplorerDelegate::CreateAreaView(VQzDialog* dialog, const VString& area,
                                                         oldbox::VAreaRecord* record) {
  // The pane is a legacy toolbox view: without the toolbox's memory the page shows nothing.
  if (area != VString("vZoneScript") || fProcessPane || !oldbox::VMemoryMgr::Get()) return nullptr;
  oldbox::VStr<40> name;
  name.SetCString("vZoneScript", oldbox::kCharSetAnsi);
  fProcessPane = new TRPlugIn(nullptr, name, record);
  // Laid out as a resize lays it out: the graph's first width would run the rows past the area.
  fProcessPane->SetSize(fProcessPane->GetWidth(), fProcessPane->GetHeight(), 0);
  fProcessPane->SetUpdateSpeed(dialog->GetLongVariable(VString("thSpeed")));
  return fProcessPane;
}

void VRuntimeExplorerDelegate::UpdateProcessButtons(VQzDialog* dialog) {
  const sLONG process = GetSelectedProcess();
  const struct {
    const char* name;
    sLONG action;
  } buttons[] = {{"bPause", kProcessActionPause}, {"bResume", kProcessActionResume}, {"bAbort", kProcessActionAbort}};
  for (const auto& b : buttons) dialog->SetObjectEnabled(VString(b.name), false, CanDoProcessAction(process, b.action));
  // The view pop-up's items read these to enable themselves.
  const struct {
    const char* variable;
    sLONG action;
  } items[] = {{"Hide_C_Enabled", kProcessActionHide},
               {"Show_C_Enabled", kProcessActionShow},
               {"BringToFront_C_Enabled", kProcessActionBringToFront}};
  for (const auto& item : items)
    dialog->SetLongVariable(VString(item.variable), CanDoProcessAction(process, item.action) ? 1 : 0);
}

void VRuntimeExplorerDelegate::DoViewPopupItem(VQzDialog* dialog) {
  const struct {
    const char* item;
    sLONG action;
  } items[] = {{"bHide", kProcessActionHide}, {"bShow", kProcessActionShow}, {"bBringToFront", kProcessActionBringToFront}};
  for (const auto& item : items)
    if (dialog->GetLongVariable(VString(item.item)) == 1) DoProcessAction(GetSelectedProcess(), item.action);
}

void VRuntimeExplorerDelegate::UpdateListButtons(VQzDialog* dialog) {
  ABreakManager* manager = Manager();
  const bool breakSelected = fBreaks->GetSelectedNumber() != 0, catchSelected = fCatches->GetSelectedNumber() != 0;
  dialog->SetObjectEnabled(VString("bToggleBreak"), false, breakSelected);
  dialog->SetObjectEnabled(VString("bDeleteBreak"), false, breakSelected);
  dialog->SetObjectEnabled(VString("bDeleteAllBreak"), false, manager && !manager->GetBreakPoints().empty());
  dialog->SetObjectEnabled(VString("bToggleCatch"), false, catchSelected);
  dialog->SetObjectEnabled(VString("bDeleteCatch"), false, catchSelected);
  dialog->SetObjectEnabled(VString("bDeleteAllCatch"), false, manager && !manager->GetCatches().empty());
  dialog->SetObjectEnabled(VString("bAddCatch"), false, manager != nullptr);
}

void VRuntimeExplorerDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  const std::string clicked = name.ToUTF8();
  ABreakManager* manager = Manager();
  if (clicked.rfind("RTI_RadioBtn", 0) == 0 && clicked.size() == 13) {
    ShowPage(dialog, clicked[12] - '0');
    return;
  }
  if (clicked == "bPause") DoProcessAction(GetSelectedProcess(), kProcessActionPause);
  else if (clicked == "bResume") DoProcessAction(GetSelectedProcess(), kProcessActionResume);
  else if (clicked == "bAbort") DoProcessAction(GetSelectedProcess(), kProcessActionAbort);
  else if (clicked == "bViewPopup") DoViewPopupItem(dialog);
  else if (clicked == "vRefreshRate") {
    fRefreshPeriod = std::max<sLONG>(1, dialog->GetLongVariable(VString("vRefreshRate"))) * 60;
    if (dialog->GetCurrentPage() == 1) dialog->SetTickPeriod(fRefreshPeriod);
  } else if (manager && clicked == "bToggleBreak") {
    if (const sLONG n = fBreaks->GetSelectedNumber()) manager->ToggleBreakPointEnabled(n);
  } else if (manager && clicked == "bDeleteBreak") {
    if (const sLONG n = fBreaks->GetSelectedNumber()) manager->RemoveBreakPoint(n);
  } else if (manager && clicked == "bDeleteAllBreak") {
    manager->RemoveAllBreakPoints();
  } else if (manager && clicked == "bAddCatch") {
    fCatches->AddCommandCatch(kAddedCatchCommand);
  } else if (manager && clicked == "bToggleCatch") {
    if (const sLONG n = fCatches->GetSelectedNumber()) manager->ToggleCatchEnabled(n);
  } else if (manager && clicked == "bDeleteCatch") {
    if (const sLONG n = fCatches->GetSelectedNumber()) manager->RemoveCatch(n);
  } else if (manager && clicked == "bDeleteAllCatch") {
    manager->RemoveAllCatches();
  } else if (clicked == "ar_ProcessName") {
    const auto variable = ProcessPopupVariable(dialog);
    VDataSource_array array(variable.Get());
    const sLONG element = array.GetSelectedElement();
    if (element >= 1 && element <= sLONG(fListedProcesses.size())) {
      fWatchedProcess = fListedProcesses[size_t(element - 1)];
      fWatches->ShowProcessWatches(fWatchedProcess);
    }
  }
  fBreaks->Refresh();
  fCatches->Refresh();
  UpdateListButtons(dialog);
  if (dialog->GetCurrentPage() == 1) FillProcessPopup(dialog);
  if (dialog->GetCurrentPage() == 2) FillProcessList(dialog);
}

void VRuntimeExplorerDelegate::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent*) {
  if (!object) return;
  VString name;
  object->GetName(name);
  ObjectClicked(dialog, 0, name);
}

VQzDialog* GetRuntimeExplorer() { return gExplorer; }

void RunRuntimeExplorerIdle() {
  if (!gExplorer) return;
  // Its turn may close it.
  nexa::VRefPtr<VQzDialog> hold(gExplorer);
  hold->RunIdleTick();
}
sLONG GetRuntimeExplorerPage() { return gRememberedPage; }

void OpenRuntimeExplorer(VQzDatabase* database, bool floating) {
  if (gExplorer) {
    gExplorer->BringToFront();
    return;
  }
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!dialogs || !database) return;
  auto* delegate = new VRuntimeExplorerDelegate(database);
  VQzDialog* dialog = NewDialogFromForm(dialogs, VString("RuntimeInfos"), delegate, false);
  if (!dialog) {
    delete delegate;
    return;
  }
  gExplorer = dialog;
  dialog->GotoPage(gRememberedPage);
  dialog->SetWindowTag(kExplorerTag);
  if (!dialog->OpenWindow(floating ? 2 : 0, 64)) {
    VQzDialog::CloseAndReleaseDialog(&gExplorer);
    return;
  }
  VString title;
  database->GetName(title, true);
  title.AppendCString(" - ").AppendString(Indexed(kExplorerTitleList, 1));
  dialog->SetTitle(title);
}

void CloseRuntimeExplorer() {
  if (!gExplorer) return;
  VQzDialog* dialog = gExplorer;
  dialog->Retain();
  dialog->Close(false);
  // Closed in its own process (DialogClosed dropped the program's reference); else its process
  // ends it.
  if (gExplorer == dialog) dialog->Accept();
  dialog->Release();
}
