#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/storex/DBQzValue.h"

namespace nexa {

class CDBQzBaseContext;
class CDBQzField;
class CDBQzSet;
class CDBQzSortOrder;

// An ordered list of record numbers of one table. Positions are 1-based; indexes 0-based. The
// stamp changes with every change of the list, so holders can tell it changed behind them.
class CDBQzSelection : public VRefCountable {
 public:
  static VRefPtr<CDBQzSelection> New(sLONG tableNumber, sLONG kind = 1);
  sLONG GetTableNumber() const { return fTable; }
  sLONG GetKind() const { return fKind; }
  uLONG GetStamp() const { return fStamp; }

  sLONG Count() const { return sLONG(fRecords.size()); }
  sLONG GetRecordAt(sLONG position) const;  // -1 outside 1..count
  sLONG FindRecord(sLONG recordNumber) const;  // 0-based index, -1 when absent
  const std::vector<sLONG>& GetRecords() const { return fRecords; }

  void Append(sLONG recordNumber);
  void RemoveAt(sLONG index);
  void Reduce(sLONG count);  // keeps the first count records
  void Clear();
  void Assign(std::vector<sLONG> records);
  void SetSingle(sLONG recordNumber);

  VRefPtr<CDBQzSelection> Clone() const;
  VRefPtr<CDBQzSet> ToSet() const;
  // The records from 0-based index first to last (inclusive; -1: to the end).
  VRefPtr<CDBQzSet> ToSet(sLONG first, sLONG last) const;
  void Keep() {}

  // Sorts in place; equal keys keep their order.
  VError Sort(const CDBQzSortOrder& order, CDBQzBaseContext* context);
  // Deletes every record; the ones locked by other contexts (or refused) go into lockedOut and
  // stay in the data file. The selection itself is left as it was.
  VError DeleteRecords(CDBQzBaseContext* context, CDBQzSet* lockedOut);
  // The distinct values of a field over the records, ordered.
  VError GetDistinctValues(const CDBQzField& field, CDBQzBaseContext* context, std::vector<DBQzValue>& out) const;

 private:
  CDBQzSelection(sLONG table, sLONG kind) : fTable(table), fKind(kind) {}
  void Changed();

  sLONG fTable;
  sLONG fKind;
  uLONG fStamp = 0;
  std::vector<sLONG> fRecords;
  mutable std::unique_ptr<std::unordered_map<sLONG, sLONG>> fPositions;  // record -> first index
};

}  // namespace nexa
