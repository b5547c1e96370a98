#pragma once
#include <atomic>
#include <string>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzContext.h"

namespace nexa {

// The engine's entry: opens and creates bases, makes engine contexts, checks names. One per
// program, shared by reference.
class CDBQzManager : public VRefCountable {
 public:
  // The program's manager, retained for the caller. The localization manager is not used.
  static VRefPtr<CDBQzManager> RetainManager(void* localizationManager = nullptr);

  // A new structure file; fails when the file exists.
  VRefPtr<CDBQzBase> CreateBase(const std::string& structurePath, const DBQzBaseOptions& options, VError& outErr);
  // A structure file, or a .QzCatalog file (the catalog in XML; structure changes are written
  // back to it when the base is flushed or closed).
  VRefPtr<CDBQzBase> OpenBase(const std::string& structurePath, bool writable, VError& outErr);
  VRefPtr<CDBQzContext> NewContext();

  VError CheckTableName(const VString& name, const CDBQzBase* base, const CDBQzTable* table) const;
  VError CheckFieldName(const VString& name, const CDBQzTable* table, const CDBQzField* field) const;

  // The information bag stored with a structure file, without opening the base.
  VRefPtr<DBQzBag> ReadStructureInfo(const std::string& structurePath, VError& outErr) const;

  // The data cache, in bytes: one budget for each open data file, shared by the engine contexts'
  // connections to it. Each gets an equal share, never less than kCacheShareFloor, and the shares
  // follow as connections open and close, so N processes do not take N times the memory.
  // Answers the budget obtained: never more than the machine's memory.
  sLONG8 SetCacheSize(sLONG8 bytes);
  sLONG8 GetCacheSize() const { return fCacheSize.load(std::memory_order_relaxed); }
  // The bytes of pages the engine holds in its caches now; -1 when they cannot be read.
  static sLONG8 GetCacheUsed();
  // SQLite's own default: below it a bulk write spills pages to the log before its commit.
  static constexpr sLONG8 kCacheShareFloor = 2 * 1024 * 1024;

  // How long a context waits for another context's write lock, and what it does meanwhile.
  static void SetBusyTimeout(sLONG milliseconds);
  static void SetYieldHook(void (*yield)());
  // How a writer waits for its turn at the data file, and how the one whose turn came is woken
  // (DBQzBusyPolicy).
  static void SetTurnHooks(void (*wait)(const sLONG* flag, sLONG reference, sLONG milliseconds), void (*wake)());
  static void SetAbandonHook(bool (*abandoned)());

 private:
  CDBQzManager() = default;
  std::atomic<sLONG8> fCacheSize{64 * 1024 * 1024};
};

// Name rules shared by tables and fields: 1 to 31 characters, a letter or '_' first, then
// letters, digits, '_' or spaces, not ending with a space.
bool IsValidDBQzName(const VString& name);

}  // namespace nexa
