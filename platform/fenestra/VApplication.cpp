#include "platform/fenestra/VApplication.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VSystemDragAndDrop.h"

#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowActivation.h"
#include "platform/winsys/VWindowServerBase.h"

namespace nexa {

namespace {

// The program's own dispatcher, below every other (null: none).
IEventDispatcher* gBaseDispatcher = nullptr;
// Put in front for a while, innermost last, each with the task that put it there and when.
struct PushedDispatcher {
  IEventDispatcher* dispatcher;
  VTaskID task;
  uLONG8 order;  // counts the pushes
};
std::vector<PushedDispatcher> gDispatchers;
uLONG8 gPushes = 0;
std::function<sLONG()> gIdleHook;
std::function<bool()> gUserPresence;
uLONG gModifiers = 0;
uLONG gButtonsDown = 0;   // bit n: button n held
sLONG gLastPressedButton = 0;
sLONG gLastPressClickCount = 0;
WindowID gLastPressWindow = 0;
VApplication::ModalWaitHook gModalWaitHook;
std::function<bool(VTaskID)> gModalLoopCanRun;
VApplication::HandToTaskHook gHandToTask;

// A task neither paused nor frozen (the one running now always can).
bool TaskCanRun(VTaskID task) { return !gModalLoopCanRun || task == VTask::GetCurrentID() || gModalLoopCanRun(task); }

constexpr size_t kNoEntry = size_t(-1);

// The position of the innermost entry below position end (exclusive) whose task can run
// (kNoEntry: none, the program's own dispatcher sees the events): a paused process's tracker
// would otherwise take every event of the program until it runs again.
size_t EntryBelow(size_t end) {
  for (size_t i = end; i-- > 0;)
    if (TaskCanRun(gDispatchers[i].task)) return i;
  return kNoEntry;
}
IEventDispatcher* DispatcherBelow(size_t end) {
  const size_t i = EntryBelow(end);
  return i == kNoEntry ? gBaseDispatcher : gDispatchers[i].dispatcher;
}
size_t FrontEntry() { return EntryBelow(gDispatchers.size()); }
IEventDispatcher* CurrentDispatcher() { return DispatcherBelow(gDispatchers.size()); }

// A modal loop under way; the ones parked by the wait hook are handed the events meanwhile.
struct ModalLoop {
  VTaskID task = 0;  // the fiber it runs on
  IEventDispatcher* dispatcher = nullptr;  // put in front for its time (menu tracking, a drag)
  bool parked = false;
  sLONG deliveries = 0;
  std::deque<WSEvent> inbox;
  // The windows its task had made when it started (its dialog among them).
  std::vector<WindowID> startedWith;
  // The last push of a dispatcher when it started (its own among them): those pushed since
  // come from what its handlers did.
  uLONG8 lastPushAtStart = 0;

