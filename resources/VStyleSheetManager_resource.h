#pragma once
// A database's style sheets: named, numbered font choices per platform look, kept as a value bag
// in its pseudo-resource 'StlN' 128 (older structures: the legacy binary 'Stlx', converted when
// read). The program draws with the Windows Vista look's font.
#include <map>
#include <string>
#include <vector>

#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResManager.h"

class VStyleSheetManager_resource : public nexa::VObject {
 public:
  // Platform looks, as the saved bags name them.
  enum Platform : nexa::sLONG { kWin2000 = 2, kMacOSX = 3, kWinXP = 4, kWinVista = 5 };

  explicit VStyleSheetManager_resource(CPseudoResManager* resources);
  // Reads the style sheets; a structure without any gets a default one in memory (opening never
  // writes), as does a damaged list. False only when the resources cannot be read.
  bool Load();
  bool HasStyleSheets() const { return !fSheets.empty(); }
  size_t CountStyleSheets() const { return fSheets.size(); }

  // The current look's font of a style sheet; false (12 points, plain, no name) when there is
  // no such style sheet.
  bool GetFontOfStyleSheet(nexa::sLONG id, nexa::VString& outName, nexa::sWORD& outSize, nexa::sWORD& outFace) const;
  bool FindStyleSheet(const nexa::VString& name, nexa::sLONG& outID) const;
  // The names of the style sheets, by id.
  void GetStyleSheetNames(std::vector<nexa::VString>& outNames) const;
  // Adds or replaces the style sheet of that id: a name and, per platform, a font, size and face.
  void SetStyleSheet(nexa::sLONG id, const nexa::VString& name, const nexa::VString& font, nexa::sLONG size,
                     nexa::sLONG face);
  void RemoveStyleSheet(nexa::sLONG id) { fSheets.erase(id); }
  nexa::sLONG NewStyleSheetId() const { return fSheets.empty() ? 1 : fSheets.rbegin()->first + 1; }
  // Writes 'StlN' 128 into the current container.
  bool Save();
  // Reads the legacy binary form; false when its counts do not match its size (nothing is added).
  bool ImportLegacyStyleSheets(const std::vector<nexa::uBYTE>& legacy);

 private:
  bool AddFromBag(const nexa::VValueBag& bag);

  CPseudoResManager* fResources;
  std::map<nexa::sLONG, nexa::VRefPtr<nexa::VValueBag>> fSheets;  // each a "stylesheet" element
};

// A database's tips (help texts of form objects), from its pseudo-resources.
class VTipsManager_resource : public nexa::VObject {
 public:
  explicit VTipsManager_resource(CPseudoResManager* resources) : fResources(resources) {}
  CPseudoResManager* GetResources() const { return fResources; }

 private:
  CPseudoResManager* fResources;
};
