#include "legacy/toolbox/views/VCellRange.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace oldbox {

VCellRangeList::~VCellRangeList() { RemoveAll(false); }

void VCellRangeList::AppendCopies(const VCellRangeList& other) {
  for (const VChainNode* node = other.FirstNode(); node; node = node->fNext) AddTail(new VCellRange(*node->fElement));
}

void VCellRange::IntersectWith(const VCellRange& r) {
  fLeft = std::max(fLeft, r.fLeft);
  fTop = std::max(fTop, r.fTop);
  fRight = std::min(fRight, r.fRight);
  fBottom = std::min(fBottom, r.fBottom);
  if (IsEmpty()) fLeft = fTop = fRight = fBottom = 0;
}

void VCellRange::UnionWith(const VCellRange& r) {
  fLeft = std::min(fLeft, r.fLeft);
  fTop = std::min(fTop, r.fTop);
  fRight = std::max(fRight, r.fRight);
  fBottom = std::max(fBottom, r.fBottom);
}

void VCellRange::Offset(sLONG columns, sLONG rows) {
  fLeft += columns;
  if (fRight != kEnd) fRight += columns;
  fTop += rows;
  if (fBottom != kEnd) fBottom += rows;
}

void VCellRange::ShiftForInserted(sLONG& start, sLONG& end, sLONG position, sLONG count) {
  if (start >= position) start += count;
  if (end >= position && end != kEnd) end += count;
}

void VCellRange::ShiftForDeleted(sLONG& start, sLONG& end, sLONG position, sLONG count) {
  const int64_t after = int64_t(position) + count;
  if (start >= after) {
    start -= count;
    if (end != kEnd) end -= count;
  } else if (start >= position) {
    if (end < after) {
      start = end = 0;
    } else {
      start = position;
      if (end != kEnd) end -= count;
    }
  } else if (end != kEnd && end >= position) {
    end = end >= after ? end - count : position - 1;
  }
}

namespace {

using Node = VCellRangeList::VChainNode;

// The bounds as a range when they hold a cell (computed wide: a bound past kEnd holds none).
bool Piece(int64_t left, int64_t top, int64_t right, int64_t bottom, VCellRange& out) {
  if (left > right || top > bottom || right < 1 || bottom < 1) return false;
  out.Set(sLONG(left), sLONG(top), sLONG(right), sLONG(bottom));
  return true;
}

// Side by side (same rows) or stacked (same columns) ranges that touch or overlap merge.
bool TouchSideBySide(const VCellRange& e, const VCellRange& r) {
  return e.fTop == r.fTop && e.fBottom == r.fBottom && int64_t(r.fLeft) <= int64_t(e.fRight) + 1 &&
         int64_t(e.fLeft) - 1 <= r.fRight;
}
bool TouchStacked(const VCellRange& e, const VCellRange& r) {
  return e.fLeft == r.fLeft && e.fRight == r.fRight && int64_t(r.fTop) <= int64_t(e.fBottom) + 1 &&
         int64_t(e.fTop) - 1 <= r.fBottom;
}

// The pieces of `outer` outside `inner`: the columns left of it (outer's rows), the rows above
// and below it within `within`'s columns, the columns right of it (outer's rows).
std::vector<VCellRange> PiecesAround(const VCellRange& outer, const VCellRange& inner, const VCellRange& within) {
  std::vector<VCellRange> pieces;
  VCellRange piece;
  if (Piece(outer.fLeft, outer.fTop, int64_t(inner.fLeft) - 1, outer.fBottom, piece)) pieces.push_back(piece);
  if (Piece(within.fLeft, outer.fTop, within.fRight, int64_t(inner.fTop) - 1, piece)) pieces.push_back(piece);
  if (Piece(within.fLeft, int64_t(inner.fBottom) + 1, within.fRight, outer.fBottom, piece)) pieces.push_back(piece);
  if (Piece(int64_t(inner.fRight) + 1, outer.fTop, outer.fRight, outer.fBottom, piece)) pieces.push_back(piece);
  return pieces;
}

}  // namespace

