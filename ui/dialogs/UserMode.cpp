#include "ui/dialogs/UserMode.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/base/VQzCommand.h"
#include "app/base/VQzCoreApplication.h"
#include "app/base/VQzEvent.h"
#include "app/base/taskuser.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "design/formwizard/DefaultForms.h"
#include "forms/RecordEntryForms.h"
#include "forms/VFormListContext.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/saisierec_list.h"
#include "forms/records/VFormList.h"
#include "database/VDBQzTableProxy.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/WindowServer.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/QzStringLists.h"
#include "ui/DesignMenus.h"
#include "ui/dialogs/SaveRecordDialog.h"
#include "ui/dialogs/TableChooser.h"
#include "ui/dialogs/UserModeActions.h"
#include "ui/dialogs/UserModeSupport.h"
#include "ui/dialogs/UserModeWindow.h"
#include "ui/dialogs/VQzDialog.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/VFormContext.h"
#include "platform/tagwork/VPreferences.h"

using namespace nexa;

namespace {

// An extra window on a table's list; the table's selection is shared with the user-mode window.
struct TableWindow {
  sLONG table = 0;
  std::unique_ptr<VUserModeFormContext> list;
  std::unique_ptr<VUserModeWindow> window;
};

struct UserModeData {
  bool active = false;
  sLONG table = 0;
  sLONG total = -1;
  sLONG lastState = 0;
  sLONG lastSelected = -1;  // the selection's count the title shows
  std::unique_ptr<VUserModeFormContext> list;
  saisierec* record = nullptr;  // not owned
  sLONG recordRunning = 0;      // records shown from the list, each until its entry ends
  std::unique_ptr<VUserModeWindow> window;
  UserModeApplicationHandler application;
  std::vector<TableWindow> tableWindows;
  sLONG tableWindowNumber = 0;  // the running number of their titles
  VQzDialog* placeholder = nullptr;  // not owned: the window keeps it while it shows it
  uBYTE* loopFlags = nullptr;         // the flags of the running loop (leave, switch to application)
  sWORD defaultFormsAnswer = kDefaultFormsAsk;  // kept for the tables that follow the question
};

UserModeData& Data() {
  static UserModeData data;
  return data;
}

VDBBaseContext* BaseContext() {
  taskuser* user = GetCurrentTaskUser();
  return user ? user->GetBaseContext() : nullptr;
}

VDBTableContext* TableContext(sLONG table) { return GetUserTableContext(table); }

VString TableNameOf(sLONG table) {
  VString name;
  if (table > 0) GetTableName(GetTableProxy(table), name);
  return name;
}

VString Text(sLONG list, sLONG index, const char* fallback) {
  VString out;
  if (!LookupIndexedString(out, list, index)) out = VString(fallback);
  return out;
}

// A list controller on the table's current output form, its double-click opening the current
// input form; null when the table has no output form that loads.
std::unique_ptr<VUserModeFormContext> NewTableList(sLONG table) {
  VDBTableContext* context = TableContext(table);
  taskuser* user = GetCurrentTaskUser();
  if (!context || !user) return nullptr;
  auto list = std::make_unique<VUserModeFormContext>(VQzDatabase::GetCurrentDatabase(), user->GetLanguageContext(),
                                                     context);
  VRefPtr<VCurrentForm> output = GetCurrentForm(table, true);
  VRefPtr<VCurrentForm> input = GetCurrentForm(table, false);
  list->SetInputForm(input.Get());
  list->GetList()->detailForm.Set(input.Get());
  list->keptInput = input;
  VUserModeCalcBlockSetter current(list->GetList());
  if (!output || !output->HasForm() || !list->LoadListForm(*output)) return nullptr;
  return list;
}

void CloseTableWindow(TableWindow& entry) {
  if (entry.window) entry.window->SetList(nullptr);
  if (entry.list) {
    VUserModeCalcBlockSetter current(entry.list->GetList());
    entry.list->finished = true;
    entry.list.reset();
  }
  if (entry.window) entry.window->Close();
  entry.window.reset();
}

// The windows whose close box was clicked close, outside the window's own call.
void CloseTableWindowsClosedByUser() {
  auto& windows = Data().tableWindows;
  for (auto it = windows.begin(); it != windows.end();) {
    if (it->window && !it->window->IsClosedByUser()) {
      ++it;
      continue;
    }
    CloseTableWindow(*it);
    it = windows.erase(it);
  }
}

void ClosePlaceholder() {
  UserModeData& d = Data();
  if (!d.placeholder) return;
  d.placeholder = nullptr;
  if (!d.window) return;
  d.window->SetPlaceholder(nullptr);
  VQzDialog::CloseDialogOfWindow(d.window->GetWindow());
}

// The form's methods read the name from its variable; its text object shows it.
void ShowTableNameIn(VQzDialog& dialog, const VString& name) {
  dialog.SetTextVariable(VString("C_tableName"), name);
  dialog.SetObjectTitle(VString("tTableName"), false, name);
  dialog.MarkVariablesChanged();
  dialog.RefreshIfChanged();
}

constexpr char kMainWindowName[] = "main";
constexpr char kWindowsPath[] = "windows";

VPreferences* UserPreferences() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  return database ? database->GetUserPreferences() : nullptr;
}

}  // namespace

