#include "runtime/QzProcessEvents.h"

#include "app/base/QzEventSource.h"
#include "app/base/VQzCommand.h"
#include "app/base/VQzWindowManager.h"
#include "app/base/taskuser.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzSchedulerSettings.h"
#include "runtime/VQzScheduler.h"

using nexa::OsType;
using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::uWORD;
using nexa::VRefPtr;

namespace {

struct EventState {
  sLONG front = -1;
  sLONG defaultFront = 1;
  sLONG capture = -1;
  QzWindowRef pendingDeactivate = 0;
  QzWindowRef pendingActivate = 0;
  QzWindowRef lastPendingActivated = 0;
  QzWindowRef lastActivated = 0;    // as fetched
  QzWindowRef lastDeactivated = 0;  // as fetched
  bool inSetFront = false;
  bool hooksInstalled = false;
  bool background = false;
};
EventState gState;
QzApplicationEventHooks gEventHooks;

VQzWindowManager& WM() { return VQzWindowManager::Get(); }

processinfo* EventRecord(sLONG n) {
  VQzScheduler* s = VQzScheduler::Get();
  return s ? s->GetRecord(n) : nullptr;
}

bool IsInputKind(sWORD kind) { return kind >= kQzMouseDown && kind <= kQzAutoKey; }
// The kinds an overfull queue gives up first.
bool IsDroppableKind(sWORD kind) { return (IsInputKind(kind) && kind != 4) || kind == kQzActivateByNumber; }

constexpr OsType kExitTracking = nexa::MakeOsType('E', 'X', 'I', 'T');

// The window of a posted command.
QzWindowRef WindowOfCommand(const VQzCommand& command) {
  switch (command.code) {
    case nexa::MakeOsType('U', 'N', 'D', 'O'):
    case nexa::MakeOsType('R', 'E', 'D', 'O'):
    case nexa::MakeOsType('S', 'L', 'A', 'L'):
    case nexa::MakeOsType('C', 'U', 'T', ' '):
    case nexa::MakeOsType('C', 'O', 'P', 'Y'):
    case nexa::MakeOsType('P', 'A', 'S', 'T'):
    case nexa::MakeOsType('C', 'L', 'E', 'R'):
      return WM().GetActiveWindow();
    case nexa::MakeOsType('S', 'A', 'V', 'E'):
    case nexa::MakeOsType('C', 'L', 'O', 'S'): {
      QzWindowRef window = WM().GetNthManagedWindow(command.value2);
      return window ? window : WM().GetFrontDocumentWindow();
    }
    default:
      if (command.targetProcess == -1 || command.targetProcess == CurrentProcessNumber())
        return WM().GetFrontDocumentWindow();
      return 0;
  }
}

bool IsOver(QzWindowRef window, sLONG h, sLONG v) {
  VQzWindowState* s = WM().FindWindowState(window);
  return s && s->bounds.Contains(h, v);
}

// Finds the window an event concerns, and its part, and records them on the event.
void FindWindowOfEvent(VQzEvent* event) {
  const QzEventRecord& r = event->GetRecord();
  QzWindowRef window = 0;
  sLONG part = 0;
  if (event->GetCommand()) {
    window = WindowOfCommand(*event->GetCommand());
  } else if (r.what == kQzUpdateEvent || r.what == kQzActivateEvent) {
    window = QzWindowRef(r.message);
  } else if (r.what == kQzActivateByNumber) {
    window = WM().GetNthManagedWindow(sLONG(r.message));
  } else if (r.what == 45) {
    window = WM().FindWindowByHit(r.h, r.v, part);
  } else if (r.what == 47) {
    window = WM().GetMouseWindow();
    part = 3;
  } else if (event->GetTag() == kQzKeyTag) {
    window = WM().GetFocusWindow();
    if (!window) window = WM().GetFrontDocumentWindow();
  } else if (event->GetTag() == kQzMouseTag) {
    if (r.what == kQzMouseDown) {
      if (r.message == kExitTracking && WM().GetFocusWindow()) {
        window = WM().GetFocusWindow();
      } else {
        window = WM().FindWindowByHit(r.h, r.v, part);
        if (window && window == WM().GetFocusWindow()) part = 0;
      }
    } else {
      for (QzWindowRef candidate : {WM().GetFocusWindow(), WM().GetMouseWindow()})
        if (!window && candidate && IsOver(candidate, r.h, r.v)) window = candidate;
      if (window) part = 3;
    }
  } else if (event->GetTag() == kQzWheelTag) {
    window = WM().FindWindowByHit(r.h, r.v, part);
    if (!window) window = WM().GetActiveWindow();
    if (!window) window = WM().GetFrontWindow();
  }
  event->SetWindow(window, part);
}

// Brings a clicked window forward as a click does; the owner of the window, or -1 when it lies
// behind a debugger window.
sLONG ActivateForClick(QzWindowRef window, sLONG part) {
  if (WM().GetWindowKind(window) != 4 && WM().IsBehindWindowOfKind(window, 4)) return -1;
  QzWindowRef front = WM().GetFrontDocumentWindow();
  VQzWindowState* state = WM().FindWindowState(window);
  if (window == front) {
    sLONG kind = WM().GetWindowKind(window);
    if (kind != 2 && kind != 3 && kind != 8) WM().ActivateManagedWindow(window);
  } else if (part != 5 && state) {
    if (state->floating || window != WM().GetFrontDocumentWindow()) WM().SelectWindowAndActivate(window);
  }
  return WM().GetWindowProcess(window);
}

sLONG TargetProcessOf(VQzEvent* event) {
  const QzEventRecord& r = event->GetRecord();
  switch (r.what) {
    case kQzMouseDown: {
      if (gEventHooks.takesEvent && gEventHooks.takesEvent(event)) return -1;
      WM().SetMouseWindow(0);
      FindWindowOfEvent(event);
      QzWindowRef window = event->GetWindow();
      if (gState.capture == -1)
        return event->GetWindowPart() != 0 ? ActivateForClick(window, event->GetWindowPart()) : WM().GetWindowProcess(window);
      return window && WM().GetWindowProcess(window) == -1 ? -1 : gState.capture;
    }
    case kQzMouseUp:
      FindWindowOfEvent(event);
      if (QzWindowRef mouse = WM().GetMouseWindow()) event->SetWindow(mouse, 3);
      return WM().GetWindowProcess(event->GetWindow());
    case kQzKeyDown:
    case kQzAutoKey: {
      if (gEventHooks.takesEvent && gEventHooks.takesEvent(event)) return -1;
      FindWindowOfEvent(event);
      QzWindowRef window = event->GetWindow();
      if (gState.capture != -1) return window && WM().GetWindowProcess(window) == -1 ? -1 : gState.capture;
      if (window) return WM().GetWindowProcess(window);
      return ProcessExists(gState.front) ? gState.front : -1;
    }
    case kQzActivateEvent: {
      FindWindowOfEvent(event);
      QzWindowRef window = event->GetWindow();
      if ((r.modifiers & 1) && WM().GetWindowKind(window) != 4 && WM().IsBehindWindowOfKind(window, 4)) return -1;
      return WM().GetWindowProcess(window);
    }
    case kQzUpdateEvent:
    case 39:
    case 46:
    case 47:
      FindWindowOfEvent(event);
      return WM().GetWindowProcess(event->GetWindow());
    default:
      return gState.front;
  }
}

bool QueueHasKind(VQzEventQueue& queue, sWORD kind) {
  for (sLONG i = 0; i < queue.GetCount(); ++i)
    if (queue.GetAt(i)->GetKind() == kind) return true;
  return false;
}

void RememberActivation(QzWindowRef window, bool activate) {
  EventState& s = gState;
  if (activate) {
    if (window != WM().GetFrontWindow() || window == s.lastPendingActivated) return;
    if (s.pendingDeactivate == window)
      s.pendingDeactivate = 0;  // the two cancel each other
    else
      s.pendingActivate = window;
  } else {
    if (window == WM().GetFrontWindow() && !s.background) return;
    if (s.pendingActivate == window)
      s.pendingActivate = 0;
    else
      s.pendingDeactivate = window;
  }
}

void EnqueueEvent(VQzEvent* event, VQzEventQueue& queue) {
  const QzEventRecord& r = event->GetRecord();
  switch (r.what) {
    case kQzAutoKey:
    case 39:
      if (QueueHasKind(queue, r.what)) return;  // repeats coalesce into the one that waits
      break;
    case kQzUpdateEvent:
      // The window redraws the region through its own update event.
      if (VQzWindowState* state = WM().FindWindowState(QzWindowRef(r.message))) state->needsUpdate = true;
      return;
    case kQzActivateEvent:
      RememberActivation(QzWindowRef(r.message), r.modifiers & 1);
      return;
    case kQzActivateByNumber:
      for (sLONG i = 0; i < queue.GetCount(); ++i) {
        VQzEvent* queued = queue.GetAt(i);
        const QzEventRecord& q = queued->GetRecord();
        if (q.what == kQzActivateByNumber && q.message == r.message && (q.modifiers & 1) != (r.modifiers & 1)) {
          queue.Remove(queued);
          return;
        }
      }
      break;
    default:
      break;
  }
  queue.Append(event);
  if (queue.GetCount() > 200) {
    for (sLONG i = 0; i < queue.GetCount(); ++i) {
      VQzEvent* oldest = queue.GetAt(i);
      if (IsDroppableKind(oldest->GetKind())) {
        queue.Remove(oldest);
        break;
      }
    }
  }
}

// The pending deactivation (which comes first), else activation, of a window of process n; null
// when none.
QzWindowRef* PendingActivationOf(sLONG n) {
  EventState& s = gState;
  for (QzWindowRef* pending : {&s.pendingDeactivate, &s.pendingActivate})
    if (*pending && WM().GetWindowProcess(*pending) == n) return pending;
  return nullptr;
}

// A window of process n that an update event would redraw now, or null.
VQzWindowState* WindowToUpdate(sLONG n) {
  VQzScheduler* s = VQzScheduler::Get();
  if (!s || s->drawingSuspensionCount != 0 || s->exclusiveTotal != 0) return nullptr;
  for (QzWindowRef window : WM().GetWindowsOfProcess(n)) {
    VQzWindowState* state = WM().FindWindowState(window);
    if (state->needsUpdate && state->drawingDepth == 0) return state;
  }
  return nullptr;
}

VRefPtr<VQzEvent> PendingActivationEvent(sLONG n, bool take) {
  EventState& s = gState;
  if (QzWindowRef* pending = PendingActivationOf(n)) {
    QzWindowRef window = *pending;
    QzEventRecord r;
    r.what = kQzActivateEvent;
    r.message = uLONG(window);
    r.when = nexa::VSystem::GetCurrentTicks();
    r.modifiers = pending == &s.pendingActivate ? 129 : 128;
    if (take) {
      if (pending == &s.pendingActivate) s.lastPendingActivated = window;
      *pending = 0;
    }
    return VRefPtr<VQzEvent>::Adopt(new VQzEvent(r));
  }
  return nullptr;
}

bool IsWindowGone(VQzEvent* event) {
  const QzEventRecord& r = event->GetRecord();
  if (r.what == kQzActivateByNumber) return WM().GetNthManagedWindow(sLONG(r.message)) == 0;
  if (r.what == kQzUpdateEvent || r.what == kQzActivateEvent) return !WM().FindWindowState(QzWindowRef(r.message));
  return false;
}

VRefPtr<VQzEvent> TakeNextEvent(sLONG n, uWORD mask, bool take) {
  processinfo* p = EventRecord(n);
  if (!p) return nullptr;
  bool activates = EventMaskSelects(mask, kQzActivateEvent);
  bool updates = EventMaskSelects(mask, kQzUpdateEvent);
  for (;;) {
    VQzEvent* found = nullptr;
    VQzEventIterator it(*p->eventQueue, mask);
    while (VQzEvent* e = it.Next()) {
      if (take && (e->GetKind() == kQzUpdateEvent || e->GetKind() == kQzActivateEvent ||
                   e->GetKind() == kQzActivateByNumber) && IsWindowGone(e)) {
        it.RemoveCurrent();  // its window went before it was taken
        continue;
      }
      found = e;
      break;
    }
    if (found && IsInputKind(found->GetKind())) {
      if (activates) {
        if (VRefPtr<VQzEvent> a = PendingActivationEvent(n, take)) {
          if (take) p->lastWasUpdate = false;
          return a;
        }
      }
      if (updates && !p->lastWasUpdate) {
        if (VRefPtr<VQzEvent> u = MakeUpdateEvent(n)) {
          if (take) p->lastWasUpdate = true;
          return u;
        }
      }
    }
    if (found) {
      VRefPtr<VQzEvent> event(found);
      if (take) {
        p->eventQueue->Remove(found);
        p->lastWasUpdate = false;
      }
      return event;
    }
    VRefPtr<VQzEvent> made;
    if (activates) made = PendingActivationEvent(n, take);
    if (!made && updates) made = MakeUpdateEvent(n);
    if (take) p->lastWasUpdate = made && made->GetKind() == kQzUpdateEvent;
    return made;
  }
}

// Runs a direct message in process n: posted to its task when n waits on a value while
// accepting messages, else as its pending message while the processes run.
void ExecuteInProcess(sLONG n, nexa::VMessage* message) {
  VQzScheduler* s = VQzScheduler::Get();
  processinfo* p = s->GetRecord(n);
  if (p->watchedValue && p->messageWaitCount > 0) {
    message->PostToAndWaitExecutingMessages(p->task.Get());
    return;
  }
  p->pendingMessage.Set(message);
  message->ActivateContext(p->task.Get());
  bool inSection = GetMainTaskSectionDepth() == 0;
  sLONG category = inSection ? LeaveAccountedSection() : 0;
  s->RunUntilMessageDone(n);
  if (inSection) EnterAccountedSection(category);
}

void DrawNow(IQzProcessView* view, void* context, void* region) {
  VQzWindowState* state = WM().FindWindowState(view->GetWindow());
  if (state) ++state->drawingDepth;
  view->Draw(context, region);
  if (state) {
    --state->drawingDepth;
    state->needsUpdate = false;
  }
}

}  // namespace

