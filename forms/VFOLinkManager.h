#pragma once
// Array list boxes of one form that share a link key scroll and select together: each joins the
// manager of its form context for that key and forwards its scrolling, selection and row-count
// changes to it, and the manager hands them to every member.
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"

class VFormContext;
class VListBoxRecord;

// What a linked list box does for its manager (the list boxes implement it).
class IFOLinkMember {
 public:
  // The rows a member shows and where it is scrolled; -1 for what it does not know yet.
  struct State {
    nexa::sLONG rowCount = -1;
    nexa::sLONG rowSetting = 0;
    nexa::sLONG verticalPosition = -1;
  };

  virtual ~IFOLinkMember() = default;
  // Scrolls to the row and selects it.
  virtual void SelectLinkedRow(nexa::sLONG row) = 0;
  // A scroll message of another member, applied as one of the links (not sent back again).
  virtual void TakeLinkedViewChange(nexa::sLONG a, nexa::sLONG b, nexa::sLONG c) = 0;
  virtual void NotifyLinked(nexa::sLONG value) = 0;
  virtual bool HandleLinked(nexa::sLONG a, nexa::sLONG b, nexa::sLONG c) = 0;
  virtual State GetLinkState() const = 0;
  // Takes the combined rows and vertical position, keeping its own horizontal position, without
  // resetting itself in between.
  virtual void TakeLinkState(const State& state) = 0;
};

class VFOLinkManager : public nexa::VObject {
 public:
  explicit VFOLinkManager(nexa::sLONG key) : fKey(key) {}

  nexa::sLONG GetKey() const { return fKey; }
  const std::vector<IFOLinkMember*>& GetMembers() const { return fMembers; }
  void AddMember(IFOLinkMember* member);
  // A member that goes away before its form leaves the group.
  void RemoveMember(IFOLinkMember* member);

  // Nothing for a negative row.
  void SelectRowInAll(nexa::sLONG row);
  void ForwardViewChange(nexa::sLONG a, nexa::sLONG b, nexa::sLONG c);
  void NotifyAll(nexa::sLONG value);
  // True when any member handled it (every member is asked).
  bool AnyHandles(nexa::sLONG a, nexa::sLONG b, nexa::sLONG c);
  // Every member shows the largest row setting, the fewest rows and the smallest vertical
  // position (unknown values, -1, left out).
  void Synchronize();

 private:
  std::vector<IFOLinkMember*> fMembers;  // not owned, in the order they joined
  nexa::sLONG fKey;
};

// The context's manager of the key, made and kept by the context on first use.
VFOLinkManager* GetLinkManager(VFormContext& context, nexa::sLONG key);
// The link key of a list box record: its group number when grouped, else -1.
nexa::sLONG GetListBoxLinkKey(const VListBoxRecord& record);
// The member joins the manager of the record's key (or of the key given instead when the record
// has none); no manager for a form loaded only to be measured (flag or context), nor without a key.
VFOLinkManager* JoinLinkManager(VFormContext& context, const VListBoxRecord& record, IFOLinkMember* member,
                                bool measureOnly, nexa::sLONG otherKey = -1);
void SynchronizeLinkedListBoxes(VFormContext& context);
