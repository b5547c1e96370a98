#pragma once
// The built-in data-entry environment: one window in which the end user works on the records of
// the current table through its output form (the list of its selection), driven by the standard
// menu bar (built-in bar 1, shown across the top of the window) whose choices arrive as command
// events carrying a four-character action code. The state is the application process's.
#include <functional>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

class VCurrentForm;
class VDBTableContext;
class VQzEvent;
class saisierec;
class saisierec_list;
namespace nexa {
class VPreferences;
class VWindow;
}

// The four-character code of a command event ('CLOS', 'QUIT'...).
constexpr nexa::uLONG FourCharCode(const char (&c)[5]) {
  return nexa::uLONG(nexa::uBYTE(c[0])) << 24 | nexa::uLONG(nexa::uBYTE(c[1])) << 16 |
         nexa::uLONG(nexa::uBYTE(c[2])) << 8 | nexa::uLONG(nexa::uBYTE(c[3]));
}

// 5 when the user mode is not active, 1 without a list, 3 while a record is open, 4 while the
// list is in its query state, else 2.
nexa::sLONG GetUserModeState();
bool IsUserModeActive();
nexa::sLONG GetCurrentUserTable();
nexa::VWindow GetUserModeWindow();
saisierec_list* GetUserModeList();
// Shows the user-mode window and brings it to the front.
void SelectUserModeWindow();
void HideUserModeWindow();
// The user-mode window's content under its menu bar, and a new size of it.
void GetUserModeContentSize(nexa::sLONG& width, nexa::sLONG& height);
void SetUserModeContentSize(nexa::sLONG width, nexa::sLONG height);

// The process's table context of a table (null for 0 or none).
VDBTableContext* GetUserTableContext(nexa::sLONG table);
// The new current table: its selection is all its records when it was empty, the menus and the
// table chooser follow. Invalid tables (0 aside) are ignored.
void SetCurrentTable(nexa::sLONG table);
// Whether the table is one of the open database's (1 to the count, not deleted).
bool IsValidUserTable(nexa::sLONG table);
// The current table's list in the user-mode window, with its current output form; nothing while a
// record is open or when the entry does not validate. Whether a list shows.
bool OpenTableList();
// A table's current input or output form: the one chosen for it, else the default of its form list,
// else its first form of that kind, else its first form (a copy; no form when it has none).
nexa::VRefPtr<VCurrentForm> GetCurrentForm(nexa::sLONG table, bool output);
// Chooses it (a key of 0: none chosen, the defaults hold again).
void SetCurrentForm(nexa::sLONG table, bool output, nexa::sLONG key, const nexa::VString& name);
// Validates, makes the table current and opens its list.
void GotoTable(nexa::sLONG table);
void CloseListController();

// Where the next extra table window goes on the screen: the size asked for (width or height 0:
// 350 x 220), 20 pixels further down and right per window already open, from 10; an axis that does
// not fit the screen from there starts at the screen's edge.
nexa::VRect PlaceTableWindow(nexa::sLONG opened, nexa::sLONG width, nexa::sLONG height, const nexa::VRect& screen);
// A window of its own with the list of a table of the table list (the tables the Tables menu
// shows, index from 1; 0: the current table), with the current output form, titled with a running
// number; its close box closes it. Whether it opened.
bool OpenTableWindow(nexa::sLONG tableIndex);
nexa::sLONG CountTableWindows();
// The table windows' titles, front to back as they opened (the last one is the newest).
nexa::VString GetTableWindowTitle(nexa::sLONG index);
void CloseTableWindows();

// Leaving a record: the end code from the record's state (1 save, 5 do not save; with the
// question's answer when asked, 3 or 0 abandon).
nexa::sLONG DecideRecordEnd(bool recordCancelled, bool recordModified, bool saveSilently,
                            const std::function<nexa::sLONG()>& ask);
// True when no record is open or the open one ended (saved or not as decided); false while it is
// busy, may not close, or the user cancelled.
bool CloseRecordForm(bool acceptMode, bool saveSilently, bool startNewRecord);
bool ValidateEntry(bool saveSilently);
bool ValidateEntryInList(bool saveSilently);
// The record the user mode opened from its list, while it runs (null otherwise).
void SetUserModeRecord(saisierec* record);

