#pragma once
// Walks a chain of layout objects depth-first from a start object, optionally over the selected
// ones only and into the members of groups and the parts of list boxes. It keeps one object of
// look-ahead, so the current object may be changed, moved or destroyed before stepping on.
#include "platform/fundus/Kernel.h"

class LayoutObject;

class LayoutObjectIterator {
 public:
  LayoutObjectIterator(LayoutObject* start, bool selectedOnly, bool intoGroups, bool intoLists);
  virtual ~LayoutObjectIterator() = default;

  LayoutObject* GetCurrent() const { return fCurrent; }
  void Advance();
  virtual LayoutObject* Next();
  void Reset();
  void Restart(LayoutObject* start);
  LayoutObject* FindNext(LayoutObject* object);

 protected:
  // The walk ends after the current object.
  void EndAfterCurrent() { fLookahead = nullptr; }

 private:
  static constexpr int kMaxDepth = 63;
  LayoutObject* fStart;
  LayoutObject* fCurrent;
  LayoutObject* fLookahead = nullptr;
  bool fSelectedOnly;
  bool fIntoGroups;
  bool fIntoLists;
  LayoutObject* fPending[64] = {};
  nexa::sLONG fDepth = 0;
};
