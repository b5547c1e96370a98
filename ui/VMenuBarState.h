#pragma once
// The menu state of a process around a modal phase (a modal dialog or form): what the phase
// disables of the process's menu bar is put back when it ends. Only items that were enabled are
// disabled and recorded, so an item disabled before the phase is still disabled after it. Items
// whose standard action is one of the editing actions (undo, cut, copy, paste, clear, select all,
// show clipboard, redo) stay enabled during the phase.
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VMenuBarState : public nexa::VObject {
 public:
  explicit VMenuBarState(bool disable);
  ~VMenuBarState() override;

  // The (menu position, item number) pairs the phase disabled.
  const std::vector<std::pair<nexa::sLONG, nexa::sLONG>>& GetDisabledItems() const { return fDisabled; }

 private:
  void SaveAndDisable();
  void RestoreItems();

  nexa::sLONG fSecondBarNumber = 0;
  nexa::VString fSecondBarReference;
  bool fDisable;
  std::vector<std::pair<nexa::sLONG, nexa::sLONG>> fDisabled;
  nexa::sLONG fProcess;
};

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
