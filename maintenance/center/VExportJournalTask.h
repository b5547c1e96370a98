#pragma once
// Writes every operation of a journal file into a text file of semicolon-separated columns, one
// line per operation, on a thread of its own. Fields that hold a ";", a quote or a line break are
// quoted (RFC 4180), so that no text shifts the columns. The file appears whole or not at all: it
// is written beside its place and renamed there at the end; an error or a cancel leaves no file.
#include <atomic>
#include <cstdio>
#include <string>

#include "maintenance/center/VMaintenanceTask.h"
#include "maintenance/center/VParsedJournalOp.h"
#include "platform/storex/DBQzJournalReader.h"

namespace nexa {
class VProgressIndicator;
}

class VExportJournalTask : public VMaintenanceTask {
 public:
  VExportJournalTask(const std::string& journalPath, const std::string& textPath, nexa::CDBQzBase* base,
                     nexa::VProgressIndicator* progress);

  static const char* HeaderLine();  // without its line end
  // The line of one operation (without its line end) at the transaction level.
  static std::string FormatLine(const VParsedJournalOp& op, nexa::sLONG level);
  nexa::sLONG8 CountWritten() const { return fNext.load(); }

 protected:
  ~VExportJournalTask() override;
  bool DoInit() override;
  bool DoRunStep() override;
  void DoDeInit() override;

 private:
  bool Fail(nexa::VError err);

  nexa::VRefPtr<nexa::CDBQzBase> fBase;
  std::string fJournalPath, fTextPath, fWorkPath;
  nexa::VProgressIndicator* fProgress;
  bool fInSession = false;
  std::FILE* fStream = nullptr;
  nexa::sLONG fLevel = 0;
  nexa::sLONG8 fCount = 0;
  std::atomic<nexa::sLONG8> fNext{0};
  nexa::DBQzJournalReader fReader;
};
