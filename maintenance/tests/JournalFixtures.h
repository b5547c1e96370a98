#pragma once
// Journals made byte by byte for the journal tools' tests and benchmark: records of rows of one
// table, without a data file behind them.
#include <string>
#include <vector>

#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalLog.h"

namespace journal_fixture {

// SQLite's changeset of inserts into t<table>(rn, st, f1): the row numbers from `firstRow`, f1
// the text `text` followed by the row number.
inline std::vector<nexa::uBYTE> InsertChanges(nexa::sLONG table, nexa::sLONG8 firstRow, nexa::sLONG8 rows,
                                              const std::string& text) {
  std::vector<nexa::uBYTE> out = {'T', 3, 1, 0, 0};
  for (char c : "t" + std::to_string(table)) out.push_back(nexa::uBYTE(c));
  out.push_back(0);
  for (nexa::sLONG8 rn = firstRow; rn < firstRow + rows; ++rn) {
    out.insert(out.end(), {18, 0, 1});  // an insert, direct; rn an integer (big-endian)
    for (int i = 7; i >= 0; --i) out.push_back(nexa::uBYTE(nexa::uLONG8(rn) >> (8 * i)));
    out.insert(out.end(), {1, 0, 0, 0, 0, 0, 0, 0, 1});  // st 1
    const std::string value = text + std::to_string(rn);
    out.push_back(3);
    out.push_back(nexa::uBYTE(value.size()));  // values below 128 bytes: a one-byte length
    out.insert(out.end(), value.begin(), value.end());
  }
  return out;
}

// A journal of records holding rowsPerRecord[i] inserted rows each, stamped with `time`.
inline nexa::VError WriteJournal(const std::string& path, const std::vector<nexa::sLONG8>& rowsPerRecord,
                                 nexa::sLONG8 time = 1236427200000, const std::string& text = "row ",
                                 const std::string& user = "Designer", nexa::sLONG table = 1) {
  using namespace nexa;
  if (VError err = DBQzWriteJournalHeader(path, DBQzJournalHeader()); err != VE_OK) return err;
  DBQzJournalWriter writer;
  if (VError err = writer.Open(path); err != VE_OK) return err;
  sLONG8 row = 1;
  for (size_t i = 0; i < rowsPerRecord.size(); ++i) {
    DBQzJournalStamp stamp{time, 3, user};
    const std::vector<uBYTE> payload = DBQzMakeStampedPayload(stamp, InsertChanges(table, row, rowsPerRecord[i], text));
    row += rowsPerRecord[i];
    if (VError err = writer.Append(kDBQzJournalStampedChangeset, sLONG8(i) + 1, payload.data(), payload.size()); err != VE_OK)
      return err;
  }
  return VE_OK;
}

}  // namespace journal_fixture
