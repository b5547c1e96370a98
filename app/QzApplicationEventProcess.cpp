#include "app/QzApplicationEventProcess.h"

#include <algorithm>
#include <set>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/base/VQzCommand.h"
#include "app/base/VQzEvent.h"
#include "app/base/VQzWindowManager.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "legacy/compat/VDragContext.h"
#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VSystemDragAndDrop.h"
#include "language/values/ValueCell.h"
#include "platform/fenestra/VWindowActivation.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "ui/ApplicationMenuBar.h"

using namespace nexa;

namespace {

constexpr sLONG kOnSystemEvent = 14;
constexpr sLONG kOnDrop = 11;
constexpr OsType kApplicationDropTag = MakeOsType('d', 'r', 'o', 'p');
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

// The current database when it has that database method, the process given its contexts of it.
VQzDatabase* DatabaseRunning(taskuser* record, sLONG method) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!record || !database || !database->HasDatabaseMethod(method)) return nullptr;
  if (!record->GetLanguageContext()) database->InitProcessLanguage(record);
  return record->GetLanguageContext() ? database : nullptr;
}

void RunOnSystemEvent(taskuser* record, sLONG value) {
  VQzDatabase* database = DatabaseRunning(record, kOnSystemEvent);
  if (!database) return;
  ValueCell cells[2]{};
  cells[0].type = VT_LONGINT;
  cells[0].u.longint = 0;
  cells[1].type = VT_LONGINT;
  cells[1].u.longint = value;
  database->RunDatabaseMethod(record->GetLanguageContext(), kOnSystemEvent, 1, cells);
  for (ValueCell& cell : cells) ClearValueCell(&cell);
}

void RunOnDrop(taskuser* record, VScrap* scrap, sLONG value) {
  VQzDatabase* database = DatabaseRunning(record, kOnDrop);
  if (!database) return;
  VDBLanguageContext* context = record->GetLanguageContext();
  VDragContext drag(kFormEventDrop, scrap, value, nullptr);
  database->RunDatabaseMethod(context, kOnDrop, 0, nullptr);
  // What the method opened goes with the drop.
  context->CloseWindowsFromLevel(1);
}

class VQzApplicationDropEvent : public VQzEvent {
 public:
  VQzApplicationDropEvent(VScrap* scrap, sLONG value)
      : VQzEvent(kApplicationDropTag, kApplicationDropEvent), fScrap(scrap), fValue(value) {}

 protected:
  bool DoHandle() override {
    RunOnDrop(GetCurrentTaskUser(), fScrap.Get(), fValue);
    return true;
  }

 private:
  VRefPtr<VScrap> fScrap;
  sLONG fValue;
};

// Drops made while the process starts.
std::vector<VRefPtr<VQzEvent>> gPendingDrops;

// Every point of the main window, and every drag: the drop goes to the process.
class VApplicationDropLocator : public IDropableLocator, public IDropable {
 public:
  IDropable* LocateDropable(const VPoint&) override { return this; }

 protected:
  bool DoCanAcceptDrag(VMouseEvent*, VSystemDragAndDrop*) override { return true; }
  void DoDragEnter(VMouseEvent*, VSystemDragAndDrop*, sLONG& answer) override { answer = Chosen(answer); }
  void DoDragOver(VMouseEvent*, VSystemDragAndDrop*, sLONG& answer) override { answer = Chosen(answer); }
  void DoReceiveDrag(VMouseEvent*, VSystemDragAndDrop* drag, sLONG& answer) override {
    answer = Chosen(answer);
    DropScrapOnApplication(drag ? drag->GetScrap() : nullptr, answer);
  }

 private:
  // A copy when the drag allows it, else what it allows.
  static sLONG Chosen(sLONG allowed) {
    if (allowed & kDragEffectCopy) return kDragEffectCopy;
    return allowed & kDragEffectMove ? kDragEffectMove : allowed;
  }
};

bool HasOtherLanguageProcess() { return LanguageProcessTable::Get().GetCount() > 1; }

sLONG CommandOf(VQzEvent* event) {
  VQzCommand* command = event ? event->GetCommand() : nullptr;
  return command ? sLONG(command->code) : 0;
}

void ApplicationEventProcess(taskuser* record) {
  gProcess = record->GetProcessNumber();
  gStarting = false;
  for (const VRefPtr<VQzEvent>& drop : gPendingDrops) PostEventToProcess(drop.Get(), gProcess);
  gPendingDrops.clear();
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
      } else if (event->GetKind() == kApplicationDropEvent) {
        event->HandleOnce();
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
                            kEventProcessStack, nullptr, true) <= 0) {
    gStarting = false;
    gPendingDrops.clear();
  }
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

void DropScrapOnApplication(VScrap* scrap, sLONG value) {
  if (!scrap || !VQzDatabase::GetCurrentDatabase()) return;
  auto drop = VRefPtr<VQzEvent>::Adopt(new VQzApplicationDropEvent(scrap, value));
  const sLONG process = GetApplicationEventProcess();
  if (process > 0)
    PostEventToProcess(drop.Get(), process);
  else if (gStarting)
    gPendingDrops.push_back(drop);
}

void RegisterApplicationDropTarget() {
  SetApplicationWindowDropLocator(VRefPtr<IDropableLocator>::Adopt(new VApplicationDropLocator).Get());
}
