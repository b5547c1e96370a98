#pragma once
// The pseudo-resources kept as records of the structure's resource table in the database
// engine. Loaded data is handed out as handles kept in an entry cache, so that a handle can be
// found again, written back, purged or forgotten. Removals are logged (the newest 2000) with the
// stamp they took, so that a copy can tell what went since it last looked.
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/fundus/VTime.h"
#include "platform/storex/CDBQzBase.h"
#include "resources/CPseudoResContainer.h"

// One loaded resource of the entry cache.
struct CResEntry {
  vuzorere::Handle handle = nullptr;
  bool purgeable = false;
  bool marked = false;
  bool loaded = true;
};

class VResWire;

// One removal: (type, id, stamp), or (0, type, stamp) for a whole type.
struct VResRemoval {
  nexa::uLONG first;
  nexa::sLONG second;
  nexa::sLONG8 stamp;
};

// The first id from 1 up that the ascending ids leave free (ids of 0 and below are not
// counted); count + 1 when they leave none below it. 0 when no 16-bit id is left.
nexa::sLONG UniqueIDOfSortedIDs(const std::vector<nexa::sLONG>& ascending);

class CPseudoResDBQz : public CPseudoResContainer {
 public:
  static constexpr size_t kMaxRemovals = 2000;
  static constexpr size_t kMaxMarkers = 20;

  CPseudoResDBQz(nexa::CDBQzBase* base, bool readOnly, CPseudoResManager* manager = nullptr);

  nexa::CDBQzBase* GetBase() const override { return fBase.Get(); }

  using CPseudoResContainer::GetResource;
  using CPseudoResContainer::GetResourceStamp;

  QZ_PSEUDO_RES_WRITE_OVERRIDES;
  nexa::sWORD AppendResourceIDs(nexa::OsType type, std::vector<nexa::sLONG>& ioIDs) override;
  std::vector<nexa::sLONG> GetResourceIDs(nexa::OsType type) const override;
  nexa::sWORD GetResourceIDsChangedSince(nexa::OsType type, nexa::sLONG8 stamp, std::vector<nexa::sLONG>& ioIDs) override;
  std::vector<nexa::OsType> GetResourceTypes() const override;
  nexa::sLONG GetResourceSize(nexa::OsType type, nexa::sLONG id) override;
  nexa::OsType GetTypeAt(nexa::sLONG index) override;
  Handle GetResource(nexa::OsType type, nexa::sLONG id, nexa::sWORD* outError) override;
  nexa::sWORD GetResourceData(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out,
                              bool* outNeedsSwap) override;
  QZ_PSEUDO_RES_HANDLE_OVERRIDES;
  nexa::sWORD ChangedResource(Handle h) override;
  nexa::sWORD ReplaceResourceData(nexa::OsType type, nexa::sLONG id, const void* data, nexa::sLONG length,
                                  nexa::sLONG8* outStamp) override;
  bool HasResource(nexa::OsType type, nexa::sLONG id) const override;
  nexa::sLONG PurgeResources(nexa::sLONG bytesWanted, nexa::sLONG level) override;
  void Close(bool save) override;
  bool OwnsHandle(Handle h) override;
  nexa::sWORD SetResourcePurgeable(nexa::OsType type, nexa::sLONG id, bool flag) override;
  QZ_PSEUDO_RES_COUNT_OVERRIDES;
  bool RemoveAllResources() override;
  nexa::sLONG8 GetStamp() override;
  bool SetResourceState(Handle h, nexa::sLONG operation) override;

  // An id free in both types.
  nexa::sLONG UniqueIDForTwoTypes(nexa::OsType a, nexa::OsType b, nexa::sWORD* outError = nullptr);

  // The alternate resource database beside the structure file (extension "QZA"), made the
  // nested container on the first call: opened when the file exists, created by its first write
  // otherwise. Null, after an alert, when the file exists but cannot be opened.
  CPseudoResContainer* GetAlternateContainer();

  // The removal log, oldest first, and the stamp below which it is incomplete.
  const std::deque<VResRemoval>& GetRemovals() {
    EnsureStamp();
    return fRemovals;
  }
  nexa::sLONG8 GetLowWaterStamp() {
    EnsureStamp();
    return fLowWater;
  }
  void AppendRemoval(const VResRemoval& removal);
  // Markers of the sessions that changed the store, oldest first: one lineage of the file.
  const std::deque<nexa::sLONG8>& GetMarkers() {
    EnsureStamp();
    return fMarkers;
  }

