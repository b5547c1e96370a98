#pragma once
// Localized texts of the program and of a database: string lists and keyed texts from the
// XLIFF files of a resources folder's localization folder ("en.lproj"). String lists are the
// groups of restype "x-STR#" whose resname is the list number; their units, in order, are the
// strings from 1. Keyed texts are units with a resname outside such groups.
#include <map>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

// One XLIFF group as read: its attributes and its units' attributes and targets, in order.
struct VQzXliffGroup {
  struct Unit {
    std::map<std::string, nexa::VString> attributes;
    nexa::VString target;
  };
  std::map<std::string, nexa::VString> attributes;
  std::vector<Unit> units;
};

class VQzLocalizationManager : public nexa::VRefCountable {
 public:
  // The folder is the resources folder; the language names its localization folder.
  VQzLocalizationManager(std::string resourcesFolder, std::string language = "en");

  // Loads every XLIFF file of the localization folder; false when none could be read.
  bool LoadDefaultLocalizationFolders();
  // Loads one more XLIFF file; false when it cannot be read or parsed.
  bool LoadFile(const std::string& path);

  bool LookupIndexedString(nexa::sLONG listId, nexa::sLONG index, nexa::VString& out) const;
  bool GetIndexedString(nexa::sLONG listId, nexa::sLONG index, nexa::VString& out) const {
    return LookupIndexedString(listId, index, out);
  }
  // All strings of a list; true when it is not empty.
  bool GetIndexedStringGroup(nexa::sLONG listId, std::vector<nexa::VString>& out) const;
  bool LocalizeKey(const nexa::VString& key, nexa::VString& out) const;
  // Every group of the restype, in file order.
  void GetGroupsByRestype(const std::string& restype, std::vector<VQzXliffGroup>& out) const;

  const std::string& GetResourcesFolder() const { return fFolder; }

 private:
  ~VQzLocalizationManager() override;

  std::string fFolder;
  std::string fLanguage;
  std::map<nexa::sLONG, std::vector<nexa::VString>> fStringLists;
  std::map<std::u16string, nexa::VString> fKeys;
  std::vector<std::pair<std::string, VQzXliffGroup>> fGroups;  // restype, group
};
