#pragma once
#include <vector>

#include "platform/fundus/VObject.h"

namespace nexa {

class CDBQzSelection;

// A set of record numbers of one table, as a bitset. Queries build one per line and combine them.
class CDBQzSet : public VRefCountable {
 public:
  static VRefPtr<CDBQzSet> New(sLONG tableNumber);
  sLONG GetTableNumber() const { return fTable; }

  bool Contains(sLONG recordNumber) const;
  void Add(sLONG recordNumber);
  void Remove(sLONG recordNumber);
  void Set(sLONG recordNumber, bool member) { member ? Add(recordNumber) : Remove(recordNumber); }
  void Clear();
  sLONG8 Count() const { return fCount; }
  bool IsEmpty() const { return fCount == 0; }

  VRefPtr<CDBQzSet> Clone() const;
  void CopyFrom(const CDBQzSet& other);
  void Union(const CDBQzSet& other);
  void Intersect(const CDBQzSet& other);
  void Difference(const CDBQzSet& other);
  // The record numbers the set can hold without growing; resizing drops the members beyond it.
  sLONG8 GetCapacity() const { return sLONG8(fWords.size()) * 64; }
  void SetCapacity(sLONG8 capacity);
  // Every number below the capacity changes membership.
  void Invert();

  // The first member at or after the number; -1 when none.
  sLONG FindFrom(sLONG recordNumber) const;
  std::vector<sLONG> ToVector() const;  // ascending
  VRefPtr<CDBQzSelection> ToSelection() const;
  // The engine keeps nothing aside for stored sets; kept for the callers that announce it.
  void Keep() {}

 private:
  explicit CDBQzSet(sLONG table) : fTable(table) {}
  void Recount();

  sLONG fTable;
  std::vector<uLONG8> fWords;
  sLONG8 fCount = 0;
};

}  // namespace nexa