VDBTableContext* GetUserTableContext(sLONG table) {
  VDBBaseContext* base = BaseContext();
  return base && table > 0 ? base->GetTableContextByNumber(table, true) : nullptr;
}

// --- state -------------------------------------------------------------------------------------------

bool IsUserModeActive() { return Data().active; }
sLONG GetCurrentUserTable() { return Data().table; }
saisierec_list* GetUserModeList() { return Data().list.get(); }
VWindow GetUserModeWindow() { return Data().window ? Data().window->GetWindow() : VWindow(); }
void SelectUserModeWindow() {
  if (Data().window) Data().window->Select();
}
void HideUserModeWindow() {
  if (Data().window) Data().window->Hide();
}
void GetUserModeContentSize(sLONG& width, sLONG& height) {
  width = height = 0;
  if (Data().window) Data().window->GetContentSize(width, height);
}
void SetUserModeContentSize(sLONG width, sLONG height) {
  if (Data().window) Data().window->SetContentSize(width, height);
}
void SetUserModeRecord(saisierec* record) { Data().record = record; }
void EnterUserModeRecord() { ++Data().recordRunning; }
void LeaveUserModeRecord() { --Data().recordRunning; }

sLONG GetUserModeState() {
  const UserModeData& d = Data();
  if (!d.active) return 5;
  if (!d.list) return 1;
  if (d.record || d.recordRunning > 0) return 3;
  return 2;
}

bool IsValidUserTable(sLONG table) {
  if (table < 1 || table > CountDatabaseTables(VQzDatabase::GetCurrentDatabase())) return false;
  VDBQzTableProxy* proxy = GetTableProxy(table);
  return proxy && IsTableListable(proxy);
}

void SetCurrentTable(sLONG table) {
  UserModeData& d = Data();
  if (table != 0 && !IsValidUserTable(table)) return;
  const sLONG previous = d.table;
  d.table = table;
  if (table != previous) d.total = -1;
  if (table > 0)
    if (VDBTableContext* context = TableContext(table))
      if (context->GetSelectionCount() == 0) context->SelectAllRecords(16);
  UpdateCurrentTableItem(table);
  UpdateChooserCurrentTable();
}

VRefPtr<VCurrentForm> GetCurrentForm(sLONG table, bool output) {
  VDBTableContext* context = TableContext(table);
  if (!context) return nullptr;
  const int slot = output ? 1 : 0;
  if (VCurrentForm* chosen = VCurrentForm::FromSlot(context->GetFormSlot(slot)); chosen && chosen->HasForm())
    return TableFormOfSlot(context, slot);
  VDBQzTableProxy* proxy = context->GetTableProxy();
  auto form = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(proxy));
  VFormList* forms = proxy ? proxy->GetFormList() : nullptr;
  if (!forms || forms->CountForms() == 0) return form;
  const sLONG key = FindTableDefaultForm(*forms, output);
  VString name;
  if (key != 0 && forms->GetFormAt(forms->FindFormByKey(key), nullptr, &name)) form->SetForm(key, name);
  return form;
}

void SetCurrentForm(sLONG table, bool output, sLONG key, const VString& name) {
  VDBTableContext* context = TableContext(table);
  if (!context) return;
  if (key == 0) {
    context->SetFormSlot(output ? 1 : 0, nullptr);
    return;
  }
  auto form = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(context->GetTableProxy()));
  form->SetForm(key, name);
  HandFormToTableContext(*context, output ? 1 : 0, *form);
}