  bool CanRun() const { return !gModalLoopCanRun || gModalLoopCanRun(task); }
  bool StartedWith(WindowID window) const {
    return std::find(startedWith.begin(), startedWith.end(), window) != startedWith.end();
  }
  // Of moves in a row only where the mouse went last counts: a loop kept from running (its
  // process paused) would otherwise gather every move made meanwhile. The presses and keys made
  // meanwhile all count, in order, once it runs again.
  void Deliver(const WSEvent& e) {
    if (e.type == EWSEventType::MouseMove && !inbox.empty()) {
      WSEvent& last = inbox.back();
      if (last.type == EWSEventType::MouseMove && last.window == e.window && last.modifiers == e.modifiers) {
        last = e;
        return;
      }
    }
    inbox.push_back(e);
  }
  void Wake() { deliveries = sLONG(uLONG(deliveries) + 1); }  // wraps, as its watcher expects
};
// In the order they started, the innermost last. Loops of different processes end in any order.
std::vector<ModalLoop*> gModalLoops;

// The innermost loop of a task.
ModalLoop* InnermostLoopOf(VTaskID task) {
  for (auto it = gModalLoops.rbegin(); it != gModalLoops.rend(); ++it)
    if ((*it)->task == task) return *it;
  return nullptr;
}

// The events the dispatchers in front see (HandleMouse, HandleKey).
bool IsSeenByDispatchers(EWSEventType type) {
  switch (type) {
    case EWSEventType::MouseDown:
    case EWSEventType::MouseUp:
    case EWSEventType::MouseMove:
    case EWSEventType::Wheel:
    case EWSEventType::KeyDown:
    case EWSEventType::KeyUp:
      return true;
    default:
      return false;
  }
}

// Where an event taken while loops are parked goes: to a loop, handed to the process of a task
// (the hand hook took it), or handled where it was taken.
struct Route {
  ModalLoop* loop = nullptr;
  bool handed = false;
};

// The mouse and the keys go to the task whose dispatcher sees them (its menu, a drag, a list
// left open in its form), as they would if it read the window server itself: a menu closes at a
// press elsewhere, and what the dispatcher then tells its owner (a list's choice, an object
// method) runs in the owner's process. Its parked loop takes them. When that task is neither the
// window's maker nor the main task they never go to another process's loop: they wait in that
// task's busy loop when the dispatcher was in front before the loop began; else the hand hook
// gives them to the task's process (a form waits for its events in its process's queue), or,
// with none, they are handled where taken.
// A window's events go to the parked loop of the task that made it, so that its handlers run in
// their own process; they wait there while that loop cannot run. While that loop is busy in a
// handler that yields (a delay, a call to another process), the events of the windows it started
// with wait for it there too: its dialog must not be entered again from another fiber. The
// windows that handler opened since (a form that waits for its own events through its process's
// queue) are handled as if the task had no loop. The windows of the main task and of no task go
// to the innermost loop that can run: the main task is not waiting for them here (it waits in the
// scheduler), and the modal window in front is what the person answers meanwhile.
Route RouteEvent(const WSEvent& e) {
  const VTaskID maker = VWindow::FindByNativeWindow(e.window).GetMakerTask();
  const VTask* main = VTask::GetMain();
  const VTaskID mainTask = main ? main->GetID() : 0;
  if (const size_t front = FrontEntry(); front != kNoEntry && IsSeenByDispatchers(e.type)) {
    const PushedDispatcher& entry = gDispatchers[front];
    ModalLoop* loop = InnermostLoopOf(entry.task);
    if (loop && loop->parked && loop->CanRun()) return {loop};
    if (entry.task != mainTask && entry.task != maker) {
      if (loop && entry.order <= loop->lastPushAtStart) return {loop};
      if (entry.task != VTask::GetCurrentID() && gHandToTask && gHandToTask(entry.task, e)) return {nullptr, true};
      return {};
    }
    // On a window of its own, from a task with no loop (its form waits for its events in its
    // process's queue): what its dispatcher sees runs in its process all the same.
    if (entry.task != mainTask && !loop && entry.task != VTask::GetCurrentID() && gHandToTask &&
        gHandToTask(entry.task, e))
      return {nullptr, true};
  }
  if (maker != 0 && maker != mainTask) {
    if (ModalLoop* loop = InnermostLoopOf(maker); loop && (loop->parked || loop->StartedWith(e.window))) return {loop};
    return {};
  }
  for (auto it = gModalLoops.rbegin(); it != gModalLoops.rend(); ++it)
    if ((*it)->parked && (*it)->CanRun()) return {*it};
  return {};
}

// Whether the window's maker is a task that cannot run now (paused, frozen).
bool IsMadeByStalledTask(const VWindow& window) {
  if (!gModalLoopCanRun) return false;
  const VTaskID maker = window.GetMakerTask();
  return maker != 0 && !TaskCanRun(maker);
}

// A mouse event for a window of a task that cannot run, though the mouse is not over it (the
// open menu of a paused process holds the mouse), is for the window under the mouse: the
// holder would keep every click until its process runs again, and nothing else could be
// clicked meanwhile.
void TakeFromStalledCapture(WSEvent& e) {
  if (!gModalLoopCanRun || !e.window) return;
  if (e.type != EWSEventType::MouseDown && e.type != EWSEventType::MouseUp && e.type != EWSEventType::MouseMove &&
      e.type != EWSEventType::Wheel)
    return;
  const VWindow holder = VWindow::FindByNativeWindow(e.window);
  if (!IsMadeByStalledTask(holder)) return;
  const VPoint global(e.globalX, e.globalY);
  if (holder.GetBounds().HitTest(global)) return;
  VWindow under = VWindowMgr::Get()->FindWindowByHit(global);
  if (under.IsNull()) return;
  const VRect bounds = under.GetBounds();
  e.window = under.GetNativeWindow();
  e.x = e.globalX - sLONG(bounds.GetX());
  e.y = e.globalY - sLONG(bounds.GetY());
}

// Takes what the window server has: waits at most timeoutMs for the first event, then takes
// those queued behind it; false when none came.
// Those queued are not taken once stop answers true.
template <typename Sink>
bool TakeServerEvents(IWindowServer* server, sLONG timeoutMs, Sink&& sink,
                      const std::function<bool()>& stop = nullptr) {
  WSEvent e;
  if (!server->WaitEvent(e, timeoutMs)) {
    // Nothing came: a tip that has shown long enough goes.
    VToolTipsManager::ProcessEvent(nullptr);
    return false;
  }
  do {
    TakeFromStalledCapture(e);
    sink(e);
  } while (GetWindowServer() == server && !(stop && stop()) && server->WaitEvent(e, 0));
  return true;
}

void HandleMouse(const WSEvent& e) {
  VRefPtr<VMouseEvent> event = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::CreateFrom(e));
  VToolTipsManager::ProcessEvent(event.Get());
  if (IEventDispatcher* d = CurrentDispatcher(); d && d->DispatchEvent(event.Get())) return;
  VWindow window = VWindow::FindByNativeWindow(e.window);
  VRefPtr<VContentView> content(window.GetContentView());
  if (!content) return;
  const VPoint pos(e.x, e.y);
  VRefPtr<VFrame> hit(content->HitTest(pos));
  VRefPtr<VFrame> tracking(window.GetTrackingFrame());
  auto local = [&pos](VFrame* frame) {
    VPoint p = pos;
    frame->HwndToFrame(p);
    return p;
  };
  IWindowServer* server = GetWindowServer();
  switch (e.type) {
    case EWSEventType::MouseDown:
      if (!hit) return;
      window.SetTrackingFrame(hit.Get());
      // A press taken from a stalled holder of the mouse (TakeFromStalledCapture) leaves it the
      // capture: its menu would otherwise no longer hear a press outside the program's windows
      // once its process runs again. Any other capture left behind is taken over.
      if (server) {
        const WindowID holder = server->GetMouseCapture();
        if (holder == 0 || holder == e.window || !IsMadeByStalledTask(VWindow::FindByNativeWindow(holder)))
          server->CaptureMouse(e.window);
      }
      if (hit->AcceptsFocus()) hit->TakeFocus();
      hit->MouseDown(local(hit.Get()), event.Get());
      return;
    case EWSEventType::MouseUp: {
      VFrame* target = tracking ? tracking.Get() : hit.Get();
      window.SetTrackingFrame(nullptr);
      if (server && server->GetMouseCapture() == e.window) server->ReleaseMouse();
      if (target) target->DoMouseUp(local(target), event.Get());
      return;
    }
    case EWSEventType::MouseMove: {
      if (tracking) {
        tracking->DoMouseMoved(local(tracking.Get()), event.Get());
        return;
      }
      VRefPtr<VFrame> over(window.GetMouseFrame());
      if (over != hit) {
        if (over) over->DoMouseLeave();
        window.SetMouseFrame(hit.Get());
        if (hit) hit->DoMouseEnter(local(hit.Get()));
      }
      if (hit) {
        if (server) server->SetCursor(e.window, hit->GetCursorID());
        hit->DoMouseMoved(local(hit.Get()), event.Get());
      }
      return;
    }
    case EWSEventType::Wheel:
      if (hit) hit->MouseWheel(event.Get());
      return;
    default:
      return;
  }
}

void HandleKey(const WSEvent& e) {
  VRefPtr<VKeyEvent> event = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::CreateFrom(e));
  VToolTipsManager::ProcessEvent(event.Get());
  if (IEventDispatcher* d = CurrentDispatcher(); d && d->DispatchEvent(event.Get())) return;
  if (!event->IsKeyDown()) return;
  VWindow window = VWindow::FindByNativeWindow(e.window);
  // The shortcuts of the window's menu bar come before its views.
  if (VMenuBar* bar = VMenuBar::FindInWindow(window); bar && bar->IsVisible() && bar->DoShortcut(event.Get())) return;
  VRefPtr<VFrame> target(window.GetFocusFrame());
  if (!target) target = VRefPtr<VFrame>(window.GetContentView());
  if (target) target->DispatchKey(event.Get());
}

}  // namespace

