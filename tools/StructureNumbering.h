#pragma once
// The numbers of a structure's tables and fields across builds. A data file keeps each value under
// its table's and field's numbers, so a rebuilt structure must give every table and field the
// number it had: each one takes the number of the one of its name in the structure built before
// (an "id" given in the definition wins), a new one the next number never given, and the numbers
// of those that went are kept from ever being given again.
#include <string>
#include <vector>

#include "platform/storex/DBQzBag.h"

namespace nexa {
class CDBQzBase;
}

struct RetiredStructureNumbers {
  std::vector<nexa::sLONG> tables;
  std::vector<std::pair<nexa::sLONG, nexa::sLONG>> fields;  // table, field
};

// Gives every "table" and "field" element of the definition its "id" (and the "uuid" of the one it
// continues, when it names none), from the earlier structure (null: a first build, numbered by
// position); an "index" naming no UUID takes that of the earlier one of its name, fields and kind. False for an "id" that names a table or field that went (problems say which);
// warnings name the fields whose kind changed, whose earlier values a data file then refuses.
bool NumberLikeEarlierBuild(nexa::DBQzBag& definition, const nexa::CDBQzBase* earlier, RetiredStructureNumbers& retired,
                            std::vector<std::string>& problems, std::vector<std::string>& warnings);

// The numbers that went, kept in the new structure.
bool KeepRetiredNumbers(nexa::CDBQzBase& base, const RetiredStructureNumbers& retired);
