#pragma once
// The menu state of a process around a modal phase (a modal dialog or form): what the phase
// disables of the process's menu bar is put back when it ends. Only items that were enabled are
// disabled and recorded, so an item disabled before the phase is still disabled after it. Items
// whose standard action is one of the editing actions (undo, cut, copy, paste, clear, select all,
// show clipboard, redo) stay enabled during the phase.
#include <array>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VQzMenuBar;
class VTreeMenu;
class VTreeMenuItem;

class VMenuBarState : public nexa::VObject {
 public:
  explicit VMenuBarState(bool disable);
  ~VMenuBarState() override;

  // The (menu position, item number) pairs the phase disabled.
  const std::vector<std::pair<nexa::sLONG, nexa::sLONG>>& GetDisabledItems() const { return fDisabled; }

 private:
  void SaveAndDisable();
  void RestoreItems();

  bool fLegacy = false;  // the phase disabled the built-in design bar
  nexa::sLONG fSecondBarNumber = 0;
  nexa::VString fSecondBarReference;
  bool fDisable;
  std::vector<std::pair<nexa::sLONG, nexa::sLONG>> fDisabled;
  nexa::sLONG fProcess;
};

// A legacy bar of the built-in design menus (one that holds the Edit menu, 1500) in a modal
// phase: every menu disabled (menu 1: only its item 1) but the editing items of Edit (Undo,
// Redo, Cut, Copy, Paste, Clear, Select All), whose other items are disabled. Only what was
// enabled is disabled and recorded as (menu position, item; 0 for the whole menu), so giving back
// the record leaves disabled what was disabled before.
bool IsDesignMenuBar(VQzMenuBar* bar);
void DisableLegacyBar(VQzMenuBar* bar, std::vector<std::pair<nexa::sLONG, nexa::sLONG>>& disabled);
void RestoreLegacyBar(VQzMenuBar* bar, const std::vector<std::pair<nexa::sLONG, nexa::sLONG>>& disabled);

// The states of the current process, one stack each; pushes and pops are paired by the caller.
void PushMenuBarState(bool disable);
void PopMenuBarState();

// Pushes on construction, pops on destruction.
class StMenuBarState {
 public:
  explicit StMenuBarState(bool disable) { PushMenuBarState(disable); }
  ~StMenuBarState() { PopMenuBarState(); }
  StMenuBarState(const StMenuBarState&) = delete;
  StMenuBarState& operator=(const StMenuBarState&) = delete;
};

// The states of the standard actions 1 to 40 (entry 0 unused): 0 disabled, 1 enabled, 255 unknown
// or left as it is. An item's action is the low byte of its stored standard action.
using ActionStates = std::array<nexa::uBYTE, 41>;
constexpr nexa::uBYTE kActionStateUnknown = 255;
nexa::sLONG StandardActionNumber(const VTreeMenuItem& item);

// Items of the menu and its submenus whose action has state 1 are enabled, 0 disabled.
void ApplyStatesToTreeMenu(VTreeMenu* menu, const ActionStates& states);
// For each wanted action still unknown, the first item that runs it says whether it is enabled.
void CollectTreeMenuStates(const VTreeMenu* menu, const ActionStates& wanted, ActionStates& states);
// On the current process's main and second bars.
void ApplyActionStatesToProcessMenus(const ActionStates& states);
void GetProcessActionStates(const ActionStates& wanted, ActionStates& states);

// The item that quits (action 27, else an item with the key "Q") or opens the preferences
// (action 32, else the key ","), in the process's shown main bar, then its second bar: its menu
// command (menu number x 65536 + item; menu numbers as the bar's choices give them). 0 when none;
// with enabledOnly a disabled item gives none.
nexa::sLONG FindQuitMenuCommand(bool enabledOnly);
nexa::sLONG FindPreferencesMenuCommand(bool enabledOnly);
// The item a menu command names in the current process's shown bars (retained), or null;
// inSecondBar tells where it was found.
VTreeMenuItem* GetTreeMenuItemForCommand(nexa::sLONG command, bool& inSecondBar);