VApplication::VApplication() = default;
VApplication::~VApplication() = default;
VApplication* VApplication::Get() { return dynamic_cast<VApplication*>(VProcess::Get()); }
bool VApplication::Init() { return VProcess::Init(); }

void VApplication::SetEventDispatcher(IEventDispatcher* dispatcher) { gBaseDispatcher = dispatcher; }
IEventDispatcher* VApplication::GetEventDispatcher() { return CurrentDispatcher(); }

void VApplication::PushEventDispatcher(IEventDispatcher* dispatcher) {
  if (dispatcher) gDispatchers.push_back({dispatcher, VTask::GetCurrentID(), ++gPushes});
}

namespace {

// The innermost entry of the dispatcher, that of the running task first: one dispatcher object
// put in front by two processes (each for its own time) is taken away, or passes its events
// on, from the entry of the process it runs for. No dispatcher of the program is in front for
// two processes at once today (each debugger stop has keys of its own); a shared one would
// otherwise take away the other process's entry. kNoEntry: not in front.
size_t FindPushed(const IEventDispatcher* dispatcher) {
  const VTaskID current = VTask::GetCurrentID();
  size_t any = kNoEntry;
  for (size_t i = gDispatchers.size(); i-- > 0;) {
    if (gDispatchers[i].dispatcher != dispatcher) continue;
    if (gDispatchers[i].task == current) return i;
    if (any == kNoEntry) any = i;
  }
  return any;
}

}  // namespace

