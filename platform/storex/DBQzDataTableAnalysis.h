#pragma once
// What a data file holds, table by table, read apart from the structure it should follow: the
// recovery of records by their tables' tags offers these data tables to the user, who says which
// table of the structure each one's records go to.
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

struct sqlite3_stmt;

namespace nexa {

// One data table of the file (its "tN"): the field numbers its columns carry and how many of
// its records can be read.
struct DBQzDataTable {
  sLONG number = 0;
  std::vector<sLONG> fields;
  sLONG8 records = 0;
};

// The data tables of the analysis a handle names (for the structure of that UUID text), and the
// data file they were read from; false once released or for another structure.
bool DBQzGetDataTableAnalysis(sLONG handle, const std::string& structureUUID, std::vector<DBQzDataTable>& out,
                              std::string* outDataPath = nullptr);

// Steps `rows` (a statement reading a data table's records after the number bound to its first
// parameter, ordered by number; the number in column `rnColumn`) over every record that can be read,
// so that a damaged page costs only the records on it: `onRecord(number)` for each, in rising
// order and once (a number at or below one already met is passed over), `onGap(after,
// upTo)` for a stretch that cannot be read, passed one number at a time (as many times as a page
// holds records), then by steps that double up to `longestSkip` numbers.
// `onRecord` reads the record from the statement it is given: `rows`, or `byNumber` (the same
// columns, of the record whose number is bound to its first parameter), which reads the record
// after a failed read alone before the stretch is passed over.
// Either answering false ends the walk with false; true once no record is left.
bool DBQzWalkReadableRecords(sqlite3_stmt* rows, int rnColumn, sLONG8 longestSkip,
                             const std::function<bool(sLONG8, sqlite3_stmt*)>& onRecord,
                             const std::function<bool(sLONG8, sLONG8)>& onGap, sqlite3_stmt* byNumber = nullptr);

}  // namespace nexa
