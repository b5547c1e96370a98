#pragma once
// Events of processes: the main task fetches system events, finds the process they belong to
// and queues them there; processes take them with WaitNextProcessEvent. Commands and events are
// posted to processes; drawing and resizing of a window run in the process that owns it.
#include <functional>

#include "app/base/VQzEvent.h"
#include "app/base/VQzEventQueue.h"
#include "app/base/VQzMenuBar.h"
#include "platform/fundus/VMessage.h"

class VQzCommand;

// An update event made for a window that needs drawing.
class VQzUpdateEvent : public VQzEvent {
 public:
  explicit VQzUpdateEvent(nexa::sLONG windowNumber);
  nexa::sLONG windowNumber;

 protected:
  bool DoHandle() override;
};

// A view drawn in the process that owns its window (the form view of a window).
class IQzProcessView {
 public:
  virtual ~IQzProcessView() = default;
  virtual QzWindowRef GetWindow() const = 0;
  virtual bool DrawsAnywhere() const = 0;  // may be drawn by any task
  // Draws into the device context, clipped to the region.
  virtual void Draw(void* deviceContext, void* region) = 0;
};

class VMessageDirectDraw : public nexa::VMessage {
 public:
  VMessageDirectDraw(IQzProcessView* view, void* context, void* region) : view(view), context(context), region(region) {}
  IQzProcessView* view;
  void* context;
  void* region;

 protected:
  void DoExecute() override;
};

class VMessageDirectGrow : public nexa::VMessage {
 public:
  explicit VMessageDirectGrow(QzWindowRef window) : window(window) {}
  QzWindowRef window;

 protected:
  void DoExecute() override;
};

// What the application object answers about events: whether it takes a click or key itself
// (menu bar), and its idle work when an event wait ends without an event. A window's form is
// laid out again by the resize handler.
struct QzApplicationEventHooks {
  bool (*takesEvent)(VQzEvent* event) = nullptr;
  void (*idle)() = nullptr;
  void (*layoutWindow)(QzWindowRef window) = nullptr;
};
void SetApplicationEventHooks(const QzApplicationEventHooks& hooks);
void SetApplicationInBackground(bool background);
bool IsApplicationInBackground();
void ResetProcessEventState();

void PostCommandToProcess(nexa::sLONG n, nexa::uLONG code, nexa::sLONG value1, nexa::sLONG value2);
nexa::sLONG PostEventToProcess(VQzEvent* event, nexa::sLONG n);
nexa::sLONG PostEventRecordToProcess(const QzEventRecord& record, nexa::sLONG n);
nexa::sLONG PostNativeEventToProcess(nexa::OsType tag, const QzEventRecord* record, nexa::sLONG n);
void RouteEventToProcess(VQzEvent* event);
nexa::sLONG ProcessForEvent(VQzEvent* event);

// The next event the current process must handle; null when the sleep time passed without one.
nexa::VRefPtr<VQzEvent> WaitNextProcessEvent(nexa::uLONG sleepTicks, nexa::uWORD mask);
// The next event of the current process that the mask selects, taken without waiting and not
// handled; null when none is queued.
nexa::VRefPtr<VQzEvent> TakeProcessEvent(nexa::uWORD mask);
bool HasEventForProcess(nexa::uWORD mask, nexa::sLONG n);
// Whether some process has keystrokes, mouse presses or wheel turns queued that it has not taken
// yet.
bool HasQueuedProcessInput();
VQzEvent* GetProcessCurrentEvent(nexa::sLONG n);
VQzEvent* GetCurrentEvent();
void SetCurrentEvent(VQzEvent* event);
void FlushCurrentProcessInput();
// Offers the toolbox events queued for the current process to `take`, oldest first, until it
// answers done; the ones it took leave the queue.
void TakeQueuedToolboxEvents(const std::function<bool(nexa::VEvent* event, bool& done)>& take);
void PurgeWindowEvents(QzWindowRef window);
void ForgetActivationWindow(QzWindowRef window);

void SetEventCaptureProcess(nexa::sLONG n);
nexa::sLONG GetEventCaptureProcess();

void SetFrontProcess(nexa::sLONG n);
void TrackFrontWindow();
nexa::sLONG GetFrontProcess(bool refresh);
nexa::sLONG CurrentFrontProcess();  // as it is, without tracking the front window
void ClearFrontProcess();           // no front process (-1)
bool IsCurrentProcessFront();
bool FrontChangedSinceLastAsked();
VQzMenuBar* GetProcessMenuBar(nexa::sLONG n);
void SetProcessMenuBar(nexa::sLONG n, VQzMenuBar* bar);

bool DrawInOwnerProcess(IQzProcessView* view, void* deviceContext, void* region);
void GrowInOwnerProcess(QzWindowRef window);
bool CanDrawInProcess(nexa::sLONG n, bool requireEmptyQueue);
void DropPendingMessage(nexa::sLONG n);
bool HasPendingMessage(nexa::sLONG n);
nexa::VRefPtr<VQzEvent> MakeUpdateEvent(nexa::sLONG n);
void BeginWindowUpdate(QzWindowRef window);
void EndWindowUpdate(QzWindowRef window);
void InstallWindowHooks();
void RemoveWindowHooks();
bool AreWindowHooksInstalled();

// Called on the main task with every mouse press and key press the program receives, before
// the process it is for takes it (the on-event method watches them).
using InputEventObserver = void (*)(const QzEventRecord& record);
void SetInputEventObserver(InputEventObserver observer);
void NotifyInputEvent(const QzEventRecord& record);

// Fetches one system event, waiting at most sleepTicks, and dispatches it (main task).
bool DispatchNextEvent(nexa::uLONG sleepTicks);