void VApplication::RemoveEventDispatcher(IEventDispatcher* dispatcher) {
  if (const size_t i = FindPushed(dispatcher); i != kNoEntry) gDispatchers.erase(gDispatchers.begin() + std::ptrdiff_t(i));
}

bool VApplication::PassEventBelow(const IEventDispatcher* from, VEvent* event) {
  const size_t i = FindPushed(from);
  if (i == kNoEntry) return false;
  // Below its own entry, the same object pushed again further down (by another process, as a
  // shared dispatcher would be) is skipped: it would only hand the event back here.
  for (size_t end = i;;) {
    const size_t below = EntryBelow(end);
    if (below == kNoEntry) return gBaseDispatcher && gBaseDispatcher != from && gBaseDispatcher->DispatchEvent(event);
    if (gDispatchers[below].dispatcher != from) return gDispatchers[below].dispatcher->DispatchEvent(event);
    end = below;
  }
}

namespace {

bool IsOutsideDrag(EWSEventType type) {
  return type == EWSEventType::OutsideDragEnter || type == EWSEventType::OutsideDragOver ||
         type == EWSEventType::OutsideDragLeave || type == EWSEventType::OutsideDrop;
}

// What VEventMgr tells of the modifiers and the buttons, as of the event handled now.
void NoteInputState(const WSEvent& e) {
  if (e.type != EWSEventType::Activated && e.type != EWSEventType::Deactivated && e.type != EWSEventType::Resized &&
      e.type != EWSEventType::CloseRequest && !IsOutsideDrag(e.type))
    gModifiers = e.modifiers;
  if (e.type == EWSEventType::MouseDown && e.button > 0 && e.button < 32) {
    gButtonsDown |= 1u << e.button;
    gLastPressedButton = e.button;
    gLastPressClickCount = e.clickCount;
    gLastPressWindow = e.window;
  } else if (e.type == EWSEventType::MouseUp && e.button > 0 && e.button < 32) {
    gButtonsDown &= ~(1u << e.button);
  }
}

}  // namespace

