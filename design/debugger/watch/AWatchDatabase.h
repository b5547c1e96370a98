#pragma once
// The database side of the inspected process: tables with their fields and the current record's
// values, named sets and named selections, and the process's database settings. The nodes hold
// identities only and read every value from the database when shown.
#include "design/debugger/watch/AWatch.h"

// A node of the settings kinds (17, 21-24, 26, 27); null for other kinds.
AWatch* NewDatabaseInformationWatch(nexa::sLONG kind);

class AWatchFile final : public AWatch {
 public:
  explicit AWatchFile(nexa::sLONG table) : AWatch(kWatchFile), fTable(table) {}
  nexa::sLONG GetWatchTableNumber() const { return fTable; }
  AWatch* Clone() const override { return new AWatchFile(fTable); }
  bool IsCategory() const override { return true; }
  bool CanEditName() const override { return true; }
  bool IsSameWatch(AWatch& other, AWatchContext&) override;
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  nexa::sLONG MakeRowToken(AWatchContext&) override;
  void DescribeRow(WatchRowDescription& row, AWatchContext& ctx) override;
  void Expand(AWatchContext& ctx, nexa::sLONG row) override;
  void Collapse(AWatchContext& ctx, nexa::sLONG row) override;
  nexa::sWORD GetIconID() const override { return 864; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  nexa::sLONG fTable;
};

class AWatchField final : public AWatch {
 public:
  AWatchField(nexa::sLONG table, nexa::sLONG field) : AWatch(kWatchField), fTable(table), fField(field) {}
  AWatch* Clone() const override { return new AWatchField(fTable, fField); }
  bool CanEditName() const override { return true; }
  bool CanEditValue(AWatchContext& ctx) override;
  bool IsSameWatch(AWatch& other, AWatchContext&) override;
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  bool SetValue(const nexa::VString& text, AWatchContext& ctx) override;
  nexa::sLONG MakeRowToken(AWatchContext&) override;
  nexa::sWORD GetIconID() const override { return 865; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  nexa::sLONG fTable;
  nexa::sLONG fField;
};

class AWatchFields final : public AWatchCategory {
 public:
  AWatchFields() : AWatchCategory(kCategoryFields) {}
  AWatch* Clone() const override { return new AWatchFields; }
  void FillChildrenOnExpand(AWatchContext& ctx, nexa::sLONG row) override;
  nexa::sWORD GetIconID() const override { return 865; }
};

// A named set (kind 6) or named selection (kind 12) by its shown name.
class AWatchSet : public AWatch {
 public:
  explicit AWatchSet(const nexa::VString& name, nexa::sLONG kind = kWatchSet) : AWatch(kind), fName(name) {}
  AWatch* Clone() const override;
  bool IsSameWatch(AWatch& other, AWatchContext&) override;
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  nexa::sWORD GetIconID() const override { return GetKind() == kWatchSet ? 867 : 872; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  void LookUp(AWatchContext& ctx);
  nexa::VString fName;
  nexa::sLONG fTableNumber = 0;
  nexa::sLONG fRecordCount = 0;
  bool fLookedUp = false;
};

class AWatchNamedSelection final : public AWatchSet {
 public:
  explicit AWatchNamedSelection(const nexa::VString& name) : AWatchSet(name, kWatchNamedSelection) {}
};

// The sets (id 9) or named selections (id 11): interprocess entries, then the process's own.
class AWatchSets : public AWatchCategory {
 public:
  explicit AWatchSets(bool selections = false)
      : AWatchCategory(selections ? kCategoryNamedSelections : kCategorySets) {}
  AWatch* Clone() const override { return new AWatchSets(GetCategoryID() == kCategoryNamedSelections); }
  void FillChildrenOnExpand(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  nexa::sWORD GetIconID() const override { return GetCategoryID() == kCategorySets ? 867 : 872; }

 private:
  nexa::sLONG CountEntries(AWatchContext& ctx) const;
  nexa::sLONG fTotal = 0;
};

class AWatchNamedSelections final : public AWatchSets {
 public:
  AWatchNamedSelections() : AWatchSets(true) {}
};
