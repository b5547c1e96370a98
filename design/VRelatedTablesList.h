#pragma once
// The tables of a database and the many-to-one relations between them, both ways: which tables
// a table's relations point to and which point to it. Field choosers build their tree of
// related tables from it. With the virtual structure (option bit 3) only the tables and fields
// it shows take part; tables in the trash never do.
#include <map>
#include <set>
#include <vector>

#include "platform/fundus/VObject.h"

class VDBQzTableProxy;
class VQzDatabase;
class VVirtualStructure;

class VRelatedTablesList : public nexa::VObject {
 public:
  static constexpr nexa::sLONG kUseVirtualStructure = 1 << 3;

  // The tables of the database (the current one when none is given).
  explicit VRelatedTablesList(nexa::sLONG options, VQzDatabase* database = nullptr);

  // Every table reached from the table through relations either way, each once, however the
  // relations loop; the table itself only when a loop leads back to it.
  std::set<VDBQzTableProxy*> CollectRelatedTables(VDBQzTableProxy* table) const;
  bool Contains(const VDBQzTableProxy* table) const { return fTables.count(const_cast<VDBQzTableProxy*>(table)) != 0; }

 private:
  struct VRelatedTable {
    std::set<VDBQzTableProxy*> pointsTo;
    std::set<VDBQzTableProxy*> pointedFrom;
  };
  bool TakesPart(const VDBQzTableProxy* table) const;
  bool TakesPart(const VDBQzTableProxy* table, nexa::sLONG field) const;
  void Scan(VDBQzTableProxy* table);

  const VVirtualStructure* fStructure = nullptr;
  std::map<VDBQzTableProxy*, VRelatedTable> fTables;
};
