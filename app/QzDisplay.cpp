#include "app/QzDisplay.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string_view>

#include "app/QzDialogWindow.h"
#include "app/QzEventScript.h"
#include "app/base/QzEventSource.h"
#include "app/base/taskuser.h"
#include "forms/input/InputForms.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowServerScrap.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/winsys/WindowServer.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"

using namespace nexa;

namespace {

// Each language process of the scheduler in turn (not the main task), until visit answers true.
template <typename Visit>
void ForEachProcess(const VQzScheduler& scheduler, Visit&& visit) {
  for (sLONG n = 1; n < scheduler.GetSlotCount(); ++n) {
    const processinfo* p = scheduler.GetRecord(n);
    if (p && p->task && visit(*p)) return;
  }
}

// A process asked to stop (someone aborted it, the monitor's kill) only has its flag set: its
// parked modal loop would see it at its time-out, which never comes while the event script
// holds the mouse (its clock stands still). Its loop looks now.
void WakeLoopsOfProcessesAskedToStop() {
  const VQzScheduler* scheduler = VQzScheduler::Get();
  // Most looks at events have no loop parked: the processes (many idle web ones, say) are not
  // walked then.
  if (!scheduler || !VApplication::HasParkedModalLoops()) return;
  ForEachProcess(*scheduler, [](const processinfo& p) {
    if (const taskuser* user = GetTaskTaskUser(p.task.Get()); user && user->IsAbortRequested())
      VApplication::WakeModalLoopsOf(p.task->GetID());
    return false;
  });
}

// The language process that runs on the task; null for the main task and unknown ones.
const processinfo* FindProcessOfTask(const VQzScheduler& scheduler, VTaskID task) {
  const processinfo* found = nullptr;
  ForEachProcess(scheduler, [&](const processinfo& p) {
    if (p.task->GetID() != task) return false;
    found = &p;
    return true;
  });
  return found;
}

}  // namespace

bool QzWindowServerEventSource::GetNextEvent(uLONG sleepTicks, QzEventRecord& event) {
  WakeLoopsOfProcessesAskedToStop();
  VQzHeadlessEventSource* own = GetHeadlessEventSource();
  if (own->GetPendingCount() > 0) return own->GetNextEvent(0, event);
  if (!GetWindowServer()) return own->GetNextEvent(sleepTicks, event);
  VApplication::DispatchWindowEvents(VApplication::ShortenByIdleHook(TicksToWaitMilliseconds(sleepTicks)));
  return own->GetNextEvent(0, event);
}

void QzWindowServerEventSource::FlushEvents(uWORD mask) { GetHeadlessEventSource()->FlushEvents(mask); }

void QzWindowServerEventSource::Wake() {
  if (IWindowServer* server = GetWindowServer()) server->Wake();
  GetHeadlessEventSource()->Wake();
}

namespace {

// How long the event script holds its next action while a modal loop has not yet handled the
// events handed to it (its window may have had its answer and be about to close), and at most
// how long in all: a loop kept from running (its process paused) holds nobody for long.
constexpr sLONG kLookAgainMs = 1;
constexpr auto kModalCatchUpAtMost = std::chrono::seconds(2);

}  // namespace

