#include "maintenance/center/VParseJournalTask.h"

#include <chrono>

#include "platform/fundus/VProgressIndicator.h"
#include "platform/storex/CDBQzBase.h"

using namespace nexa;

VParseJournalTask::VParseJournalTask(const std::string& journalPath, CDBQzBase* base, VProgressIndicator* progress)
    : fBase(base), fJournalPath(journalPath), fProgress(progress) {
  SetName(VString("Parsing journal"));
}

sLONG8 VParseJournalTask::TakeParsedOps(std::vector<VRefPtr<VParsedJournalOp>>& list) {
  std::lock_guard<std::mutex> lock(fMutex);
  if (!fStarted) return 0;
  for (VRefPtr<VParsedJournalOp>& op : fWaiting) list.push_back(std::move(op));
  fWaiting.clear();
  fTaken.notify_all();
  return fTotal;
}

sLONG VParseJournalTask::GetBatchLimit() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fBatchLimit;
}

bool VParseJournalTask::DoInit() {
  std::lock_guard<std::mutex> lock(fMutex);
  fWaiting.clear();
  fStarted = true;
  return true;
}

bool VParseJournalTask::Finish(VError err) {
  if (err != VE_OK) SetError(err);
  if (fProgress && fInSession) fProgress->EndSession();
  fInSession = false;
  return false;
}

bool VParseJournalTask::DoRunStep() {
  if (!fOpened) {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fWaiting.clear();
      fTotal = 0;
    }
    fOpened = true;
    sLONG8 total = 0;
    if (VError err = fReader.Open(fJournalPath, &total, fProgress); err != VE_OK) {
      SetError(err);
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fTotal = total;
      const sLONG8 limit = (total / 100) * 10;
      fBatchLimit = limit <= 0 || limit > 2046 ? 2048 : sLONG(limit);
    }
    if (fProgress) fProgress->BeginSession(total, VString("Parsing journal"));
    fInSession = fProgress != nullptr;
    if (total == 0) return Finish(VE_OK);
    return true;
  }
  bool full;
  sLONG8 total;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    full = sLONG(fWaiting.size()) >= fBatchLimit;
    total = fTotal;
  }
  if (full) {
    std::unique_lock<std::mutex> lock(fMutex);
    fTaken.wait_for(lock, std::chrono::milliseconds(250), [this] { return sLONG(fWaiting.size()) < fBatchLimit || IsDying(); });
    return true;
  }
  const sLONG8 next = fNext.load() + 1;
  DBQzJournalOperation op;
  if (VError err = fReader.GetOperation(next, op); err != VE_OK) return Finish(err);
  VRefPtr<VParsedJournalOp> parsed = MakeParsedJournalOp(op, fBase.Get());
  if (!parsed) return Finish(VE_MEMORY_FULL);
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fWaiting.push_back(std::move(parsed));
  }
  fNext.store(next);
  if (fProgress && !fProgress->Progress(next)) return Finish(VE_USER_ABORTED);
  if (next >= total) return Finish(VE_OK);
  return true;
}

void VParseJournalTask::DoDeInit() {
  Finish(VE_OK);  // a killed task's progress ends too
  fReader.Close();
  fBase = nullptr;
}
