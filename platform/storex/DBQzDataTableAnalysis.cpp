#include "platform/storex/DBQzDataTableAnalysis.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <mutex>

#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzSQLite.h"

namespace nexa {

namespace {

struct Analysis {
  std::string structureUUID;
  std::string dataPath;
  std::vector<DBQzDataTable> tables;
};

std::mutex gAnalysesMutex;
std::map<sLONG, Analysis> gAnalyses;
sLONG gLastHandle = 0;

// Past an unreadable stretch the next records are looked for this far at most.
constexpr sLONG8 kLongestSkip = sLONG8(1) << 40;

std::string TextOf(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

// Progress is told every so many records.
constexpr sLONG8 kProgressEvery = 1000;
// Each table counts this much of the whole, its records by their numbers' place in it.
constexpr sLONG8 kTableShare = 1000;

// The place of a record number among a table's, from 0 to kTableShare (numbers may be as large as
// a 64-bit number holds: no product of them is taken).
sLONG8 ShareOf(sLONG8 number, sLONG8 highest) {
  if (highest <= 0) return 0;
  return sLONG8(std::clamp(double(number) / double(highest) * double(kTableShare), 0.0, double(kTableShare)));
}

// The records read one by one, so that a damaged page costs only the records on it; false when
// `progress` stopped it.
bool CountReadableRecords(DBQzConnection& file, const std::string& table, sLONG8& outCount,
                          const std::function<bool(sLONG8)>& progress) {
  outCount = 0;
  VError err;
  sLONG8 highest = 0;
  {
    sqlite3_stmt* top = file.PrepareUncached("SELECT max(rn) FROM " + table, err);
    StStatementFinalize finalize(top);
    if (top && sqlite3_step(top) == SQLITE_ROW) highest = sqlite3_column_int64(top, 0);
  }
  sqlite3_stmt* rows = file.PrepareUncached("SELECT * FROM " + table + " WHERE rn > ?1 ORDER BY rn", err);
  if (!rows) return true;
  StStatementFinalize finalize(rows);
  int rnColumn = 0;
  while (rnColumn < sqlite3_column_count(rows) && std::string(sqlite3_column_name(rows, rnColumn)) != "rn") ++rnColumn;
  sLONG8 count = 0;
  const bool ended = DBQzWalkReadableRecords(
      rows, rnColumn, kLongestSkip,
      [&](sLONG8 number, sqlite3_stmt*) { return ++count % kProgressEvery != 0 || !progress || progress(ShareOf(number, highest)); },
      nullptr);
  outCount = count;
  return ended;
}

// This structure's live table of that number. A column whose field was deleted since stays in the
// data table; the repair drops that column alone, so it does not keep the table's records away.
VRefPtr<CDBQzTable> TableFitting(const CDBQzBase& base, const DBQzDataTable& found) {
  VRefPtr<CDBQzTable> table = found.number <= base.CountTables() ? base.RetainTable(found.number) : nullptr;
  if (!table || table->IsDeleted()) return nullptr;
  return table;
}

}  // namespace

bool DBQzWalkReadableRecords(sqlite3_stmt* rows, int rnColumn, sLONG8 longestSkip,
                             const std::function<bool(sLONG8, sqlite3_stmt*)>& onRecord,
                             const std::function<bool(sLONG8, sLONG8)>& onGap, sqlite3_stmt* byNumber) {
  constexpr sLONG8 kStepByStep = 1 << 14;
  sLONG8 last = 0, skip = 1, failures = 0;
  for (;;) {
    sqlite3_reset(rows);
    sqlite3_bind_int64(rows, 1, last);
    int rc;
    while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
      // A damaged tree can hand back numbers out of order or again: the walk moves forward only,
      // else it would re-read the same stretch for ever (and deliver its records twice).
      const sLONG8 number = sqlite3_column_int64(rows, rnColumn);
      if (number <= last) continue;
      last = number;
      skip = 1;
      failures = 0;
      if (!onRecord(last, rows)) return false;
    }
    if (rc == SQLITE_DONE) return true;
    // A read from a bound can fail on a damaged record it passes by while the next one is sound:
    // that one is looked for alone.
    if (byNumber && last < std::numeric_limits<sLONG8>::max()) {
      sqlite3_reset(byNumber);
      sqlite3_bind_int64(byNumber, 1, last + 1);
      if (sqlite3_step(byNumber) == SQLITE_ROW) {
        last += 1;
        skip = 1;
        failures = 0;
        const bool goOn = onRecord(last, byNumber);
        sqlite3_reset(byNumber);
        if (!goOn) return false;
        continue;
      }
      sqlite3_reset(byNumber);
    }
    // No record lies past the largest number.
    if (last > std::numeric_limits<sLONG8>::max() - skip) return true;
    if (onGap && !onGap(last, last + skip)) return false;
    last += skip;
    // Numbers are most often dense: the read goes past a damaged record one number at a time,
    // losing that one only, and leaps growing steps only once it has failed as many times as a
    // page may hold records.
    if (++failures >= kStepByStep) skip *= 2;
    if (skip > longestSkip) return true;
  }
}

VError CDBQzBase::AnalyseDataTables(const std::string& dataPath, VValueBag& outBag, sLONG& outHandle,
                                    const std::function<bool(sLONG8, sLONG8)>& progress) const {
  outHandle = 0;
  DBQzConnection file;
  VError err = file.Open(dataPath, SQLITE_OPEN_READONLY);
  if (err != VE_OK) return err;
  file.InstallFunctions(&GetCollator());
  std::vector<DBQzDataTable> tables;
  {
    sqlite3_stmt* stmt = file.PrepareUncached("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", err);
    if (!stmt) return MakeDBError(kDBErr_DamagedDataFile);
    StStatementFinalize finalize(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
      if (const sLONG number = DataTableNumber(TextOf(stmt, 0)); number > 0) tables.push_back(DBQzDataTable{number, {}, 0});
    if (rc != SQLITE_DONE) return MakeDBError(kDBErr_DamagedDataFile);
  }
  std::sort(tables.begin(), tables.end(), [](const DBQzDataTable& a, const DBQzDataTable& b) { return a.number < b.number; });
  const sLONG8 total = sLONG8(tables.size()) * kTableShare;
  for (size_t i = 0; i < tables.size(); ++i) {
    DBQzDataTable& table = tables[i];
    const std::string name = DataTableName(table.number);
    sqlite3_stmt* info = file.PrepareUncached("SELECT name FROM pragma_table_info('" + name + "')", err);
    StStatementFinalize finalize(info);
    while (info && sqlite3_step(info) == SQLITE_ROW)
      if (const sLONG field = DataColumnNumber(TextOf(info, 0)); field > 0) table.fields.push_back(field);
    const sLONG8 before = sLONG8(i) * kTableShare;
    auto told = [&](sLONG8 part) { return !progress || progress(before + part, total); };
    if (!CountReadableRecords(file, name, table.records, told) || !told(kTableShare))
      return MakeDBError(kDBErr_Interrupted);
  }
  file.Close();
  for (const DBQzDataTable& found : tables) {
    const VRefPtr<CDBQzTable> table = TableFitting(*this, found);
    VValueBag* element = outBag.AddElement(VString("datatable"));
    element->SetLong(VString("datatable_num"), found.number);
    element->SetLong(VString("table_num"), table ? found.number : -1);
    element->SetLong(VString("records_count"), sLONG(std::min<sLONG8>(found.records, 0x7FFFFFFF)));
    element->SetString(VString("table_name"), table ? table->GetName() : VString());
    if (table) continue;
    VValueBag* missing = outBag.AddElement(VString("missing_datatable"));
    missing->SetLong(VString("datatable_num"), found.number);
    missing->SetLong(VString("records_count"), sLONG(std::min<sLONG8>(found.records, 0x7FFFFFFF)));
    for (sLONG field : found.fields) missing->AddElement(VString("field"))->SetLong(VString("field_num"), field);
  }
  std::lock_guard<std::mutex> lock(gAnalysesMutex);
  outHandle = ++gLastHandle;
  gAnalyses[outHandle] = Analysis{GetUUID().ToText(), dataPath, std::move(tables)};
  return VE_OK;
}

VError CDBQzBase::ReleaseDataTableMatching(sLONG handle) const {
  std::lock_guard<std::mutex> lock(gAnalysesMutex);
  const auto it = gAnalyses.find(handle);
  if (it == gAnalyses.end() || it->second.structureUUID != GetUUID().ToText()) return MakeDBError(kDBErr_InvalidArgument);
  gAnalyses.erase(it);
  return VE_OK;
}

bool DBQzGetDataTableAnalysis(sLONG handle, const std::string& structureUUID, std::vector<DBQzDataTable>& out,
                              std::string* outDataPath) {
  std::lock_guard<std::mutex> lock(gAnalysesMutex);
  const auto it = gAnalyses.find(handle);
  if (it == gAnalyses.end() || it->second.structureUUID != structureUUID) return false;
  out = it->second.tables;
  if (outDataPath) *outDataPath = it->second.dataPath;
  return true;
}

}  // namespace nexa
