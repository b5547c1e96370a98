#pragma once
// Counts the records of a running database's tables on a thread of its own, so that the
// maintenance center's window shows at once and fills its counts in as they come; then measures
// the files' used sizes.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "maintenance/center/VMaintenanceTask.h"
#include "platform/fundus/Kernel.h"

namespace nexa {
class CDBQzBase;
class CDBQzBaseContext;
class CDBQzContext;
class DBQzConnection;
}  // namespace nexa

// The size of a file in bytes; 0 for a path that names none.
nexa::uLONG8 FileSizeOrZero(const std::string& path);

class VCountRecordsTask : public VMaintenanceTask {
 public:
  // Four groups of (size, used size): the data file, the structure file, the data index, the
  // structure index.
  using FileInfo = std::array<nexa::uLONG8, 8>;

  VCountRecordsTask(nexa::CDBQzBase* base, const std::vector<nexa::sLONG>& tables);

  // The counts found so far (table number -> records); whether every table has been counted.
  bool CopyCounts(std::map<nexa::sLONG, nexa::sLONG8>& outCounts) const;
  // The file block once done (left as it is before); whether done.
  bool GetFileInfo(FileInfo& outInfo) const;
  // Whether the window has shown the results; a page taking the task over clears it. Only the
  // window's process touches it.
  bool IsShown() const { return fShown; }
  void SetShown(bool shown) { fShown = shown; }

 protected:
  bool DoInit() override;
  bool DoRunStep() override;
  void DoDeInit() override;
  // A count of a large table is broken off at once: the window waits for nothing when it closes.
  void DoInterrupt() override;

 private:
  nexa::VRefPtr<nexa::CDBQzBase> fBase;
  const std::vector<nexa::sLONG> fTables;
  size_t fNext = 0;
  nexa::VRefPtr<nexa::CDBQzContext> fContext;
  nexa::VRefPtr<nexa::CDBQzBaseContext> fBaseContext;
  nexa::DBQzConnection* fConnection = nullptr;  // under fMutex: what an interrupt breaks off
  std::map<nexa::sLONG, nexa::sLONG8> fCounts;  // under fMutex
  FileInfo fInfo{};                             // under fMutex
  bool fDone = false;                           // under fMutex
  bool fShown = false;
};