// --- Update events ---------------------------------------------------------------------

VQzUpdateEvent::VQzUpdateEvent(sLONG windowNumber) : VQzEvent(kQzUpdateTag, kQzUpdateEvent), windowNumber(windowNumber) {
  GetRecord().message = uLONG(WM().GetNthManagedWindow(windowNumber));
}

bool VQzUpdateEvent::DoHandle() {
  VQzWindowState* state = WM().FindWindowState(WM().GetNthManagedWindow(windowNumber));
  if (!state) return true;
  if (state->formController && (state->drawingDepth > 0 || state->closing)) return false;
  state->needsUpdate = false;  // drawn by the form, or by the window manager
  return true;
}

void VMessageDirectDraw::DoExecute() { DrawNow(view, context, region); }

void VMessageDirectGrow::DoExecute() {
  if (gEventHooks.layoutWindow) gEventHooks.layoutWindow(window);
}

// --- State -----------------------------------------------------------------------------

void SetApplicationEventHooks(const QzApplicationEventHooks& hooks) { gEventHooks = hooks; }
void SetApplicationInBackground(bool background) { gState.background = background; }
bool IsApplicationInBackground() { return gState.background; }

void ResetProcessEventState() {
  bool hooks = gState.hooksInstalled;
  gState = EventState();
  gState.hooksInstalled = hooks;
}

