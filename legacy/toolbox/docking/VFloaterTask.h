#pragma once
// The task that runs a dock view's floating tool bar windows, named after the dock view. The
// windows and their bars meet through one pending message per bar; what the windows leave
// queued when the task stops goes to the dock view's parent.
//
// This is the least of it: the windows run on the dock view's own process (its engine process
// is the current one), so every message reaches its bar at once.
#include <vector>

#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VDockView;
class VFrame;
class VWindow;

class VFloaterTask : public VObject {
 public:
  static constexpr sLONG kStackSize = 16000;

  struct Message {
    VFrame* sender;
    sLONG number;
    void* data;
  };

  explicit VFloaterTask(VDockView* dock);
  ~VFloaterTask() override;
  VFloaterTask(const VFloaterTask&) = delete;
  VFloaterTask& operator=(const VFloaterTask&) = delete;

  void Start() { fRunning = true; }
  void Stop() { fRunning = false; }
  void Wake() {}
  bool IsRunning() const { return fRunning; }
  // The engine process the task's windows run in.
  sLONG GetProcess() const { return fProcess; }
  void GetName(VString& out) const { out.AssignValue(fName); }

  void AddWindow(VWindow* window);
  void RemoveWindow(VWindow* window);
  sLONG CountWindows() const { return sLONG(fWindows.size()); }
  void ShowWindows(bool flag);
  void Post(VFrame* sender, sLONG number, void* data) { fMessages.push_back(Message{sender, number, data}); }
  std::vector<Message> TakeMessages();

 private:
  VStr<255> fName;
  sLONG fProcess = -1;
  bool fRunning = false;
  std::vector<VWindow*> fWindows;
  std::vector<Message> fMessages;
};

}  // namespace oldbox