void VApplication::SetHandToTaskHook(HandToTaskHook hook) { gHandToTask = std::move(hook); }

bool VApplication::HandleHandedEvent(const WSEvent& e) {
  const size_t front = FrontEntry();
  // Its dispatcher went meanwhile (the list closed at an earlier press): the rest of the event
  // is another task's window's, which is not to be handled from here.
  if (front == kNoEntry || gDispatchers[front].task != VTask::GetCurrentID() || !IsSeenByDispatchers(e.type))
    return false;
  IEventDispatcher* dispatcher = gDispatchers[front].dispatcher;
  bool taken = false;
  if (e.type == EWSEventType::KeyDown || e.type == EWSEventType::KeyUp) {
    VRefPtr<VKeyEvent> event = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::CreateFrom(e));
    taken = dispatcher->DispatchEvent(event.Get());
  } else {
    VRefPtr<VMouseEvent> event = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::CreateFrom(e));
    taken = dispatcher->DispatchEvent(event.Get());
  }
  VWindowMgr::Get()->UpdateAll();
  // What it did may be what a loop waits for.
  WakeModalLoops();
  return taken;
}

namespace {

std::vector<const std::vector<WindowID>*> gModalBehind;
std::vector<VTaskID> gHeldByEveryModal;

bool IsInput(EWSEventType type) {
  switch (type) {
    case EWSEventType::MouseDown:
    case EWSEventType::Wheel:
    case EWSEventType::KeyDown:
    case EWSEventType::KeyUp:
    case EWSEventType::CloseRequest:
      return true;
    default:
      return false;
  }
}

}  // namespace

StModalWindow::StModalWindow(WindowID window) {
  const VTaskID maker = VWindow::FindByNativeWindow(window).GetMakerTask();
  const auto held = [maker](VTaskID task) {
    return task == maker || std::find(gHeldByEveryModal.begin(), gHeldByEveryModal.end(), task) != gHeldByEveryModal.end();
  };
  std::vector<VWindow> windows;
  if (VWindowMgr* mgr = VWindowMgr::Get()) mgr->GetWindows(windows);
  for (const VWindow& w : windows)
    if (w.GetNativeWindow() != window && held(w.GetMakerTask())) fBehind.push_back(w.GetNativeWindow());
  gModalBehind.push_back(&fBehind);
}

void StModalWindow::SetHeldByEveryModalWindow(VTaskID task, bool held) {
  std::erase(gHeldByEveryModal, task);
  if (held) gHeldByEveryModal.push_back(task);
}

StModalWindow::~StModalWindow() { std::erase(gModalBehind, &fBehind); }

bool StModalWindow::IsBehindModalWindow(WindowID window) {
  return std::any_of(gModalBehind.begin(), gModalBehind.end(), [window](const std::vector<WindowID>* behind) {
    return std::find(behind->begin(), behind->end(), window) != behind->end();
  });
}

