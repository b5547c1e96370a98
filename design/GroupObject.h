#pragma once
// A group binds objects of a page into one: it owns its members (a chain of their own below it),
// keeps its bounds the union of theirs and moves and resizes them with itself. Stored as a chunk
// 'GRUP' followed by a nested form 'OBJG' that holds the members' chunks.
#include "design/LayoutObject.h"

class GroupObject : public LayoutObject {
 public:
  explicit GroupObject(VLayoutDocument* document) : LayoutObject(document) {}
  GroupObject(const GroupObject& source);  // clones the members
  ~GroupObject() override;
  nexa::sLONG GetObjectType() const override { return kObjectGroup; }
  nexa::sLONG GetEditorKind() const override { return 18; }
  LayoutObject* Clone() const override { return new GroupObject(*this); }
  bool IsGroup() const override { return true; }
  // Nothing when the group has no member.
  QZ_LAYOUT_RECORD_OVERRIDES;
  void SetBounds(const LegacyRect& r) override;
  void Offset(nexa::sWORD dh, nexa::sWORD dv) override;
  void Scale(nexa::sLONG percent) override;
  void SetLevel(nexa::uBYTE value) override;
  void AttachToView(nexa::sLONG page) override;
  void DetachFromView(nexa::sLONG page) override;

  // Links the chain as the members (their owner becomes this group).
  void AdoptMembers(LayoutObject* first, LayoutObject* last);
  void RecomputeBounds();
  void LinkScrollableAreas();
  void UnlinkScrollableAreas();

 private:
  nexa::uBYTE resizingMembers = 0;
};
