#pragma once
#include <memory>

#include "platform/fundus/VMessage.h"
#include "platform/fundus/VTask.h"

class taskuser;
class VQzEvent;
class VQzEventQueue;
class VQzMenuBar;

// The entry procedure of a process and its one argument.
using QzProcessProc = void (*)(void* data);

// The scheduler's record of one process (slot of the process table).
class processinfo : public nexa::VObject {
 public:
  processinfo(nexa::VTask* task, QzProcessProc procedure, void* procedureData, nexa::sLONG sliceUnits,
              nexa::uWORD resFile);
  ~processinfo() override;
  processinfo(const processinfo&) = delete;
  processinfo& operator=(const processinfo&) = delete;

  nexa::sLONG number = -1;  // -1 until registered
  bool paused = false;
  bool waitingForEvent = false;
  bool hidden = false;
  bool finished = false;
  bool pauseRequested = false;
  bool pausedItself = false;     // the pause was its own, not another process's
  bool delaying = false;         // waiting out its own delay in its event wait
  bool stopped = false;          // it ends because it was asked to stop
  // Lines its language runs may still run before they look at the clock, and at a pause asked
  // (which sets it to 0): the one count a line takes.
  nexa::sLONG linesBeforeCheck = 0;
  nexa::sLONG borrowCount = 0;     // while above 0 the process is not resumed
  nexa::uLONG resumeTicks;         // stamp of the last resume
  nexa::sLONG totalTicks = 0;
  nexa::uLONG delayTicks = 0;      // the delay, or the time-out of a wait; 0 none
  nexa::uLONG delayStart = 0;
  nexa::sLONG recentTicks = 0;
  nexa::sLONG* ioCounter = nullptr;  // the I/O wait ends when it is 0 or below
  QzProcessProc procedure;
  void* procedureData;
  const nexa::sLONG* watchedValue = nullptr;
  nexa::sLONG referenceValue = 0;
  bool waitUntilChanged = false;   // else the value wait ends when the value equals the reference
  nexa::VRefPtr<nexa::VTask> task;
  nexa::sLONG sliceUnits;          // units of 16 ms
  nexa::sLONG drawSuspendCount = 0;
  nexa::sLONG minFreeStack = -1;   // -1 not measured
  nexa::sLONG exclusiveCount = 0;
  // The debugger's counts: while noTraceCount is 1 or more the process is not traced; a modal
  // count above 0 makes its stops freeze every process rather than suspend its windows; a frozen
  // process (freezeCount above 0) is not resumed; a process stopped in the debugger runs while the
  // others are frozen, with its weight 0.
  nexa::sLONG noTraceCount = 0;
  nexa::sLONG modalCount = 0;
  nexa::sLONG freezeCount = 0;
  bool inDebugger = false;
  nexa::sLONG weight = 1;
  // Made when first asked for (GetMenuBar): most processes never show or change one.
  VQzMenuBar* menuBar = nullptr;
  nexa::sLONG lastFrontChangeSeen = 0;
  nexa::VRefPtr<nexa::VMessage> pendingMessage;  // a direct draw or grow message
  bool executingPendingMessage = false;
  nexa::sLONG messageWaitCount = 0;
  std::unique_ptr<VQzEventQueue> eventQueue;
  nexa::VRefPtr<VQzEvent> currentEvent;
  nexa::uWORD eventMask = 0xFFFF;
  bool lastWasUpdate = false;

  // The legacy globals as this process left them.
  void* port = nullptr;
  taskuser* taskUser = nullptr;
  nexa::sWORD memError = 0;
  nexa::sWORD legacyCode = 0;
  nexa::uBYTE legacyFlag = 0;
  nexa::uWORD resFile;

  // The process's bar, an empty one made at the first call.
  VQzMenuBar* GetMenuBar();
  bool HasValueWait() const { return watchedValue != nullptr; }
  // Asked of every process at every scheduling round: kept inline.
  bool IsValueWaitSatisfied() const {
    if (!watchedValue) return false;
    return waitUntilChanged ? *watchedValue != referenceValue : *watchedValue == referenceValue;
  }
  // More than delayTicks ticks have passed since delayStart.
  bool HasDelayRunOut(nexa::uLONG now) const;
};

// The absolute difference of two tick stamps.
inline nexa::uLONG TickDifference(nexa::uLONG a, nexa::uLONG b) { return a > b ? a - b : b - a; }

inline bool processinfo::HasDelayRunOut(nexa::uLONG now) const {
  return delayTicks != 0 && TickDifference(now, delayStart) > delayTicks;
}