void VApplication::HandleWindowEvent(const WSEvent& e) {
  NoteInputState(e);
  if (IsInput(e.type) && StModalWindow::IsBehindModalWindow(e.window)) return;
  if (IsOutsideDrag(e.type)) {
    VSystemDragAndDrop::HandleOutsideDrag(e);
    return;
  }
  switch (e.type) {
    case EWSEventType::MouseDown:
    case EWSEventType::MouseUp:
    case EWSEventType::MouseMove:
    case EWSEventType::Wheel:
      HandleMouse(e);
      return;
    case EWSEventType::MouseLeave: {
      VWindow window = VWindow::FindByNativeWindow(e.window);
      VRefPtr<VFrame> over(window.GetMouseFrame());
      window.SetMouseFrame(nullptr);
      if (over) over->DoMouseLeave();
      return;
    }
    case EWSEventType::KeyDown:
    case EWSEventType::KeyUp:
      HandleKey(e);
      return;
    case EWSEventType::Composition: {
      // What an input method composes shows in the frame that has the keyboard.
      VWindow window = VWindow::FindByNativeWindow(e.window);
      VRefPtr<VFrame> target(window.GetFocusFrame());
      // A window whose content hands the keys out itself (a form) hands this out too.
      if (!target) target = VRefPtr<VFrame>(window.GetContentView());
      if (target) target->DoComposition(VString(e.text.c_str()), e.x);
      return;
    }
    case EWSEventType::CloseRequest: {
      VWindow window = VWindow::FindByNativeWindow(e.window);
      window.HandleCloseRequest();
      return;
    }
    case EWSEventType::Activated:
    case EWSEventType::Deactivated: {
      NotifyWindowActivation(e.window, e.type == EWSEventType::Activated);
      return;
    }
    case EWSEventType::Resized: {
      VWindow window = VWindow::FindByNativeWindow(e.window);
      if (VContentView* content = window.GetContentView()) content->SetSize(e.width, e.height);
      window.Invalidate();
      return;
    }
    default:
      return;
  }
}

bool VApplication::ProcessWindowEvents(sLONG timeoutMs) {
  IWindowServer* server = GetWindowServer();
  if (!server) return false;
  VWindowMgr::Get()->UpdateAll();
  const bool handled = TakeServerEvents(server, timeoutMs, [](const WSEvent& e) { HandleWindowEvent(e); });
  VWindowMgr::Get()->UpdateAll();
  return handled;
}

void VApplication::RunModalLoop(const std::function<bool()>& done, IEventDispatcher* dispatcher, sLONG waitMs) {
  RunLoop(done, dispatcher, nullptr, waitMs, false);
}

void VApplication::RunTrackingLoop(const std::function<bool()>& done, IEventDispatcher* dispatcher,
                                   const std::function<void()>& idle, sLONG waitMs) {
  RunLoop(done, dispatcher, idle, waitMs, true);
}

void VApplication::RunLoop(const std::function<bool()>& done, IEventDispatcher* dispatcher,
                           const std::function<void()>& idle, sLONG waitMs, bool stopOnceDone) {
  ModalLoop loop;
  loop.task = VTask::GetCurrentID();
  loop.dispatcher = dispatcher;
  {
    std::vector<VWindow> windows;
    VWindowMgr::Get()->GetWindows(windows);
    for (const VWindow& w : windows)
      if (w.GetMakerTask() == loop.task) loop.startedWith.push_back(w.GetNativeWindow());
  }
  // Started by a handler of the loop around it on this fiber: what that loop was still to handle
  // comes after the event that started this one (the release of its click), and this loop is
  // now the one to handle it.
  if (ModalLoop* enclosing = InnermostLoopOf(loop.task)) std::swap(loop.inbox, enclosing->inbox);
  gModalLoops.push_back(&loop);
  PushEventDispatcher(dispatcher);
  loop.lastPushAtStart = gPushes;
  struct Ended {
    ModalLoop* loop;
    ~Ended() {
      RemoveEventDispatcher(loop->dispatcher);
      // Gone already when the wait hook was taken away meanwhile.
      if (auto it = std::find(gModalLoops.begin(), gModalLoops.end(), loop); it != gModalLoops.end()) gModalLoops.erase(it);
      // Left unhandled (the loop was left by an error): the loop around it on this fiber takes it.
      if (ModalLoop* enclosing = InnermostLoopOf(loop->task))
        enclosing->inbox.insert(enclosing->inbox.begin(), loop->inbox.begin(), loop->inbox.end());
      // Whoever waited behind this loop looks again.
      VApplication::WakeModalLoops();
    }
  } ended{&loop};
  // Handed over while parked: handled here, one at a time (a handler may start a loop of its
  // own, which then takes the rest).
  auto handleInbox = [&loop, &done, stopOnceDone] {
    bool handled = false;
    // What is left once done goes to the loop around it (Ended).
    while (!loop.inbox.empty() && GetWindowServer() && !(stopOnceDone && done())) {
      const WSEvent e = std::move(loop.inbox.front());
      loop.inbox.pop_front();
      HandleWindowEvent(e);
      handled = true;
    }
    if (!handled) return;
    VWindowMgr::Get()->UpdateAll();
    // What they did may be what other loops wait for.
    WakeModalLoops();
  };
  while (!done() && GetWindowServer()) {
    VWindowMgr::Get()->UpdateAll();
    if (!loop.inbox.empty()) {
      handleInbox();
      continue;
    }
    if (gModalWaitHook) {
      auto hook = gModalWaitHook;
      loop.parked = true;
      const sLONG before = loop.deliveries;
      const EModalWait wait = hook(loop.deliveries, loop.deliveries, waitMs);
      loop.parked = false;
      if (wait == EModalWait::kWaited && idle && loop.deliveries == before && loop.inbox.empty() && !done()) idle();
      handleInbox();
      if (wait == EModalWait::kStop) break;
      if (wait == EModalWait::kWaited) continue;
    }
    const sLONG timeout = ShortenByIdleHook(waitMs);
    if (done()) break;
    IWindowServer* server = GetWindowServer();
    if (!server) break;
    VWindowMgr::Get()->UpdateAll();
    const bool handled = TakeServerEvents(server, timeout, [](const WSEvent& e) { HandleWindowEvent(e); },
                                          stopOnceDone ? done : std::function<bool()>());
    VWindowMgr::Get()->UpdateAll();
    if (!handled && idle && !done()) idle();
  }
}

