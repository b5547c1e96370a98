#pragma once
// Toolbox objects in a watch pane: a row shows one property of an object that offers its rows to
// the debugger (nexa::IWatchable_Base); the object's own row opens onto its properties, and a
// property holding another object opens onto that one. An object deleted meanwhile shows as
// "deleted" and takes no edit. The root heading lists a chosen set of such rows.
#include <memory>
#include <vector>

#include "design/debugger/watch/AWatch.h"

namespace nexa {
class IWatchable_Base;
}

class AVObjectWatch_Base final : public AWatch {
 public:
  // Property 0 is the object's own row.
  AVObjectWatch_Base(nexa::IWatchable_Base* object, nexa::sLONG property, bool editable)
      : AWatch(kWatchVObject), fObject(object), fProperty(property), fEditable(editable) {}
  AWatch* Clone() const override { return new AVObjectWatch_Base(fObject, fProperty, fEditable); }
  nexa::IWatchable_Base* GetObject() const { return fObject; }
  nexa::sLONG GetProperty() const { return fProperty; }
  bool IsAlive() const;

  bool CanEditValue(AWatchContext&) override { return fEditable && IsAlive(); }
  // Every insertion makes a row of its own.
  bool IsSameWatch(AWatch&, AWatchContext&) override { return false; }
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  bool SetValueText(const nexa::VString& text, AWatchContext& ctx) override;
  void DescribeRow(WatchRowDescription& row, AWatchContext& ctx) override;
  nexa::sWORD GetIconID() const override;
  void Expand(AWatchContext& ctx, nexa::sLONG row) override;
  void Collapse(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext&, nexa::sLONG, nexa::sLONG, const WatchRowDescription&) override { return false; }
  bool GetObjectOption(nexa::sLONG option) override;
  void SetObjectOption(nexa::sLONG option) override;

 private:
  nexa::IWatchable_Base* fObject;  // not owned
  nexa::sLONG fProperty;
  bool fEditable;
};

// The toolbox objects' heading: its rows are the nodes it holds, made again at each refresh of
// the open heading. Made only as a copy of one that exists (neither the standard list nor the
// saved lists make one).
class AWatchVObjectGroupe_Root final : public AWatchCategory {
 public:
  AWatchVObjectGroupe_Root() : AWatchCategory(kCategoryVObjects) {}
  AWatch* Clone() const override;
  // Takes over the node.
  void AddNode(AWatch* node) { fNodes.emplace_back(node); }

  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void DescribeRow(WatchRowDescription& row, AWatchContext& ctx) override;
  void FillChildrenOnExpand(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  nexa::sWORD GetIconID() const override { return 925; }
  bool GetObjectOption(nexa::sLONG) override { return false; }
  void SetObjectOption(nexa::sLONG) override {}

 private:
  std::vector<std::unique_ptr<AWatch>> fNodes;
};