// Where the modal loops of language processes wait (alerts, panels, file dialogs, menus):
// through the scheduler, so that the other processes go on while a modal window shows. While the
// main task waits for events, it takes them from the window server and hands them to the parked
// loops (QzWindowServerEventSource), each handling its own windows' in its own process. When the
// main task does not wait for events (it waits for a value), the loop looks at the window server
// itself, without waiting, and lets the others run between its looks. A process asked to run
// alone waits as it always did; while another one runs alone (or the scheduler's own short
// sections run), the loop only lets it go on. A process asked to stop (the application quits,
// someone aborted it) leaves its modal window as when nobody is left to act: it would otherwise
// sit there while the database closes behind it.
VApplication::EModalWait WaitModallyThroughScheduler(const sLONG& deliveries, sLONG seen, sLONG timeoutMs) {
  using EModalWait = VApplication::EModalWait;
  VQzScheduler* scheduler = VQzScheduler::Get();
  if (!scheduler || scheduler->IsOnMainTask()) return EModalWait::kWaitHere;
  const processinfo* record = VQzScheduler::GetCurrentProcessRecord();
  if (!record || !GetWindowServer()) return EModalWait::kWaitHere;
  // Also when it runs alone: it would otherwise never leave its window.
  if (const taskuser* user = GetCurrentTaskUser(); user && user->IsAbortRequested()) return EModalWait::kStop;
  if (record->exclusiveCount != 0) return EModalWait::kWaitHere;
  if (scheduler->exclusiveTotal != 0) {
    YieldToScheduler();
    return EModalWait::kWaited;
  }
  const processinfo* main = scheduler->GetRecord(0);
  if (main && main->waitingForEvent && scheduler->eventWaiters > 0) {
    scheduler->WaitWhileEqualFor(&deliveries, seen, timeoutMs);
    return EModalWait::kWaited;
  }
  VApplication::DispatchWindowEvents(VApplication::ShortenByIdleHook(0));
  YieldToScheduler();
  return EModalWait::kWaited;
}

namespace {

// A window-server event handed to a process whose dispatcher sees it (a list left open in its
// form). It is handled when the process takes it from its queue, whichever of its waits takes
// it (a form's step, a delay); it still goes on to that wait as an event it does not know, so
// that a form's step ends with it: what the list did is drawn, a list that chose goes.
class VQzHandedWindowEvent : public VQzEvent {
 public:
  explicit VQzHandedWindowEvent(const WSEvent& event) : VQzEvent(TagOf(event.type), KindOf(event.type)), fEvent(event) {}

  // What it carries, as the window events posted to a form's process do: a press that waits to
  // become a click or a drag looks for its release in the queue, where this one waits too.
  VEvent* GetToolboxEvent() const override {
    if (fToolbox) return fToolbox.Get();
    switch (fEvent.type) {
      case EWSEventType::KeyDown:
      case EWSEventType::KeyUp: fToolbox = VRefPtr<VEvent>::Adopt(VKeyEvent::CreateFrom(fEvent)); break;
      case EWSEventType::MouseDown:
      case EWSEventType::MouseUp:
      case EWSEventType::MouseMove:
      case EWSEventType::Wheel: fToolbox = VRefPtr<VEvent>::Adopt(VMouseEvent::CreateFrom(fEvent)); break;
      default: break;
    }
    return fToolbox.Get();
  }

 protected:
  bool DoHandle() override {
    VApplication::HandleHandedEvent(fEvent);
    return false;
  }

 private:
  static OsType TagOf(EWSEventType type) {
    if (type == EWSEventType::KeyDown || type == EWSEventType::KeyUp) return kQzKeyTag;
    return type == EWSEventType::Wheel ? kQzWheelTag : kQzMouseTag;
  }
  // A press or a keystroke counts as input queued for the process (the event script waits for it).
  static sWORD KindOf(EWSEventType type) {
    switch (type) {
      case EWSEventType::MouseDown: return kQzMouseDown;
      case EWSEventType::MouseUp: return kQzMouseUp;
      case EWSEventType::KeyDown: return kQzKeyDown;
      default: return kQzNullEvent;
    }
  }
  WSEvent fEvent;
  mutable VRefPtr<VEvent> fToolbox;
};

}  // namespace

bool HandWindowEventToProcessOf(VTaskID task, const WSEvent& event) {
  const VQzScheduler* scheduler = VQzScheduler::Get();
  if (!scheduler) return false;
  const processinfo* p = FindProcessOfTask(*scheduler, task);
  if (!p || !p->eventQueue) return false;
  auto handed = VRefPtr<VQzEvent>::Adopt(new VQzHandedWindowEvent(event));
  PostEventToProcess(handed.Get(), p->number);
  return true;
}

