#pragma once
// The built-in menus of the design environment: legacy menus loaded by id from the program's
// resources (Resources/DesignMenus.json: a title and items in the menu layer's item syntax),
// joined into the built-in bars 1 to 6, given their shortcuts from the shortcuts file and kept up
// to date (the SQL server item, the current table, the tables list, the recent databases, the
// settings submenu). Also the two lookups every part of the program uses for these menus: from a
// menu command to its legacy menu, and from a menu command to the action the dispatcher runs.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/base/VQzMenuBar.h"
#include "ui/VMenuBarState.h"

class VQzFavoritesManager;
namespace nexa {
class IMenuDelegate;
class VMenu;
class VMenuBar;
class VMenuItem;
}  // namespace nexa

// The built-in bars, entries 0 to 18 (null before BuildDesignMenuBars).
constexpr nexa::sLONG kBuiltInMenuBarCount = 19;
VQzMenuBar* GetBuiltInMenuBar(nexa::sLONG n);
// Every entry released and null again, the remembered menus forgotten.
void ClearDesignMenus();

// The folder whose DesignMenus.json and Shortcuts.xml are read (the program's resources folder
// when none is set).
void SetDesignMenuResourcesFolder(const std::string& folder);
// A new legacy menu of that id, or null when the resources have none.
vuzorere::MenuHandle LoadDesignMenu(nexa::sWORD menuID);
// The presence of a resource in the program's own resource file (the export of pseudo-resources
// is offered only when 'EXPS' 234 is there); without a probe nothing is present.
void SetProgramResourceProbe(std::function<bool(nexa::OsType type, nexa::sLONG id)> probe);

// What the special items read of the program's state. Without one set, the current database
// answers what it can (tables, remote or not) and the rest is false.
class IDesignMenuEnvironment {
 public:
  virtual ~IDesignMenuEnvironment() = default;
  virtual bool IsDatabaseOpen() const = 0;
  // The active tables (existing, in use, not deleted) in the database's table order.
  virtual void GetActiveTables(std::vector<std::pair<nexa::sLONG, nexa::VString>>& out) const = 0;
  virtual bool IsMenuMethodRunning() const = 0;
  virtual bool IsRemoteClient() const = 0;
  virtual bool IsSqlServerStarted() const = 0;
  virtual bool HasUserSettings() const = 0;
  virtual bool HasChartPluginCallback() const = 0;
  // A plug-in command's number from its name (0 when none).
  virtual nexa::sLONG FindPluginCommandByName(const nexa::VString& name) const = 0;
  virtual VQzFavoritesManager* GetFavoritesManager() = 0;
  // The number of the bar the current process's main bar asks for (0: none) and whether the
  // host database's menu list holds a bar of that number; -1 when it has no menu list or no bar.
  virtual nexa::sLONG CountApplicationMenuBars() const = 0;
  virtual bool HasApplicationMenuBarNumber(nexa::sLONG number) const = 0;
  virtual nexa::sLONG GetProcessMainBarNumber() const = 0;
};
void SetDesignMenuEnvironment(IDesignMenuEnvironment* environment);  // not owned; null: the default

// The start-up construction of the built-in bars; the installed list is empty afterwards.
void BuildDesignMenuBars();
// The shortcuts of the user's file ("Qz Shortcuts v14.xml" in the user preferences folder), else
// of the default Shortcuts.xml of the resources; with clearFirst every named command loses its
// shortcut first. False when neither file parses.
bool LoadMenuShortcuts(bool clearFirst);
std::filesystem::path GetShortcutsFile(bool user);

// The legacy menu that holds the command's item and the item, or null and 0.
vuzorere::MenuHandle GetMenuForCommand(MenuCommand command, nexa::sLONG& item);
// The action code of a command (0: none), its parameter, and a flag (1 for the tables list).
nexa::uLONG GetActionForMenuCommand(MenuCommand command, nexa::sLONG& parameter, nexa::sLONG& flag);
// The command of a built-in action code or standard action number; 0 when none.
MenuCommand GetCommandForActionCode(nexa::uLONG code);
MenuCommand GetCommandForActionNumber(nexa::sLONG number);
void SetActionCommandEnabled(nexa::uLONG code, bool enabled);
// For each number 1 to 40 whose state is not 255: its built-in command enabled (1) or disabled.
void ApplyActionStates(const ActionStates& states);