void VApplication::SetModalWaitHook(ModalWaitHook hook, std::function<bool(VTaskID)> canRun) {
  gModalWaitHook = std::move(hook);
  gModalLoopCanRun = gModalWaitHook ? std::move(canRun) : nullptr;
  if (gModalWaitHook) return;
  // The loops still parked are never to be woken by that hook again (their processes end
  // unfinished): nothing is handed to them any more, and their trackers, on stacks that go with
  // those processes, see no event.
  for (ModalLoop* loop : gModalLoops) {
    loop->parked = false;
    RemoveEventDispatcher(loop->dispatcher);
  }
  gModalLoops.clear();
}

bool VApplication::DispatchWindowEvents(sLONG timeoutMs) {
  // A loop busy in a handler keeps its windows' events too, and another task's dispatcher in
  // front what it sees (RouteEvent).
  const size_t front = FrontEntry();
  const bool otherInFront = front != kNoEntry && gDispatchers[front].task != VTask::GetCurrentID();
  if (gModalLoops.empty() && !otherInFront) return ProcessWindowEvents(timeoutMs);
  IWindowServer* server = GetWindowServer();
  if (!server) return false;
  VWindowMgr::Get()->UpdateAll();
  std::vector<ModalLoop*> given;
  bool handledHere = false;
  const bool taken = TakeServerEvents(server, timeoutMs, [&](const WSEvent& e) {
    const Route route = RouteEvent(e);
    if (ModalLoop* loop = route.loop) {
      loop->Deliver(e);
      if (std::find(given.begin(), given.end(), loop) == given.end()) given.push_back(loop);
    } else if (route.handed) {
      // Noted as it is taken, as for the events posted to a form's process: a press handled
      // there already sees its release come, and its process may take that release from its
      // queue without handling it.
      NoteInputState(e);
    } else {
      HandleWindowEvent(e);
      handledHere = true;
    }
  });
  for (ModalLoop* loop : given) loop->Wake();
  if (handledHere) {
    VWindowMgr::Get()->UpdateAll();
    WakeModalLoops();
  }
  return taken;
}

bool VApplication::HasUnhandledModalEvents() {
  // Not those of another process's loop busy in a handler: they wait for the handler, which
  // may itself wait for what the person (or the event script) does next. Those of this fiber's
  // loops are handled next (by the loop a handler starts, or once it returns).
  const VTaskID current = VTask::GetCurrentID();
  return std::any_of(gModalLoops.begin(), gModalLoops.end(), [current](const ModalLoop* l) {
    return !l->inbox.empty() && (l->parked || l->task == current) && l->CanRun();
  });
}

