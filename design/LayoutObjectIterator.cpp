#include "design/LayoutObjectIterator.h"

#include "design/LayoutObject.h"

LayoutObjectIterator::LayoutObjectIterator(LayoutObject* start, bool selectedOnly, bool intoGroups, bool intoLists)
    : fStart(start), fCurrent(start), fSelectedOnly(selectedOnly), fIntoGroups(intoGroups), fIntoLists(intoLists) {
  Restart(start);
}

void LayoutObjectIterator::Advance() {
  fCurrent = fLookahead;
  Next();
}

LayoutObject* LayoutObjectIterator::Next() {
  fLookahead = FindNext(fCurrent);
  return fLookahead;
}

void LayoutObjectIterator::Reset() { Restart(fStart); }

void LayoutObjectIterator::Restart(LayoutObject* start) {
  fStart = fCurrent = start;
  fDepth = 0;
  Next();
  if (fSelectedOnly && fCurrent && !fCurrent->selected) Advance();
}

LayoutObject* LayoutObjectIterator::FindNext(LayoutObject* p) {
  while (p) {
    LayoutObject* next = p->GetNext();
    bool container = (fIntoGroups && p->IsGroup()) || (fIntoLists && p->IsContainerOfParts());
    LayoutObject* reached = next;
    // Deeper than the continuations can hold, containers are passed over rather than entered.
    if (container && p->GetFirstChild() && fDepth < kMaxDepth) {
      if (next) fPending[fDepth++] = next;
      reached = p->GetFirstChild();
    }
    if (!reached) {
      if (fDepth == 0) return nullptr;
      reached = fPending[--fDepth];
      if (!reached) return nullptr;
    }
    if (!fSelectedOnly || reached->selected) return reached;
    p = reached;
  }
  return nullptr;
}
