#include "design/debugger/watch/AWatchVObject.h"

#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/WatchTexts.h"
#include "platform/fundus/IWatchable.h"

using nexa::IWatchable_Base;
using nexa::IWatchable_Reg_Base;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sWORD kDeletedObjectIcon = 923;

}  // namespace

bool AVObjectWatch_Base::IsAlive() const { return IWatchable_Reg_Base::IsValide(fObject); }

void AVObjectWatch_Base::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out.Clear();
  if (IsAlive()) fObject->GetWatchName(fProperty, out);
  else out = VString("deleted");
  CutToCapacity(out, capacity);
}

void AVObjectWatch_Base::GetValueText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out.Clear();
  if (IsAlive()) fObject->GetWatchValue(fProperty, out);
  else out = VString("?");
  CutToCapacity(out, capacity);
}

bool AVObjectWatch_Base::SetValueText(const VString& text, AWatchContext&) {
  if (!fEditable || !IsAlive()) return false;
  fObject->SetWatchValue(fProperty, text);
  return true;
}

void AVObjectWatch_Base::DescribeRow(WatchRowDescription& row, AWatchContext& ctx) {
  AWatch::DescribeRow(row, ctx);
  if (fProperty == 0 && IsAlive()) row.flags |= 0x04;
}

sWORD AVObjectWatch_Base::GetIconID() const {
  return IsAlive() ? sWORD(fObject->GetWatchIcon(fProperty)) : kDeletedObjectIcon;
}

void AVObjectWatch_Base::Expand(AWatchContext& ctx, sLONG row) {
  if (!IsAlive()) return;
  const sLONG count = fObject->CountWatchRows();
  if (count <= 1) return;
  ctx.SuspendRedraw(false);
  sLONG after = -1;
  for (sLONG property = 1; property < count; ++property) {
    bool editable = false;
    IWatchable_Base* child = nullptr;
    fObject->GetWatchChild(property, editable, child);
    AVObjectWatch_Base node(child ? child : fObject, child ? 0 : property, editable);
    const sLONG added = ctx.AddWatchRow(row, after, node);
    if (added >= 0) after = added;
  }
  ctx.SuspendRedraw(true);
}

void AVObjectWatch_Base::Collapse(AWatchContext& ctx, sLONG row) { ctx.RemoveChildren(row); }

bool AVObjectWatch_Base::GetObjectOption(sLONG option) {
  return IsAlive() && fObject->GetWatchOption(fProperty, option);
}

void AVObjectWatch_Base::SetObjectOption(sLONG option) {
  if (IsAlive()) fObject->SetWatchOption(fProperty, option);
}

// --- the root heading ----------------------------------------------------------------------------

AWatch* AWatchVObjectGroupe_Root::Clone() const {
  auto* copy = new AWatchVObjectGroupe_Root;
  for (const std::unique_ptr<AWatch>& node : fNodes)
    if (AWatch* made = node->Clone()) copy->AddNode(made);
  return copy;
}

void AWatchVObjectGroupe_Root::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out = VString("NEXA::VObjects");
  CutToCapacity(out, capacity);
}

void AWatchVObjectGroupe_Root::GetValueText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out.Clear();
  out.AppendLong(IWatchable_Reg_Base::Count(VString()));
  CutToCapacity(out, capacity);
}

void AWatchVObjectGroupe_Root::DescribeRow(WatchRowDescription& row, AWatchContext& ctx) {
  // Not drawn as a heading: its value, the count of toolbox objects, shows beside it.
  DescribeFixedLabelRow(*this, row, ctx, 0x20);
}

void AWatchVObjectGroupe_Root::FillChildrenOnExpand(AWatchContext& ctx, sLONG row) {
  ctx.SuspendRedraw(false);
  sLONG after = -1;
  for (const std::unique_ptr<AWatch>& node : fNodes) {
    const sLONG added = ctx.AddWatchRow(row, after, *node);
    if (added >= 0) after = added;
  }
  ctx.SuspendRedraw(true);
}

bool AWatchVObjectGroupe_Root::Refresh(AWatchContext& ctx, sLONG row, sLONG, const WatchRowDescription& queried) {
  if (queried.flags & 0x02) {
    ctx.RemoveChildren(row);
    FillChildrenOnExpand(ctx, row);
  }
  return false;
}
