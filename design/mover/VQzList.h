#pragma once
// A choice list of the database and a menu bar, moving with their items.
#include <map>

#include "design/mover/VQzObject.h"

class VQzList : public VQzObject {
 public:
  VQzList(VQzDatabase* database, nexa::sLONG id);
  std::unique_ptr<MoverData> ExportData() override;
  bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) override;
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

// Menu bars travel by name only for now: the store of menu bars gives no bag form to copy.
class VQzMBar : public VQzObject {
 public:
  VQzMBar(VQzDatabase* database, nexa::sLONG id);
  std::unique_ptr<MoverData> ExportData() override { return nullptr; }
  bool Import(VQzDatabase*, bool, bool) override { return fImported; }
  bool ExistsIn(VQzDatabase*) override { return false; }
  bool GetUniqueName(nexa::VString& outName, VQzDatabase*) override {
    outName = fName;
    return !outName.IsEmpty();
  }
  bool CanHaveDependencies() override { return true; }
  bool IsMenuBar() const override { return true; }
};
