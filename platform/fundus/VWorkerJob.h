#pragma once
#include "platform/fundus/VTask.h"

namespace nexa {

// A thread of a worker pool counts on its own task the jobs it takes, so that whoever lists the
// program's tasks can tell a worker waiting for its next job from one at work, and one job from
// the next. Only the thread itself writes; any thread may read.
//
// Kept in the task's kind data: a pool thread's own task runs no language process (whose number
// that slot holds for the scheduler). A high mark tells a counted task from one that never took
// a job; below it, the number of jobs taken, then the busy bit.
class StWorkerJob {
 public:
  // The calling thread's task takes another job.
  StWorkerJob() : fTask(VTask::GetCurrent()) {
    if (!fTask->IsAdopted()) {
      fTask = nullptr;  // a fiber is no pool thread
      return;
    }
    sLONG8 data = fTask->GetKindData();
    sLONG8 jobs = (data & kMark) ? (data & ~kMark) >> 1 : 0;
    fTask->SetKindData(kMark | ((jobs + 1) << 1) | 1);
  }
  // The job is done: the worker waits for its next one.
  ~StWorkerJob() {
    if (fTask) fTask->SetKindData(fTask->GetKindData() & ~sLONG8(1));
  }
  StWorkerJob(const StWorkerJob&) = delete;
  StWorkerJob& operator=(const StWorkerJob&) = delete;

  // The jobs the task took and whether it works at one now; false for a task that never took one.
  static bool Get(const VTask* task, uLONG& outJobs, bool& outBusy) {
    sLONG8 data = task ? task->GetKindData() : 0;
    if (!(data & kMark)) return false;
    outJobs = uLONG((data & ~kMark) >> 1);
    outBusy = (data & 1) != 0;
    return true;
  }

 private:
  static constexpr sLONG8 kMark = sLONG8(1) << 62;
  VTask* fTask;
};

}  // namespace nexa