// --- Posting ---------------------------------------------------------------------------

void PostCommandToProcess(sLONG n, uLONG code, sLONG value1, sLONG value2) {
  if (n == -1) n = GetFrontProcess(false);
  auto command = VRefPtr<VQzCommand>::Adopt(new VQzCommand(code, value1, value2, n));
  auto event = VRefPtr<VQzEvent>::Adopt(new VQzEvent(command.Get()));
  PostEventToProcess(event.Get(), n);
}

namespace {
InputEventObserver gInputObserver = nullptr;
}

void SetInputEventObserver(InputEventObserver observer) { gInputObserver = observer; }

void NotifyInputEvent(const QzEventRecord& record) {
  if (gInputObserver && (record.what == kQzMouseDown || record.what == kQzKeyDown)) gInputObserver(record);
}

sLONG PostEventToProcess(VQzEvent* event, sLONG n) {
  processinfo* p = EventRecord(n);
  if (event && p && p->eventQueue) EnqueueEvent(event, *p->eventQueue);
  return 0;
}

sLONG PostEventRecordToProcess(const QzEventRecord& record, sLONG n) {
  auto event = VRefPtr<VQzEvent>::Adopt(new VQzEvent(record));
  return PostEventToProcess(event.Get(), n);
}

sLONG PostNativeEventToProcess(OsType tag, const QzEventRecord* record, sLONG n) {
  if (!record) return 0;
  auto event = VRefPtr<VQzEvent>::Adopt(new VQzEvent(tag, *record));
  return PostEventToProcess(event.Get(), n);
}

