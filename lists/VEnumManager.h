#pragma once
// The choice lists of a database: a directory of (id, name) entries kept in the structure's
// pseudo-resources ('LEQZ' 0, a value bag with one "Enum" element per list holding "ID" and
// "Name"). The database owns its manager and makes it on first use.
#include <map>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

class VQzDatabase;
class VTree;

constexpr nexa::OsType kResType_ChoiceListDirectory = nexa::MakeOsType('L', 'E', 'Q', 'Z');
constexpr nexa::OsType kResType_ChoiceList = nexa::MakeOsType('L', 'i', 's', 't');
// The store's answer when a name is already another list's.
constexpr nexa::sLONG kChoiceListNameTaken = -48;

// One directory entry.
class VEnumInfo : public nexa::VRefCountable {
 public:
  VEnumInfo(nexa::sLONG id, const nexa::VString& name) : fID(id), fName(name) {}
  nexa::sLONG GetID() const { return fID; }
  void GetName(nexa::VString& out) const { out = fName; }
  void WriteToBag(nexa::VValueBag& bag) const;

 private:
  nexa::sLONG fID;
  nexa::VString fName;
};

// An entry from an "Enum" element; null when "ID" or "Name" is missing.
nexa::VRefPtr<VEnumInfo> NewEnumInfoFromBag(const nexa::VValueBag& bag);

// The lists of one database: the directory in memory, each list's content read anew from the
// structure's resources ('List' id: the stored form of a hierarchical list) on every load.
class VEnumManager : public nexa::VObject {
 public:
  ~VEnumManager() override;
  virtual bool Reload() = 0;
  virtual bool DeleteList(nexa::sLONG id, void* heldLock) = 0;
  // Under the name's id, or a new one for a new name; 0 on success (the id in outID), else the
  // store's error code; kResErr_Refused without the design lock or a store.
  virtual nexa::sLONG SaveList(VTree* list, const nexa::VString& name, void* heldLock, nexa::sLONG* outID) = 0;
  // 0 also when the id has no entry; kResErr_Refused without the design lock (held or taken).
  virtual nexa::sLONG UpdateList(VTree* list, nexa::sLONG id, void* heldLock) = 0;
  // Refused (false) for a name another list has: a later save under that name would overwrite
  // that list.
  virtual bool RenameList(nexa::sLONG id, const nexa::VString& name, void* heldLock) = 0;
  // The design lock of the lists; one user edits them at a time. Always granted here: a single
  // user runs the structure.
  virtual bool LockForEditing(void* window);
  // A new list of the content (retained), null when the id has none or it cannot be read.
  virtual VTree* LoadList(nexa::sLONG id) = 0;
  virtual VQzDatabase* GetDatabase() const = 0;
  virtual void AddRecoveredList(nexa::sLONG id) = 0;
  virtual bool SaveDirectory() = 0;
  nexa::sLONG GetChangeCounter() const { return fChangeCounter; }

 protected:
  nexa::sLONG fChangeCounter = 0;
};

class VEnumManager_resource : public VEnumManager {
 public:
  // The database may be null (a directory built by hand).
  explicit VEnumManager_resource(VQzDatabase* database) : fDatabase(database) {}

  VQzDatabase* GetDatabase() const override { return fDatabase; }
  bool Reload() override;
  bool DeleteList(nexa::sLONG id, void* heldLock) override;
  nexa::sLONG SaveList(VTree* list, const nexa::VString& name, void* heldLock, nexa::sLONG* outID) override;
  nexa::sLONG UpdateList(VTree* list, nexa::sLONG id, void* heldLock) override;
  bool RenameList(nexa::sLONG id, const nexa::VString& name, void* heldLock) override;
  VTree* LoadList(nexa::sLONG id) override;
  void AddRecoveredList(nexa::sLONG id) override;
  bool SaveDirectory() override;
  // The entries of a legacy directory: a 16-bit count, 4 bytes, then 34-byte entries (a Pascal
  // name of 32 bytes, a 16-bit id), 16-bit values as they stand in memory. False for no data.
  bool LoadLegacyDirectory(const std::vector<nexa::uBYTE>* bytes);
  bool MergeDirectoryFromBag(const nexa::VValueBag& bag);
  void CollectEnumInfos(std::vector<nexa::VRefPtr<VEnumInfo>>& out) const;
  // The user picks an item of the list in the picker dialog.
  bool PickItem(void* window, nexa::sLONG id, nexa::VString& outText, nexa::sLONG& outReference);

  // Without a database or a pseudo-resource store, or without the resource: true and empty.
  // False when the stored bytes are not a value bag.
  bool LoadDirectory();
  // Each "Enum" element that names both id and name; always true.
  bool LoadDirectoryFromBag(const nexa::VValueBag& bag);
  void WriteDirectoryToBag(nexa::VValueBag& bag) const;
  // Replaces an entry of the same id.
  void AddEnumInfo(VEnumInfo* info);
  // False (name untouched) when the id has no entry.
  bool GetEnumName(nexa::sLONG id, nexa::VString& out) const;
  // The first entry, in ascending id order, whose name equals the name; out id 0 when none.
  bool FindIdByName(const nexa::VString& name, nexa::sLONG* outID) const;
  nexa::VRefPtr<VEnumInfo> RetainEnumInfo(nexa::sLONG id) const;

 private:
  VQzDatabase* fDatabase;
  std::map<nexa::sLONG, nexa::VRefPtr<VEnumInfo>> fDirectory;
};

// A snapshot of a database's lists in ascending id order.
class VEnumIterator {
 public:
  explicit VEnumIterator(VQzDatabase* database);
  // Retained by the iterator; null at the end.
  VEnumInfo* Next();

 private:
  std::vector<nexa::VRefPtr<VEnumInfo>> fInfos;
  size_t fPosition = 0;
};

// A manager without database filled from a legacy directory; null for no data.
VEnumManager_resource* NewEnumManagerFromLegacyDirectory(const std::vector<nexa::uBYTE>* bytes);
// Runs the picker and the editor; installed by the dialogs. They answer false when not shown.
using ChoiceListDialogRunner = bool (*)(VQzDatabase* database, void* window, nexa::sLONG id, nexa::VString& outText,
                                        nexa::sLONG& outReference);
void SetChoiceListPicker(ChoiceListDialogRunner picker);

// A manager with its directory loaded; null when loading fails.
VEnumManager_resource* NewEnumManagerForResources(VQzDatabase* database);
// The database's manager (made on first use); null when its lists cannot be read.
VEnumManager_resource* GetDatabaseEnumManager(VQzDatabase* database);
// The list's name, or an empty text for an unknown id.
void GetEnumNameOrEmpty(VQzDatabase* database, nexa::sLONG id, nexa::VString& out);
// Lets database objects make their managers; done on first use by the functions above.
void InstallEnumManagerServices();