// --- the list ----------------------------------------------------------------------------------------

void CloseListController() {
  UserModeData& d = Data();
  if (!d.list) return;
  if (d.window) d.window->SetList(nullptr);
  VUserModeCalcBlockSetter current(d.list->GetList());
  d.list->finished = true;
  d.list.reset();
}

VRect PlaceTableWindow(sLONG opened, sLONG width, sLONG height, const VRect& screen) {
  if (width <= 0 || height <= 0) {
    width = 350;
    height = 220;
  }
  const GReal offset = 10 + 20 * GReal(std::max<sLONG>(opened, 0));
  const GReal x = offset + width <= screen.GetWidth() ? offset : 0;
  const GReal y = offset + height <= screen.GetHeight() ? offset : 0;
  return VRect(screen.GetX() + x, screen.GetY() + y, width, height);
}

bool OpenTableWindow(sLONG tableIndex) {
  UserModeData& d = Data();
  CloseTableWindowsClosedByUser();
  sLONG table = d.table;
  if (tableIndex != 0) {
    // The table list: the tables the Tables menu shows, in its order.
    table = 0;
    VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
    sLONG index = 0;
    for (sLONG t = GetDatabaseFirstTableNumber(database); t > 0 && table == 0; t = GetNextTableNumber(database, t))
      if (IsValidUserTable(t) && ++index == tableIndex) table = t;
  }
  if (!IsValidUserTable(table) || !GetWindowServer()) return false;
  auto list = NewTableList(table);
  if (!list) return false;
  std::vector<VRect> screens;
  GetWindowServer()->GetScreenBounds(screens);
  const VRect screen = screens.empty() ? VRect(0, 0, 1024, 768) : screens.front();
  TableWindow entry;
  entry.table = table;
  entry.window = std::make_unique<VUserModeWindow>(CurrentProcessNumber());
  VString title = Text(2, 163, "Window ");
  title += VString(std::to_string(++d.tableWindowNumber).c_str());
  title += VString(": ");
  title += TableNameOf(table);
  if (!entry.window->Open(title, PlaceTableWindow(sLONG(d.tableWindows.size()), 0, 0, screen), true)) return false;
  entry.list = std::move(list);
  entry.window->RebuildMenuBar();
  {
    VUserModeCalcBlockSetter current(entry.list->GetList());
    entry.window->SetList(entry.list.get());
  }
  entry.window->Select();
  d.tableWindows.push_back(std::move(entry));
  return true;
}

sLONG CountTableWindows() {
  CloseTableWindowsClosedByUser();
  return sLONG(Data().tableWindows.size());
}

VString GetTableWindowTitle(sLONG index) {
  const auto& windows = Data().tableWindows;
  if (index < 1 || size_t(index) > windows.size() || !windows[size_t(index - 1)].window) return VString();
  return windows[size_t(index - 1)].window->GetWindow().GetTitle();
}

void CloseTableWindows() {
  for (TableWindow& entry : Data().tableWindows) CloseTableWindow(entry);
  Data().tableWindows.clear();
}

// A table without forms gets its default ones (silently, never, or after asking, as the user's
// setting says) before its list shows; after "Yes for All" every other table too.
void EnsureUserTableForms(sLONG table) {
  UserModeData& d = Data();
  const sWORD before = d.defaultFormsAnswer;
  EnsureDefaultForms(GetTableProxy(table), nullptr, &d.defaultFormsAnswer, nullptr, nullptr);
  if (before == kDefaultFormsYesForAll || d.defaultFormsAnswer != kDefaultFormsYesForAll) return;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  for (sLONG t = GetDatabaseFirstTableNumber(database); t > 0; t = GetNextTableNumber(database, t))
    if (t != table && IsValidUserTable(t))
      EnsureDefaultForms(GetTableProxy(t), nullptr, &d.defaultFormsAnswer, nullptr, nullptr);
}

