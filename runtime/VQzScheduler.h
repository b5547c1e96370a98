#pragma once
#include <vector>

#include "app/base/VQzWindowManager.h"
#include "platform/fundus/IFiberScheduler.h"
#include "platform/fundus/VRefCountedImpl.h"
#include "platform/fundus/VSyncEvent.h"
#include "runtime/processinfo.h"

// The cooperative scheduler of the language processes. Every process, and the main task
// (process 0), is a fiber of the one GUI thread; only the main task runs scheduling rounds and
// switches to a process, and every process yields back to it. The process number is the index
// in the process table.
class VQzScheduler : public nexa::VRefCountedImpl<nexa::IFiberScheduler> {
 public:
  VQzScheduler();

  // The installed scheduler, or null.
  static VQzScheduler* Get();

  // IFiberScheduler
  void YieldIfDue() override;
  // Whether YieldIfDue would yield now: the slice is over.
  bool IsYieldDue() const;
  void Yield() override;
  void WaitWhileEqual(const nexa::sLONG* value, nexa::sLONG reference) override;
  void WaitWhileEqualFor(const nexa::sLONG* value, nexa::sLONG reference, nexa::sLONG milliseconds) override;
  void EnterExclusive(bool end) override;
  void DispatchPendingUpdate() override;
  void SuspendDrawing(bool end) override;
  void AcceptMessagesWhileWaiting(bool end) override;

  // The record of the current process (record 0 on the main task); null for other tasks.
  static processinfo* GetCurrentProcessRecord();
  static nexa::sLONG GetCurrentExclusiveCount();
  // n -1: the global freeze count, raised (or lowered when unfreeze); else process n's own.
  static void FreezeProcesses(nexa::sLONG n, bool unfreeze);
  // Whether the scheduler leaves the process frozen.
  bool IsFrozen(const processinfo* record) const {
    return record->freezeCount > 0 || (globalFreezeCount > 0 && !record->inDebugger);
  }
  // The current process's weight (0 when there is none); the scheduler keeps the sum.
  static nexa::sLONG GetCurrentWeight();
  static void SetCurrentWeight(nexa::sLONG weight);
  static void SetCurrentExclusiveCount(nexa::sLONG count);

  // Null for a number outside the table or an empty slot.
  processinfo* GetRecord(nexa::sLONG n) const {
    return n >= 0 && n < nexa::sLONG(processTable.size()) ? processTable[size_t(n)] : nullptr;
  }
  nexa::sLONG GetSlotCount() const { return nexa::sLONG(processTable.size()); }
  nexa::VTask* GetMainTask() const;
  bool IsOnMainTask() const;

  // Creation: registered at once on the main task; from another task, queued for the main
  // task, the creator yielding until it has been started. The number, or -1.
  nexa::sLONG NewProcess(const nexa::VString& name, QzProcessProc procedure, nexa::sLONG sliceUnits,
                         size_t stackSize, nexa::uWORD resFile, void* data);
  void RegisterPendingProcesses();
  void DisposeRecord(nexa::sLONG n);

  // One scheduling round (main task only).
  void Round(bool pollEvents, bool runTaskMessages);
  // Whether the main task is inside a round; work it finishes there may wait for the round's end.
  bool IsInRound() const { return fRoundDepth > 0; }
  // Counts the rounds begun: what is looked at once a round keeps the number it was looked at in.
  nexa::uLONG8 GetRoundNumber() const { return fRoundNumber; }
  // Called on the main task at the end of every round, after each ready process had its turn.
  static void SetRoundEndHook(void (*hook)());
  // The event wait of the current task, at most sleepTicks.
  void WaitForEvent(nexa::uLONG sleepTicks);
  // Runs process n when it is ready at `now` (the clock in ticks); a process that ran moves
  // `now` to the clock after it. The walks over every process read the clock once, and again
  // only after one ran: most of them wait.
  bool ResumeProcessIfReady(nexa::sLONG n, nexa::sLONG flags, nexa::uLONG& now);
  // Runs process n now (main task only); frees its slot when its task has ended.
  void SwitchToProcess(nexa::sLONG n);
  // Resumes processes until n has executed its pending direct message.
  void RunUntilMessageDone(nexa::sLONG n);
  void ResumeReadyProcesses();
  // Yield of a process: back to the main task, executing direct messages it is woken for.
  void YieldToMainTask();

  struct TimeSlice {
    nexa::uLONG slice;  // ticks the event fetch may sleep
    bool fetchDue;      // enough ticks have passed since the last fetch
  };
  TimeSlice ComputeTimeSlice(nexa::sLONG activity);
  // 2 when a process is ready, else 0; nearestWakeUp receives the ticks to the nearest delay end.
  nexa::sLONG FindReadyProcess(nexa::uLONG now, nexa::uLONG& nearestWakeUp);
  // 2 when there is recent network activity (or on re-entry), else 1.
  nexa::sLONG CheckActivity();
  void CountNetworkActivity();

  // Fields, in the order the scheduler keeps them.
  std::vector<processinfo*> processTable;
  std::vector<processinfo*> pendingProcesses;
  nexa::sLONG exclusiveTotal = 0;
  nexa::sLONG eventWaiters = 0;
  nexa::uLONG lastEventCheckTicks = 0;
  nexa::sLONG sliceAccumulator = 0;
  nexa::sWORD ticksBetween, maxTime, minTime, stepTime;
  QzWindowRef frontWindow = 0;
  nexa::sLONG frontChangeCount = 0;
  nexa::uBYTE backgroundSeen = 0;

  // Program-wide state kept with the scheduler.
  nexa::sLONG currentProcess = 0;
  nexa::uLONG yieldDeadline = 0;        // milliseconds
  nexa::sLONG drawingSuspensionCount = 0;  // drawing in processes waits while it is not 0
  nexa::sLONG globalFreezeCount = 0;
  nexa::sLONG totalWeight = 0;
  nexa::VRefPtr<nexa::VSyncEvent> syncEvent;

 protected:
  ~VQzScheduler() override;

 private:
  nexa::sLONG Register(processinfo* record);
  // A queued event its mask selects, a direct message or a task message.
  bool HasWork(processinfo* record) const;
  void RunRound(bool pollEvents, bool runTaskMessages);
  void FreeEndedProcess(nexa::sLONG n);
  void SaveLegacyState(processinfo* record) const;
  void LoadLegacyState(const processinfo* record) const;
  void ProcessEntry(processinfo* record);
  friend class VQzProcessTask;

  nexa::uBYTE fActivityRing[60] = {};
  nexa::sLONG fRoundDepth = 0;
  nexa::uLONG8 fRoundNumber = 0;
  nexa::sLONG fActivitySlot = -1;
  bool fInActivityCheck = false;
};

void InstallScheduler();
void UninstallScheduler();

// Hooks of the legacy network transport, which the activity check polls. The poll sets its flag
// when the registered sync event is to be unlocked; the transport counts its activity with
// CountNetworkActivity.
struct QzTransportHooks {
  void (*poll)(bool& unlockSyncEvent) = nullptr;
  nexa::sLONG (*pendingOutput)() = nullptr;
  void (*flush)() = nullptr;
};
void SetTransportHooks(const QzTransportHooks& hooks);
void CountNetworkActivity();