void RouteEventToProcess(VQzEvent* event) {
  if (!event) return;
  FindWindowOfEvent(event);
  sLONG owner = WM().GetWindowProcess(event->GetWindow());
  if (owner != gState.capture) PostEventToProcess(event, owner);
}

sLONG ProcessForEvent(VQzEvent* event) {
  if (!event) return -1;
  FindWindowOfEvent(event);
  if (!event->GetWindow()) return GetFrontProcess(true);
  return WM().GetWindowProcess(event->GetWindow());
}

// --- Taking ----------------------------------------------------------------------------

namespace {

// A tip follows the mouse. A key or a wheel reaches it as a move where the pointer now is, so a
// tip whose area the pointer has left closes; none lets it time out.
void ForwardEventToTooltips(VQzEvent* event) {
  if (!event) {
    nexa::VToolTipsManager::ProcessEvent(nullptr);
    return;
  }
  const OsType tag = event->GetTag();
  if (tag != kQzKeyTag && tag != kQzMouseTag && tag != kQzWheelTag) return;
  nexa::VPoint at;
  nexa::VEventMgr::GetMousePosition(at);
  auto moved = VRefPtr<nexa::VMouseEvent>::Adopt(nexa::VMouseEvent::Create(nexa::kEventMouseMoved, at, 0, 0, 0));
  moved->SetGlobalPosition(at);
  nexa::VToolTipsManager::ProcessEvent(moved.Get());
}

}  // namespace