bool OpenTableList() {
  UserModeData& d = Data();
  if (d.record) return false;
  if (!ValidateEntry(true)) return false;
  CloseListController();
  if (d.window && d.table > 0) EnsureUserTableForms(d.table);
  if (d.window)
    if (auto list = NewTableList(d.table)) {
      ClosePlaceholder();
      d.list = std::move(list);
      VUserModeCalcBlockSetter current(d.list->GetList());
      d.window->SetList(d.list.get());
    }
  if (!d.list) ShowNoLayout(d.table);
  UpdateUserModeTitle(true);
  return d.list != nullptr;
}

void GotoTable(sLONG table) {
  if (!IsValidUserTable(table) || !ValidateEntry(false)) return;
  SetCurrentTable(table);
  OpenTableList();
}

// --- the placeholder ---------------------------------------------------------------------------

VQzDialog* GetUserModePlaceholder() { return Data().placeholder; }

bool ShowNoLayout(sLONG table) {
  UserModeData& d = Data();
  VWindow window = GetUserModeWindow();
  if (d.list || window.IsNull() || !window.IsVisible()) return false;
  const VString name = TableNameOf(table);
  if (VQzDialog* shown = d.placeholder) {
    VString before;
    shown->GetTextVariable(VString("C_tableName"), before);
    if (before != name) {
      ShowTableNameIn(*shown, name);
      window.Invalidate();
    }
    return true;
  }
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!user || !dialogs) return false;
  auto* delegate = new VUserModeDialogDelegate;
  VQzDialog* dialog =
      NewDialogFromFormInContext(dialogs, user->GetLanguageContext(), VString("NO_LAYOUT"), delegate, false);
  if (!dialog) {
    // The dialog never took the delegate.
    delete delegate;
    return false;
  }
  saisierec* controller = dialog->GetFormController();
  ShowTableNameIn(*dialog, name);
  const bool shown = controller && controller->GetFormContext() && dialog->OpenInWindow(window);
  if (shown) {
    d.placeholder = dialog;
    d.window->SetPlaceholder(controller->GetFormContext());
  }
  // The window keeps it from here on.
  dialog->Release();
  return shown;
}

bool ReadWindowPlacement(const VPreferences& preferences, const char* name, VRect& out) {
  const std::string path = std::string(kWindowsPath) + "/" + name;
  if (!preferences.HasPref(path.c_str(), "width")) return false;
  const sLONG left = preferences.GetLongPref(path.c_str(), "left", 0);
  const sLONG top = preferences.GetLongPref(path.c_str(), "top", 0);
  const sLONG width = preferences.GetLongPref(path.c_str(), "width", 0);
  const sLONG height = preferences.GetLongPref(path.c_str(), "height", 0);
  // A rectangle no window could have is not a placement.
  if (width < 70 || height < 70 || width > 32000 || height > 32000) return false;
  out = VRect(left, top, width, height);
  return true;
}

void WriteWindowPlacement(VPreferences& preferences, const char* name, const VRect& bounds) {
  const std::string path = std::string(kWindowsPath) + "/" + name;
  preferences.SetLongPref(path.c_str(), "left", sLONG(bounds.GetX()));
  preferences.SetLongPref(path.c_str(), "top", sLONG(bounds.GetY()));
  preferences.SetLongPref(path.c_str(), "width", sLONG(bounds.GetWidth()));
  preferences.SetLongPref(path.c_str(), "height", sLONG(bounds.GetHeight()));
}

// --- leaving a record --------------------------------------------------------------------------------

sLONG DecideRecordEnd(bool recordCancelled, bool recordModified, bool saveSilently,
                      const std::function<sLONG()>& ask) {
  if (saveSilently) return recordCancelled || !recordModified ? 5 : 1;
  if (!recordModified) return 5;
  const sLONG answer = ask ? ask() : 0;
  return answer == 1 || answer == 5 ? answer : 0;
}

bool CloseRecordForm(bool, bool saveSilently, bool) {
  UserModeData& d = Data();
  saisierec* record = d.record;
  if (!record) return true;
  if (record->suspended || record->deliveryDepth > 0) return false;
  {
    // What is being typed counts: the focus object's entry is taken (a refused one keeps the
    // record open).
    VUserModeCalcBlockSetter current(record->GetFormContext());
    if (!record->cancelled && !record->ValidateFocusChain(true)) return false;
  }
  VDBTableContext* context = TableContext(d.table);
  const bool modified = context && context->IsCurrentRecordModified(false);
  const sLONG code = DecideRecordEnd(record->cancelled, modified, saveSilently, [] { return AskSaveRecord(); });
  if (code == 0) return false;
  if (code == 1 && !record->quiet && record->CheckMandatoryFields()) return false;
  record->finished = true;
  record->cancelled = code == 5;
  record->endType = code == 1 ? saisierec::kEndAccept : saisierec::kEndCancel;
  return true;
}

