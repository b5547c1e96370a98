#pragma once
// Putting restored files in place of a database's current ones, all of them or none: each file is
// exchanged with the one it replaces in a single rename (the kernel's exchange), after a plan
// naming every file was made durable in the data folder; the files replaced then take the names
// they are kept under, still inside the plan. A program stopped in the middle (even killed)
// leaves the plan behind, and RecoverDataSwap, run before the data are opened again, puts every
// file back: the folder then holds the files as they were before the swap. Once all are in place
// the plan is removed, which is the moment the new files are the data and the old ones are kept.
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

// The plan's name in the data folder.
constexpr const char* kDataSwapPlanName = "rollback.swap";

// One file (or folder) of a swap. `from` (in the work folder) takes the place `to` (made when
// it does not exist); the one it replaces goes to `keepAs` when that is given (a name that must be
// free), else to the path `from` had. An empty `from` only empties the place: `keepAs` is then
// where the file there goes (nothing happens when there is none).
struct VDataSwapItem {
  std::string from;
  std::string to;
  std::string keepAs;
};
// Nothing is changed when the plan cannot be written, a name to keep under is taken
// (VE_FILE_ALREADY_EXISTS) or a file would have to move to another volume (VE_INVALID_PARAMETER:
// a rename cannot, and a copy could be left half made); any step that fails undoes those before it.
nexa::VError SwapInFiles(const std::string& dataFolder, const std::vector<VDataSwapItem>& items);

// Undoes a swap that a stopped program left unfinished in the folder (a plan is there); nothing
// when there is none. Answers whether the folder is whole (false: the plan could not be undone,
// and it stays for the next attempt).
bool RecoverDataSwap(const std::string& dataFolder);

// Called after each of the swap's steps: 0 the plan written, then one step per rename, then the
// plan removed (tests stop the program there).
void SetDataSwapStepHook(std::function<void(int step)> hook);
