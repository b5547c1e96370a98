#include "legacy/toolbox/collections/VIndexedList.h"

#include <utility>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"

namespace oldbox {

struct VIndexedList::Node {
  void* fSlots[256];
  sLONG fCount;
};

namespace {

using IndexedNode = VIndexedList::Node;
constexpr sLONG kIndexedMaximum = 2147483647;

IndexedNode* NewIndexedNode() {
  return reinterpret_cast<IndexedNode*>(VMemoryMgr::Get()->NewClearedPointer(sLONG(sizeof(IndexedNode))));
}

void FreeIndexedTree(IndexedNode* node, sLONG shift, bool deleteElements) {
  if (!node) return;
  for (void* slot : node->fSlots) {
    if (!slot) continue;
    if (shift == 0) {
      if (deleteElements) delete static_cast<VObject*>(slot);
    } else {
      FreeIndexedTree(static_cast<IndexedNode*>(slot), shift - 8, deleteElements);
    }
  }
  VMemoryMgr::Get()->DisposePointer(node);
}

IndexedNode* CopyIndexedTree(const IndexedNode* node, sLONG shift, bool* ok) {
  IndexedNode* copy = shift == 0 ? reinterpret_cast<IndexedNode*>(VMemoryMgr::Get()->NewPointer(sLONG(sizeof(IndexedNode))))
                                 : NewIndexedNode();
  if (!copy) {
    *ok = false;
    return nullptr;
  }
  if (shift == 0) {
    *copy = *node;
    return copy;
  }
  copy->fCount = node->fCount;
  for (int i = 0; i < 256; ++i) {
    if (!node->fSlots[i]) continue;
    copy->fSlots[i] = CopyIndexedTree(static_cast<const IndexedNode*>(node->fSlots[i]), shift - 8, ok);
    if (!*ok) {
      FreeIndexedTree(copy, shift, false);
      return nullptr;
    }
  }
  return copy;
}

// The smallest 0-based index at or above start (bounded by the node's span) holding an element.
bool IndexedFindUp(const IndexedNode* node, sLONG shift, uLONG8 start, bool fromStart, uLONG8 base, uLONG8* found) {
  int first = fromStart ? int((start >> shift) & 255) : 0;
  for (int slot = first; slot < 256; ++slot) {
    void* entry = node->fSlots[slot];
    if (!entry) continue;
    uLONG8 here = base | (uLONG8(slot) << shift);
    if (shift == 0) {
      *found = here;
      return true;
    }
    if (IndexedFindUp(static_cast<const IndexedNode*>(entry), shift - 8, start, fromStart && slot == first, here, found))
      return true;
  }
  return false;
}

bool IndexedFindDown(const IndexedNode* node, sLONG shift, uLONG8 start, bool fromStart, uLONG8 base, uLONG8* found) {
  int first = fromStart ? int((start >> shift) & 255) : 255;
  for (int slot = first; slot >= 0; --slot) {
    void* entry = node->fSlots[slot];
    if (!entry) continue;
    uLONG8 here = base | (uLONG8(slot) << shift);
    if (shift == 0) {
      *found = here;
      return true;
    }
    if (IndexedFindDown(static_cast<const IndexedNode*>(entry), shift - 8, start, fromStart && slot == first, here,
                        found))
      return true;
  }
  return false;
}

template <class Visit>
void IndexedWalkNode(const IndexedNode* node, sLONG shift, uLONG8 base, Visit& visit) {
  for (int slot = 0; slot < 256; ++slot) {
    void* entry = node->fSlots[slot];
    if (!entry) continue;
    uLONG8 here = base | (uLONG8(slot) << shift);
    if (shift == 0)
      visit(sLONG(here + 1), static_cast<VObject*>(entry));
    else
      IndexedWalkNode(static_cast<const IndexedNode*>(entry), shift - 8, here, visit);
  }
}

// Clears the slot of index i below the node; true when the node emptied (and was freed).
bool IndexedClear(IndexedNode* node, sLONG shift, uLONG i, bool deleteElement, bool* cleared) {
  int slot = int((i >> shift) & 255);
  void*& entry = node->fSlots[slot];
  if (!entry) return false;
  if (shift == 0) {
    if (deleteElement) delete static_cast<VObject*>(entry);
    entry = nullptr;
    *cleared = true;
  } else {
    if (!IndexedClear(static_cast<IndexedNode*>(entry), shift - 8, i, deleteElement, cleared)) return false;
    entry = nullptr;
  }
  if (--node->fCount > 0) return false;
  VMemoryMgr::Get()->DisposePointer(node);
  return true;
}

// Stores below the link, making the missing nodes; a refused node leaves the tree as it was.
bool IndexedStore(IndexedNode** link, sLONG shift, uLONG i, VObject* element, bool* filled) {
  bool made = false;
  if (!*link) {
    *link = NewIndexedNode();
    if (!*link) return false;
    made = true;
  }
  IndexedNode* node = *link;
  int slot = int((i >> shift) & 255);
  if (shift == 0) {
    if (!node->fSlots[slot]) {
      ++node->fCount;
      *filled = true;
    }
    node->fSlots[slot] = element;
    return true;
  }
  bool had = node->fSlots[slot] != nullptr;
  if (!IndexedStore(reinterpret_cast<IndexedNode**>(&node->fSlots[slot]), shift - 8, i, element, filled)) {
    if (made) {
      VMemoryMgr::Get()->DisposePointer(node);
      *link = nullptr;
    }
    return false;
  }
  if (!had) ++node->fCount;
  return true;
}

}  // namespace

VIndexedList::VIndexedList(sLONG maximumIndex) : VValueMultiple(-1), fTopShift(TopShiftFor(maximumIndex)) {}

VIndexedList::VIndexedList(const VIndexedList& other) : VValueMultiple(-1), fTopShift(other.fTopShift) {
  if (!other.fRoot) return;
  bool ok = true;
  fRoot = CopyIndexedTree(other.fRoot, fTopShift, &ok);
  fCount = ok ? other.fCount : 0;
}

VIndexedList::~VIndexedList() { RemoveAll(true); }

sLONG VIndexedList::TopShiftFor(sLONG maximumIndex) {
  uLONG bits = uLONG(maximumIndex);
  if (bits & 0xFF000000u) return 24;
  if (bits & 0x00FF0000u) return 16;
  if (bits & 0x0000FF00u) return 8;
  return 0;
}

sLONG VIndexedList::GetCapacity() const { return fTopShift < 24 ? sLONG(256) << fTopShift : kIndexedMaximum; }

VObject* VIndexedList::GetAt(sLONG index) const {
  if (index < 1 || !fRoot) return nullptr;
  uLONG i = uLONG(index - 1);
  const Node* node = fRoot;
  for (sLONG shift = fTopShift;; shift -= 8) {
    void* entry = node->fSlots[(i >> shift) & 255];
    if (shift == 0) return static_cast<VObject*>(entry);
    if (!entry) return nullptr;
    node = static_cast<const Node*>(entry);
  }
}

void VIndexedList::SetAt(VObject* element, sLONG index) {
  if (index < 1) return;
  uLONG i = uLONG(index - 1);
  bool changed = false;
  if (!element) {
    if (fRoot && IndexedClear(fRoot, fTopShift, i, false, &changed)) fRoot = nullptr;
    if (changed) --fCount;
    return;
  }
  if (IndexedStore(&fRoot, fTopShift, i, element, &changed) && changed) ++fCount;
}

void VIndexedList::RemoveAt(sLONG index, bool keep) {
  if (index < 1 || !fRoot) return;
  bool cleared = false;
  if (IndexedClear(fRoot, fTopShift, uLONG(index - 1), !keep, &cleared)) fRoot = nullptr;
  if (cleared) --fCount;
}

template <class Visit>
void VIndexedList::Walk(Visit visit) const {
  if (fRoot) IndexedWalkNode(fRoot, fTopShift, 0, visit);
}

sLONG VIndexedList::IndexOf(const VObject* element) const {
  sLONG found = 0;
  if (!element) return 0;
  Walk([&](sLONG index, VObject* object) {
    if (!found && object == element) found = index;
  });
  return found;
}

void VIndexedList::Remove(const VObject* element, bool keep) {
  if (sLONG index = IndexOf(element)) RemoveAt(index, keep);
}

void VIndexedList::SetAfter(VObject* element, const VObject* anchor) {
  sLONG index = IndexOf(anchor);
  if (index > 0 && index < kIndexedMaximum) SetAt(element, index + 1);
}

void VIndexedList::SetBefore(VObject* element, const VObject* anchor) {
  sLONG index = IndexOf(anchor);
  if (index > 1) SetAt(element, index - 1);
}

VObject* VIndexedList::FindNext(sLONG* ioIndex) const {
  if (!fRoot || *ioIndex == kIndexedMaximum) return nullptr;
  uLONG8 start = uLONG8(*ioIndex < 0 ? 0 : *ioIndex);
  uLONG8 found = 0;
  if (start >> (fTopShift + 8)) return nullptr;
  if (!IndexedFindUp(fRoot, fTopShift, start, true, 0, &found) || found >= uLONG8(kIndexedMaximum)) return nullptr;
  *ioIndex = sLONG(found + 1);
  return GetAt(*ioIndex);
}

VObject* VIndexedList::FindPrevious(sLONG* ioIndex) const {
  if (!fRoot || *ioIndex <= 1) return nullptr;
  uLONG8 start = uLONG8(*ioIndex) - 2;
  uLONG8 top = (uLONG8(256) << fTopShift) - 1;
  if (start > top) start = top;
  uLONG8 found = 0;
  if (!IndexedFindDown(fRoot, fTopShift, start, true, 0, &found) || found >= uLONG8(kIndexedMaximum)) return nullptr;
  *ioIndex = sLONG(found + 1);
  return GetAt(*ioIndex);
}

VObject* VIndexedList::GetFirst() const {
  sLONG index = 0;
  return FindNext(&index);
}

sLONG VIndexedList::LastIndex() const {
  uLONG8 found = 0;
  if (!fRoot || !IndexedFindDown(fRoot, fTopShift, (uLONG8(256) << fTopShift) - 1, true, 0, &found)) return 0;
  return sLONG(found + 1);
}

VObject* VIndexedList::GetLast() const { return GetAt(LastIndex()); }

VObject* VIndexedList::GetNext(const VObject* element) const {
  sLONG index = IndexOf(element);
  return FindNext(&index);
}

VObject* VIndexedList::GetPrevious(const VObject* element) const {
  sLONG index = IndexOf(element);
  if (index == 0) return nullptr;
  return FindPrevious(&index);
}

void VIndexedList::RemoveAll(bool keep) {
  FreeIndexedTree(fRoot, fTopShift, !keep);
  fRoot = nullptr;
  fCount = 0;
}

void VIndexedList::Rebuild(sLONG newTopShift, sLONG from, sLONG delta, sLONG removeFrom, sLONG removeCount,
                           bool keep) {
  // The working copy is taken before anything changes, so a refused copy loses nothing.
  std::vector<std::pair<sLONG, VObject*>> elements;
  elements.reserve(size_t(fCount));
  Walk([&](sLONG index, VObject* object) { elements.emplace_back(index, object); });
  FreeIndexedTree(fRoot, fTopShift, false);
  fRoot = nullptr;
  fCount = 0;
  fTopShift = newTopShift;
  for (auto& [index, object] : elements) {
    if (removeCount > 0 && index >= removeFrom && index - removeFrom < removeCount) {
      if (!keep) delete object;
      continue;
    }
    sLONG target = index >= from ? index + delta : index;
    SetAt(object, target);
  }
}

void VIndexedList::InsertGap(sLONG index, sLONG amount) {
  if (amount <= 0 || !fRoot) return;
  if (LastIndex() < index) return;
  Rebuild(fTopShift, index, amount, 0, 0, true);
}

void VIndexedList::RemoveRange(sLONG index, sLONG amount, bool keep) {
  if (amount <= 0 || !fRoot) return;
  Rebuild(fTopShift, index + amount, -amount, index, amount, keep);
}

void VIndexedList::SetMaxIndex(sLONG maximumIndex) {
  sLONG shift = TopShiftFor(maximumIndex);
  if (shift == fTopShift) return;
  Rebuild(shift, kIndexedMaximum, 0, 0, 0, true);
}

VIndexedIterator* VIndexedList::NewIterator() { return new (std::nothrow) VIndexedIterator(this); }

VObject* VIndexedIterator::Next() {
  if (!fList || fList->IsEmpty() || fPosition == 0) return nullptr;
  sLONG index = fPosition == -1 ? 0 : fPosition;
  VObject* element = fList->FindNext(&index);
  fPosition = element ? index : 0;
  return element;
}

VObject* VIndexedIterator::Previous() {
  if (!fList || fList->IsEmpty() || fPosition == 0) return nullptr;
  sLONG index = fPosition;
  VObject* element = nullptr;
  if (fPosition == -1) {
    index = fList->LastIndex();
    element = fList->GetAt(index);
  } else {
    element = fList->FindPrevious(&index);
  }
  fPosition = element ? index : 0;
  return element;
}

}  // namespace oldbox