VRefPtr<VQzEvent> WaitNextProcessEvent(uLONG sleepTicks, uWORD mask) {
  VQzScheduler* s = VQzScheduler::Get();
  if (!s) return nullptr;
  for (;;) {
    processinfo* p = VQzScheduler::GetCurrentProcessRecord();
    if (!p) return nullptr;
    if (p->pauseRequested) {
      p->paused = true;
      s->Yield();
    }
    nexa::VTask::GetCurrent()->ExecuteMessages();
    p->currentEvent = nullptr;
    p->eventMask = mask;
    sLONG n = p->number;
    VRefPtr<VQzEvent> event = TakeNextEvent(n, mask, true);
    if (!event) {
      s->WaitForEvent(sleepTicks);
      event = TakeNextEvent(n, mask, true);
    }
    p->currentEvent = event;
    ForwardEventToTooltips(event.Get());
    if (!event) {
      if (gEventHooks.idle) gEventHooks.idle();
      return nullptr;
    }
    if (!event->HandleOnce()) return event;
    p->currentEvent = nullptr;
  }
}

VRefPtr<VQzEvent> TakeProcessEvent(uWORD mask) {
  processinfo* p = VQzScheduler::Get() ? VQzScheduler::GetCurrentProcessRecord() : nullptr;
  return p ? TakeNextEvent(p->number, mask, true) : nullptr;
}

bool HasEventForProcess(uWORD mask, sLONG n) {
  processinfo* p = EventRecord(n);
  if (!p) return false;
  if (mask == 0xFFFF && p->task->HasPendingMessages()) return true;
  // Asked at every round of every process waiting for an event, most with nothing queued: what
  // the look at the queue would make is told without making it.
  if (p->eventQueue->IsEmpty())
    return (EventMaskSelects(mask, kQzActivateEvent) && PendingActivationOf(n)) ||
           (EventMaskSelects(mask, kQzUpdateEvent) && WindowToUpdate(n));
  return TakeNextEvent(n, mask, false) != nullptr;
}

