#pragma once
// A choice list of the database and a menu bar, moving with their items.
#include <map>

#include "design/mover/VQzObject.h"

class VQzList : public VQzObject {
 public:
  VQzList(VQzDatabase* database, nexa::sLONG id);
  std::unique_ptr<MoverData> ExportData() override;
  bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) override;
  bool Withdraw(VQzDatabase* target) override;
  bool ExistsIn(VQzDatabase* database) override;
  bool GetUniqueName(nexa::VString& outName, VQzDatabase* database) override;
  bool CanHaveDependencies() override { return true; }
  bool HasDependencies() override;
  void CollectDependencies() override;
  void ImportDependencies(VQzDatabase* target) override;
  bool IsList() const override { return true; }
};

class VTree;
// Item picture references: up to 65536 an icon resource, to 131072 a picture resource, above a
// picture of the library (the reference less 131072).
constexpr nexa::sLONG kLibraryPictureReference = 131072;
bool TreeUsesPictures(const VTree* tree);
void CollectTreePictures(VQzObject& owner, VQzDatabase* database, const VTree* tree);
// Items whose reference is a key of the map show the reference it maps to; whether one changed.
bool RewriteTreePictureReferences(VTree* tree, const std::map<nexa::sLONG, nexa::sLONG>& newByOld);

// Menu bars travel by name: a form pasted elsewhere shows the target's menu bar of that name
// (a bar's items open shared menus of its own database, which are not copied with it).
class VQzMBar : public VQzObject {
 public:
  VQzMBar(VQzDatabase* database, nexa::sLONG id);
  std::unique_ptr<MoverData> ExportData() override { return nullptr; }
  // The target's bar of that name becomes the id (0 when none); a copy asked for counts as done
  // when the target has one of that name, and fails, saying so, when it has none.
  bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) override;
  bool ExistsIn(VQzDatabase* database) override;
  bool GetUniqueName(nexa::VString& outName, VQzDatabase*) override {
    outName = fName;
    return !outName.IsEmpty();
  }
  bool CanHaveDependencies() override { return true; }
  bool IsMenuBar() const override { return true; }
};

// The number of the database's menu bar of that name; 0 when none.
nexa::sLONG FindMenuBarNumber(VQzDatabase* database, const nexa::VString& name);