bool ValidateEntry(bool saveSilently) {
  UserModeData& d = Data();
  if (!d.list) return true;
  if (d.record) return CloseRecordForm(true, saveSilently, false);
  return !d.list->GetList()->HasPendingEntry() || d.list->GetList()->LeaveRow(true);
}

bool ValidateEntryInList(bool saveSilently) {
  UserModeData& d = Data();
  if (!d.list) return true;
  if (d.record) return CloseRecordForm(false, saveSilently, false);
  return !d.list->GetList()->HasPendingEntry() || d.list->GetList()->LeaveRow(true);
}

// --- user actions ------------------------------------------------------------------------------------

void BeginUserAction(UserActionBlock& block) {
  UserModeData& d = Data();
  block.suspended = false;
  if (d.list && !d.record && !d.list->suspended) {
    d.list->suspended = true;
    block.suspended = true;
  }
}

void EndUserAction(UserActionBlock& block) {
  UserModeData& d = Data();
  if (d.list && block.suspended) d.list->suspended = false;
  block.suspended = false;
  if (d.list) {
    d.list->GetList()->SyncWithSelection();
    if (d.window) d.window->Refresh();
  }
  UpdateUserModeTitle(true);
  UpdateCurrentTableItem(d.table);
}

// --- the title ---------------------------------------------------------------------------------------

VString FormatUserModeCount(sLONG count) {
  // "### ### ### ##0": groups of three from the right, at least one digit.
  const bool negative = count < 0;
  std::string digits = std::to_string(negative ? -sLONG8(count) : sLONG8(count));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return VString(((negative ? "-" : "") + out).c_str());
}

VString BuildUserModeTitle(sLONG state, const VString& tableName, sLONG selected, sLONG total) {
  VString title;
  switch (state) {
    case 1:
      return tableName.IsEmpty() ? Text(33, 5, "User Mode") : tableName;
    case 3:
      title = Text(33, 9, "Record of ");
      title += tableName;
      return title;
    case 4:
      title = Text(121, 1, ": ");
      title += tableName;
      return title;
    case 2:
      title = tableName;
      title += Text(121, 1, ": ");
      title += FormatUserModeCount(selected);
      title += Text(27, 8, " of ");
      title += FormatUserModeCount(total);
      return title;
    default:
      return tableName;
  }
}

void UpdateUserModeTitle(bool forceCount) {
  UserModeData& d = Data();
  if (!d.active || !d.window) return;
  sLONG selected = 0;
  VDBTableContext* context = TableContext(d.table);
  if (context) selected = context->GetSelectionCount();
  if (context && (d.total < 0 || forceCount || d.total < selected)) d.total = context->CountRecordsInTable();
  d.lastState = GetUserModeState();
  d.lastSelected = selected;
  d.window->SetTitle(BuildUserModeTitle(d.lastState, TableNameOf(d.table), selected, std::max<sLONG>(d.total, 0)));
}

void FitUserModeContent(sLONG& width, sLONG& height) {
  if (width < 110 || height < 70) {
    width = 110;
    height = 70;
  }
}

// --- application handling ----------------------------------------------------------------------------

void SetUserModeApplicationHandler(UserModeApplicationHandler handler) { Data().application = std::move(handler); }

bool RunApplicationCommand(uLONG code, sLONG argument, sLONG window) {
  if (Data().application) return Data().application(code, argument, window);
  return RunDefaultApplicationCommand(code);
}

bool RunDefaultApplicationCommand(uLONG code) {
  if (code == FourCharCode("QUIT") || code == FourCharCode("CLOZ")) {
    if (VQzCoreApplication* app = VQzCoreApplication::Get()) app->RequestQuit(0, 0, nullptr);
    return true;
  }
  return false;
}

// --- the loop ----------------------------------------------------------------------------------------

