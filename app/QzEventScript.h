#pragma once
// A script of user actions played as real window events, one action a line:
//   click OBJECT|X,Y [right|double] [shift|ctrl|alt|meta]...
//   type TEXT            key NAME [MODIFIER]...       menu BAR/MENU/ITEM
//   wheel OBJECT|X,Y up|down|left|right [STEPS]
//   drag FROM TO [MODIFIER]...   (FROM, TO: OBJECT|X,Y)
//   close                wait MS                      snapshot NAME
//   expect-window TITLE  expect-tip TEXT (the tip shown now)
//   expect-file PATH     (a file another program makes: waited for, as a window is)
//   expect-within SECONDS (how long the actions after it wait for a window, an object's state
//                        or a file: 30 s unless set)
//   move OBJECT|X,Y      (the mouse moved there, no button down)
//   compose CARET [TEXT] (an input method composes TEXT, the caret CARET characters in; no text
//                        ends the composition; headless only)
// Blank lines and lines starting with # are skipped. An object is found by its name in the front
// window; X,Y are in its content. A drag presses the button on FROM, moves the mouse to TO in a
// few steps and releases it there; TO may be an object of another window (front first). A menu action clicks the menu's title in the front window's
// menu bar (BAR: the bar's name, or * for whichever it has), then, as each level opens, the
// item of that title (hovering the items with sub-menus): BAR/MENU/SUBMENU/ITEM; BAR
// "application" is the application's own bar whatever window is in front. The next action waits until the window server has handled
// what the last one gave it, and until there is a window (expect-window: one of that title), at
// most 30 seconds, or not at all once nothing runs that could bring it. While the script holds the mouse button down (from a press to its release
// handled), the program's clock stands still but for the script's waits: what a held button
// repeats or detects depends on the script, not on how busy the machine is.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/WindowServer.h"

// The program's clock while a script plays (installed with nexa::VSystem::SetClock): it runs as
// the clock it was made over, except while stopped.
class QzScriptClock final : public nexa::IClock {
 public:
  // Over BASE (not owned), the clock installed when it is made by default.
  explicit QzScriptClock(const nexa::IClock* base = nexa::VSystem::GetClock());
  nexa::uLONG8 GetMilliseconds() const override { return GetMicroseconds() / 1000; }
  nexa::uLONG8 GetMicroseconds() const override;
  nexa::uLONG8 GetCoarseMilliseconds() const override;
  // The base clock's time, which goes on while this one stands still.
  nexa::uLONG8 GetBaseMilliseconds() const { return fBase->GetMilliseconds(); }
  // Stands still from now on.
  void Stop();
  // Goes on from where it stood.
  void Run();
  // Goes on for MS of the base clock's time and stands still again (nothing when running).
  void RunFor(nexa::uLONG8 ms);
  bool IsStopped() const;

 private:
  nexa::uLONG8 ReadMicroseconds(nexa::uLONG8 baseUs) const;
  void CatchUp(nexa::uLONG8 baseUs);

  const nexa::IClock* fBase;
  mutable std::mutex fLock;
  nexa::uLONG8 fBehindUs = 0;               // the time it stood still, in all
  nexa::uLONG8 fStopsAtUs = ~nexa::uLONG8(0);  // the base's time it stands still from
  mutable nexa::uLONG8 fCreptUs = 0;        // moved on while stopped, see GetCoarseMilliseconds
};

struct QzScriptAction {
  int line = 0;
  std::string verb;
  std::string argument;             // the rest of the line (type: the text as written)
  std::vector<std::string> words;   // the words after the verb
};

class QzEventScript {
 public:
  // False, with a message naming the line, when the file cannot be read or a line is not an action.
  bool Load(const std::string& path, std::string& error);
  bool Parse(const std::string& text, std::string& error);

