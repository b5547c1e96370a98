#pragma once
// The menu bar the user sees: the bars of the process in front (the last one that installed a
// bar), across the top of the application's main window, which opens with the first bar. A choice
// goes to the process that owns the bar as a command event (kApplicationBarChoice of
// forms/saisierec.h, 'qzmn': the menu number x 65536 plus the item number, and the chosen item's
// reference number); that process runs the item when it takes its events, or the form it runs
// takes the choice.
// Menu numbers are the menu's position in the main bar, 2048 + its position in the second bar.
// Without a window server there is no window: the bars are a model only.
#include <functional>
#include <string>

#include "platform/fundus/VString.h"

class VQzEvent;
class VTreeMenuItem;
namespace nexa {
class IDropableLocator;
class VMenuBar;
class VWindow;
}  // namespace nexa

// The last choice a process took from its menu bar.
struct QzMenuChoice {
  nexa::sLONG menuCommand = 0;  // menu number x 65536 + item number; 0 for none
  nexa::VString menuRef;        // the reference of the menu that holds the item
  nexa::VString parameter;      // the item's parameter
};

constexpr nexa::uLONG kAboutItemCommand = nexa::uLONG('q') << 24 | nexa::uLONG('z') << 16 | nexa::uLONG('a') << 8 | 'b';

// Follows the menu manager's bars from now on; the window takes the title given.
void InstallApplicationMenuBar(const nexa::VString& windowTitle);
// The application's help: a help page beside its structure file (see VHelpList) makes a Help
// menu, the last of the bar, whose item opens it.
void SetApplicationHelpSource(const std::string& structurePath);
// The about item, shown in the Help menu: its text and the project method it runs (in the process
// that shows the bar).
void SetApplicationAboutItem(const nexa::VString& text, const nexa::VString& method);
nexa::VString GetApplicationAboutMethod();
// Closes the window and stops following the bars.
void UninstallApplicationMenuBar();
// The main window's bar shown or hidden; whether it is shown.
void ShowApplicationMenuBar(bool show);
bool IsApplicationMenuBarShown();
// The process whose bars the window shows (0: none); its window (null when none).
nexa::sLONG GetMenuBarProcess();
nexa::VWindow GetApplicationMenuBarWindow();
nexa::VMenuBar* GetApplicationMenuBar();
// What the main window does with drops (outside any form): the locator is registered on the
// window whenever it opens (retained; null: none).
void SetApplicationWindowDropLocator(nexa::IDropableLocator* locator);

// A choice of the current process's bar: recorded as its last choice, then its item runs. Whether
// the event was one.
bool HandleMenuChoiceEvent(VQzEvent* event);
// Posts the choice of the item (its reference number) in the process's shown bars, as the bar's
// delegate does; false when the bars hold no such item.
bool PostMenuChoice(nexa::sLONG process, nexa::sLONG itemReference);

// The menu command of an item of the process's shown bars (menu number x 65536 + its number in
// its menu); 0 when the bars hold no such item.
nexa::sLONG FindMenuCommand(nexa::sLONG process, nexa::sLONG itemReference);
// The item itself (not retained) with its menu command and the reference of the menu that holds
// it (when asked), or null.
VTreeMenuItem* LocateMenuItem(nexa::sLONG process, nexa::sLONG itemReference, nexa::sLONG* outCommand,
                              nexa::VString* outMenuRef = nullptr);

const QzMenuChoice& GetLastMenuChoice(nexa::sLONG process);
void SetLastMenuChoice(nexa::sLONG process, const QzMenuChoice& choice);

// The application process once its start-up method has run: while it shows a bar and someone may
// choose in it (a person at a display, an event script still playing), takes its events and runs
// the items chosen, until the application quits or stop answers true.
void RunMenuBarLoop(const std::function<bool()>& stop);
