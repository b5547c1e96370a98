#pragma once
#include "platform/fundus/VSyncEvent.h"
#include "platform/fundus/VTask.h"

// The Timer Process's controller: the task that receives the application's control messages
// (the service's stop and shutdown controls among them). Null until started.
class VQzControllerTask {
 public:
  static VQzControllerTask* Get();
  // Makes the controller for the task it runs in (retained).
  static VQzControllerTask* Start(nexa::VTask* task);
  static void Stop();

  nexa::VTask* GetTask() const { return fTask.Get(); }

  // Starts the shutdown notice: from now on the error dialog needs the notice's sync event.
  void BeginShutdownNotice();
  void SetShutdownUnderWay(bool underWay) { fShutdownUnderWay = underWay; }
  bool IsShutdownUnderWay() const { return fShutdownUnderWay; }
  nexa::VSyncEvent* GetSyncEvent() const { return fSyncEvent.Get(); }

  // Whether the runtime error dialog may go on. Acts only once a shutdown notice has started:
  // in the controller's own task during the shutdown it refuses without abort; otherwise it
  // locks the sync event (waiting when asked) and refuses with abort when that fails, or when
  // the shutdown is under way and the application's quit is requested.
  bool AcquireErrorDialog(bool wait, bool& abort);

 private:
  explicit VQzControllerTask(nexa::VTask* task) : fTask(task) {}
  nexa::VRefPtr<nexa::VTask> fTask;
  nexa::VRefPtr<nexa::VSyncEvent> fSyncEvent;
  bool fShutdownUnderWay = false;
};
