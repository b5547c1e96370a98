#include "app/QzApplicationEventProcess.h"

#include <algorithm>
#include <set>

#include "app/base/LanguageProcessTable.h"
#include "app/base/VQzCommand.h"
#include "app/base/VQzEvent.h"
#include "app/base/VQzWindowManager.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "forms/saisierec.h"
#include "language/values/ValueCell.h"
#include "platform/fenestra/VWindowActivation.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"

using namespace nexa;

namespace {

constexpr sLONG kOnSystemEvent = 14;
constexpr uLONG kIdleEndTicks = 36000;
// FocusOut of one window of ours and FocusIn of another come one after the other: the program
// goes to the background only when no window of it became active meanwhile.
constexpr uLONG kBackgroundSettleTicks = 6;
constexpr size_t kEventProcessStack = 256 * 1024;

sLONG gProcess = -1;
bool gStarting = false;
bool gStopRequested = false;
std::set<uLONG> gActiveWindows;
bool gForeground = true;

void RunOnSystemEvent(taskuser* record, sLONG value) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database || !database->HasDatabaseMethod(kOnSystemEvent)) return;
  if (!record->GetLanguageContext()) database->InitProcessLanguage(record);
  if (!record->GetLanguageContext()) return;
  ValueCell cells[2]{};
  cells[0].type = VT_LONGINT;
  cells[0].u.longint = 0;
  cells[1].type = VT_LONGINT;
  cells[1].u.longint = value;
  database->RunDatabaseMethod(record->GetLanguageContext(), kOnSystemEvent, 1, cells);
  for (ValueCell& cell : cells) ClearValueCell(&cell);
}

bool HasOtherLanguageProcess() { return LanguageProcessTable::Get().GetCount() > 1; }

sLONG CommandOf(VQzEvent* event) {
  VQzCommand* command = event ? event->GetCommand() : nullptr;
  return command ? sLONG(command->code) : 0;
}

void ApplicationEventProcess(taskuser* record) {
  gProcess = record->GetProcessNumber();
  gStarting = false;
  uLONG last = VSystem::GetTickCount();
  VRefPtr<VQzEvent> next;
  while (!gStopRequested && !record->IsAbortRequested()) {
    VRefPtr<VQzEvent> event = next ? next : WaitNextProcessEvent(uLONG(std::max<sLONG>(ComputeFormIdlePeriod(), 1)), 0xFFFF);
    next = nullptr;
    if (event) {
      last = VSystem::GetTickCount();
      const uLONG code = uLONG(CommandOf(event.Get()));
      if (code == kCommandAppToBackground) {
        // Leaving one window of ours for another is no change: its return follows at once.
        next = WaitNextProcessEvent(kBackgroundSettleTicks, 0xFFFF);
        if (uLONG(CommandOf(next.Get())) == kCommandAppToForeground)
          next = nullptr;
        else
          RunOnSystemEvent(record, 1);
      } else if (code == kCommandAppToForeground) {
        RunOnSystemEvent(record, 2);
      }
    }
    if (!HasOtherLanguageProcess()) break;
    if (VSystem::GetTickCount() - last > kIdleEndTicks &&
        VQzWindowManager::Get().GetWindowsOfProcess(gProcess).empty())
      break;
  }
  gProcess = -1;
  gStopRequested = false;
}

}  // namespace

sLONG PeekApplicationEventProcess() { return gProcess; }

sLONG GetApplicationEventProcess() {
  if (gProcess > 0 || gStarting) return gProcess;
  gStarting = true;
  gStopRequested = false;
  if (CreateLanguageProcess(&ApplicationEventProcess, VString("Application events"), kApplicationEventProcessKind, 79,
                            kEventProcessStack, nullptr, true) <= 0)
    gStarting = false;
  return gProcess;
}

void StopApplicationEventProcess() {
  if (gProcess <= 0 || gStopRequested) return;
  gStopRequested = true;
  ResumeProcess(gProcess);
  YieldToScheduler();
}

void NoteWindowActivation(uLONG window, bool active) {
  if (active)
    gActiveWindows.insert(window);
  else
    gActiveWindows.erase(window);
  const bool foreground = !gActiveWindows.empty();
  if (foreground == gForeground && !active) return;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database || !database->HasDatabaseMethod(kOnSystemEvent)) {
    gForeground = foreground;
    return;
  }
  // The first change starts the process; it is not told of that change.
  const sLONG process = GetApplicationEventProcess();
  if (foreground == gForeground) return;
  gForeground = foreground;
  if (process > 0) PostCommandToProcess(process, foreground ? kCommandAppToForeground : kCommandAppToBackground, 0, 0);
}

void InstallApplicationActivation() {
  SetApplicationActivationObserver([](WindowID window, bool active) { NoteWindowActivation(window, active); });
}