bool HasQueuedProcessInput() {
  VQzScheduler* s = VQzScheduler::Get();
  if (!s) return false;
  for (sLONG n = 0; n < s->GetSlotCount(); ++n) {
    processinfo* p = s->GetRecord(n);
    if (!p || !p->eventQueue) continue;
    for (sLONG i = 0; i < p->eventQueue->GetCount(); ++i) {
      VQzEvent* e = p->eventQueue->GetAt(i);
      const sWORD kind = e->GetKind();
      if (kind == kQzKeyDown || kind == kQzAutoKey || kind == kQzMouseDown) return true;
      if (e->GetToolboxEvent() && e->GetToolboxEvent()->GetKind() == nexa::kEventMouseWheel) return true;
    }
  }
  return false;
}

VQzEvent* GetProcessCurrentEvent(sLONG n) {
  processinfo* p = EventRecord(n);
  return p ? p->currentEvent.Get() : nullptr;
}

VQzEvent* GetCurrentEvent() { return GetProcessCurrentEvent(CurrentProcessNumber()); }

void SetCurrentEvent(VQzEvent* event) {
  if (processinfo* p = VQzScheduler::GetCurrentProcessRecord()) p->currentEvent.Set(event);
}

void FlushCurrentProcessInput() {
  processinfo* p = VQzScheduler::GetCurrentProcessRecord();
  if (!p) return;
  for (sLONG i = p->eventQueue->GetCount(); i-- > 0;) {
    VQzEvent* e = p->eventQueue->GetAt(i);
    if (IsInputKind(e->GetKind()) || e->GetKind() == kQzActivateByNumber) p->eventQueue->Remove(e);  // 38, 1 to 5
  }
  GetEventSource()->FlushEvents(62);
}

void TakeQueuedToolboxEvents(const std::function<bool(nexa::VEvent* event, bool& done)>& take) {
  processinfo* p = VQzScheduler::GetCurrentProcessRecord();
  if (!p) return;
  bool done = false;
  for (sLONG i = 0; i < p->eventQueue->GetCount() && !done;) {
    VRefPtr<VQzEvent> e(p->eventQueue->GetAt(i));
    nexa::VEvent* toolbox = e->GetToolboxEvent();
    if (toolbox && take(toolbox, done))
      p->eventQueue->Remove(e.Get());
    else
      ++i;
  }
}

void PurgeWindowEvents(QzWindowRef window) {
  if (WM().GetMouseWindow() == window) WM().SetMouseWindow(0);
  if (WM().GetFocusWindow() == window) WM().SetFocusWindow(0);
  ForgetActivationWindow(window);
  sLONG number = 0;
  if (VQzWindowState* state = WM().FindWindowState(window)) number = state->number;
  for (sLONG n = 0; n <= GetHighestProcessNumber(); ++n) {
    processinfo* p = EventRecord(n);
    if (!p) continue;
    for (sLONG i = p->eventQueue->GetCount(); i-- > 0;) {
      VQzEvent* e = p->eventQueue->GetAt(i);
      const QzEventRecord& r = e->GetRecord();
      bool forWindow = ((r.what == kQzUpdateEvent || r.what == kQzActivateEvent) && QzWindowRef(r.message) == window) ||
                       (r.what == kQzActivateByNumber && number && sLONG(r.message) == number);
      if (forWindow) p->eventQueue->Remove(e);
    }
  }
}

void ForgetActivationWindow(QzWindowRef window) {
  if (gState.pendingActivate == window) gState.pendingActivate = 0;
  if (gState.pendingDeactivate == window) gState.pendingDeactivate = 0;
  if (gState.lastPendingActivated == window) gState.lastPendingActivated = 0;
}

void SetEventCaptureProcess(sLONG n) { gState.capture = n; }
sLONG GetEventCaptureProcess() { return gState.capture; }

// --- Front process ---------------------------------------------------------------------

void SetFrontProcess(sLONG n) {
  if (gState.inSetFront) return;
  gState.inSetFront = true;
  if (n == -1) n = gState.defaultFront;
  processinfo* p = EventRecord(n);
  if (n != gState.front && p && !(p->taskUser && p->taskUser->IsBackground())) {
    p->GetMenuBar()->Install(n);
    gState.front = n;
  }
  gState.inSetFront = false;
}

