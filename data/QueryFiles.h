#pragma once
// The stored forms of a query and of a formula. A query file (".qdf") holds query lines as
// fixed records, all integers big-endian: the marker 9999, the line count n, n lines of 270 bytes,
// n path records of 12 bytes; an older layout has no marker and lines of 96 bytes. A formula file
// (".qfr") holds a big-endian 16-bit byte count and the formula's text in the Mac character set.
//
// Files come from outside: a line's value is read into plain kinds only (strings, numbers, dates,
// times, booleans); anything that would be a handle or a pointer in memory becomes undefined, and
// every count is checked against the bytes the file really has.
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VString.h"

// One criterion, in memory as in the file (there with big-endian numbers).
struct QueryLine {
  nexa::sWORD field;    // negative: a field inside a subtable, the path gives the steps
  nexa::sWORD table;    // 0: the query's main table
  uint8_t comparison;   // 0 while incomplete
  uint8_t spare;
  uint8_t cell[260];    // type byte, marker byte, then the payload
  uint8_t conjunction;  // 0 none (the first line), 1 and, 2 or, 3 except
  uint8_t zero[3];
};
static_assert(sizeof(QueryLine) == 270);

struct QueryLinePath {
  nexa::sWORD depth;
  nexa::sWORD fields[5];
};
static_assert(sizeof(QueryLinePath) == 12);

constexpr nexa::sWORD kQueryFileMarker = 9999;
constexpr nexa::sLONG kQueryLineSize = 270;
constexpr nexa::sLONG kOldQueryLineSize = 96;
constexpr nexa::sLONG kQueryPathSize = 12;
// An older file with more lines than that is no query file.
constexpr nexa::sLONG kMaxOldQueryLines = 100;
// The value payload starts two bytes into the cell.
constexpr size_t kQueryCellPayload = 2;

// Whether a line's value may be converted: the table (0 = the main one) and field exist.
using QueryFieldCheck = std::function<bool(nexa::sWORD table, nexa::sWORD field)>;

// Converts the lines between memory order and file order (reading: from the file).
void SwapQueryLines(std::vector<QueryLine>& lines, nexa::sWORD mainTable, bool reading, const QueryFieldCheck& exists);

// The lines and paths of a query file, in memory order. False (outputs emptied) for a truncated
// or oversized file, and with notLegacy set when the first word is neither the marker nor a count
// of an older file.
bool ReadQueryFile(const std::string& bytes, nexa::sWORD mainTable, const QueryFieldCheck& exists,
                   std::vector<QueryLine>& outLines, std::vector<QueryLinePath>& outPaths, bool* outNotLegacy);
// The file's bytes for the lines (which are left in memory order) and their paths.
std::string WriteQueryFile(const std::vector<QueryLine>& lines, const std::vector<QueryLinePath>& paths,
                           nexa::sWORD mainTable, const QueryFieldCheck& exists);

// An empty line: no field, no comparison, an undefined value, no path.
QueryLine EmptyQueryLine(uint8_t conjunction);
// The line's value as text, in the default format of its kind.
nexa::VString QueryLineValueText(const QueryLine& line);

// The saved-query object of a legacy query file: {"version":1, "mainTable", "queryDestination":1,
// "lines":[...]}. Null after a read error; notLegacy as for ReadQueryFile.
nexa::VRefPtr<nexa::VJSONObject> ConvertLegacyQueryFile(const std::string& bytes, nexa::sWORD mainTable,
                                                        const QueryFieldCheck& exists, bool* outNotLegacy);

// Formula files: the bytes of a text (false when it has no Mac form or passes 32000 bytes), and
// the text of a file's bytes (false, text untouched, when the count does not match the bytes).
bool FormulaFileBytes(const nexa::VString& text, std::string& outBytes);
bool FormulaFromFileBytes(const std::string& bytes, nexa::VString& outText);

// The bytes written beside the file, flushed to the disk and moved over it: a crash leaves the
// old file or the new one, never a part of one. False (the old file kept) when that fails.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);
