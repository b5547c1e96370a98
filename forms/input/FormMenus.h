#pragma once
// A form's menu bar: the bar the form names is the second bar of its process while the form's
// window is in front, shown across the top of that window with the process's own bar, and an
// item chosen there runs in the form's process (its method, its standard action, code 18).
#include <array>
#include <functional>

#include "platform/fundus/VString.h"

class saisierec;
class VFormContext;
class VQzDatabase;
class VTreeMenuItem;
class VObjectRecord;
namespace nexa {
class VKeyEvent;
class VMouseEvent;
}  // namespace nexa

// The structure's menu bars by number, as the menu subsystem loads them: the reference of the
// bar numbered n (a menu the tree menu manager knows), empty when there is none.
using FormMenuBarSource = std::function<nexa::VString(VQzDatabase* database, nexa::sLONG number)>;
void SetFormMenuBarSource(FormMenuBarSource source);
nexa::VString FindFormMenuBar(VQzDatabase* database, nexa::sLONG number);

// A menu choice: the menu number in the high 16 bits, the item in the low ones. The menus of the
// process's main bar are 1 to its count, those of its second bar 2048 + k.
constexpr nexa::sLONG MakeMenuChoice(nexa::sLONG menu, nexa::sLONG item) { return (menu << 16) | (item & 0xFFFF); }
constexpr nexa::sLONG kSecondBarMenus = 2048;

// While a form handles a choice (code 18) it is its process's last menu choice (ui/ApplicationMenuBar.h);
// processes started by items are named "M_" and the menus' process counter (ui/ExecuteMenuItem.h).

// The form's window shows its process's bars (or none when the process has none left).
void RefreshFormMenuBar(saisierec& controller);
// The height the bar takes at the top of a form window that shows one.
nexa::sLONG FormMenuBarHeight(const saisierec& controller);
// A press on the bar of the form's window opens its menu (the choice handled by the form); false
// when the press is elsewhere.
bool FormMenuBarMouseDown(saisierec& controller, nexa::VMouseEvent* event);
// A key that is the shortcut of an item of the window's bar chooses it.
bool FormMenuBarShortcut(saisierec& controller, nexa::VKeyEvent* event);

// The process's menus, which the menu layer above keeps (ui/FormMenuBars.h installs these at
// start-up): the input controller's menu members and the functions above go through them. Without
// them a form's window shows no bar of its own, a choice finds no item and is not taken, and the
// menus keep their states.
struct FormMenuServices {
  void (*windowActivated)(saisierec& controller, bool forceMenuBar) = nullptr;
  void (*windowDeactivated)(saisierec& controller) = nullptr;
  void (*refreshBar)(saisierec& controller) = nullptr;
  bool (*barMouseDown)(saisierec& controller, nexa::VMouseEvent* event) = nullptr;
  bool (*barShortcut)(saisierec& controller, nexa::VKeyEvent* event) = nullptr;
  // Mapped: the choice is not first offered to the program as a command of its own.
  bool (*handleChoice)(saisierec& controller, nexa::sLONG choice, bool mapped, VTreeMenuItem* item) = nullptr;
  // A choice of the application's bar posted with its item's reference (the bar may have changed).
  bool (*handlePostedChoice)(saisierec& controller, nexa::sLONG reference) = nullptr;
  nexa::sWORD (*deliverMenuEvent)(saisierec& controller, nexa::sLONG choice, const nexa::VString* methodName,
                                  VObjectRecord* object, VFormContext* subform, nexa::sLONG* outResult) = nullptr;
  // The states of the standard actions 1 to 40 (0 disabled, 1 enabled, 255 left as it is) for
  // the items of the current process's bars.
  void (*applyActionStates)(const std::array<nexa::uBYTE, 41>& states) = nullptr;
};
void SetFormMenuServices(const FormMenuServices& services);
// The states given to the items of the current process's bars (nothing without the services).
void ApplyFormMenuActionStates(const std::array<nexa::uBYTE, 41>& states);