// Every standard action that changes data runs between these; the block keeps what begin did.
struct UserActionBlock {
  bool suspended = false;
};
void BeginUserAction(UserActionBlock& block);
void EndUserAction(UserActionBlock& block);
// A user action for the life of the object.
class StUserAction {
 public:
  StUserAction() { BeginUserAction(fBlock); }
  ~StUserAction() { EndUserAction(fBlock); }
  StUserAction(const StUserAction&) = delete;
  StUserAction& operator=(const StUserAction&) = delete;

 private:
  UserActionBlock fBlock;
};

// Counts as the title shows them ("### ### ### ##0").
nexa::VString FormatUserModeCount(nexa::sLONG count);
// The title for a state code (GetUserModeState), the table's name and its counts.
nexa::VString BuildUserModeTitle(nexa::sLONG state, const nexa::VString& tableName, nexa::sLONG selected,
                                 nexa::sLONG total);
void UpdateUserModeTitle(bool forceCount);

// The size 'USMD' gives a content of that size: 110 x 70 when narrower or lower, else unchanged.
void FitUserModeContent(nexa::sLONG& width, nexa::sLONG& height);

// What the application does with a code the user mode does not carry out itself (the code, the
// argument sign-extended, the window number): whether it handled it. Without one: 'QUIT' and
// 'CLOZ' ask the application to quit, every other code is not handled.
using UserModeApplicationHandler = std::function<bool(nexa::uLONG code, nexa::sLONG argument, nexa::sLONG window)>;
void SetUserModeApplicationHandler(UserModeApplicationHandler handler);
bool RunApplicationCommand(nexa::uLONG code, nexa::sLONG argument, nexa::sLONG window);
// What is done without a handler; a handler may end with it.
bool RunDefaultApplicationCommand(nexa::uLONG code);

// The event loop of the user mode while the database is open and someone may act (a person at a
// display, an event script still playing); until a quit, or the test-application action, which
// sets switchToApplication.
void RunUserMode(bool& switchToApplication);
// The start-up action of the loop without a database: the "startup_mode" setting (1 the
// open-database dialog, 2 the last database again, 3 the other open dialog, 4 and any other value
// nothing), none while the Alt key is down.
nexa::sLONG StartupActionFor(nexa::sLONG startupMode, bool altKeyDown);
// What the loop without a database asks of the application: the setting, and the openings, each
// answering whether a database is now open (which ends the loop). Missing ones open nothing.
struct WithoutDatabaseServices {
  std::function<nexa::sLONG()> startupMode;  // the setting; 4 when missing
  std::function<bool(nexa::sLONG kind, nexa::sLONG options)> openDatabaseDialog;
  std::function<bool()> reopenLastDatabase;
  std::function<bool(nexa::sLONG options)> openOtherDialog;
  // A database opened through a standard action (Open, New...).
  std::function<bool()> databaseOpened;
};
// The loop of the application process while no database is open: the standard menu bar in the
// user-mode window, its choices run as standard actions; on its second idle turn the start-up
// action. Until a quit or an opened database (true).
bool RunWithoutDatabaseLoop(const WithoutDatabaseServices& services);

// The placeholder of a table whose list cannot be shown: the dialog form "NO_LAYOUT" drawn under
// the bar of the visible user-mode window, its "C_tableName" the table's name (empty for 0);
// nothing while a list is shown. Whether the placeholder shows.
bool ShowNoLayout(nexa::sLONG table);
// The placeholder shown, or null (not retained; the window keeps it).
class VQzDialog* GetUserModePlaceholder();

// The user-mode window's rectangle, kept under its name ("main") in the database's user
// preferences: false when none was saved (or it is too small to be a window's).
bool ReadWindowPlacement(const nexa::VPreferences& preferences, const char* name, nexa::VRect& out);
void WriteWindowPlacement(nexa::VPreferences& preferences, const char* name, const nexa::VRect& bounds);

// One command event of the loop: whether it was carried out.
bool HandleUserModeCommand(VQzEvent* event, nexa::uBYTE flags[2]);
// A record shown from the list runs between these (the state is then 3).
void EnterUserModeRecord();
void LeaveUserModeRecord();
