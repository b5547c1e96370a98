#include "legacy/toolbox/events/VTask_Root.h"

#include <algorithm>

#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VFrame.h"
#include "platform/vuzorere/MacSystem.h"

namespace oldbox {

void VMessage::GetContents(VObject** outSender, sLONG* outCommand, intptr_t* outParameter) const {
  if (outSender) *outSender = fSender;
  if (outCommand) *outCommand = fCommand;
  if (outParameter) *outParameter = fParameter;
}

bool VMessage::WaitUntilDone(uLONG timeoutTicks) {
  static const uBYTE kGaveUp[] = "\x2B" "legacy message: the receiver did not answer";
  if (VEngine* engine = VEngine::Get()) return engine->YieldUntil([this] { return IsDone(); }, timeoutTicks, kGaveUp);
  if (IsDone()) return true;
  vuzorere::DebugStr(kGaveUp);
  return false;
}

VTask_Root::VTask_Root(VObject* owner, sLONG stackSize, bool runsEventLoop)
    : fOwner(owner), fRunsEventLoop(runsEventLoop), fStackSize(stackSize), fIdlePeriod(vuzorere::GetIdleInterval()) {}

VTask_Root::VTask_Root() : fState(2), fIdlePeriod(vuzorere::GetIdleInterval()) {}

bool VTask_Root::ReceiveCommand(VObject*, sLONG command, intptr_t parameter, intptr_t extra) {
  return HandleCommand(command, parameter, extra);
}

void VTask_Root::AddWindow(VFrame* frame) {
  if (frame) fWindows.push_back(frame);
}

void VTask_Root::RemoveWindow(VFrame* frame) {
  auto it = std::find(fWindows.begin(), fWindows.end(), frame);
  if (it != fWindows.end()) fWindows.erase(it);
}

void VTask_Root::IdleWindows() {
  const std::vector<VFrame*> windows = fWindows;
  for (VFrame* window : windows)
    if (window->IsVisible()) window->Idle(false);
}

VMessage* VTask_Root::PopMessage() {
  if (fMessages.empty()) return nullptr;
  VMessage* first = fMessages.front();
  fMessages.erase(fMessages.begin());
  return first;
}

VFrame* VTask_Root::FindWindow(VFrame* frame) const {
  return std::find(fWindows.begin(), fWindows.end(), frame) != fWindows.end() ? frame : nullptr;
}

bool VTask_Root::IdleIfDue() {
  const uLONG now = VSystem::GetTicks();
  const uLONG distance = now >= fLastIdle ? now - fLastIdle : fLastIdle - now;
  if (distance < fIdlePeriod) return false;
  fLastIdle = now;
  IdleWindows();
  DoIdle();
  return true;
}

}  // namespace oldbox