  // What changed for a client at that stamp (incremental: the removals and the rows written
  // since), or every row when the log cannot tell (a full map). With the marker flag the newest
  // marker follows the counter, and a client marker the history does not hold gets a full map.
  // Layout, integers big-endian: counter 32, [marker 64], incremental byte, removal count 32 and
  // (type, id) pairs, row count 32 and rows (type, id, stamp 32, name, time).
  bool WriteResourceMap(nexa::sLONG8 clientStamp, bool withMarker, nexa::sLONG8 clientMarker, VResWire& stream);

  // The counter kept with the database while it is closed ("resman_stamp" of its extra
  // properties), and the server marker a client cache applied last ("resman_marker").
  nexa::VError WriteStampProperty(nexa::sLONG8 stamp);
  nexa::sLONG8 GetMarkerProperty() const;
  nexa::VError SetMarkerProperty(nexa::sLONG8 marker);

 protected:
  ~CPseudoResDBQz() override;
  void SetBase(nexa::CDBQzBase* base) { fBase.Set(base); }

 private:
  using Key = std::pair<nexa::OsType, nexa::sLONG>;
  CResEntry* FindEntry(Handle h, Key* outKey = nullptr);
  void ForgetEntry(const Key& key, bool dispose);
  // Takes the stored bytes into the entry's handle (made when missing); the error otherwise.
  nexa::sWORD LoadEntry(const Key& key);
  // The stamp the engine gave a record (the removal counter row for a removal); the counter
  // follows it.
  nexa::sLONG8 TakenStamp(nexa::OsType type, nexa::sLONG id);
  // Reads the counter, the stored log and the markers once (nothing is written on opening).
  void EnsureStamp();
  // The first change of a session: the stored log and the counter leave the file until a clean
  // close puts them back, so a session that never closes leaves clients a full map.
  void BeginChanges();
  void SaveTracking();

  nexa::VRefPtr<nexa::CDBQzBase> fBase;
  mutable std::recursive_mutex fLock;
  std::map<Key, CResEntry> fEntries;
  // The engine keeps no time per resource: a resource changed in this session has the time of its
  // change, the others the time the file was opened, so that two looks without a change agree.
  nexa::VTime fOpenTime;
  std::map<Key, nexa::VTime> fChangeTimes;
  std::map<nexa::OsType, std::set<nexa::sLONG>> fReserved;
  std::deque<VResRemoval> fRemovals;
  std::deque<nexa::sLONG8> fMarkers;
  nexa::sLONG8 fLowWater = 0;
  nexa::sLONG8 fStamp = 0;
  bool fStampKnown = false;
  bool fChanging = false;
};

// The alternate resource database: a database-table store on its own file, opened only when the
// file exists or something is written (and the structure is writable). Until then every read
// answers its empty value and nothing is created.
class CPseudoCustResDbQz : public CPseudoResDBQz {
 public:
  CPseudoCustResDbQz(const std::string& path, bool readOnly, CPseudoResManager* manager = nullptr);

  // Opens the file, or creates it when writable; true when the base is open.
  bool EnsureOpen();
  bool IsOpen() const { return GetBase() && !GetBase()->IsClosed(); }
  // Opens an existing file only; false when it is missing or cannot be opened.
  bool OpenExisting();
  nexa::OsType GetContainerKind() const override;

  nexa::sWORD WriteResourceData(const void* data, nexa::sLONG length, nexa::OsType type, nexa::sLONG id,
                                const VResourceInfo* info, nexa::sLONG8* outStamp, bool flag) override;
  nexa::sWORD AddResource(Handle h, nexa::OsType type, nexa::sLONG id, const VResourceInfo* info, bool flag) override;
  nexa::sLONG UniqueID(nexa::OsType type, nexa::sWORD* outError = nullptr) override;
  nexa::sLONG ReserveUniqueID(nexa::OsType type, nexa::sWORD* outError = nullptr) override;
  void Close(bool save) override;

 protected:
  ~CPseudoCustResDbQz() override;

 private:
  std::string fPath;
};
