#pragma once
// A choice list of the database and a menu bar, moving with their items.
#include <map>

#include "design/mover/VQzObject.h"

class VQzList : public VQzObject {
 public:
  VQzList(VQzDatabase* database, nexa::sLONG id);
  QZ_MOVER_OVERRIDES;
  bool CanHaveDependencies() override { return true; }
  bool HasDependencies() override;
  void CollectDependencies() override;
  void ImportDependencies(VQzDatabase* target) override;
  bool IsList() const override { return true; }
};

class VTree;
class VTreeMenu;
// Item picture references: up to 65536 an icon resource, to 131072 a picture resource, above a
// picture of the library (the reference less 131072).
constexpr nexa::sLONG kLibraryPictureReference = 131072;
bool TreeUsesPictures(const VTree* tree);
void CollectTreePictures(VQzObject& owner, VQzDatabase* database, const VTree* tree);
// Items whose reference is a key of the map show the reference it maps to; whether one changed.
bool RewriteTreePictureReferences(VTree* tree, const std::map<nexa::sLONG, nexa::sLONG>& newByOld);

// A menu bar travels whole: its items, and the shared menus they open copied in as their own
// submenus (the target's shared menus of those numbers are other menus). It is added to the
// target's bars under a free name and a new number, which forms pasted with it show.
class VQzMBar : public VQzObject {
 public:
  VQzMBar(VQzDatabase* database, nexa::sLONG id);
  // A bag whose element "MenuBar" is the bar's own bag ("CustomData" holds its "DistantName").
  std::unique_ptr<MoverData> ExportData() override;
  // Use (1, 5): the target's bar of that name (0 when none). Copy: added under a free name.
  // Replace: added under its name, then the target's bar of that name goes.
  bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) override;
  bool Withdraw(VQzDatabase* target) override;
  bool ExistsIn(VQzDatabase* database) override;
  bool GetUniqueName(nexa::VString& outName, VQzDatabase* database) override;
  bool CanHaveDependencies() override { return true; }
  // The pictures its items show (a number as the item's icon reference, in the ranges of the
  // lists' items) travel with it; the copy's items show the copies.
  bool HasDependencies() override;
  void CollectDependencies() override;
  bool IsMenuBar() const override { return true; }

 private:
  void ImportPictures(VQzDatabase* target, VTreeMenu& bar);
  nexa::sLONG fResourceID = 0;  // of the copy stored in the target
};

// The number of the database's menu bar of that name; 0 when none.
nexa::sLONG FindMenuBarNumber(VQzDatabase* database, const nexa::VString& name);
