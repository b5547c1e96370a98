#pragma once
// The toolbox's localizer: the texts of the XLIFF files of a localization folder
// ("<language>.lproj" in a resources folder). String lists are the groups of restype "x-STR#"
// whose resname is the list number; each unit's resname is its index (a unit without one takes
// its position from 1), and a list may skip indexes. Keyed texts
// are the units with a resname outside such groups.
#include <map>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {

// A string of a numbered list: list id and index from 1.
struct STRSharpCodes {
  sLONG id;
  sLONG index;
};

// One XLIFF group as read: its attributes and its units' attributes and targets, in order.
struct VXLIFFGroup {
  struct Unit {
    std::map<std::string, VString> attributes;
    VString target;
  };
  std::map<std::string, VString> attributes;
  std::vector<Unit> units;
};

class VLocalizationManager : public VRefCountable {
 public:
  explicit VLocalizationManager(sLONG dialect = 1033);

  sLONG GetDialect() const { return fDialect; }
  // Loads every XLIFF file of the dialect's localization folder inside the folder.
  VError LoadDefaultLocalizationFolders(const std::string& resourcesFolder);
  // Loads one more XLIFF file; later files replace the texts of earlier ones.
  VError LoadFile(const std::string& path);

  bool LocalizeStringWithSTRSharpCodes(const STRSharpCodes& codes, VString& out) const;
  // All strings of a list by index from 1, skipped indexes empty; true when it is not empty.
  bool LocalizeGroupOfStringsWithAStrSharpID(sLONG id, std::vector<VString>& out) const;
  bool LocalizeStringWithKey(const VString& key, VString& out) const;
  // Every group of the restype, in file order.
  void GetGroupsByRestype(const std::string& restype, std::vector<VXLIFFGroup>& out) const;

 private:
  ~VLocalizationManager() override;

  sLONG fDialect;
  std::map<sLONG, std::map<sLONG, VString>> fStringLists;  // list id -> index -> text
  std::map<std::u16string, VString> fKeys;
  std::vector<std::pair<std::string, VXLIFFGroup>> fGroups;  // restype, group
};

// The localization folder name of a dialect ("en" for 1033).
std::string GetLocalizationFolderLanguage(sLONG dialect);

}  // namespace nexa
