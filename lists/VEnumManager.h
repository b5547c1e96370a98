#pragma once
// The choice lists of a database: a directory of (id, name) entries kept in the structure's
// pseudo-resources ('LEQZ' 0, a value bag with one "Enum" element per list holding "ID" and
// "Name"). The database owns its manager and makes it on first use.
#include <map>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

class VQzDatabase;

constexpr nexa::OsType kResType_ChoiceListDirectory = nexa::MakeOsType('L', 'E', 'Q', 'Z');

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

class VEnumManager : public nexa::VObject {
 public:
  ~VEnumManager() override;
  virtual VQzDatabase* GetDatabase() const = 0;
  nexa::sLONG GetChangeCounter() const { return fChangeCounter; }

 protected:
  nexa::sLONG fChangeCounter = 0;
};

class VEnumManager_resource : public VEnumManager {
 public:
  // The database may be null (a directory built by hand).
  explicit VEnumManager_resource(VQzDatabase* database) : fDatabase(database) {}

  VQzDatabase* GetDatabase() const override { return fDatabase; }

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

// A manager with its directory loaded; null when loading fails.
VEnumManager_resource* NewEnumManagerForResources(VQzDatabase* database);
// The database's manager (made on first use); null when its lists cannot be read.
VEnumManager_resource* GetDatabaseEnumManager(VQzDatabase* database);
// The list's name, or an empty text for an unknown id.
void GetEnumNameOrEmpty(VQzDatabase* database, nexa::sLONG id, nexa::VString& out);
// Lets database objects make their managers; done on first use by the functions above.
void InstallEnumManagerServices();
