#pragma once
// The language's named constants in a watch pane: the constants heading lists the groups of the
// constants manager, a group its constants, each with its value. Constants never change while a
// program runs: these rows are made on opening and never refreshed.
#include "design/debugger/watch/AWatchVariable.h"

class AWatchConstants final : public AWatchCategory {
 public:
  AWatchConstants() : AWatchCategory(kCategoryConstants) {}
  AWatch* Clone() const override { return new AWatchConstants; }
  void FillChildrenOnExpand(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext&, nexa::sLONG, nexa::sLONG, const WatchRowDescription&) override { return false; }
  nexa::sWORD GetIconID() const override { return 664; }
};

class AWatchConstantGroup final : public AWatch {
 public:
  explicit AWatchConstantGroup(const nexa::VString& name) : AWatch(kWatchConstantGroup), fName(name) {}
  void SetGroupName(const nexa::VString& name) { fName = name; }
  AWatch* Clone() const override { return new AWatchConstantGroup(fName); }
  bool IsSameWatch(AWatch& other, AWatchContext&) override;
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void DescribeRow(WatchRowDescription& row, AWatchContext& ctx) override;
  void Expand(AWatchContext& ctx, nexa::sLONG row) override;
  void Collapse(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext&, nexa::sLONG, nexa::sLONG, const WatchRowDescription&) override { return false; }
  nexa::sWORD GetIconID() const override { return 664; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  nexa::VString fName;
};

class AWatchConstant final : public AWatchIndexable {
 public:
  explicit AWatchConstant(const nexa::VString& name) : AWatchIndexable(kWatchConstant), fName(name) {}
  void SetConstantName(const nexa::VString& name) { fName = name; }
  AWatch* Clone() const override { return new AWatchConstant(fName); }
  bool IsSameWatch(AWatch& other, AWatchContext&) override;
  bool CanEditValue(AWatchContext&) override { return false; }
  void GetBaseName(nexa::VString& out, AWatchContext& ctx) override;
  void GetValueCell(ValueCell* out, bool* outOwned, AWatchContext& ctx) override;
  nexa::sWORD GetIconID() const override { return 664; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  nexa::VString fName;
};
