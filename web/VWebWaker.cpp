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
  std::vector<std::function<void()>> resumes;  // kept until the round ends
};

Handed& TheHanded() {
  static Handed* handed = new Handed();  // lives for the whole run
  return *handed;
}

// At the end of a round: the resumes kept are run, and one waiter of those kept is woken, to
// wake the others.
void WakeOneKept() {
  Handed& handed = TheHanded();
  VWebMessage* first = nullptr;
  std::vector<VWebMessage*> left;
  std::vector<std::function<void()>> resumes;
  {
    std::lock_guard<std::mutex> lock(handed.lock);
    resumes.swap(handed.resumes);
    while (!handed.waking && !handed.messages.empty() && !first) {
      VWebMessage* message = handed.messages.back();
      handed.messages.pop_back();
      // A waiter that has gone would never come back to wake the others.
      if (message->WaiterLeft()) left.push_back(message);
      else first = message;
    }
    if (first) handed.waking = true;
  }
  for (auto& resume : resumes) resume();
  for (VWebMessage* message : left) message->Release();
  if (!first) return;
  first->WakeWaiters();
  first->Release();
}

// Whether the calling code on the processes' thread runs inside a scheduling round, whose end
// runs WakeOneKept.
bool InRound() {
  static const bool hooked = (VQzScheduler::SetRoundEndHook(&WakeOneKept), true);
  (void)hooked;
  VQzScheduler* scheduler = VQzScheduler::Get();
  return scheduler && nexa::VTaskMgr::Get()->IsCooperative() && scheduler->IsInRound();
}

}  // namespace

void VWebWaker::ResumeAfterRound(std::function<void()> resume) {
  if (InRound()) {
    Handed& handed = TheHanded();
    std::lock_guard<std::mutex> lock(handed.lock);
    handed.resumes.push_back(std::move(resume));
    return;
  }
  resume();
}

void VWebWaker::Wake(VWebMessage* message) {
  if (!message) return;
  const bool inRound = InRound();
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
