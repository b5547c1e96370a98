#include "platform/storex/DBQzJournalReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/fundus/VProgressIndicator.h"
#include "platform/storex/DBQzErrors.h"

namespace nexa {

namespace {

// The change kinds of SQLite's changesets.
constexpr uBYTE kChangeInsert = 18, kChangeDelete = 9, kChangeUpdate = 23;

struct ReaderRecord {
  uLONG kind = 0;
  sLONG8 operation = 0;
  DBQzJournalStamp stamp;
  bool stamped = false;
  std::vector<uBYTE> changes;
  sLONG8 rows = 0;       // listed row changes
  sLONG8 firstOp = 0;    // its first operation's number in the file
  sLONG8 countOps = 0;   // start, rows, commit; 1 for a record of an unknown kind
};

// Reading bytes that DBQzChangesetIsWhole accepted already.
struct ChangesetCursor {
  const std::vector<uBYTE>& bytes;
  size_t at = 0;

  uLONG8 Varint() {
    uLONG8 out = 0;
    for (int i = 0; i < 9 && at < bytes.size(); ++i) {
      const uBYTE b = bytes[at++];
      if (i == 8) return (out << 8) | b;
      out = (out << 7) | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    return out;
  }
  uLONG8 BigEndian8() {
    uLONG8 v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | bytes[at++];
    return v;
  }
  // One value as text; nullopt for a column the change does not give.
  std::optional<std::string> Value(bool wantText) {
    const uBYTE type = bytes[at++];
    switch (type) {
      case 0: return std::nullopt;
      case 1: {
        const sLONG8 v = sLONG8(BigEndian8());
        return wantText ? std::to_string(v) : std::string();
      }
      case 2: {
        const uLONG8 bits = BigEndian8();
        if (!wantText) return std::string();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", d);
        return std::string(text);
      }
      case 3:
      case 4: {
        const size_t length = size_t(Varint());
        const size_t from = at;
        at += length;
        if (!wantText) return std::string();
        if (type == 3) return std::string(reinterpret_cast<const char*>(bytes.data() + from), length);
        return "<" + std::to_string(length) + " bytes>";
      }
      default: return std::string();  // null
    }
  }
};

// Walks the changes of a record: `onRow` for each listed row (kind, table, size, values, key).
template <typename OnRow>
void WalkRows(const std::vector<uBYTE>& bytes, bool wantValues, OnRow&& onRow) {
  ChangesetCursor c{bytes};
  std::vector<uBYTE> key;
  std::vector<std::optional<std::string>> before, after;
  while (c.at < bytes.size()) {
    ++c.at;  // 'T'
    const size_t columns = size_t(c.Varint());
    key.assign(bytes.begin() + std::ptrdiff_t(c.at), bytes.begin() + std::ptrdiff_t(c.at + columns));
    c.at += columns;
    const char* name = reinterpret_cast<const char*>(bytes.data() + c.at);
    c.at += std::strlen(name) + 1;
    sLONG table = 0;
    const bool listed = DBQzIsListedChangeTable(name, &table);
    const bool text = wantValues && listed;
    while (c.at < bytes.size() && bytes[c.at] != 'T') {
      const size_t start = c.at;
      const uBYTE op = bytes[c.at++];
      ++c.at;  // indirect flag
      before.clear();
      after.clear();
      if (op == kChangeDelete || op == kChangeUpdate)
        for (size_t i = 0; i < columns; ++i) before.push_back(c.Value(text));
      if (op == kChangeInsert || op == kChangeUpdate)
        for (size_t i = 0; i < columns; ++i) after.push_back(c.Value(text));
      if (!listed) continue;
      const sLONG kind = op == kChangeInsert ? kDBQzJournalOpCreate : op == kChangeDelete ? kDBQzJournalOpDelete : kDBQzJournalOpModify;
      DBQzJournalOperation row;
      row.kind = kind;
      row.table = table;
      row.size = sLONG8(c.at - start);
      if (wantValues) {
        const auto& shown = op == kChangeDelete ? before : after;
        // The data tables' key is the record number; "st" (the record's state) is the engine's.
        for (size_t i = 0; i < columns; ++i) {
          if (key[i]) {
            const auto& k = op == kChangeInsert ? after[i] : before[i];
            row.primaryKey.push_back(k.value_or(std::string()));
          } else if (i != 1) {
            row.values.push_back(shown[i]);
          }
        }
      }
      onRow(row);
    }
  }
}

}  // namespace

struct DBQzJournalReader::Data {
  DBQzJournalHeader header;
  std::vector<ReaderRecord> records;
  sLONG8 count = 0;
  size_t cachedRecord = size_t(-1);
  std::vector<DBQzJournalOperation> cached;
};

DBQzJournalReader::DBQzJournalReader() = default;
DBQzJournalReader::~DBQzJournalReader() = default;

VError DBQzJournalReader::Open(const std::string& path, sLONG8* outCount, VProgressIndicator* progress) {
  Close();
  if (outCount) *outCount = 0;
  auto data = std::make_unique<Data>();
  VError err = DBQzReadJournalHeader(path, data->header);
  std::vector<DBQzJournalRecord> records;
  // One thermometer: the file's bytes read, then decoded (twice its size in all).
  std::error_code ec;
  const sLONG8 size = sLONG8(std::filesystem::file_size(path, ec));
  DBQzJournalReadProgress reading;
  if (progress) {
    progress->BeginSession(ec ? 0 : 2 * size, VString("Reading journal"));
    reading = [progress](sLONG8 read, sLONG8) { return progress->Progress(read); };
  }
  if (err == VE_OK) err = DBQzReadJournalRecords(path, &records, nullptr, nullptr, nullptr, reading);
  if (err != VE_OK) {
    if (progress) progress->EndSession();
    return err;
  }
  sLONG8 decoded = sLONG8(data->header.size);
  data->records.reserve(records.size());
  sLONG8 next = 1;
  for (size_t i = 0; i < records.size(); ++i) {
    DBQzJournalRecord& raw = records[i];
    ReaderRecord record;
    record.kind = raw.kind;
    record.operation = raw.operation;
    record.firstOp = next;
    const bool split = DBQzSplitJournalRecord(raw, record.stamp, record.changes);
    if (!split && raw.kind == kDBQzJournalStampedChangeset) {
      err = MakeDBError(kDBErr_JournalDamaged);
      DBQzSetJournalProblem(DBQzJournalDamage{sLONG8(i) + 1, 0}.Describe(path));
      break;
    }
    if (split) {
      if (!DBQzChangesetIsWhole(record.changes)) {
        err = MakeDBError(kDBErr_JournalDamaged);
        DBQzSetJournalProblem(DBQzJournalDamage{sLONG8(i) + 1, 0}.Describe(path));
        break;
      }
      record.stamped = raw.kind == kDBQzJournalStampedChangeset;
      WalkRows(record.changes, false, [&record](const DBQzJournalOperation&) { ++record.rows; });
      record.countOps = record.rows + 2;
    } else {
      record.countOps = 1;
    }
    decoded += sLONG8(raw.payload.size() + kDBQzJournalRecordOverhead);
    raw.payload = std::vector<uBYTE>();
    next += record.countOps;
    data->records.push_back(std::move(record));
    if (progress && !progress->Progress(size + decoded)) {
      err = VE_USER_ABORTED;
      break;
    }
  }
  if (progress) progress->EndSession();
  if (err != VE_OK) return err;
  data->count = next - 1;
  if (outCount) *outCount = data->count;
  fData = std::move(data);
  return VE_OK;
}

void DBQzJournalReader::Close() { fData.reset(); }
bool DBQzJournalReader::IsOpen() const { return fData != nullptr; }
sLONG8 DBQzJournalReader::CountOperations() const { return fData ? fData->count : 0; }

const DBQzJournalHeader& DBQzJournalReader::GetHeader() const {
  static const DBQzJournalHeader none;
  return fData ? fData->header : none;
}

VError DBQzJournalReader::GetOperation(sLONG8 number, DBQzJournalOperation& out) {
  if (!fData) return MakeDBError(kDBErr_JournalNotFound);
  if (number < 1 || number > fData->count) return MakeDBError(kDBErr_InvalidArgument);
  auto& records = fData->records;
  auto it = std::upper_bound(records.begin(), records.end(), number,
                             [](sLONG8 n, const ReaderRecord& r) { return n < r.firstOp; });
  const size_t index = size_t(it - records.begin()) - 1;
  const ReaderRecord& record = records[index];
  if (fData->cachedRecord != index) {
    auto& ops = fData->cached;
    ops.clear();
    auto stampOf = [&record](DBQzJournalOperation& op) {
      op.transaction = record.operation;
      op.stamped = record.stamped;
      op.time = record.stamp.time;
      op.process = record.stamp.process;
      op.user = record.stamp.user;
    };
    if (record.countOps == 1) {
      DBQzJournalOperation op;
      op.rowsThrough = -1;
      stampOf(op);
      ops.push_back(std::move(op));
    } else {
      DBQzJournalOperation start;
      start.kind = kDBQzJournalOpStartTransaction;
      start.size = sLONG8(record.changes.size());
      stampOf(start);
      ops.push_back(start);
      sLONG8 rows = 0;
      WalkRows(record.changes, true, [&](DBQzJournalOperation& row) {
        stampOf(row);
        row.rowsThrough = ++rows;
        ops.push_back(std::move(row));
      });
      DBQzJournalOperation commit = start;
      commit.kind = kDBQzJournalOpCommit;
      commit.rowsThrough = -1;
      ops.push_back(std::move(commit));
    }
    for (size_t i = 0; i < ops.size(); ++i) ops[i].number = record.firstOp + sLONG8(i);
    fData->cachedRecord = index;
  }
  out = fData->cached[size_t(number - record.firstOp)];
  return VE_OK;
}

}  // namespace nexa