void TrackFrontWindow() {
  VQzScheduler* s = VQzScheduler::Get();
  if (!s) return;
  QzWindowRef window = WM().GetFrontWindow();
  if (window != s->frontWindow || gState.front == -1) {
    s->frontWindow = window;
    ++s->frontChangeCount;
    s->backgroundSeen = gState.background;
    SetFrontProcess(WM().GetWindowProcess(window));
  } else if (s->backgroundSeen != gState.background) {
    s->backgroundSeen = gState.background;
    ++s->frontChangeCount;
  }
}

sLONG GetFrontProcess(bool refresh) {
  if (refresh || gState.front == -1) TrackFrontWindow();
  return gState.front;
}

sLONG CurrentFrontProcess() { return gState.front; }
void ClearFrontProcess() { gState.front = -1; }

bool IsCurrentProcessFront() {
  TrackFrontWindow();
  return gState.front == CurrentProcessNumber();
}

bool FrontChangedSinceLastAsked() {
  VQzScheduler* s = VQzScheduler::Get();
  processinfo* p = VQzScheduler::GetCurrentProcessRecord();
  if (!s || !p) return false;
  bool changed = s->frontChangeCount != p->lastFrontChangeSeen;
  p->lastFrontChangeSeen = s->frontChangeCount;
  return changed;
}

VQzMenuBar* GetProcessMenuBar(sLONG n) {
  processinfo* p = EventRecord(n);
  return p ? p->GetMenuBar() : nullptr;
}

void SetProcessMenuBar(sLONG n, VQzMenuBar* bar) {
  processinfo* p = EventRecord(n);
  if (!p || bar == p->menuBar) return;
  if (bar)
    RetainMenuBar(bar);
  else
    bar = new VQzMenuBar();
  VQzMenuBar* old = p->menuBar;
  p->menuBar = bar;
  if (old && old->IsInstalled()) bar->Install(n);
  ReleaseMenuBar(old);
}

// --- Drawing in the owning process -----------------------------------------------------

bool CanDrawInProcess(sLONG n, bool requireEmptyQueue) {
  VQzScheduler* s = VQzScheduler::Get();
  processinfo* p = EventRecord(n);
  if (!s || !p) return false;
  return !p->ioCounter && (!p->watchedValue || p->messageWaitCount > 0) && !p->pendingMessage &&
         (!p->paused || p->waitingForEvent) && !p->hidden && s->drawingSuspensionCount == 0 &&
         p->drawSuspendCount == 0 && (!requireEmptyQueue || p->eventQueue->IsEmpty());
}

bool DrawInOwnerProcess(IQzProcessView* view, void* deviceContext, void* region) {
  VQzScheduler* s = VQzScheduler::Get();
  if (!s || !view) return false;
  bool drawn = false;
  s->EnterExclusive(false);
  VQzWindowState* state = WM().FindWindowState(view->GetWindow());
  sLONG owner = state ? state->ownerProcess : -1;
  if (s->IsOnMainTask()) {
    if (state && !state->closing && s->drawingSuspensionCount == 0) {
      processinfo* main = s->GetRecord(0);
      if (view->DrawsAnywhere()) {
        DrawNow(view, deviceContext, region);
        drawn = true;
      } else if (owner == 0) {
        if (!main->ioCounter && !main->watchedValue && !main->hidden && main->drawSuspendCount == 0 &&
            (!main->paused || main->waitingForEvent)) {
          DrawNow(view, deviceContext, region);
          drawn = true;
        }
      } else if (owner > 0 && CanDrawInProcess(owner, false)) {
        ++s->drawingSuspensionCount;
        auto message = VRefPtr<VMessageDirectDraw>::Adopt(new VMessageDirectDraw(view, deviceContext, region));
        ExecuteInProcess(owner, message.Get());
        drawn = message->IsExecuted();
        --s->drawingSuspensionCount;
      }
    }
  } else if (owner >= 0 && owner == CurrentProcessNumber()) {
    DrawNow(view, deviceContext, region);
    drawn = true;
  }
  s->EnterExclusive(true);
  return drawn;
}