bool HandleUserModeCommand(VQzEvent* event, uBYTE flags[2]) {
  VQzCommand* command = event ? event->GetCommand() : nullptr;
  if (!command) return false;
  // value1: the argument; value2: the window number (0 the front document window). What neither
  // the user mode nor the application took goes on to the program's command handler.
  const bool handled = RunStandardAction(command->value2, command->code, flags, sWORD(command->value1));
  if (Data().window) Data().window->RebuildMenuBar();
  for (TableWindow& entry : Data().tableWindows)
    if (entry.window) entry.window->RebuildMenuBar();
  return handled;
}

namespace {

// The record the user mode opened from its list is its record form while it shows.
void NoteRecordForm(saisierec& controller, bool opened) {
  UserModeData& d = Data();
  if (opened && !d.record && d.recordRunning > 0) d.record = &controller;
  if (!opened && d.record == &controller) d.record = nullptr;
}

// While that record shows, the user-mode bar stays in reach and its choices are carried out: a
// Quit asks whether to save the record first.
bool TakeRecordLoopEvent(saisierec& controller, VQzEvent* event) {
  UserModeData& d = Data();
  if (&controller != d.record || !event) return false;
  if (VQzCommand* command = event->GetCommand()) {
    // Quitting waits for the record: once the user chose to save it or not, its form ends (and
    // saves it) first, and the quit, posted again, is carried out by the user mode's own loop.
    if (command->code == FourCharCode("QUIT") || command->code == FourCharCode("CLOZ")) {
      if (ValidateEntry(false)) PostCommandToProcess(CurrentProcessNumber(), command->code, command->value1, command->value2);
      return true;
    }
    uBYTE flags[2] = {0, 0};
    uBYTE* loop = d.loopFlags ? d.loopFlags : flags;
    if (!HandleUserModeCommand(event, loop)) event->HandleOnce();
    return true;
  }
  return d.window && d.window->HandleBarEvent(event);
}

}  // namespace

sLONG StartupActionFor(sLONG startupMode, bool altKeyDown) {
  if (altKeyDown || startupMode < 1 || startupMode > 3) return 0;
  return startupMode;
}

bool RunWithoutDatabaseLoop(const WithoutDatabaseServices& services) {
  UserModeData& d = Data();
  d.active = true;
  InstallMenuBarNumber(1);
  d.window = std::make_unique<VUserModeWindow>(CurrentProcessNumber());
  if (!d.window->Open(Text(33, 5, "User Mode"))) d.window.reset();
  if (d.window) {
    d.window->RebuildMenuBar();
    d.window->SetTitle(Text(33, 5, "User Mode"));
  }
  auto quitting = [] {
    VQzCoreApplication* app = VQzCoreApplication::Get();
    return app && app->IsQuitRequested();
  };
  auto opened = [&] { return services.databaseOpened && services.databaseOpened(); };
  bool databaseOpened = false;
  sLONG idleTurns = 0;
  uBYTE flags[2] = {0, 0};
  const sLONG process = CurrentProcessNumber();
  // The start-up action runs even when nobody is at the screen: it is what such a run is for.
  while (!quitting() && !databaseOpened && !flags[0] &&
         (idleTurns < 2 || IsFormUserPresent() || HasEventForProcess(0xFFFF, process))) {
    VRefPtr<VQzEvent> event = WaitNextProcessEvent(idleTurns < 2 ? 0 : nexa::uLONG(ComputeFormIdlePeriod()), 0xFFFF);
    if (event) {
      bool handled = HandleUserModeCommand(event.Get(), flags) || (d.window && d.window->HandleEvent(event.Get()));
      if (!handled && !HandleFormWindowEvent(nullptr, event.Get())) event->HandleOnce();
      databaseOpened = opened();
      continue;
    }
    IdleProcessFormWindows();
    if (d.window) d.window->Refresh();
    if (++idleTurns != 2) continue;
    const sLONG mode = services.startupMode ? services.startupMode() : 4;
    const bool alt = VEventMgr::IsAlternateKeyDown();
    switch (StartupActionFor(mode, alt)) {
      case 1:
        databaseOpened = services.openDatabaseDialog && services.openDatabaseDialog(2, 0);
        break;
      case 2:
        databaseOpened = services.reopenLastDatabase && services.reopenLastDatabase();
        break;
      case 3:
        databaseOpened = services.openOtherDialog && services.openOtherDialog(0);
        break;
      default:
        break;
    }
    databaseOpened = databaseOpened || opened();
  }
  if (d.window) d.window->Close();
  d.window.reset();
  d.active = false;
  return databaseOpened;
}