  // Plays the next action when its time has come and the window server is idle; true when it
  // gave the server something to do. Writes snapshots into the folder (the current one when empty).
  bool PlayNext(const std::string& snapshotsFolder);
  // A last "wait" holds the run (and its windows) until its time is over.
  bool IsWaiting() const;
  bool IsFinished() const { return IsPlayed() && (!fSettling || fFailed); }
  // Every action played, though the last one's input may not have reached the program yet.
  bool IsPlayed() const { return (fNext >= fActions.size() && fSteps.empty() && !IsWaiting()) || fFailed; }
  // How long the loop may wait before the next action: the rest of a wait, a short look while
  // the window server may still be answering, negative once finished.
  nexa::sLONG MillisecondsToNextAction() const;
  bool HasFailed() const { return fFailed; }
  // Whether an action was played since the last call (the windows then changed).
  bool TakeActed();
  size_t CountActions() const { return fActions.size(); }
  // The clock the program is to run on while this script plays (qzdeskrun installs it).
  QzScriptClock& GetClock() { return fClock; }

 private:
  // How long an action waits for the window it needs (expect-window: one with its title;
  // expect-object: one whose object is in the state asked). A page loaded by the web area's
  // browser engine took longer than 10 s on a loaded two-core machine under the sanitizers.
  // The script's expect-within sets another wait.
  static constexpr nexa::uLONG8 kWindowWaitMs = 30000;
  static constexpr nexa::uLONG8 kBusyWaitMs = 2000;
  // How long nothing must run before an expected window or state is taken as never coming.
  static constexpr nexa::uLONG8 kStillMs = 1000;
  bool IsReady(const QzScriptAction& action) const;
  // Nothing has run for a while that could bring the window or object state the action expects
  // (no process at work, no input on its way, no form timer).
  bool CannotComeAnyMore(const QzScriptAction& action, nexa::uLONG8 now);
  bool Play(const QzScriptAction& action, const std::string& snapshotsFolder);
  bool PlayMenu(const QzScriptAction& action);
  // A step of a menu action under way: the item of the level open by now.
  bool PlayMenuStep(const std::string& item, size_t level, bool last);
  bool PlayWheel(const QzScriptAction& action);
  bool PlayDrag(const QzScriptAction& action, nexa::uLONG modifiers);
  // The window and the point of an object (by name) or X,Y of the front window; for a drag's
  // target, an object of any shown window, front first. False, failing the action, when none.
  bool Locate(const QzScriptAction& action, const std::string& what, bool anyWindow, nexa::WindowID& window,
              nexa::sLONG& x, nexa::sLONG& y);
  void Fail(const QzScriptAction& action, const std::string& message);
  // The script's own time (waits, and how long it waits for the program): the base clock's.
  nexa::uLONG8 Now() const { return fClock.GetBaseMilliseconds(); }

  std::string fPath;
  std::vector<QzScriptAction> fActions;
  size_t fNext = 0;
  nexa::uLONG8 fWaitUntil = 0;
  nexa::uLONG8 fWaitingSince = 0;
  nexa::uLONG8 fWindowWaitMs = kWindowWaitMs;
  nexa::uLONG8 fIdleSince = 0;  // since when nothing has run that could bring what is expected
  bool fHopeless = false;       // the action played gave up waiting: nothing could bring it
  nexa::uLONG8 fBusySince = 0;
  bool fLastWasClick = false;  // the last action played was a click
  bool fHolding = false;       // a press was played and its release not yet handled
  bool fReleased = false;      // the release was played; the clock runs once it is handled
  QzScriptClock fClock;
  bool fFailed = false;
  bool fActed = false;
  // The last action's input is still on its way to the program (under X11, through the server).
  bool fSettling = false;
  // The steps still to play of the action under way (a menu's items, a drag's moves), each once
  // the server has handled the one before; a step answers whether it gave the server something.
  std::deque<std::function<bool()>> fSteps;
  QzScriptAction fStepAction;
};

// The file a window's snapshot goes to: its title with characters other than letters, digits,
// '-', '_' and '.' as '_', in the folder, with ".png".
std::string SnapshotPath(const std::string& folder, const std::string& name);
