#pragma once
// The data behind the form editor's property list, read from the application's
// legacy resource file: the themes ('XTH#' 2000 and one 'XTHM' per theme), the
// theme locks ('XTV#' 2000), the synonym groups ('Xsyn'), the properties that
// apply to each kind of form object ('XPRO' 2000 + k, and 2201-2203 for the
// parts of a list box) and the numbered names ('XDLN' 128); and the four
// pictures of the list's theme headers.
//
// 'XTH#', 'XTHM', 'XPRO' and 'XDLN' reach us in host order (the resource
// layer's flipper knows them); 'XTV#' and 'Xsyn' are plain big-endian 32-bit
// sequences it does not know.
#include <memory>
#include <vector>

#include "legacy/toolbox/core/VObject.h"
#include "platform/fundus/VString.h"

class VQzPictureContainer;

// One property entry of a theme description.
struct PropertyCatalogueEntry {
  nexa::sLONG propertyId = 0;
  nexa::uLONG editorKind = 0;  // 'XEDT', 'XCCH'...
  nexa::sWORD templateId = 0;
};

// One 'XTHM' description.
struct PropertyCatalogueTheme {
  nexa::sWORD themeId = 0;
  nexa::VString title;
  nexa::sWORD pictureNumber = 0;
  nexa::sWORD menuId = 0;
  std::vector<PropertyCatalogueEntry> entries;
};

// The theme ids of 'XTH#' 2000 in catalogue order; false when the resource is
// missing.
bool ReadThemeList(std::vector<nexa::sWORD>& out);
// 'XTHM' of that id; false when it is missing or too short for what it says it
// holds.
bool ReadThemeDescription(nexa::sWORD themeId, PropertyCatalogueTheme& out);

// The lock property of a theme, 0 for none ('XTV#' 2000 read on first use, kept
// for the run).
nexa::sLONG GetThemeLockId(nexa::sLONG themeId);
// Forgets the lock table (tests, and a resource file that changed).
void ForgetThemeLockTable();

// The synonym groups: properties that stand in for one another in a theme.
class CSynonymProperties : public oldbox::VObject {
 public:
  enum : nexa::sLONG { kApplies = 0, kNotApplying = 1, kMasterOfNone = 2, kUndetermined = 3 };

  void Reset();
  void Load();
  nexa::sLONG IndexOf(nexa::sLONG id) const;
  nexa::sLONG GetState(nexa::sLONG id) const;
  void MarkApplicable(nexa::sLONG id);
  void Resolve();
  void SetBusy(bool busy) { fBusy = busy; }
  bool IsBusy() const { return fBusy; }
  // Drops the groups (read again by the next Reset).
  void Clear() { fPairs.clear(); }
  // Appends a group: its master id and the data of its other members
  // (big-endian 32-bit ids).
  void AppendGroup(nexa::sLONG master, const nexa::uBYTE* data, nexa::sLONG size);
  nexa::sLONG CountPairs() const { return nexa::sLONG(fPairs.size()); }

 private:
  struct Pair {
    nexa::sLONG id;
    nexa::sLONG state;
  };
  std::vector<Pair> fPairs;
  bool fBusy = false;
};

CSynonymProperties& GetSynonymProperties();

// --- the object-kind catalogue ---
void LoadObjectKindCatalogue();
bool IsObjectKindCatalogueLoaded();
void ReleaseObjectKindCatalogue();
// The table size N: at least 596, else the largest id an 'XPRO' names (ids past 32767 name none).
nexa::sLONG GetObjectKindTableSize();
// Whether the property applies to kind k (0 the form, 1-100, 2201-2203 list box
// parts); false for a kind without a description.
bool KindHasProperty(nexa::sLONG kind, nexa::sLONG propertyId);
// The name of kind k by the kind name mapping (empty beyond the names).
nexa::VString GetKindName(nexa::sLONG kind);
const std::vector<nexa::VString>& GetKindNames();
// A new list of the names of the kinds (ended by -1); null for a null or empty
// list.
std::unique_ptr<std::vector<nexa::VString>> MakeKindNameList(const nexa::sLONG* kinds);
// The numbered names ('XDLN' 128 sorted by name, "<None>" -2 first).
const std::vector<nexa::sLONG>& GetNumberedNameNumbers();
const std::vector<nexa::VString>& GetNumberedNames();

// The property commands ('XCOM' 2000: a number and a title each) added to the
// manager; the number of commands added.
namespace oldbox {
class VCommandMgr;
}
nexa::sLONG LoadPropertyCommands(oldbox::VCommandMgr& manager);
// The labels of the places a property's objects answer (its 'XCHO' resource: a big-endian
// count, then length-prefixed names); empty for a property without them. The commands of those
// properties get them as their lists.
std::vector<nexa::VString> GetPropertyChoiceLabels(nexa::sLONG propertyId);

// --- the pictures of the theme headers ---
enum : nexa::sLONG { kImageLockerClosed = 0, kImageLockerOpened = 1, kImageCollapse = 2, kImageExpand = 3 };
// Null outside 0 to 3; cached until ReleasePropertyListImages.
VQzPictureContainer* GetPropertyListImage(nexa::sLONG number);
void ReleasePropertyListImages();
nexa::sLONG CountCachedPropertyListImages();
// A picture under the program's resources ("Images/PropertyList/PL_3.png"),
// wrapped; null when it cannot be read.
VQzPictureContainer* LoadPropertyListPicture(const std::string& relativePath);