void RunUserMode(bool& switchToApplication) {
  UserModeData& d = Data();
  switchToApplication = false;
  d.active = true;
  InstallMenuBarNumber(1);
  d.window = std::make_unique<VUserModeWindow>(CurrentProcessNumber());
  VRect saved;
  VPreferences* preferences = UserPreferences();
  const bool opened = preferences && ReadWindowPlacement(*preferences, kMainWindowName, saved)
                          ? d.window->Open(Text(33, 5, "User Mode"), saved, false)
                          : d.window->Open(Text(33, 5, "User Mode"));
  if (!opened) {
    d.window.reset();
    d.active = false;
    return;
  }
  RebuildTableListMenu();
  if (d.table == 0) {
    // The first usable table, in table order.
    VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
    for (sLONG t = GetDatabaseFirstTableNumber(database); t > 0; t = GetNextTableNumber(database, t))
      if (IsValidUserTable(t)) {
        SetCurrentTable(t);
        break;
      }
  }
  if (d.table > 0) OpenTableList();
  d.window->RebuildMenuBar();
  UpdateUserModeTitle(true);
  uBYTE flags[2] = {0, 0};
  d.loopFlags = flags;
  SetRecordFormObserver(NoteRecordForm);
  SetFormLoopEventHook(TakeRecordLoopEvent);
  auto quitting = [] {
    VQzCoreApplication* app = VQzCoreApplication::Get();
    return app && app->IsQuitRequested();
  };
  const sLONG process = CurrentProcessNumber();
  while (!quitting() && !flags[0] && (IsFormUserPresent() || HasEventForProcess(0xFFFF, process))) {
    VRefPtr<VQzEvent> event = WaitNextProcessEvent(nexa::uLONG(ComputeFormIdlePeriod()), 0xFFFF);
    if (event) {
      bool handled = HandleUserModeCommand(event.Get(), flags) || d.window->HandleEvent(event.Get());
      for (size_t i = 0; !handled && i < d.tableWindows.size(); ++i)
        handled = d.tableWindows[i].window->HandleEvent(event.Get());
      if (!handled && !HandleFormWindowEvent(nullptr, event.Get())) event->HandleOnce();
    } else if (d.list && GetUserModeWindow().IsVisible()) {
      VUserModeCalcBlockSetter current(d.list->GetList());
      d.list->GetList()->CheckPendingClick(VSystem::GetMilliseconds());
    }
    CloseTableWindowsClosedByUser();
    for (TableWindow& entry : d.tableWindows) {
      entry.list->GetList()->SyncWithSelection();
      entry.window->Refresh();
    }
    IdleProcessFormWindows();
    IdleTableChooser();
    // A table made meanwhile (an import into a new table, a method) joins the bars' tables menu.
    if (RefreshTableListMenu()) {
      if (d.window) d.window->RebuildMenuBar();
      for (TableWindow& entry : d.tableWindows)
        if (entry.window) entry.window->RebuildMenuBar();
    }
    if (d.list) d.list->GetList()->SyncWithSelection();
    if (!d.list) ShowNoLayout(d.table);
    if (d.window) d.window->Refresh();
    // The list changes the selection by itself too (a row added in place and given up).
    VDBTableContext* context = TableContext(d.table);
    const bool recount = context && context->GetSelectionCount() != d.lastSelected;
    if (recount || GetUserModeState() != d.lastState) UpdateUserModeTitle(recount);
  }
  SetFormLoopEventHook(nullptr);
  SetRecordFormObserver(nullptr);
  d.loopFlags = nullptr;
  ValidateEntry(true);
  if (VPreferences* placement = UserPreferences()) {
    WriteWindowPlacement(*placement, kMainWindowName, d.window->GetWindow().GetBounds());
    VQzDatabase::GetCurrentDatabase()->SaveUserPreferences();
  }
  ClosePlaceholder();
  CloseTableChooser();
  CloseTableWindows();
  CloseListController();
  d.window->Close();
  d.window.reset();
  d.table = 0;
  d.total = -1;
  d.tableWindowNumber = 0;
  d.active = false;
  switchToApplication = flags[1] != 0;
}
