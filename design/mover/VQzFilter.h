#pragma once
// Entry filters and display formats, style sheets and help tips: toolbox objects that forms
// refer to by number or by name. Each is copied into the target's store of its kind.
#include "design/mover/VQzObject.h"

class VQzNamedToolboxObject : public VQzObject {
 public:
  using VQzObject::VQzObject;
  std::unique_ptr<MoverData> ExportData() override { return nullptr; }
  bool Import(VQzDatabase*, bool, bool) override { return fImported; }
  bool ExistsIn(VQzDatabase*) override { return false; }
  bool GetUniqueName(nexa::VString& outName, VQzDatabase*) override {
    outName = fName;
    return !outName.IsEmpty();
  }
};

// Filters and formats are one store of named entries ("|name" where a form uses them).
class VQzFilter : public VQzNamedToolboxObject {
 public:
  VQzFilter(VQzDatabase* database, nexa::sLONG id, const char* kindSuffix);
  QZ_MOVER_OVERRIDES;
  bool IsFilter() const override { return true; }
};

class VQzFormat : public VQzFilter {
 public:
  VQzFormat(VQzDatabase* database, nexa::sLONG id) : VQzFilter(database, id, kMoverKindFormat) {}
  bool IsFormat() const override { return true; }
};

// A style sheet (a name and a font per platform look); id 32000 stands for style sheet 0.
class VQzStyleSheet : public VQzNamedToolboxObject {
 public:
  VQzStyleSheet(VQzDatabase* database, nexa::sLONG id);
  std::unique_ptr<MoverData> ExportData() override;
  bool Import(VQzDatabase* target, bool withDependencies, bool sameDatabase) override;
  bool ExistsIn(VQzDatabase* database) override;
  bool GetUniqueName(nexa::VString& outName, VQzDatabase* database) override;
  bool Withdraw(VQzDatabase* target) override;
  bool IsStyleSheet() const override { return true; }
};

// A help tip (a name of at most 15 characters and a text) of the database's tips store.
class VQzTip : public VQzNamedToolboxObject {
 public:
  VQzTip(VQzDatabase* database, nexa::sLONG id);
  QZ_MOVER_OVERRIDES;
  bool IsTip() const override { return true; }
};
