#pragma once
// A table of the structure moving with its trigger, and a field that a form or a method refers
// to (found by name in the target, never created there).
#include "design/mover/VQzObject.h"

class VQzTable : public VQzObject {
 public:
  VQzTable(VQzDatabase* database, nexa::sLONG number);
  nexa::VError SaveToBag(nexa::VValueBag& bag) override;
  void LoadFromBag(const nexa::VValueBag& bag) override;
  std::unique_ptr<MoverData> ExportData() override;
  bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) override;
  bool ExistsIn(VQzDatabase* database) override;
  bool GetUniqueName(nexa::VString& outName, VQzDatabase* database) override;
  bool CanHaveDependencies() override { return true; }
  bool HasDependencies() override { return fTriggerID != 0; }
  void CollectDependencies() override;
  void ImportDependencies(VQzDatabase* target) override;
  bool IsTable() const override { return true; }
  bool IsFolderItem() const override { return true; }

  nexa::sLONG fTriggerID = 0;
};

class VQzField : public VQzObject {
 public:
  VQzField(VQzDatabase* database, nexa::sLONG table, nexa::sLONG field);
  nexa::VError SaveToBag(nexa::VValueBag& bag) override;
  void LoadFromBag(const nexa::VValueBag& bag) override;
  std::unique_ptr<MoverData> ExportData() override { return std::make_unique<MoverData>(); }
  bool Import(VQzDatabase*, bool, bool) override {
    fImported = true;
    return true;
  }
  bool ExistsIn(VQzDatabase*) override { return false; }
  bool GetUniqueName(nexa::VString&, VQzDatabase*) override { return false; }
  bool IsField() const override { return true; }

  nexa::sLONG fTableNumber = 0;
};

// The number of the table of that name in the database; 0 when none.
nexa::sLONG FindMoverTable(VQzDatabase* database, const nexa::VString& name);
