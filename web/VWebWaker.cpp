#include "web/VWebWaker.h"

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <mutex>
#include <thread>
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

// Runs the resumes of rounds off the processes' thread. Each resume posts to a connection's I/O
// thread, and one asleep in its poll is woken by a system call its poster pays, one per I/O
// thread: the processes' thread, which every page waits for, pays one wake a round instead
// (none while the relay is still at the last round's batch).
class Relay {
 public:
  void Hand(std::vector<std::function<void()>>& resumes) {
    bool wake;
    {
      std::lock_guard<std::mutex> lock(fLock);
      if (fBatch.empty()) fBatch.swap(resumes);
      else for (auto& resume : resumes) fBatch.push_back(std::move(resume));
      wake = fSleeping;
      fSleeping = false;
    }
    resumes.clear();
    if (wake) fWork.notify_one();
  }

  static Relay& Get() {
    static Relay* relay = [] {
      auto* made = new Relay();  // lives for the whole run, as its thread
      std::thread([made] { made->Run(); }).detach();
      return made;
    }();
    return *relay;
  }

 private:
  void Run() {
    // Woken by the processes' thread, it waits for its turn rather than taking that thread's core.
    sched_param param{};
    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &param);
    std::vector<std::function<void()>> batch;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(fLock);
        while (fBatch.empty()) {
          fSleeping = true;
          fWork.wait(lock);
        }
        batch.swap(fBatch);
      }
      for (auto& resume : batch) resume();
      batch.clear();
    }
  }

  std::mutex fLock;
  std::condition_variable fWork;
  std::vector<std::function<void()>> fBatch;
  bool fSleeping = false;
};

// At the end of a round: the resumes kept are run (a single one here, several by the relay), and
// one waiter of those kept is woken, to wake the others.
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
  if (resumes.size() == 1) resumes.front()();
  else if (!resumes.empty()) Relay::Get().Hand(resumes);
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
