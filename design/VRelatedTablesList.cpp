#include "design/VRelatedTablesList.h"

#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VVirtualStructure.h"

using nexa::sLONG;

VRelatedTablesList::VRelatedTablesList(sLONG options, VQzDatabase* database) {
  if (!database) database = VQzDatabase::GetCurrentDatabase();
  if (options & kUseVirtualStructure) fStructure = GetDatabaseVirtualStructure(database, 0);
  VVirtualTableIterator tables(fStructure, database);
  while (tables.Next())
    if (TakesPart(tables.GetTable()) && !fTables.count(tables.GetTable())) Scan(tables.GetTable());
}

bool VRelatedTablesList::TakesPart(const VDBQzTableProxy* table) const {
  if (!table || table->IsTrashed()) return false;
  return !fStructure || fStructure->IsTableShown(table, false);
}

bool VRelatedTablesList::TakesPart(const VDBQzTableProxy* table, sLONG field) const {
  return !fStructure || (fStructure->ContainsField(table, field) && IsFieldVisible(table, field));
}

void VRelatedTablesList::Scan(VDBQzTableProxy* first) {
  // A worklist rather than recursion: a long chain of relations does not deepen the stack.
  std::vector<VDBQzTableProxy*> pending{first};
  fTables[first];
  while (!pending.empty()) {
    VDBQzTableProxy* table = pending.back();
    pending.pop_back();
    for (sLONG field = 1; field <= table->CountSlots(); ++field) {
      if (table->IsFieldSlotEmpty(field) || !TakesPart(table, field)) continue;
      VDBQzTableProxy* destination = nullptr;
      sLONG destinationField = 0;
      if (!GetRelatedOneField(table, field, &destination, &destinationField) || destination->GetParent()) continue;
      if (!TakesPart(destination)) continue;
      if (!fTables.count(destination)) {
        fTables[destination];
        pending.push_back(destination);
      }
      fTables[table].pointsTo.insert(destination);
      fTables[destination].pointedFrom.insert(table);
    }
  }
}

std::set<VDBQzTableProxy*> VRelatedTablesList::CollectRelatedTables(VDBQzTableProxy* table) const {
  std::set<VDBQzTableProxy*> result;
  std::vector<VDBQzTableProxy*> pending{table};
  // Each table is walked once: one met again, on the path or not, adds nothing new.
  std::set<VDBQzTableProxy*> walked{table};
  while (!pending.empty()) {
    auto found = fTables.find(pending.back());
    pending.pop_back();
    if (found == fTables.end()) continue;
    for (const std::set<VDBQzTableProxy*>* side : {&found->second.pointsTo, &found->second.pointedFrom})
      for (VDBQzTableProxy* next : *side) {
        result.insert(next);
        if (walked.insert(next).second) pending.push_back(next);
      }
  }
  return result;
}