bool CanModalLoopRun(VTaskID task) {
  const VQzScheduler* scheduler = VQzScheduler::Get();
  if (!scheduler) return true;
  const processinfo* p = FindProcessOfTask(*scheduler, task);
  return !p || (!p->paused && !scheduler->IsFrozen(p) && p->borrowCount == 0);
}

struct QzDisplay::State {
  std::unique_ptr<IWindowServer> server;
  std::unique_ptr<QzWindowServerEventSource> source;
  std::unique_ptr<QzWindowDialogResponder> responder;
  IQzDialogResponder* previousResponder = nullptr;
  QzEventScript script;
  bool hasScript = false;
  // The program runs on the script's clock while it plays (see QzEventScript).
  std::unique_ptr<StClockInstaller> clock;
  std::string snapshots;
  bool pictor = false;
  // Since when a modal loop has had events to handle, while the script holds for it.
  std::optional<std::chrono::steady_clock::time_point> modalBehindSince;

  bool IsModalLoopBehind() {
    if (!VApplication::HasUnhandledModalEvents()) {
      modalBehindSince.reset();
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!modalBehindSince) modalBehindSince = now;
    return now - *modalBehindSince < kModalCatchUpAtMost;
  }

  // What each snapshot file holds, by its path: after every action each window is written again,
  // and most have not changed; comparing their pixels costs a small part of encoding them.
  struct Written {
    size_t hash = 0;
    sLONG width = 0, height = 0;
    GReal resolution = 0;
    bool operator==(const Written&) const = default;
  };
  std::map<std::string, Written> written;

  void WriteSnapshot(VWindow& window) {
    if (snapshots.empty() || window.IsNull()) return;
    const std::string path = SnapshotPath(snapshots, window.GetTitle().ToUTF8());
    VDrawSurface* surface = window.GetBackSurface();
    if (!surface) return;
    const uBYTE* pixels = surface->GetPixels();
    Written now;
    now.width = surface->GetPixelWidth();
    now.height = surface->GetPixelHeight();
    now.resolution = surface->GetResolution();
    if (pixels && surface->GetStride() > 0 && now.height > 0)
      now.hash = std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(pixels),
                                                                size_t(surface->GetStride()) * size_t(now.height)));
    std::error_code ec;
    const auto last = written.find(path);
    if (pixels && last != written.end() && last->second == now && std::filesystem::exists(path, ec)) return;
    if (surface->WritePNG(VFilePath(VString(path.c_str()))) == VE_OK && pixels)
      written[path] = now;
    else
      written.erase(path);
  }
  void WriteAllSnapshots() {
    std::vector<VWindow> windows;
    VWindowMgr::Get()->GetWindows(windows);
    for (VWindow& w : windows) WriteSnapshot(w);
  }
};

QzDisplay::QzDisplay() = default;
QzDisplay::~QzDisplay() { Close(); }

bool QzDisplay::ScriptFailed() const { return fScriptFailed || (fState && fState->script.HasFailed()); }
bool QzDisplay::IsX11() const {
  return fState && fState->server && fState->server->GetKind() == EWindowServerKind::X11;
}

