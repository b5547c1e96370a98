#include "design/debugger/watch/AWatchConstant.h"

#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/WatchTexts.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VStream.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

void AWatchConstants::FillChildrenOnExpand(AWatchContext& ctx, sLONG row) {
  std::vector<VString> names;
  VQzConstantsManager::Get()->CollectGroupNames(names);
  ctx.SuspendRedraw(false);
  AWatchConstantGroup group{VString()};
  sLONG after = -1;
  for (const VString& name : names) {
    group.SetGroupName(name);
    const sLONG added = ctx.AddWatchRow(row, after, group);
    if (added >= 0) after = added;
  }
  ctx.SuspendRedraw(true);
}

bool AWatchConstantGroup::IsSameWatch(AWatch& other, AWatchContext&) {
  return other.GetKind() == GetKind() && static_cast<AWatchConstantGroup&>(other).fName.View() == fName.View();
}

void AWatchConstantGroup::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out = fName;
  CutToCapacity(out, capacity);
}

void AWatchConstantGroup::DescribeRow(WatchRowDescription& row, AWatchContext& ctx) {
  DescribeFixedLabelRow(*this, row, ctx, 0x28);
}

void AWatchConstantGroup::Expand(AWatchContext& ctx, sLONG row) {
  std::vector<const VQzConstant*> constants;
  if (!VQzConstantsManager::Get()->GetGroupConstantsByName(fName, constants)) return;
  ctx.SuspendRedraw(false);
  AWatchConstant constant{VString()};
  sLONG after = -1;
  for (const VQzConstant* c : constants) {
    constant.SetConstantName(c->fName);
    const sLONG added = ctx.AddWatchRow(row, after, constant);
    if (added >= 0) after = added;
  }
  ctx.SuspendRedraw(true);
}

void AWatchConstantGroup::Collapse(AWatchContext& ctx, sLONG row) { ctx.RemoveChildren(row); }

nexa::VError AWatchConstantGroup::ReadFromStream(nexa::VStream& stream, sLONG) { return fName.ReadFromStream(&stream, 0); }
nexa::VError AWatchConstantGroup::WriteToStream(nexa::VStream& stream) const { return fName.WriteToStream(&stream, 0); }

bool AWatchConstant::IsSameWatch(AWatch& other, AWatchContext&) {
  return other.GetKind() == GetKind() && static_cast<AWatchConstant&>(other).fName.View() == fName.View();
}

void AWatchConstant::GetBaseName(VString& out, AWatchContext&) { out = fName; }

void AWatchConstant::GetValueCell(ValueCell* out, bool* outOwned, AWatchContext&) {
  uint8_t name[256];
  VStringToMacString(fName, name, sizeof name);
  out->type = VT_UNDEFINED;
  out->marker = 0;
  VQzConstantsManager::Get()->GetConstantValueByName(name, out);
  *outOwned = true;
}

nexa::VError AWatchConstant::ReadFromStream(nexa::VStream& stream, sLONG flags) {
  nexa::VError error = AWatchIndexable::ReadFromStream(stream, flags);
  return error ? error : fName.ReadFromStream(&stream, 0);
}

nexa::VError AWatchConstant::WriteToStream(nexa::VStream& stream) const {
  nexa::VError error = AWatchIndexable::WriteToStream(stream);
  return error ? error : fName.WriteToStream(&stream, 0);
}
