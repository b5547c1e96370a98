#include "legacy/toolbox/docking/VFloaterTask.h"

#include <algorithm>

#include "legacy/toolbox/docking/VDockView.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/views/VWindow.h"

namespace oldbox {

VFloaterTask::VFloaterTask(VDockView* dock) {
  if (VString* title = dock ? dock->GetTitle() : nullptr) fName.AssignValue(*title);
  VEngine* engine = VEngine::Get();
  fProcess = engine ? engine->GetCurrentProcess() : -1;
}

VFloaterTask::~VFloaterTask() = default;

void VFloaterTask::AddWindow(VWindow* window) {
  if (window && std::find(fWindows.begin(), fWindows.end(), window) == fWindows.end()) fWindows.push_back(window);
}

void VFloaterTask::RemoveWindow(VWindow* window) {
  fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
}

void VFloaterTask::ShowWindows(bool flag) {
  for (VWindow* window : fWindows) window->SetVisible(flag);
}

std::vector<VFloaterTask::Message> VFloaterTask::TakeMessages() {
  std::vector<Message> messages;
  messages.swap(fMessages);
  return messages;
}

}  // namespace oldbox
