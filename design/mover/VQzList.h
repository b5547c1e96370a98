#pragma once
// A choice list of the database and a menu bar, moving with their items.
#include "design/mover/VQzObject.h"

class VQzList : public VQzObject {
 public:
  VQzList(VQzDatabase* database, nexa::sLONG id);
  std::unique_ptr<MoverData> ExportData() override;
  bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) override;
  bool ExistsIn(VQzDatabase* database) override;
  bool GetUniqueName(nexa::VString& outName, VQzDatabase* database) override;
  bool CanHaveDependencies() override { return true; }
  bool IsList() const override { return true; }
};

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