// Menu commands; no menu for the command: nothing happens.
bool SetMenuItemEnabled(MenuCommand command, bool enable);  // whether it was enabled before
bool IsCommandEnabled(MenuCommand command);
void SetCommandChecked(MenuCommand command, bool checked);
void SetCommandText(MenuCommand command, const nexa::VString& text);
// From a ready length-prefixed legacy text.
void SetCommandLegacyText(MenuCommand command, const nexa::uBYTE* text);
void SetCommandShortcut(MenuCommand command, bool shift, bool alt, bool control, bool commandKey,
                        const nexa::VString& key);
// The command's action posted to the current process with its parameter and the command; false
// when it has none.
bool PostMenuCommand(MenuCommand command);

// Bar n of the table shown in the current process: 1 appends the application menu (id 1) to the
// process's bar, another number gives the process that bar when the entry is not null. The hook
// (one, null for none) hears each call after it, in the process that made it.
void InstallMenuBarNumber(nexa::sLONG n);
void SetMenuBarInstalledHook(void (*hook)(nexa::sLONG n));
// What makes the Window menu's list of windows again (the design mode's; none outside it): run as
// a bar shown through RefreshShownMenu opens that menu.
void SetWindowMenuRefresher(std::function<void()> refresher);
void SetCurrentProcessMenuBar(VQzMenuBar* bar);

// The special items.
void UpdateSqlServerItem();
void UpdateCurrentTableItem(nexa::sLONG tableNumber);
void RebuildTableListMenu();
// Rebuilds the tables menu when the tables differ from those it lists (a table made, renamed or
// deleted since); true when it did.
bool RefreshTableListMenu();
// The plug-in menu (the tools menu): its two fixed items, then the given items (a "(-" is a
// separator line); no items leaves the fixed ones only.
void SetPluginMenuItems(const std::vector<nexa::VString>& items);
void RebuildRecentDatabasesMenu();
bool GetRecentDatabaseForItem(nexa::sLONG item, std::filesystem::path& outFile);
void UpdateDatabaseSettingsItem();
void DisableFindMenu();
bool HasApplicationMenuBar();
// The commands that follow the front window's tag: Print enabled for forms and methods, the
// runtime explorer and the compiler window checked when in front.
void MarkFrontWindowCommands(nexa::uLONG tag);

// A built-in bar as a window shows it: one menu per menu of the bar but the application menu, its
// submenus attached; each item's command id is the prefix followed by its menu command. An item
// for which `carried` answers false is disabled (without one, the bar's own states hold). The
// items (not those that open a submenu) get the delegate, which hears them chosen and their menu
// about to show.
void FillShownMenuBar(nexa::VMenuBar& shown, const VQzMenuBar& bar, const char* commandPrefix,
                      const std::function<bool(MenuCommand)>& carried = nullptr,
                      nexa::IMenuDelegate* itemDelegate = nullptr);
// One menu of a bar filled so (a submenu too) filled again from the bar as it is now: its items,
// their texts and states; false when the menu is not one of that bar's.
bool RefreshShownMenu(nexa::VMenuBar& shown, nexa::VMenu& menu, const VQzMenuBar& bar, const char* commandPrefix,
                      const std::function<bool(MenuCommand)>& carried = nullptr,
                      nexa::IMenuDelegate* itemDelegate = nullptr);
// Whether a menu filled so is the Window menu.
bool IsShownWindowMenu(const nexa::VMenu& menu, const char* commandPrefix);
// The menu command of an item filled so; 0 when its id is not one.
MenuCommand ShownMenuItemCommand(const nexa::VMenuItem& item, const char* commandPrefix);