void GrowInOwnerProcess(QzWindowRef window) {
  VQzScheduler* s = VQzScheduler::Get();
  if (!s) return;
  sLONG owner = WM().GetWindowProcess(window);
  s->EnterExclusive(false);
  if (owner >= 0 && owner == CurrentProcessNumber()) {
    if (gEventHooks.layoutWindow) gEventHooks.layoutWindow(window);
  } else if (s->IsOnMainTask() && owner > 0) {
    processinfo* p = s->GetRecord(owner);
    if (p && !p->pendingMessage) {
      ++p->drawSuspendCount;
      auto message = VRefPtr<VMessageDirectGrow>::Adopt(new VMessageDirectGrow(window));
      if (p->watchedValue && p->messageWaitCount > 0)
        message->SendTo(p->task.Get());
      else
        ExecuteInProcess(owner, message.Get());
      if (processinfo* still = s->GetRecord(owner)) --still->drawSuspendCount;
    }
  }
  s->EnterExclusive(true);
}

void DropPendingMessage(sLONG n) {
  processinfo* p = EventRecord(n);
  if (p && !p->executingPendingMessage) p->pendingMessage = nullptr;
}

bool HasPendingMessage(sLONG n) {
  processinfo* p = EventRecord(n);
  return p && p->pendingMessage;
}

VRefPtr<VQzEvent> MakeUpdateEvent(sLONG n) {
  VQzWindowState* state = WindowToUpdate(n);
  return state ? VRefPtr<VQzEvent>::Adopt(new VQzUpdateEvent(state->number)) : nullptr;
}

void BeginWindowUpdate(QzWindowRef window) {
  VQzScheduler* s = VQzScheduler::Get();
  VQzWindowState* state = WM().FindWindowState(window);
  if (!s || !state) return;
  s->EnterExclusive(false);
  ++s->drawingSuspensionCount;
  ++state->updateDepth;
  state->needsUpdate = false;  // redrawn by the window manager
  --s->drawingSuspensionCount;
}

void EndWindowUpdate(QzWindowRef window) {
  VQzScheduler* s = VQzScheduler::Get();
  VQzWindowState* state = WM().FindWindowState(window);
  if (!s || !state) return;
  --state->updateDepth;
  s->EnterExclusive(true);
}

void InstallWindowHooks() {
  gState.hooksInstalled = true;
  VQzScheduler* s = VQzScheduler::Get();
  if (s && s->drawingSuspensionCount > 0) --s->drawingSuspensionCount;
}

void RemoveWindowHooks() {
  if (!gState.hooksInstalled) return;
  if (VQzScheduler* s = VQzScheduler::Get()) ++s->drawingSuspensionCount;
  gState.hooksInstalled = false;
}

bool AreWindowHooksInstalled() { return gState.hooksInstalled; }

// --- Fetching and dispatching ----------------------------------------------------------

bool DispatchNextEvent(uLONG sleepTicks) {
  VQzScheduler* s = VQzScheduler::Get();
  if (!s) return false;
  EnterAccountedSection(2);
  s->lastEventCheckTicks = nexa::VSystem::GetCurrentTicks();
  QzEventRecord r;
  bool fetched = GetEventSource()->GetNextEvent(sleepTicks, r);
  RelabelAccountedSection(5);
  LeaveAccountedSection();
  if (!fetched || r.what == kQzNullEvent) return fetched;
  if (r.what == kQzActivateEvent) {
    QzWindowRef window = QzWindowRef(r.message);
    if (r.modifiers & 1) {
      gState.lastActivated = window;
      if (gState.lastDeactivated == window) gState.lastDeactivated = 0;
    } else {
      if (gState.lastDeactivated == window) return fetched;  // already deactivated
      gState.lastDeactivated = window;
    }
  }
  NotifyInputEvent(r);
  auto event = VRefPtr<VQzEvent>::Adopt(new VQzEvent(r));
  TrackFrontWindow();
  sLONG target = TargetProcessOf(event.Get());
  processinfo* p = target >= 0 ? s->GetRecord(target) : nullptr;
  if (!p) {
    EnterAccountedSection(2);
    event->HandleOnce();
    LeaveAccountedSection();
    return true;
  }
  EnqueueEvent(event.Get(), *p->eventQueue);
  if (target != 0 && !p->pendingMessage && p->waitingForEvent) {
    s->SwitchToProcess(target);
    return fetched;
  }
  return false;
}