bool VApplication::HoldsInputBesides(WindowID window) {
  const ModalLoop* loop = InnermostLoopOf(VTask::GetCurrentID());
  return loop && std::any_of(loop->inbox.begin(), loop->inbox.end(), [window](const WSEvent& e) {
           return e.window != window && (e.type == EWSEventType::KeyDown || e.type == EWSEventType::MouseDown ||
                                         e.type == EWSEventType::CloseRequest);
         });
}

WindowID VApplication::GetLastPressWindow() { return gLastPressWindow; }

namespace {

// The parked loops of the task (0: of every task) look again.
void WakeParkedLoops(VTaskID task) {
  for (ModalLoop* loop : gModalLoops)
    if (loop->parked && (task == 0 || loop->task == task)) loop->Wake();
}

}  // namespace

bool VApplication::HasParkedModalLoops() {
  return std::any_of(gModalLoops.begin(), gModalLoops.end(), [](const ModalLoop* l) { return l->parked; });
}

void VApplication::WakeModalLoops() { WakeParkedLoops(0); }
void VApplication::WakeModalLoopsOf(VTaskID task) {
  if (task != 0) WakeParkedLoops(task);
}

void VApplication::SetIdleHook(std::function<sLONG()> hook) { gIdleHook = std::move(hook); }

std::function<bool()> VApplication::SetUserPresence(std::function<bool()> present) {
  std::swap(gUserPresence, present);
  return present;
}

bool VApplication::RunModalWhileSomeoneActs(const std::function<bool()>& done, const std::function<bool()>& present,
                                            IEventDispatcher* dispatcher, sLONG waitMs) {
  const std::function<bool()> someone = present ? present : gUserPresence;
  auto nobodyLeft = [&] {
    if (someone && someone()) return false;
    IWindowServer* server = GetWindowServer();
    if (!server) return true;
    server->Sync();
    return !server->HasPendingEvents() && !HasUnhandledModalEvents();
  };
  if (done()) return true;
  if (nobodyLeft()) return false;
  RunModalLoop([&] { return done() || nobodyLeft(); }, dispatcher, waitMs);
  return done();
}

sLONG VApplication::RunIdleHook() {
  if (!gIdleHook) return -1;
  auto hook = gIdleHook;
  return hook();
}

sLONG VApplication::ShortenByIdleHook(sLONG timeoutMs) {
  IWindowServer* server = GetWindowServer();
  if (server && server->HasPendingEvents()) return timeoutMs;
  const sLONG next = RunIdleHook();
  return next >= 0 && next < timeoutMs ? next : timeoutMs;
}

void VEventMgr::GetMousePosition(VPoint& global) {
  IWindowServer* server = GetWindowServer();
  global = server ? server->GetPointerPosition() : VPoint();
}

bool VEventMgr::IsShiftKeyDown() { return gModifiers & kWSModShift; }
bool VEventMgr::IsControlKeyDown() { return gModifiers & kWSModControl; }
bool VEventMgr::IsAlternateKeyDown() { return gModifiers & kWSModAlt; }
uLONG VEventMgr::GetCurrentModifiers() { return gModifiers; }
bool VEventMgr::IsButtonDown(sLONG button) { return button > 0 && button < 32 && (gButtonsDown & (1u << button)); }
bool VEventMgr::IsButtonStillDown(sLONG button) {
  if (!IsButtonDown(button)) return false;
  const auto isRelease = [button](const WSEvent& e) { return e.type == EWSEventType::MouseUp && e.button == button; };
  for (const ModalLoop* loop : gModalLoops)
    if (std::any_of(loop->inbox.begin(), loop->inbox.end(), isRelease)) return false;
  IWindowServer* server = GetWindowServer();
  if (!server) return true;
  server->Sync();
  return !server->IsButtonReleaseQueued(1u << button);
}

sLONG VEventMgr::GetLastPressedButton() { return gLastPressedButton; }
sLONG VEventMgr::GetLastPressClickCount() { return gLastPressClickCount; }
uLONG8 VEventMgr::GetDoubleClickTime() { return VWindowServerBase::kDoubleClickMs; }

}  // namespace nexa
