#include "web/VWebWaker.h"

#include <mutex>
#include <vector>

#include "platform/fundus/VTaskMgr.h"
#include "runtime/VQzScheduler.h"
#include "web/VWebMessage.h"

namespace {

struct Handed {
  std::mutex lock;
  std::vector<VWebMessage*> messages;
  // A waiter was woken and has not come back yet: it will wake those handed.
  bool waking = false;
};

Handed& TheHanded() {
  static Handed* handed = new Handed();  // lives for the whole run
  return *handed;
}

// At the end of a round: one waiter of those kept is woken, to wake the others.
void WakeOneKept() {
  Handed& handed = TheHanded();
  VWebMessage* first = nullptr;
  std::vector<VWebMessage*> left;
  {
    std::lock_guard<std::mutex> lock(handed.lock);
    if (handed.waking) return;
    while (!handed.messages.empty() && !first) {
      VWebMessage* message = handed.messages.back();
      handed.messages.pop_back();
      // A waiter that has gone would never come back to wake the others.
      if (message->WaiterLeft()) left.push_back(message);
      else first = message;
    }
    handed.waking = first != nullptr;
  }
  for (VWebMessage* message : left) message->Release();
  if (!first) return;
  first->WakeWaiters();
  first->Release();
}

}  // namespace

void VWebWaker::Wake(VWebMessage* message) {
  if (!message) return;
  static const bool hooked = (VQzScheduler::SetRoundEndHook(&WakeOneKept), true);
  (void)hooked;
  VQzScheduler* scheduler = VQzScheduler::Get();
  const bool inRound = scheduler && nexa::VTaskMgr::Get()->IsCooperative() && scheduler->IsInRound();
  Handed& handed = TheHanded();
  {
    std::lock_guard<std::mutex> lock(handed.lock);
    // Its waiter saw it executed at the end of a wait and went: nobody to wake, nor to come back.
    if (message->WaiterLeft()) return;
    if (handed.waking || inRound) {
      message->Retain();
      handed.messages.push_back(message);
      return;
    }
    handed.waking = true;
  }
  message->WakeWaiters();
}

void VWebWaker::Help(VWebMessage* answered) {
  Handed& handed = TheHanded();
  std::vector<VWebMessage*> batch;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(handed.lock);
      if (answered) answered->SetWaiterLeft();
      answered = nullptr;
      if (handed.messages.empty()) {
        // The waiter woken last may be this one or another still on its way: either comes here.
        handed.waking = false;
        return;
      }
      batch.swap(handed.messages);
    }
    for (VWebMessage* message : batch) {
      message->WakeWaiters();
      message->Release();
    }
    batch.clear();
  }
}
