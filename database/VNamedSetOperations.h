#pragma once
// The operations on named sets by name that the set commands, the searches and the table
// contexts call, for the sets kept in this process (see VNamedSet.h for the names). Codes: 0
// done, 39 no such set, 35 a set of another table, -108 no set or selection could be made.
#include <vector>

#include "database/VNamedSet.h"

namespace nexa {
class CDBQzSelection;
}

class VDBBaseContext;
class VDBTableContext;

enum : nexa::sLONG { kCombine_Intersection = 1, kCombine_Union = 2, kCombine_Difference = 3 };

nexa::VRefPtr<VNamedSet> GetNamedSet(VDBLanguageContext* context, const nexa::VString& name);
nexa::sWORD CountNamedSet(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG8* outCount);
nexa::sWORD SetRecordInNamedSet(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG tableNumber,
                                nexa::sLONG recordNumber, bool add);
nexa::sWORD ClearNamedSetContents(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG tableNumber);
nexa::sWORD CreateEmptyNamedSet(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG tableNumber);
nexa::sWORD ClearNamedSet(VDBLanguageContext* context, const nexa::VString& name);
nexa::sWORD CopyNamedSet(VDBLanguageContext* context, const nexa::VString& source, const nexa::VString& destination);
// The records of the selection (none: an empty set of the table) under the name.
nexa::sWORD StoreSelectionAsNamedSet(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG tableNumber,
                                     nexa::CDBQzSelection* selection, nexa::sLONG recordNumber, nexa::sLONG index);
// The set's records become the current selection of its table; with load, the record that was
// current when the set was made (or the first one) is loaded.
nexa::sWORD UseNamedSet(VDBLanguageContext* context, const nexa::VString& name, bool load,
                        nexa::sLONG* outTableNumber, nexa::sLONG* outIndex);
// Of these records, those the table no longer holds, in their order; none when it holds them all
// or when that cannot be learnt. Sets and named selections keep the numbers of records deleted
// since they were made (by this process or another; a set also since it was saved to its
// document): selected, those would read as empty records that save nowhere. A few records are
// looked up one by one, many against one read of the table's numbers. A client asks its server.
std::vector<nexa::sLONG> RecordsNotInTable(VDBTableContext* table, const std::vector<nexa::sLONG>& records);
// A new selection of the set's records; the index of the set's stored record in it when asked.
// Given the table context of the set's table, only the records the table still holds are selected.
nexa::VRefPtr<nexa::CDBQzSelection> NewSelectionOfNamedSet(const VNamedSet& set, nexa::sLONG* outIndex,
                                                           VDBTableContext* table = nullptr);

// first (operation) second into the holder of the result's name: in place when the holder is an
// operand, else a new set goes into the holder.
nexa::sWORD CombineSets(VNamedSet* first, nexa::sLONG operation, VNamedSet* second, const nexa::VString& resultName,
                        nexa::VRefPtr<VNamedSet>& resultHolder);
nexa::sWORD CombineNamedSets(VDBLanguageContext* context, nexa::sLONG operation, const nexa::VString& first,
                             const nexa::VString& second, const nexa::VString& result);
