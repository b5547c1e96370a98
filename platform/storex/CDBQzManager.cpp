#include "platform/storex/CDBQzManager.h"

#include <unicode/uchar.h>
#include <unistd.h>

#include "platform/storex/DBQzBagXML.h"
#include "platform/storex/DBQzCacheWatch.h"
#include "platform/storex/DBQzSQLite.h"

namespace nexa {

bool IsValidDBQzName(const VString& name) {
  std::u16string_view s = name.View();
  if (s.empty() || s.size() > 31 || s.back() == u' ') return false;
  if (!(u_isalpha(s.front()) || s.front() == u'_')) return false;
  for (char16_t c : s)
    if (!(u_isalnum(c) || c == u'_' || c == u' ')) return false;
  return true;
}

VRefPtr<CDBQzManager> CDBQzManager::RetainManager(void*) {
  static CDBQzManager* manager = new CDBQzManager;  // lives as long as the program
  return VRefPtr<CDBQzManager>(manager);
}

VRefPtr<CDBQzBase> CDBQzManager::CreateBase(const std::string& structurePath, const DBQzBaseOptions& options,
                                            VError& outErr) {
  return CDBQzBase::CreateStructure(structurePath, options, outErr);
}

VRefPtr<CDBQzBase> CDBQzManager::OpenBase(const std::string& structurePath, bool writable, VError& outErr) {
  return CDBQzBase::OpenStructure(structurePath, writable, outErr);
}

VRefPtr<CDBQzContext> CDBQzManager::NewContext() { return CDBQzContext::New(); }

VError CDBQzManager::CheckTableName(const VString& name, const CDBQzBase* base, const CDBQzTable* table) const {
  if (base) return base->CheckTableName(name, table);
  return IsValidDBQzName(name) ? VE_OK : MakeDBError(kDBErr_InvalidTableName);
}

VError CDBQzManager::CheckFieldName(const VString& name, const CDBQzTable* table, const CDBQzField* field) const {
  CDBQzBase* base = table ? table->GetBase() : nullptr;
  if (base) return base->CheckFieldName(name, table, field);
  return IsValidDBQzName(name) ? VE_OK : MakeDBError(kDBErr_InvalidFieldName);
}

VRefPtr<DBQzBag> CDBQzManager::ReadStructureInfo(const std::string& structurePath, VError& outErr) const {
  VRefPtr<CDBQzBase> base = CDBQzBase::OpenStructure(structurePath, false, outErr);
  if (!base) return nullptr;
  VRefPtr<DBQzBag> info = base->RetainStructureInfo();
  base->Close();
  return info;
}

// With no page cache pool configured, every page SQLite keeps is counted as overflow.
sLONG8 CDBQzManager::GetCacheUsed() {
  sqlite3_int64 current = 0, highest = 0;
  if (sqlite3_status64(SQLITE_STATUS_PAGECACHE_OVERFLOW, &current, &highest, 0) != SQLITE_OK) return -1;
  return sLONG8(current);
}

sLONG8 CDBQzManager::SetCacheSize(sLONG8 bytes) {
  // A budget beyond the memory there is would be granted in name only: the settings asking for
  // it hear what they got.
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0 && bytes / pageSize > pages) bytes = sLONG8(pages) * pageSize;
  if (bytes < kCacheShareFloor) bytes = kCacheShareFloor;
  fCacheSize = bytes;
  NoteCacheBudgetChange();
  CDBQzBase::NoteCacheChange();
  return bytes;
}

void CDBQzManager::SetBusyTimeout(sLONG milliseconds) { GetBusyPolicy().timeoutMs = milliseconds; }

void CDBQzManager::SetYieldHook(void (*yield)()) { GetBusyPolicy().yield = yield; }

void CDBQzManager::SetTurnHooks(void (*wait)(const sLONG* flag, sLONG reference, sLONG milliseconds), void (*wake)()) {
  GetBusyPolicy().wait = wait;
  GetBusyPolicy().wake = wake;
}

void CDBQzManager::SetAbandonHook(bool (*abandoned)()) { GetBusyPolicy().abandoned = abandoned; }

}  // namespace nexa
