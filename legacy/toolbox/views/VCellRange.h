#pragma once
// A rectangle of grid cells (left column, top row, right column, bottom row, inclusive, from 1;
// 2147483647 as the right or bottom bound means up to the last column or row) and the lists of
// ranges that never share a cell: adding merges side-by-side neighbours, removing splits.
#include <climits>

#include "legacy/toolbox/collections/VChainList.h"

namespace oldbox {

class VCellRange;

// Owns its ranges: a range removed unkept, the list emptied or destroyed deletes them.
class VCellRangeList : public VChainListPtrOf<VCellRange*> {
 public:
  VCellRangeList() = default;
  ~VCellRangeList() override;
  VCellRangeList(const VCellRangeList&) = delete;
  VCellRangeList& operator=(const VCellRangeList&) = delete;
  // Appends a new copy of every range of the other list, in order.
  void AppendCopies(const VCellRangeList& other);
};

class VCellRange : public VObject {
 public:
  static constexpr sLONG kEnd = INT_MAX;

  VCellRange() = default;
  VCellRange(sLONG left, sLONG top, sLONG right, sLONG bottom) : fLeft(left), fTop(top), fRight(right), fBottom(bottom) {}
  VCellRange(const VCellRange& other) = default;
  VCellRange& operator=(const VCellRange& other) = default;

  VCellRange* Set(sLONG left, sLONG top, sLONG right, sLONG bottom) {
    fLeft = left, fTop = top, fRight = right, fBottom = bottom;
    return this;
  }
  VCellRange* Assign(const VCellRange& other) {
    *this = other;
    return this;
  }
  bool operator==(const VCellRange& r) const {
    return fLeft == r.fLeft && fTop == r.fTop && fRight == r.fRight && fBottom == r.fBottom;
  }
  bool operator!=(const VCellRange& r) const { return !(*this == r); }

  bool IsEmpty() const { return fRight == 0 || fBottom == 0 || fRight < fLeft || fBottom < fTop; }
  bool IsAll() const { return fLeft == 1 && fTop == 1 && fRight == kEnd && fBottom == kEnd; }
  bool IsWholeColumns() const { return fTop == 1 && fBottom == kEnd; }
  bool IsWholeRows() const { return fLeft == 1 && fRight == kEnd; }
  bool Contains(const VCellRange& r) const {
    return fLeft <= r.fLeft && fTop <= r.fTop && r.fRight <= fRight && r.fBottom <= fBottom;
  }
  bool ContainsCell(sLONG column, sLONG row) const {
    return fLeft <= column && column <= fRight && fTop <= row && row <= fBottom;
  }
  bool Intersects(const VCellRange& r) const {
    return !(r.fRight < fLeft || r.fBottom < fTop || fRight < r.fLeft || fBottom < r.fTop);
  }
  // Empty results become 0, 0, 0, 0.
  void IntersectWith(const VCellRange& r);
  // The bounding range.
  void UnionWith(const VCellRange& r);
  // Bounds of kEnd stay.
  void Offset(sLONG columns, sLONG rows);

  void ShiftForInsertedCols(sLONG position, sLONG count) { ShiftForInserted(fLeft, fRight, position, count); }
  void ShiftForInsertedRows(sLONG position, sLONG count) { ShiftForInserted(fTop, fBottom, position, count); }
  void ShiftForDeletedCols(sLONG position, sLONG count) { ShiftForDeleted(fLeft, fRight, position, count); }
  void ShiftForDeletedRows(sLONG position, sLONG count) { ShiftForDeleted(fTop, fBottom, position, count); }

  // The cells of this range join the list / leave it; the list stays disjoint.
  void AddToList(VCellRangeList& list) const;
  void RemoveFromList(VCellRangeList& list) const;

  sLONG fLeft = 0;
  sLONG fTop = 0;
  sLONG fRight = 0;
  sLONG fBottom = 0;

 private:
  static void ShiftForInserted(sLONG& start, sLONG& end, sLONG position, sLONG count);
  static void ShiftForDeleted(sLONG& start, sLONG& end, sLONG position, sLONG count);
};

}  // namespace oldbox
