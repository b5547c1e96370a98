#pragma once
// Turns the operations of a journal file into display records on a thread of its own, handing
// them over in batches: it waits while the consumer has not taken the last batch, so that the
// records held stay bounded.
#include <atomic>
#include <condition_variable>
#include <string>
#include <vector>

#include "maintenance/center/VMaintenanceTask.h"
#include "maintenance/center/VParsedJournalOp.h"
#include "platform/storex/DBQzJournalReader.h"

namespace nexa {
class VProgressIndicator;
}

class VParseJournalTask : public VMaintenanceTask {
 public:
  // The progress indicator, when given, is used on the task's thread until it finishes.
  VParseJournalTask(const std::string& journalPath, nexa::CDBQzBase* base, nexa::VProgressIndicator* progress);

  // Moves the records waiting into `list` and answers the number of operations of the journal
  // (0 until the journal is open).
  nexa::sLONG8 TakeParsedOps(std::vector<nexa::VRefPtr<VParsedJournalOp>>& list);
  // The records the task holds before it waits for the consumer (set once the journal is open).
  nexa::sLONG GetBatchLimit() const;
  // Operations read so far: what a thermometer shows against the total.
  nexa::sLONG8 CountRead() const { return fNext.load(); }

 protected:
  bool DoInit() override;
  bool DoRunStep() override;
  void DoDeInit() override;

 private:
  bool Finish(nexa::VError err);

  nexa::VRefPtr<nexa::CDBQzBase> fBase;
  std::string fJournalPath;
  nexa::VProgressIndicator* fProgress;
  std::vector<nexa::VRefPtr<VParsedJournalOp>> fWaiting;  // under fMutex
  std::condition_variable fTaken;
  nexa::sLONG8 fTotal = 0;                                 // under fMutex
  nexa::sLONG fBatchLimit = 1024;                          // under fMutex
  bool fStarted = false;
  bool fOpened = false;
  bool fInSession = false;
  std::atomic<nexa::sLONG8> fNext{0};
  nexa::DBQzJournalReader fReader;
};