void VCellRange::AddToList(VCellRangeList& list) const {
  const VCellRange& r = *this;
  std::vector<VCellRange*> inside;
  for (Node* node = list.FirstNode(); node; node = node->fNext)
    if (r.Contains(*node->fElement)) inside.push_back(node->fElement);
  for (VCellRange* element : inside) list.Remove(element, false);

  for (Node* node = list.FirstNode(); node; node = node->fNext) {
    VCellRange* e = node->fElement;
    if (e->Contains(r)) return;
    if (TouchSideBySide(*e, r) || TouchStacked(*e, r)) {
      // The widened element goes in again: it may now meet further neighbours.
      e->UnionWith(r);
      list.Remove(e, true);
      e->AddToList(list);
      delete e;
      return;
    }
    if (!e->Intersects(r)) continue;
    const bool rowsWithin = r.fTop >= e->fTop && r.fBottom <= e->fBottom;
    const bool outLeft = r.fLeft < e->fLeft, outRight = r.fRight > e->fRight;
    const bool outTop = r.fTop < e->fTop, outBottom = r.fBottom > e->fBottom;
    const VCellRange edge = *e;
    std::vector<VCellRange> pieces;
    VCellRange piece = r;
    if (rowsWithin && !(outLeft && outRight)) {
      if (edge.fRight < r.fRight) piece.fLeft = edge.fRight + 1;
      else piece.fRight = edge.fLeft - 1;
      pieces.push_back(piece);
    } else if (outLeft || outRight || (outTop && outBottom)) {
      // The pieces may overlap each other: adding them one by one resolves it.
      if (Piece(r.fLeft, r.fTop, int64_t(edge.fLeft) - 1, r.fBottom, piece)) pieces.push_back(piece);
      if (Piece(r.fLeft, r.fTop, r.fRight, int64_t(edge.fTop) - 1, piece)) pieces.push_back(piece);
      if (Piece(int64_t(edge.fRight) + 1, r.fTop, r.fRight, r.fBottom, piece)) pieces.push_back(piece);
      if (Piece(r.fLeft, int64_t(edge.fBottom) + 1, r.fRight, r.fBottom, piece)) pieces.push_back(piece);
    } else {
      if (edge.fBottom < r.fBottom) piece.fTop = edge.fBottom + 1;
      else piece.fBottom = edge.fTop - 1;
      pieces.push_back(piece);
    }
    for (const VCellRange& p : pieces) p.AddToList(list);
    return;
  }
  list.AddTail(new VCellRange(r));
}

void VCellRange::RemoveFromList(VCellRangeList& list) const {
  VCellRange r = *this;
  Node* node = list.FirstNode();
  while (node && !r.IsEmpty()) {
    VCellRange* e = node->fElement;
    if (r.Contains(*e)) {
      const std::vector<VCellRange> pieces = PiecesAround(r, *e, *e);
      list.Remove(e, true);
      for (const VCellRange& p : pieces) p.RemoveFromList(list);
      delete e;
      return;
    }
    if (e->Contains(r)) {
      const std::vector<VCellRange> pieces = PiecesAround(*e, r, r);
      list.Remove(e, false);
      for (const VCellRange& p : pieces) list.AddTail(new VCellRange(p));
      return;
    }
    if (!e->Intersects(r)) {
      node = node->fNext;
      continue;
    }
    const bool sameRows = e->fTop == r.fTop && e->fBottom == r.fBottom;
    const bool sameColumns = e->fLeft == r.fLeft && e->fRight == r.fRight;
    if (sameRows || sameColumns) {
      sLONG &eStart = sameRows ? e->fLeft : e->fTop, &eEnd = sameRows ? e->fRight : e->fBottom;
      sLONG &rStart = sameRows ? r.fLeft : r.fTop, &rEnd = sameRows ? r.fRight : r.fBottom;
      const sLONG oldStart = eStart, oldEnd = eEnd;
      if (rStart < eStart) {
        eStart = rEnd + 1;
        rEnd = oldStart - 1;
      } else {
        eEnd = rStart - 1;
        rStart = oldEnd + 1;
      }
      if (e->IsEmpty()) {
        Node* previous = node->fPrevious;
        list.Remove(e, false);
        node = previous ? previous->fNext : list.FirstNode();
      } else {
        node = node->fNext;
      }
      continue;
    }
    VCellRange shared = r;
    shared.IntersectWith(*e);
    const std::vector<VCellRange> pieces = PiecesAround(r, shared, shared);
    shared.RemoveFromList(list);
    for (const VCellRange& p : pieces) p.RemoveFromList(list);
    return;
  }
}

}  // namespace oldbox
