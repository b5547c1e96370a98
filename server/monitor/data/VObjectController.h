#pragma once
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fundus/VCriticalSection.h"
#include "server/monitor/data/VValueController.h"

class VObjectsArrayController;

// At which monitor data version each row of a list was added, or removed.
class VVersionToIDMultimap : public nexa::IStreamable {
 public:
  void Insert(nexa::sLONG8 version, nexa::sLONG id);
  bool RemoveID(nexa::sLONG id, bool firstOnly);
  // id -> version of every entry newer than `version`; an id already there keeps the newer one.
  void CollectSince(nexa::sLONG8 version, std::map<nexa::sLONG, nexa::sLONG8>& out) const;
  void PurgeRemoved(nexa::sLONG8 version, VVersionToIDMultimap& added, std::vector<nexa::sLONG>& outIds, bool firstOnly);
  void Clear();
  nexa::sLONG GetCount() const { return fCount; }
  bool IsChanged() const { return fChanged; }
  void SetChanged(bool changed) { fChanged = changed; }
  const std::multimap<nexa::sLONG8, nexa::sLONG>& GetEntries() const { return fEntries; }

  nexa::VError ReadFromStream(nexa::VStream* stream, nexa::sLONG param = 0) override;
  nexa::VError WriteToStream(nexa::VStream* stream, nexa::sLONG param = 0) const override;

 private:
  std::multimap<nexa::sLONG8, nexa::sLONG> fEntries;
  nexa::sLONG fCount = 0;
  bool fChanged = false;
};

using VValueList = std::vector<VValueController*>;

// One row of a list (a user, a process, a console entry) with its values.
class VObjectController : public nexa::VRefCountable {
 public:
  VObjectController();
  explicit VObjectController(const nexa::VString& name);

  virtual bool Update(nexa::uLONG elapsed, VValueList& changed, nexa::sLONG8 version);
  virtual void CheckRemoved() {}
  virtual void SetMaster(VObjectController* master, bool quiet);
  virtual void ResolveMaster();
  // 0 user, 1 process, 2 console.
  virtual nexa::sLONG GetObjectKind() const = 0;
  virtual nexa::sLONG GetValueCount() const = 0;
  virtual nexa::VError ReadFromStream(nexa::VStream* stream, nexa::sLONG param = 0);
  virtual nexa::VError WriteToStream(nexa::VStream* stream, nexa::sLONG param = 0) const;

  void SetName(const nexa::VString& name) {
    if (!name.IsEmpty()) fName = name;
  }
  const nexa::VString& GetName() const { return fName; }
  nexa::sLONG GetId() const { return fId; }
  void SetList(VObjectsArrayController* list) {
    fList = list;
    fPrefixOutdated = true;
  }
  VObjectsArrayController* GetList() const { return fList; }
  const nexa::VString& GetNamePrefix();
  const nexa::VString& GetIdListName();
  void AddValue(VValueController* value);
  VValueController* FindValue(nexa::sLONG id) const;          // retained
  VValueController* FindValueByKind(nexa::sLONG kind) const;  // retained
  void GetValues(VValueList& out, bool retain) const;
  const VValueList& GetValueList() const { return fValues; }
  void InvalidateValues();
  void CollectChangedValues(nexa::sLONG8 version, std::vector<nexa::sLONG>& ids, bool& outAny) const;
  void CollectNames(std::vector<nexa::VString>& out);
  void SetMarkedForRemoval(bool flag);
  bool IsMarkedForRemoval() const { return fMarkedForRemoval; }
  void SetMasterID(nexa::sLONG id);
  nexa::sLONG GetMasterID() const { return fMasterId; }
  VObjectController* GetMaster() const { return fMaster; }
  bool IsOwnMaster() const { return fMaster == this; }
  bool HasMaster() const { return fMergedDisplaySeen && fMaster; }
  bool IsDependent() const { return fMergedDisplaySeen && fMaster && fMaster != this; }
  void SyncMergedDisplay();
  void RefreshLinks(bool force);
  bool IsMasterChanged() const { return fMasterChanged; }
  void ClearMasterChanged() { fMasterChanged = false; }
  bool WasUpdated() const { return fUpdated; }

 protected:
  ~VObjectController() override;
  // Called by AddValue in a remote window for the rows that keep their values by kind.
  virtual void RegisterValue(VValueController* /*value*/) {}
  void DropMaster();
  bool fMergedDisplaySeen = true;
  bool fMasterChanged = false;

