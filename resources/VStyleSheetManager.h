#pragma once
// A database's style sheets, by number and in name order, with the fonts they give. Saved as a
// value bag of "stylesheet" elements in the pseudo-resource 'StlN' 128; older structures keep
// the legacy binary 'Stlx', converted when read.
#include <map>
#include <vector>

#include "platform/pictor/PictorTypes.h"
#include "resources/VStyleSheet.h"

namespace nexa {
class VFont;
class VGraphicContext;
}  // namespace nexa
class CPseudoResManager;
class VQzDatabase;
class VQzUserLock;
class VResourceChain;

class VStyleSheetManager : public nexa::VObject {
 public:
  ~VStyleSheetManager() override;

  // The pseudo-resources the style sheets are read from and saved to.
  virtual CPseudoResManager* GetResources() const = 0;
  virtual bool Load() = 0;
  // Makes a style sheet for an id a form refers to but the list lacks.
  virtual bool AddMissingStyleSheet(nexa::sLONG id);

  bool HasStyleSheets() const { return !fByID.empty(); }
  size_t CountStyleSheets() const { return fByID.size(); }
  // Not retained; null when there is none.
  VStyleSheet* FindStyleSheet(const nexa::VString& name) const;
  bool FindStyleSheet(const nexa::VString& name, nexa::sLONG& outID) const;
  VStyleSheet* FindStyleSheetById(nexa::sLONG id) const;
  bool HasStyleSheet(nexa::sLONG id) const { return fByID.count(id) != 0; }
  // Positions from 1 in name order; 0 when missing or out of range.
  nexa::sLONG GetIndexOfStyleSheet(nexa::sLONG id) const;
  nexa::sLONG GetStyleSheetIdAt(nexa::sLONG position) const;
  // In name order.
  void GetStyleSheetNames(std::vector<nexa::VString>& outNames) const;
  void GetStyleSheets(std::vector<nexa::VRefPtr<VStyleSheet>>& outSheets) const;

  // Replaces the style sheet of the same id; false for null.
  bool AddStyleSheet(VStyleSheet* sheet);
  void RemoveStyleSheet(nexa::sLONG id);
  nexa::sLONG NewStyleSheetId() const { return fByID.empty() ? 1 : fByID.rbegin()->first + 1; }
  // These save at once.
  bool AddNewStyleSheet(const VStyleSheet_mutable& sheet, nexa::sLONG* outID = nullptr);
  bool AddStyleSheetWithId(nexa::sLONG id, const VStyleSheet_mutable& sheet);
  bool RenameStyleSheet(nexa::sLONG id, const nexa::VString& name);
  // A style sheet of the localized default fonts (the caller owns one reference).
  VStyleSheet* AddNewDefaultStyleSheet(const nexa::VString& name);
  // "default", id 0.
  bool AddDefaultStyleSheet();
  // The same font, size and face for every look, replacing the style sheet of that id (not saved).
  void SetStyleSheet(nexa::sLONG id, const nexa::VString& name, const nexa::VString& font, nexa::sLONG size,
                     nexa::sLONG face);

  // False when the bag holds no "stylesheet" element.
  bool AddStyleSheetsFromBag(const nexa::VValueBag& bag);
  void SaveStyleSheetsToBag(nexa::VValueBag& bag) const;
  // Writes 'StlN' 128 into the current container; false when there is none or the write fails
  // (the stored list is then as it was).
  bool Save();
  // Reads 'StlN' 128; a structure without style sheets gets the default one in memory: opening
  // a structure never writes to it. False only when the resources cannot be read.
  bool LoadFromResources();
  // 'StlN' of the base id rounded down to a multiple of 3000, else the legacy 'Stlx' of that id.
  bool LoadFromChain(const VResourceChain* chain, nexa::sWORD baseID);
  // The legacy form as stored (big-endian), current or older; empty gives the default style
  // sheet. Ids already used get the numbers above the largest of the records. False (nothing
  // added) when the bytes are neither form.
  bool ImportLegacyStyleSheets(const std::vector<nexa::uBYTE>& legacy);

  // The design lock of the style sheets in the database's lock manager, under which design
  // tools change them (the caller releases it); null when another editor holds it. Flags as
  // the manager's (1: the refusal is shown).
  static VQzUserLock* LockStyleSheets(VQzDatabase* database, void* window, nexa::sLONG flags);

  // The current look's font of a style sheet; false (empty name, 12 points, plain) for -1 or an
  // id that does not exist.
  bool GetFontOfStyleSheet(nexa::sLONG id, nexa::VString& outName, nexa::sWORD& outSize, nexa::sWORD& outFace) const;
  // Retained; null without such a style sheet. A scale of 0 keeps the size.
  nexa::VFont* RetainFontOfStyleSheet(nexa::sLONG id, nexa::uLONG extraStyle = 0, nexa::GReal scale = 0) const;
  // The font's line height in whole pixels plus one; 12 without a font.
  nexa::sWORD GetLineHeightOfStyleSheet(nexa::sLONG id, nexa::VGraphicContext* context) const;
  // The font, scaled by the context's printer scale, becomes the context's font.
  void SetFontOfStyleSheet(nexa::VGraphicContext* context, nexa::sLONG id, nexa::uLONG extraStyle = 0) const;

 protected:
  void Clear();

 private:
  std::map<nexa::sLONG, nexa::VRefPtr<VStyleSheet>> fByID;
  std::vector<VStyleSheet*> fByName;  // the same style sheets, by name
};
