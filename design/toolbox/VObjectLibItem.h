#pragma once
// One object of an object library: one form of the library database. Its form name carries the
// category and the name ("category;name"), and the name's end its platform ("_Win", "_Mac");
// names and comment are translated through the library's own localization files.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"

namespace nexa {
class VScrap;
}
class VQzDatabase;
class VDBQzTableProxy;
class VAdvancedChooserItem;

class VObjectLibItem : public nexa::VRefCountable {
 public:
  VObjectLibItem(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG formNumber, const nexa::VString& formName);

  // The key's translation (":xliff:" key) in out; without one, the key when keepKey is set, else
  // empty. Whether out is not empty.
  bool Localize(const nexa::VString& key, nexa::VString& out, bool keepKey) const;
  // A new display name outdates the preview.
  void SetName(const nexa::VString& text);
  // The preview at that size: the library's "Images/Previews/<name>.png", else the form drawn.
  // ok is always set; without either picture the previous preview comes back.
  nexa::VPicture BuildPreview(nexa::sLONG width, nexa::sLONG height, bool& ok);
  // The objects of the items' forms put on the scrap in one copy (the scrap is not cleared first);
  // false when none was copied.
  static bool CopyItemsToScrap(const std::vector<const VObjectLibItem*>& items, nexa::VScrap* scrap);
  // Mask bit 1 Windows, bit 2 Mac; objects for both platforms always pass.
  static bool IsShownForPlatforms(const VObjectLibItem& item, nexa::sLONG mask);

  VQzDatabase* GetDatabase() const { return fDatabase; }
  const nexa::VPicture& GetPreview() const { return fPreview; }
  const nexa::VString& GetDisplayName() const { return fDisplayName; }
  const nexa::VString& GetCategory() const { return fCategory; }
  const nexa::VString& GetNameKey() const { return fNameKey; }
  const nexa::VString& GetFullName() const { return fFullName; }
  const nexa::VString& GetComment() const { return fComment; }
  nexa::sLONG GetFormNumber() const { return fFormNumber; }
  VDBQzTableProxy* GetTable() const { return fTable; }
  bool IsPreviewOutdated() const { return fPreviewOutdated; }
  void SetPreviewOutdated() { fPreviewOutdated = true; }
  // 0 both, 1 Windows only, 2 Mac only.
  nexa::sLONG GetPlatform() const { return fPlatform; }

 private:
  VQzDatabase* fDatabase;  // the document keeps it alive
  nexa::VPicture fPreview;
  nexa::VString fDisplayName;
  nexa::VString fCategory;
  nexa::VString fNameKey;
  nexa::VString fFullName;
  nexa::VString fComment;
  nexa::sLONG fFormNumber;
  VDBQzTableProxy* fTable;
  bool fPreviewOutdated = true;
  nexa::sLONG fPlatform = 0;
};

// The order of the window's cells: full names when both have one, else name keys.
bool CompareLibraryItems(const VObjectLibItem& a, const VObjectLibItem& b);