bool QzDisplay::Open(const QzCommandLine& cl, int& exitStatus) {
  fState = std::make_unique<State>();
  State& s = *fState;
  if (!cl.snapshotsFolder.empty()) {
    // The folder is made when missing: a run asked to keep its pictures must be able to.
    std::error_code ec;
    std::filesystem::create_directories(cl.snapshotsFolder, ec);
    if (!std::filesystem::is_directory(cl.snapshotsFolder, ec)) {
      std::cerr << "qzdeskrun: --snapshots: \"" << cl.snapshotsFolder << "\" is not a folder that can be made\n";
      exitStatus = 2;
      return false;
    }
  }
  if (!cl.eventsFile.empty()) {
    std::string error;
    if (!s.script.Load(cl.eventsFile, error)) {
      std::cerr << "qzdeskrun: " << error << "\n";
      exitStatus = 2;
      return false;
    }
    s.hasScript = true;
    s.clock = std::make_unique<StClockInstaller>(&s.script.GetClock());
  }
  EWindowServerKind kind = EWindowServerKind::Auto;
  if (cl.display == "headless" || cl.serviceMode) kind = EWindowServerKind::Headless;
  if (cl.display == "x11" && !cl.serviceMode) kind = EWindowServerKind::X11;
  std::string problem;
  s.server = OpenWindowServer(kind, &problem);
  if (!s.server) {
    std::cerr << "qzdeskrun: --x11: " << problem << "\n";
    exitStatus = 2;
    return false;
  }
  if (!problem.empty()) std::cerr << "qzdeskrun: " << problem << "; windows stay headless\n";
  const bool x11 = s.server->GetKind() == EWindowServerKind::X11;
  // The pinned fonts make headless pictures, snapshots and scripted runs the same everywhere;
  // a person at a display gets the machine's own.
  const bool pinned = !x11 || s.hasScript || !cl.snapshotsFolder.empty();
  if (PictorSetup(pinned ? PictorGetBuiltInFontConfigFile() : VString()) == VE_OK) s.pictor = true;
  SetWindowServer(s.server.get());
  // The clipboard commands reach the window server's clipboard (the X CLIPBOARD under X11).
  VScrap::SetPublicScrap(VRefPtr<VScrap>::Adopt(new VWindowServerScrap()).Get());
  s.snapshots = cl.snapshotsFolder;
  if (!s.snapshots.empty()) {
    State* state = &s;
    VWindowMgr::Get()->SetWindowListeners([state](VWindow& w) { state->WriteSnapshot(w); },
                                          [state](VWindow& w) { state->WriteSnapshot(w); });
  }
  State* state = &s;
  s.source = std::make_unique<QzWindowServerEventSource>();
  SetEventSource(s.source.get());
  // Between actions the windows are as the last one left them: their snapshots are written.
  VApplication::SetIdleHook([state]() -> sLONG {
    if (!state->hasScript) return -1;
    if (state->IsModalLoopBehind()) return kLookAgainMs;
    if (state->script.TakeActed()) state->WriteAllSnapshots();
    state->script.PlayNext(state->snapshots);
    return state->script.MillisecondsToNextAction();
  });
  VApplication::SetModalWaitHook(WaitModallyThroughScheduler, CanModalLoopRun);
  VApplication::SetHandToTaskHook(HandWindowEventToProcessOf);
  // Dialogs become windows where someone can answer them; headless without a script they keep
  // answering their default choice (after showing, for the snapshots).
  auto someoneActs = [state, x11] {
    if (state->hasScript && !state->script.IsFinished()) return true;
    return x11 && !state->hasScript;
  };
  // Forms and the toolkit's panels wait for the same people as dialogs.
  SetFormUserPresence(someoneActs);
  VApplication::SetUserPresence(someoneActs);
  if (x11 || s.hasScript || !s.snapshots.empty()) {
    s.responder = std::make_unique<QzWindowDialogResponder>(someoneActs);
    s.previousResponder = SetDialogResponder(s.responder.get());
  }
  return true;
}

void QzDisplay::Close() {
  if (!fState) return;
  State& s = *fState;
  fScriptFailed = s.script.HasFailed();
  if (s.hasScript && !s.script.IsPlayed()) {
    std::cerr << "qzdeskrun: the run ended before the event script did\n";
    fScriptFailed = true;
  }
  VApplication::SetIdleHook(nullptr);
  VApplication::SetModalWaitHook(nullptr);
  VApplication::SetHandToTaskHook(nullptr);
  SetFormUserPresence(nullptr);
  VApplication::SetUserPresence(nullptr);
  if (s.responder) SetDialogResponder(s.previousResponder);
  VWindowMgr::Get()->CloseAll();
  VWindowMgr::Get()->SetWindowListeners(nullptr, nullptr);
  if (s.source) SetEventSource(nullptr);
  VScrap::SetPublicScrap(nullptr);
  SetWindowServer(nullptr);
  s.server.reset();
  if (s.pictor) PictorShutdown();
  s.clock.reset();
  fState.reset();
}
