#include "design/GroupObject.h"

#include <algorithm>

#include "design/LayoutChunkIO.h"
#include "design/LayoutObjectIterator.h"
#include "design/LegacyRecord.h"
#include "design/VLayoutFrame.h"
#include "design/VLayoutStreamContext.h"
#include "design/VarObject.h"
#include "forms/records/VFormRecords.h"

using namespace nexa;

namespace {

bool IsScrollableArea(const LayoutObject* o) {
  return o->IsVariable() && !o->IsGridSubObject() && static_cast<const VarObject*>(o)->displayType == 6;
}

}  // namespace

GroupObject::GroupObject(const GroupObject& source) : LayoutObject(source) {
  for (LayoutObject* m = source.firstChild; m; m = m->next) {
    LayoutObject* copy = m->Clone();
    copy->owner = this;
    AppendPart(copy);
  }
}

GroupObject::~GroupObject() {
  for (LayoutObject* m = firstChild; m;) {
    LayoutObject* following = m->next;
    delete m;
    m = following;
  }
}

void GroupObject::AdoptMembers(LayoutObject* first, LayoutObject* last) {
  firstChild = first;
  lastChild = last;
  if (first) first->previous = nullptr;
  if (last) last->next = nullptr;
  for (LayoutObject* m = first; m; m = m->next) m->owner = this;
}

// --- stored forms ----------------------------------------------------------------------------------

sLONG GroupObject::ReadFromStream(VLayoutReadContext&, LayoutChunkReader& chunk) {
  ReadBaseFields(chunk, &flag590);
  return chunk.Error();
}

sLONG GroupObject::WriteToStream(VLayoutWriteContext& context) {
  if (!firstChild) return 0;
  LayoutChunkWriter chunk(context.group);
  chunk.Begin(LayoutTag("GRUP"));
  WriteBaseFields(chunk, flag590);
  if (sLONG err = chunk.End(); err != 0) return err;
  IFFGroupContext members;
  sLONG err = IFFStartWriteGroup(context.group, kIFF_FORM, kIFFSizeUnknown, LayoutTag("OBJG"), &members);
  if (err != 0) return err;
  IFFGroupContext* outer = context.group;
  context.group = &members;
  for (LayoutObject* m = firstChild; m && err == 0; m = m->next) {
    err = m->WriteToStream(context);
    if (err == 0) err = m->themesEditable.WriteToStream(context);
    bool withMethod = m->IsVariable() || m->IsField() || m->IsListBox();
    if (err == 0 && context.methodCode && withMethod && m->GetObjectMethodID() != 0)
      err = context.WriteMethodCode(m->GetObjectMethodID());
    if (err == 0 && context.methodCode && m->IsListBox())
      err = static_cast<VLayoutGrid*>(m)->WriteColumnMethods(context);
  }
  context.group = outer;
  if (err != 0) return err;
  return IFFEndWriteGroup(&members);
}

sLONG GroupObject::ReadLegacyRecord(const uBYTE* data, sLONG length) {
  if (length > 8) bounds = LegacyRecord(data, length).Rect(0);
  return 8;
}

VObjectRecord* GroupObject::NewObjectRecord() {
  VObjectGroupRecord* record = NewObjectGroupRecord();
  if (record) FillRecordCommon(*record);
  return record;
}

// --- geometry --------------------------------------------------------------------------------------

void GroupObject::RecomputeBounds() {
  if (resizingMembers || !firstChild) return;
  // Scrollable areas of one group share the height of the one with the tallest line.
  std::vector<LayoutObject*> areas;
  for (LayoutObject* m = firstChild; m; m = m->next)
    if (IsScrollableArea(m)) areas.push_back(m);
  if (areas.size() >= 2) {
    LayoutObject* tallest = areas.front();
    for (LayoutObject* a : areas)
      if (static_cast<VarObject*>(a)->GetLineHeight() > static_cast<VarObject*>(tallest)->GetLineHeight()) tallest = a;
    sWORD height = sWORD(tallest->bounds.bottom - tallest->bounds.top);
    for (LayoutObject* a : areas) {
      LegacyRect r = a->bounds;
      r.bottom = sWORD(r.top + height);
      a->SetBounds(r);
    }
  }
  LegacyRect u = firstChild->bounds;
  for (LayoutObject* m = firstChild->next; m; m = m->next) {
    u.top = std::min(u.top, m->bounds.top);
    u.left = std::min(u.left, m->bounds.left);
    u.bottom = std::max(u.bottom, m->bounds.bottom);
    u.right = std::max(u.right, m->bounds.right);
  }
  bounds = u;
}

void GroupObject::SetBounds(const LegacyRect& r) {
  resizingMembers = 1;
  const LegacyRect b = bounds;
  sLONG wo = b.right - b.left, ho = b.bottom - b.top;
  if (wo == 0) wo = 1;
  if (ho == 0) ho = 1;
  sLONG wn = r.right - r.left, hn = r.bottom - r.top;
  for (LayoutObject* m = firstChild; m; m = m->next) {
    LegacyRect to;
    if (wn == b.right - b.left && hn == b.bottom - b.top) {
      to = m->bounds;
      sWORD dh = sWORD(r.left - b.left), dv = sWORD(r.top - b.top);
      to.left = sWORD(to.left + dh);
      to.right = sWORD(to.right + dh);
      to.top = sWORD(to.top + dv);
      to.bottom = sWORD(to.bottom + dv);
    } else {
      to.left = sWORD(r.left + (m->bounds.left - b.left) * wn / wo);
      to.top = sWORD(r.top + (m->bounds.top - b.top) * hn / ho);
      to.right = sWORD(to.left + (m->bounds.right - m->bounds.left) * wn / wo);
      to.bottom = sWORD(to.top + (m->bounds.bottom - m->bounds.top) * hn / ho);
    }
    m->SetBounds(to);
  }
  bounds = r;
  resizingMembers = 0;
}

void GroupObject::Offset(sWORD dh, sWORD dv) {
  bounds.left = sWORD(bounds.left + dh);
  bounds.right = sWORD(bounds.right + dh);
  bounds.top = sWORD(bounds.top + dv);
  bounds.bottom = sWORD(bounds.bottom + dv);
  resizingMembers = 1;
  for (LayoutObject* m = firstChild; m; m = m->next) m->Offset(dh, dv);
  resizingMembers = 0;
}

void GroupObject::Scale(sLONG percent) {
  LayoutObject::Scale(percent);
  // Every object inside, at any depth, is scaled once (list box parts follow their list box).
  for (LayoutObjectIterator it(firstChild, false, true, false); LayoutObject* o = it.GetCurrent(); it.Advance())
    o->LayoutObject::Scale(percent);
}

void GroupObject::SetLevel(uBYTE value) {
  if (value > 9) return;
  level = value;
  for (LayoutObject* m = firstChild; m; m = m->next) m->SetLevel(value);
}

void GroupObject::LinkScrollableAreas() {
  LayoutObject* rightmost = nullptr;
  for (LayoutObject* m = firstChild; m; m = m->next)
    if (IsScrollableArea(m) && (!rightmost || m->bounds.right > rightmost->bounds.right)) rightmost = m;
  for (LayoutObject* m = firstChild; m; m = m->next)
    if (IsScrollableArea(m)) static_cast<VarObject*>(m)->scrollBarSuppressed = m == rightmost ? 0 : 1;
}

void GroupObject::UnlinkScrollableAreas() {
  for (LayoutObject* m = firstChild; m; m = m->next)
    if (m->IsVariable() && !m->IsGridSubObject()) static_cast<VarObject*>(m)->scrollBarSuppressed = 0;
}