 private:
  nexa::VString fName;
  nexa::sLONG fId;
  nexa::VString fNamePrefix;
  nexa::VString fIdListName;
  bool fPrefixOutdated = false;
  std::unordered_map<std::u16string, VValueController*> fValuesByName;
  std::map<nexa::sLONG, VValueController*> fValuesById;
  VValueList fValues;  // retained
  bool fMarkedForRemoval = false;
  VObjectsArrayController* fList = nullptr;
  VObjectController* fMaster = nullptr;  // retained unless this
  nexa::sLONG fMasterId = 0;
  bool fUpdated = false;
};

// One list of rows, with the versions at which rows came and went.
class VObjectsArrayController : public nexa::VRefCountable, public nexa::IStreamable {
 public:
  VObjectsArrayController();

  // 0 users, 1 processes, 2 console.
  virtual nexa::sLONG GetListIndex() const { return 100; }
  virtual bool Update(nexa::uLONG elapsed, VValueList& changed, nexa::sLONG8 version);
  virtual nexa::VError ReadMasters(nexa::VStream* stream);
  virtual nexa::VError WriteMasters(nexa::VStream* stream) const;
  virtual void ObjectRemoved(VObjectController* /*row*/) {}

  nexa::VError ReadFromStream(nexa::VStream* stream, nexa::sLONG param = 0) override;
  nexa::VError WriteToStream(nexa::VStream* stream, nexa::sLONG param = 0) const override;

  void SetName(const nexa::VString& name) {
    if (!name.IsEmpty()) fName = name;
  }
  void SetListName(const nexa::VString& name) {
    if (!name.IsEmpty()) fListName = name;
  }
  void SetSortName(const nexa::VString& name) {
    if (!name.IsEmpty()) fSortName = name;
  }
  nexa::VString GetName() const { return fName; }
  nexa::VString GetListName() const { return fListName; }
  nexa::VString GetSortName() const { return fSortName; }
  nexa::sLONG GetId() const { return fId; }

  void AddObject(VObjectController* row, nexa::sLONG8 version);
  void RemoveObject(nexa::sLONG id, nexa::sLONG8 version);
  bool RemoveMarked(nexa::sLONG8 version);
  void MarkForRemoval(VObjectController* row);
  void UnmarkForRemoval(VObjectController* row);
  VObjectController* FindObject(nexa::sLONG id) const;  // not retained
  VObjectController* RetainObject(nexa::sLONG id) const;
  VValueController* FindValue(nexa::sLONG id) const;          // retained
  VValueController* FindValueByKind(nexa::sLONG kind) const;  // retained
  void GetObjects(std::vector<VObjectController*>& out) const;  // each retained
  size_t CountObjects() const;
  void CollectChangedValues(nexa::sLONG8 version, std::vector<nexa::sLONG>& valueIds, std::vector<nexa::sLONG>& rowIds) const;
  void GetChangesSince(nexa::sLONG8 version, std::map<nexa::sLONG, nexa::sLONG8>& added,
                       std::map<nexa::sLONG, nexa::sLONG8>& removed) const;
  void GetAllValues(VValueList& out) const;  // each retained
  void GetGroup(VObjectController* row, std::vector<VObjectController*>& out, bool includeMaster) const;
  void GetMasters(std::map<VObjectController*, std::vector<VObjectController*>>& out) const;
  void Purge(nexa::sLONG8 version);
  void GetRemovedNames(std::vector<nexa::VString>& out, nexa::sLONG id) const;
  void AddSibling(VObjectController* master, VObjectController* row);
  void RemoveSibling(VObjectController* master, VObjectController* row);
  void RemoveMaster(VObjectController* master);
  void RefreshMasters(bool force);
  void RefreshLinks();
  nexa::sLONG CountDependents() const;
  bool GetMergeMode() const { return fMergeMode; }
  void Clear();
  nexa::VCriticalSection& GetLock() const { return fLock; }
  const VVersionToIDMultimap& GetAddedIndex() const { return fAdded; }
  const VVersionToIDMultimap& GetRemovedIndex() const { return fRemoved; }

 protected:
  ~VObjectsArrayController() override;
  bool fMergeMode = true;

 private:
  nexa::VString fName;
  nexa::sLONG fId;
  std::vector<VObjectController*> fRows;  // retained
  std::map<nexa::sLONG, VObjectController*> fRowsById;
  std::multimap<nexa::sLONG, std::vector<nexa::VString>> fRemovedNames;
  VVersionToIDMultimap fRemoved;
  VVersionToIDMultimap fAdded;
  std::vector<VObjectController*> fMarked;
  std::map<VObjectController*, std::vector<VObjectController*>> fSiblings;
  nexa::VString fListName;
  nexa::VString fSortName;
  mutable nexa::VCriticalSection fLock;
};

// A new row of that kind (0 user, 1 process, 2 console) with one reference, or null.
VObjectController* NewObjectController(nexa::sLONG kind);
