#pragma once
// The toolbox's application: a process with a run loop of its own, and the loop that turns the
// window server's events into the toolbox's and hands them out.
#include <functional>
#include <vector>

#include "platform/fenestra/VEvent.h"
#include "platform/fundus/VProcess.h"
#include "platform/fundus/VTask.h"

namespace nexa {

class VApplication : public VProcess {
 public:
  VApplication();
  ~VApplication() override;
  static VApplication* Get();
  bool Init() override;

  // The dispatchers see every mouse and key event before the windows (not owned). The program's
  // own one (Set; null for none) is at the bottom. Above it come those put in front for a while
  // (an open list, a drag, a modal loop's tracker), each taken away by identity, whichever ended
  // first. The innermost one whose task can run sees the events (Get): the open menu of a paused
  // process does not take the others' input meanwhile.
  static void SetEventDispatcher(IEventDispatcher* dispatcher);
  static IEventDispatcher* GetEventDispatcher();
  static void PushEventDispatcher(IEventDispatcher* dispatcher);
  static void RemoveEventDispatcher(IEventDispatcher* dispatcher);
  // Offers an event a dispatcher in front did not take to the one it stands before (the next one
  // down that can run); false when none takes it, or when the dispatcher is not in front at all.
  static bool PassEventBelow(const IEventDispatcher* from, VEvent* event);

  // Waits at most timeoutMs for the window server, handles every event that came and updates
  // the windows; true when an event was handled. Without a window server it only waits.
  static bool ProcessWindowEvents(sLONG timeoutMs);
  // One event of the window server: offered to the dispatcher, else taken to the window and the
  // frame under the mouse (or tracking it, or having the focus for keys).
  static void HandleWindowEvent(const WSEvent& event);
  // Handles events until done answers true (a modal window's loop). A dispatcher given (menu
  // tracking, a drag) sees the events first while the loop runs, and its loop takes every event
  // of the window server meanwhile, whichever window it is for.
  // done is asked again at least every waitMs.
  static void RunModalLoop(const std::function<bool()>& done, IEventDispatcher* dispatcher = nullptr,
                           sLONG waitMs = 1000);
  // A mouse tracker's modal loop (a drag from a press to its release): as RunModalLoop, but once
  // done it takes no further event, so that what came after (the next click) is the enclosing
  // loop's; idle runs whenever waitMs passed without an event (auto-scroll).
  static void RunTrackingLoop(const std::function<bool()>& done, IEventDispatcher* dispatcher,
                              const std::function<void()>& idle, sLONG waitMs);
  // How a modal loop waits for window events. A program running several processes on this
  // thread parks the loop through its scheduler, so that the others go on meanwhile, until
  // events were handed to it (deliveries moved from seen) or timeoutMs passed (kWaited); the loop
  // then handles them on its own fiber, where its windows' handlers expect to run. kWaitHere: the
  // loop waits on the window server itself. kStop: its process is being stopped, and the loop
  // ends as when nobody is left to act. None installed: it always waits itself.
  // canRun tells whether the loop of a task would run if woken (its process is neither paused
  // nor frozen); none: every loop can.
  enum class EModalWait { kWaitHere, kWaited, kStop };
  using ModalWaitHook = std::function<EModalWait(const sLONG& deliveries, sLONG seen, sLONG timeoutMs)>;
  static void SetModalWaitHook(ModalWaitHook hook, std::function<bool(VTaskID task)> canRun = nullptr);
  // The scheduler's wait on the window server: as ProcessWindowEvents, but while modal loops are
  // parked the events taken are handed to them instead of being handled here: the mouse and the
  // keys to the task whose dispatcher sees them (its loop, else its process through the hand
  // hook, when it is not the window's maker), else to the loop of the task that made the event's
  // window (kept for it while it cannot run, or while it is busy in a handler when the window is
  // one it started with), else to the innermost parked loop that can run; with none of these,
  // the event is handled here.
  static bool DispatchWindowEvents(sLONG timeoutMs);
  // How a mouse or key event reaches a task whose dispatcher sees it (in front, a list left open
  // in a form that waits for its process's events) while that task has no loop to take it: a
  // program running several processes on this thread gives it to the task's process, which
  // hands it to HandleHandedEvent once it takes it. True when it was given; none installed, or
  // false: the event is handled where it was taken.
  using HandToTaskHook = std::function<bool(VTaskID task, const WSEvent& event)>;
  static void SetHandToTaskHook(HandToTaskHook hook);
  // An event handed to the running task by that hook, to the dispatcher of the task in front;
  // dropped when that is no longer one of this task's (false, as when the dispatcher does not
  // take it): the window the event is for is another task's.
  static bool HandleHandedEvent(const WSEvent& event);
  // Whether a modal loop that can run holds events it has not handled yet (another process's
  // loop busy in a handler aside): what the windows show is not yet what those events make of
  // them.
  static bool HasUnhandledModalEvents();
  // Whether the innermost modal loop of the running task holds a key, a press or a close request
  // for a window other than that one: they wait for the handler running now to return, which a
  // loop of the handler's own (a list dropped down) keeps from happening.
  static bool HoldsInputBesides(WindowID window);
  // The window of the last press handled.
  static WindowID GetLastPressWindow();
  // Has the parked modal loops look whether they are done (a window closed, a tracking
  // cancelled, by someone else than their own events).
  static void WakeModalLoops();
  // Only those of the task (its process was asked to stop).
  static void WakeModalLoopsOf(VTaskID task);
  // Whether any modal loop is parked (there is someone to wake).
  static bool HasParkedModalLoops();
  // Called when the window server has nothing queued, before a wait (event scripts play their
  // next action here); answers the longest wait before it wants to be called again, negative
  // when it has nothing more to do.
  static void SetIdleHook(std::function<sLONG()> hook);
  static sLONG RunIdleHook();
  // The wait before the next look at the window server: timeoutMs, less when the window server
  // has nothing queued and the idle hook, run now, wants to run sooner.
  static sLONG ShortenByIdleHook(sLONG timeoutMs);

