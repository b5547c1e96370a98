#pragma once
// What a data file holds, table by table, read apart from the structure it should follow: the
// recovery of records by their tables' tags offers these data tables to the user, who says which
// table of the structure each one's records go to.
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

namespace nexa {

// One data table of the file (its "tN"): the field numbers its columns carry and how many of
// its records can be read.
struct DBQzDataTable {
  sLONG number = 0;
  std::vector<sLONG> fields;
  sLONG8 records = 0;
};

// The data tables of the analysis a handle names (for the structure of that UUID text); false
// once released or for another structure.
bool DBQzGetDataTableAnalysis(sLONG handle, const std::string& structureUUID, std::vector<DBQzDataTable>& out);

}  // namespace nexa
