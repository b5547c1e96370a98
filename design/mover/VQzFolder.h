#pragma once
// A group of the design explorer moving with what it holds: its members (tables, forms, project
// methods, groups) are its dependencies, each filed into the group's copy when it is imported.
#include "design/mover/VQzObject.h"

class VQzFolder : public VQzObject {
 public:
  VQzFolder(VQzDatabase* database, nexa::sLONG id);
  std::unique_ptr<MoverData> ExportData() override;
  bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) override;
  bool ExistsIn(VQzDatabase* database) override;
  bool GetUniqueName(nexa::VString& outName, VQzDatabase* database) override;
  bool CanHaveDependencies() override { return true; }
  bool HasDependencies() override;
  void CollectDependencies() override;
  bool IsFolder() const override { return true; }
  bool IsFolderItem() const override { return true; }
};

// Files the explorer object of an imported object (explorer kind, id in the target) into the
// group its folder became; nothing when it has no folder or the folder was not imported.
void FileIntoMovedFolder(VQzDatabase* target, const VQzObject& object, nexa::sLONG explorerKind);
