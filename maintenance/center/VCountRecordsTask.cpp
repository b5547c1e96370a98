#include "maintenance/center/VCountRecordsTask.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "maintenance/VBackupRun.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzSQLite.h"

using namespace nexa;
namespace fs = std::filesystem;

uLONG8 FileSizeOrZero(const std::string& path) {
  std::error_code ec;
  const auto size = path.empty() ? 0 : fs::file_size(path, ec);
  return ec ? 0 : uLONG8(size);
}

namespace {

sLONG8 Pragma(DBQzConnection* connection, const char* name) {
  VError err = VE_OK;
  sqlite3_stmt* stmt = connection->Prepare(std::string("PRAGMA ") + name, err);
  if (!stmt) return 0;
  StStatementReset reset(stmt);
  return sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
}

}  // namespace

VCountRecordsTask::VCountRecordsTask(CDBQzBase* base, const std::vector<sLONG>& tables) : fTables(tables) {
  fBase.Set(base);
}

bool VCountRecordsTask::CopyCounts(std::map<sLONG, sLONG8>& outCounts) const {
  std::lock_guard lock(fMutex);
  outCounts = fCounts;
  return fDone;
}

bool VCountRecordsTask::GetFileInfo(FileInfo& outInfo) const {
  std::lock_guard lock(fMutex);
  if (fDone) outInfo = fInfo;
  return fDone;
}

bool VCountRecordsTask::DoInit() {
  // A context of the task's own: its own connection to the data file, used on this thread only.
  if (!fBase || !fBase->HasDataFile()) return false;
  fContext = CDBQzManager::RetainManager()->NewContext();
  fBaseContext = fContext ? fContext->RetainBaseContext(fBase.Get()) : nullptr;
  VError err = VE_OK;
  DBQzConnection* connection = fBaseContext ? fBaseContext->GetConnection(err) : nullptr;
  std::lock_guard lock(fMutex);
  fConnection = connection;
  return connection != nullptr && !IsDying();
}

void VCountRecordsTask::DoInterrupt() {
  std::lock_guard lock(fMutex);
  if (fConnection && fConnection->Get()) sqlite3_interrupt(fConnection->Get());
}

bool VCountRecordsTask::DoRunStep() {
  if (fNext >= fTables.size()) return false;
  NoteBackupStep("count-records");
  if (IsDying()) return false;
  const sLONG number = fTables[fNext++];
  // A table gone, or one that cannot be counted, keeps no count; the others still do.
  if (VRefPtr<CDBQzTable> table = fBase->RetainTable(number); table && !table->IsDeleted()) {
    VError err = VE_OK;
    const sLONG8 count = table->CountRecords(fBaseContext.Get(), &err);
    if (err == VE_OK) {
      std::lock_guard lock(fMutex);
      fCounts[number] = count;
    }
  }
  return fNext < fTables.size();
}

void VCountRecordsTask::DoDeInit() {
  FileInfo info{};
  if (fBase) {
    const std::string data = fBase->HasDataFile() ? fBase->GetDataPath() : std::string();
    info[0] = FileSizeOrZero(data);
    DBQzConnection* connection = IsDying() ? nullptr : fConnection;
    // The pages holding something; the free ones are room the file keeps for later.
    if (connection)
      info[1] = uLONG8(std::max<sLONG8>(0, Pragma(connection, "page_count") - Pragma(connection, "freelist_count")) *
                       Pragma(connection, "page_size"));
    info[2] = FileSizeOrZero(fBase->GetStructurePath());
    info[3] = info[2];  // the structure is stored whole
  }
  {
    std::lock_guard lock(fMutex);
    fConnection = nullptr;
  }
  fBaseContext = nullptr;
  fContext = nullptr;
  std::lock_guard lock(fMutex);
  fInfo = info;
  fDone = true;
}