  // Whether someone (a person at a display, an event script) may still act on a modal window;
  // none installed: nobody. Answers the one installed before.
  static std::function<bool()> SetUserPresence(std::function<bool()> present);
  // A modal window's loop: until done answers true, or, once what was given to the window server
  // is handled, nobody is left to act (present, else the installed presence). False when it
  // ended for want of anyone: the window takes its default answer.
  // A dispatcher given sees the events first meanwhile, as RunModalLoop's; done is asked again at
  // least every waitMs.
  static bool RunModalWhileSomeoneActs(const std::function<bool()>& done, const std::function<bool()>& present = nullptr,
                                       IEventDispatcher* dispatcher = nullptr, sLONG waitMs = 1000);

 private:
  static void RunLoop(const std::function<bool()>& done, IEventDispatcher* dispatcher, const std::function<void()>& idle,
                      sLONG waitMs, bool stopOnceDone);
};

// A modal window up for the scope's time: the windows its task had open when it came take no
// press, key, wheel turn or close request meanwhile (nothing behind a modal dialog is worked),
// while the windows opened since (its lists, a dialog over it) do. Scopes nest. Another task's
// windows stay live (a pop-up menu another process holds open under its alert), but for those
// of a task held by every modal window.
class StModalWindow {
 public:
  explicit StModalWindow(WindowID window);
  ~StModalWindow();
  StModalWindow(const StModalWindow&) = delete;
  StModalWindow& operator=(const StModalWindow&) = delete;
  // Whether the window is one a modal window up now keeps from input.
  static bool IsBehindModalWindow(WindowID window);
  // Whether the windows of the task are held by the modal windows of every task shown from now
  // on (tools whose windows are up over what any task runs), where only their own task's are.
  static void SetHeldByEveryModalWindow(VTaskID task, bool held);

 private:
  std::vector<WindowID> fBehind;
};

// A dispatcher in front for the scope's time (VApplication::PushEventDispatcher).
class StEventDispatcher {
 public:
  explicit StEventDispatcher(IEventDispatcher* dispatcher) : fDispatcher(dispatcher) {
    VApplication::PushEventDispatcher(dispatcher);
  }
  ~StEventDispatcher() { VApplication::RemoveEventDispatcher(fDispatcher); }
  StEventDispatcher(const StEventDispatcher&) = delete;
  StEventDispatcher& operator=(const StEventDispatcher&) = delete;

 private:
  IEventDispatcher* fDispatcher;
};

// What the toolbox knows of the input devices.
class VEventMgr {
 public:
  static void GetMousePosition(VPoint& global);
  // The modifiers of the last event handled.
  static bool IsShiftKeyDown();
  static bool IsControlKeyDown();
  static bool IsAlternateKeyDown();
  static uLONG GetCurrentModifiers();
  // The buttons of the mouse events handled: the left one held now, the last one pressed.
  static bool IsButtonDown(sLONG button);
  // Held, as far as the events tell: down by those handled, and no release of it waiting to be
  // handled (in a modal loop's queue, or the window server's once it has sent all it has). A click
  // whose press is being handled is not held, however late its release is handled.
  static bool IsButtonStillDown(sLONG button);
  static sLONG GetLastPressedButton();
  // 2 when the last press made a double-click, 3 a triple one.
  static sLONG GetLastPressClickCount();
  static uLONG8 GetDoubleClickTime();
};

}  // namespace nexa
