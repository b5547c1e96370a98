#pragma once
// The numbered help tips of a database. The name table is the pseudo-resource 'LiHe' 0: 18-byte
// entries (length byte, 15 bytes of Mac-charset name, 16-bit tip number in host order) in
// creation order; the count is its size / 18, so a one-byte table holds no tip. The text of
// tip N is 'HEQZ' N, a length-prefixed Mac-charset string.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class CPseudoResManager;
class VQzDatabase;
class VQzUserLock;
class VQzUserLockManager;
class VResourceChain;
class VTipRef;

constexpr nexa::OsType kTipNamesType = nexa::MakeOsType('L', 'i', 'H', 'e');
constexpr nexa::OsType kTipTextType = nexa::MakeOsType('H', 'E', 'Q', 'Z');
constexpr nexa::sLONG kTipEntrySize = 18;
constexpr nexa::sLONG kTipNameMax = 15;

// A duplicate found by CheckIntegrity.
struct VTipIntegrityRecord {
  nexa::VString name;
  nexa::sLONG tipNumber = 0;
};

class VTipsManager : public nexa::VObject {
 public:
  explicit VTipsManager(VQzDatabase* database) : fDatabase(database) {}
  ~VTipsManager() override = default;

  virtual void DebugDump(nexa::VString& out) const;
  // True when no tip number appears twice; the base has nothing to check.
  virtual bool CheckIntegrity(bool repair, std::vector<VTipIntegrityRecord>& outDuplicates);
  virtual nexa::sLONG CountTips(bool reload);
  virtual bool GetTipText(nexa::sLONG tipNumber, nexa::VString& outText, bool flag);
  virtual bool GetTipName(nexa::sLONG tipNumber, nexa::VString& outName);
  // Both sized to the count, entry i in place i.
  virtual void FillTipLists(std::vector<nexa::VString>& outNames, std::vector<nexa::sLONG>& outNumbers);

  // The reference's own text (number -1), a ":list,index" reference, the numbered tip's name,
  // or its text, in that order; false when that is empty.
  bool GetTipReference(const VTipRef& tip, nexa::VString& outText);
  // The text shown to the user: localized-string references resolved, a numbered tip's text.
  bool ResolveTipText(const VTipRef& tip, nexa::VString& outText, void* languageContext);
  bool GetTipTextAsMacString(nexa::sLONG tipNumber, nexa::uBYTE* buffer, nexa::sLONG capacity, bool flag);

  VQzDatabase* GetDatabase() const { return fDatabase; }
  // Incremented by every change of the tips table.
  nexa::sLONG GetStamp() const { return fStamp; }

 protected:
  void Touch() { ++fStamp; }

 private:
  VQzDatabase* fDatabase;
  nexa::sLONG fStamp = 1;
};

// The tips of a database that keeps them in its pseudo-resources (writes go to the current
// container, under the "tips" design lock).
class VTipsManager_resource : public VTipsManager {
 public:
  explicit VTipsManager_resource(CPseudoResManager* resources, VQzDatabase* database = nullptr)
      : VTipsManager(database), fResources(resources) {}
  CPseudoResManager* GetResources() const { return fResources; }
  // Where the design lock is asked; by default the database's (none without a database: writes
  // are then only refused by a missing store).
  void SetLockManager(VQzUserLockManager* manager) { fLockManager = manager; }

  bool CheckIntegrity(bool repair, std::vector<VTipIntegrityRecord>& outDuplicates) override;
  nexa::sLONG CountTips(bool reload) override;
  bool GetTipText(nexa::sLONG tipNumber, nexa::VString& outText, bool flag) override;
  bool GetTipName(nexa::sLONG tipNumber, nexa::VString& outName) override;
  void FillTipLists(std::vector<nexa::VString>& outNames, std::vector<nexa::sLONG>& outNumbers) override;

  // Position 1..count; the name cut to capacity - 1 characters.
  bool GetTipAt(nexa::sLONG position, nexa::sLONG& outTipNumber, nexa::VString& outName, nexa::sLONG capacity = 16);

  // The "tips" design lock (no window, no waiting), or the caller's when it covers the tips; retained
  // for the caller, null when refused. The table is read again.
  VQzUserLock* LockTips(VQzUserLock* held);

  // Names and texts as length-prefixed Mac strings (null: the default name, an empty text).
  bool CreateTip(nexa::sLONG& outTipNumber, const nexa::uBYTE* name, const nexa::uBYTE* text, VQzUserLock* held);
  bool RenameTip(nexa::sLONG tipNumber, const nexa::uBYTE* name, VQzUserLock* held);
  bool RenameTip(nexa::sLONG tipNumber, const nexa::VString& name, VQzUserLock* held);
  bool SetTipText(nexa::sLONG tipNumber, const nexa::uBYTE* text, VQzUserLock* held);
  bool SetTipText(nexa::sLONG tipNumber, const nexa::VString& text, VQzUserLock* held);
  bool DeleteTip(nexa::sLONG tipNumber, VQzUserLock* held);
  // With replaceByName, the first tip of exactly that name (case and length counted) gets the
  // text; otherwise a new tip. The tip number, 0 on failure.
  nexa::sLONG SaveTip(const nexa::uBYTE* name, const nexa::uBYTE* text, bool replaceByName, VQzUserLock* held);
  nexa::sLONG SaveTip(const nexa::VString& name, const nexa::VString& text, bool replaceByName, VQzUserLock* held);

 private:
  // Reads 'LiHe' 0 again; false when there is none.
  bool FetchTable();
  bool WriteTable();
  // Stores `changed` as the table; the cached table becomes it only when written.
  bool WriteTable(std::vector<nexa::uBYTE>& changed);
  bool HasStore() const;
  // Takes the lock for a write; false when refused. Held in ioLock, released by the caller.
  bool LockForWrite(VQzUserLock* held, VQzUserLock*& outLock);
  nexa::sLONG FindEntry(nexa::sLONG tipNumber) const;  // byte offset, -1
  nexa::sLONG NewTipNumber() const;

  CPseudoResManager* fResources;
  VQzUserLockManager* fLockManager = nullptr;
  std::vector<nexa::uBYTE> fTable;
  bool fHasTable = false;
};

// The read-only tips of a database kept in legacy resource files, read once at construction.
class VLegacyTipsManager : public VTipsManager {
 public:
  VLegacyTipsManager(VQzDatabase* database, VResourceChain* chain);
  nexa::sLONG CountTips(bool reload) override;
  bool GetTipText(nexa::sLONG tipNumber, nexa::VString& outText, bool flag) override;
  bool GetTipName(nexa::sLONG tipNumber, nexa::VString& outName) override;
  void FillTipLists(std::vector<nexa::VString>& outNames, std::vector<nexa::sLONG>& outNumbers) override;

 private:
  VResourceChain* fChain;
  std::vector<nexa::uBYTE> fTable;
  nexa::sLONG fCount = 0;
};
