#pragma once
// Putting restored files in place of a database's current ones, all of them or none: each file is
// exchanged with the one it replaces in a single rename (the kernel's exchange), after a plan
// naming every file was made durable in the data folder. A program stopped in the middle (even
// killed) leaves the plan behind, and RecoverDataSwap, run before the data are opened again,
// puts every exchanged file back: the folder then holds the files as they were before the swap.
// Once all are exchanged the plan is removed, which is the moment the new files are the data.
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

// The plan's name in the data folder.
constexpr const char* kDataSwapPlanName = "rollback.swap";

// Exchanges each file `from` (a path in the work folder) with `to` (its place in the data
// folder; made when it does not exist). The files replaced end in the work folder, at the
// paths the new files had. Nothing is changed when the plan cannot be written.
struct VDataSwapItem {
  std::string from;
  std::string to;
};
nexa::VError SwapInFiles(const std::string& dataFolder, const std::vector<VDataSwapItem>& items);

// Undoes a swap that a stopped program left unfinished in the folder (a plan is there); nothing
// when there is none. Answers whether the folder is whole (false: the plan could not be undone,
// and it stays for the next attempt).
bool RecoverDataSwap(const std::string& dataFolder);

// Called between the swap's steps (tests stop the program there).
void SetDataSwapStepHook(std::function<void(int step)> hook);
