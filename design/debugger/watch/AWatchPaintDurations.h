#pragma once
// How long the objects of the form the inspected level's process shows took to paint: a heading
// with the form's own paint and resize figures, a row per object for the paint the form last made (the slowest
// first, a subform's objects under its row). Figures are recorded only while such a heading
// lives.
#include "design/debugger/watch/AWatch.h"
#include "platform/fundus/VObject.h"

class VFormContext;
class VFormDurations;

// The form shown by the process of the context's call level; null without a level, its block or
// a form.
VFormContext* GetWatchedForm(AWatchContext& ctx);
// "[Table].Form", or the bare name of a project form.
nexa::VString GetFormFullName(const VFormContext& form);
// The name of an object's type by its kind byte (and, for active objects, its type byte); empty
// for a kind or type that has none.
nexa::VString FormObjectTypeName(uint8_t kind, uint8_t type);

class AWatchFormObjectsPaintDurations final : public AWatchCategory {
 public:
  AWatchFormObjectsPaintDurations();
  ~AWatchFormObjectsPaintDurations() override;
  AWatch* Clone() const override;
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void DescribeRow(WatchRowDescription& row, AWatchContext& ctx) override;
  void FillChildrenOnExpand(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  nexa::sWORD GetIconID() const override { return 877; }

 private:
  void AddPaintDurationRows(AWatchContext& ctx, nexa::sLONG row, nexa::uLONG stamp, VFormContext& form);

  nexa::uLONG fStamp = 0;
};

class AWatchFormObjectPaintDuration final : public AWatch {
 public:
  AWatchFormObjectPaintDuration(const nexa::VString& name, VFormDurations* durations, uint8_t kind, uint8_t type);
  AWatchFormObjectPaintDuration();
  ~AWatchFormObjectPaintDuration() override;
  AWatch* Clone() const override;
  bool IsSameWatch(AWatch& other, AWatchContext&) override;
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  bool Refresh(AWatchContext&, nexa::sLONG, nexa::sLONG, const WatchRowDescription&) override { return false; }
  nexa::sWORD GetIconID() const override { return 877; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  nexa::VString fName;
  nexa::VRefPtr<VFormDurations> fDurations;  // null when the object has none
  uint8_t fObjectKind = 0;
  uint8_t fActiveType = 0;
};
