// The journal of operations: its records byte for byte, a torn tail, the operations a context
// commits, a consistent copy taken for a backup, integration (twice adds nothing) and a writer
// killed at any moment.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/fundus/VProgressIndicator.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalLog.h"
#include "platform/storex/DBQzJournalReader.h"
#include "platform/storex/DBQzSQLite.h"
#include "platform/storex/tests/StorexTestSupport.h"

using namespace nexa;
using namespace storex_test;

namespace {

std::vector<uBYTE> ReadJournalFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uBYTE>(std::istreambuf_iterator<char>(in), {});
}

struct Fixture {
  TempDir dir;
  std::string structure = dir.File("j.QZB"), data = dir.File("j.QZD"), journal = dir.File("j.journal");
  VRefPtr<CDBQzBase> base;
  VRefPtr<CDBQzContext> context;
  VRefPtr<CDBQzBaseContext> bc;
  VRefPtr<CDBQzTable> table;

  Fixture() {
    base = CreateBase(structure);
    EXPECT_EQ(base->CreateTable(Table("Doc", {Field("n", DB_LONG8), Field("text", DB_TEXT), Field("blob", DB_BLOB)}),
                                nullptr),
              VE_OK);
    EXPECT_EQ(base->CreateDataFile(data), VE_OK);
    EXPECT_EQ(DBQzCreateJournal(*base, journal), VE_OK);
    context = CDBQzManager::RetainManager()->NewContext();
    bc = context->RetainBaseContext(base.Get());
    table = base->RetainTable(1);
  }
  sLONG Add(sLONG8 n) {
    std::vector<uBYTE> blob(3000 + size_t(n) % 700);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = uBYTE(i * 7 + size_t(n));
    return AddRecord(*table, bc.Get(), {Int(n), Str(("doc " + std::to_string(n)).c_str()), DBQzValue::Bytes(blob)});
  }
  // A backup copy of the data, then `records` more, each an operation of the journal; the data
  // file closed. Gives the copy's path.
  std::string CopyThenAdd(int records) {
    std::string snapshot = dir.File("copy.QZD");
    EXPECT_EQ(base->BeginBackup(snapshot, dir.File("old.journal"), nullptr), VE_OK);
    for (int i = 0; i < records; ++i) Add(i);
    bc = nullptr;
    base->Close();
    return snapshot;
  }
};

TEST(DBQzJournalLog, RecordLayout) {
  EXPECT_EQ(DBQzCRC32C("123456789", 9), 0xE3069283u);  // the CRC32C check value
  TempDir dir;
  std::string path = dir.File("r.journal");
  DBQzJournalHeader header;
  header.operationCount = 4;
  ASSERT_EQ(DBQzWriteJournalHeader(path, header), VE_OK);
  DBQzJournalWriter writer;
  ASSERT_EQ(writer.Open(path), VE_OK);
  ASSERT_EQ(writer.Append(1, 5, "abc", 3), VE_OK);
  std::vector<uBYTE> bytes = ReadJournalFile(path);
  ASSERT_EQ(bytes.size(), kDBQzJournalHeaderSize + 23);
  std::vector<uBYTE> record(bytes.begin() + kDBQzJournalHeaderSize, bytes.end());
  std::vector<uBYTE> expected = {3, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
  uLONG crc = DBQzCRC32C(expected.data(), expected.size());
  expected.insert(expected.end(), {uBYTE(crc), uBYTE(crc >> 8), uBYTE(crc >> 16), uBYTE(crc >> 24)});
  EXPECT_EQ(record, expected);
}

// A header claiming the largest operation number: no record can follow it, whatever number the
// next one carries (one past it does not exist).
TEST(DBQzJournalLog, NoRecordFollowsTheLargestOperationNumber) {
  for (sLONG8 count : {std::numeric_limits<sLONG8>::max(), std::numeric_limits<sLONG8>::max() - 1}) {
    SCOPED_TRACE(count);
    TempDir dir;
    std::string path = dir.File("m.journal");
    DBQzJournalHeader header;
    header.operationCount = count;
    ASSERT_EQ(DBQzWriteJournalHeader(path, header), VE_OK);
    {
      DBQzJournalWriter writer;
      ASSERT_EQ(writer.Open(path), VE_OK);
      ASSERT_EQ(writer.Append(1, std::numeric_limits<sLONG8>::min(), "abc", 3), VE_OK);
    }
    std::vector<DBQzJournalRecord> records;
    DBQzReadJournalRecords(path, &records, nullptr, nullptr);
    EXPECT_TRUE(records.empty());
  }
}

TEST(DBQzJournalLog, TornTailIsCutAtTheLastGoodRecord) {
  struct Case {
    const char* what;
    int cut;         // bytes taken off the end
    int garbage;     // bytes added after that
    int flipFromEnd; // a byte of the last record changed (0: none)
    sLONG8 kept;     // the records left
  };
  for (Case c : {Case{"cut in the payload", 5, 0, 0, 2}, Case{"cut in the head", 30, 0, 0, 2},
                 Case{"garbage after whole records", 0, 9, 0, 3}, Case{"bad checksum", 0, 0, 2, 2}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = dir.File("t.journal");
    ASSERT_EQ(DBQzWriteJournalHeader(path, DBQzJournalHeader()), VE_OK);
    {
      DBQzJournalWriter writer;
      ASSERT_EQ(writer.Open(path), VE_OK);
      for (sLONG8 op = 1; op <= 3; ++op) ASSERT_EQ(writer.Append(1, op, std::string(20, char('a' + op)).data(), 20), VE_OK);
    }
    std::vector<uBYTE> bytes = ReadJournalFile(path);
    if (c.flipFromEnd) bytes[bytes.size() - size_t(c.flipFromEnd)] ^= 1;
    bytes.resize(bytes.size() - size_t(c.cut));
    bytes.insert(bytes.end(), size_t(c.garbage), 0xEE);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));

    DBQzJournalWriter writer;
    ASSERT_EQ(writer.Open(path), VE_OK);
    EXPECT_EQ(writer.GetLastOperation(), c.kept);
    ASSERT_EQ(writer.Append(1, c.kept + 1, "new", 3), VE_OK);
    std::vector<DBQzJournalRecord> records;
    sLONG8 last = 0;
    ASSERT_EQ(DBQzReadJournalRecords(path, &records, nullptr, &last), VE_OK);
    ASSERT_EQ(sLONG8(records.size()), c.kept + 1);
    EXPECT_EQ(last, c.kept + 1);
    EXPECT_EQ(std::string(records.back().payload.begin(), records.back().payload.end()), "new");
  }
}

TEST(DBQzJournalLog, EveryCommitIsAnOperation) {
  Fixture f;
  f.Add(1);
  f.Add(2);
  ASSERT_EQ(f.bc->StartTransaction(), VE_OK);
  f.Add(3);
  f.Add(4);
  ASSERT_EQ(f.bc->ValidateTransaction(), VE_OK);
  ASSERT_EQ(f.bc->StartTransaction(), VE_OK);
  f.Add(5);
  ASSERT_EQ(f.bc->CancelTransaction(), VE_OK);  // nothing journaled
  EXPECT_EQ(f.base->GetOperationCount(), 3);
  std::vector<DBQzJournalRecord> records;
  ASSERT_EQ(DBQzReadJournalRecords(f.journal, &records, nullptr, nullptr), VE_OK);
  ASSERT_EQ(records.size(), 3u);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].operation, sLONG8(i + 1));
}

// A journal file deleted under the running data file: the backup says so before it copies
// anything, and moves or begins no journal (the operations since the last backup stay where the
// writer holds them).
TEST(DBQzJournalLog, ABackupWhoseJournalFileIsGoneCopiesNothing) {
  Fixture f;
  for (int i = 0; i < 5; ++i) f.Add(i);
  ASSERT_EQ(std::remove(f.journal.c_str()), 0);
  const std::string snapshot = f.dir.File("copy.QZD"), aside = f.dir.File("old.journal");
  EXPECT_TRUE(IsDBError(f.base->BeginBackup(snapshot, aside, nullptr), kDBErr_JournalNotFound));
  for (const std::string& path : {snapshot, aside, f.journal}) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(f.base->GetJournalPath(), f.journal);
}

TEST(DBQzJournalLog, BackupCopyPlusJournalEqualsTheData) {
  Fixture f;
  for (int i = 0; i < 20; ++i) f.Add(i);
  std::string snapshot = f.dir.File("copy.QZD"), aside = f.dir.File("old.journal");
  sLONG8 at = 0;
  ASSERT_EQ(f.base->BeginBackup(snapshot, aside, &at), VE_OK);
  EXPECT_EQ(at, 20);
  EXPECT_EQ(DataRows(snapshot), DataRows(f.data));
  EXPECT_FALSE(std::filesystem::exists(snapshot + "-wal"));
  // Changes after the copy go to the new journal, which starts where the copy stands.
  for (int i = 20; i < 30; ++i) f.Add(i);
  ASSERT_EQ(f.table->DeleteRecord(3, f.bc.Get()), VE_OK);
  VError err;
  VRefPtr<CDBQzRecord> changed = f.table->LoadRecord(5, true, f.bc.Get(), err);
  ASSERT_TRUE(changed);
  changed->SetFieldValue(2, Str("changed"));
  ASSERT_EQ(changed->Save(), VE_OK);
  changed = nullptr;
  std::vector<DBQzJournalRecord> records;
  ASSERT_EQ(DBQzReadJournalRecords(f.journal, &records, nullptr, nullptr), VE_OK);
  ASSERT_EQ(records.size(), 12u);
  EXPECT_EQ(records.front().operation, 21);
  const std::string live = DataRows(f.data);
  f.bc = nullptr;
  f.base->Close();

  VRefPtr<CDBQzBase> restored = OpenBase(f.structure);
  ASSERT_EQ(restored->OpenDataFile(snapshot, true), VE_OK);
  sLONG8 count = 0;
  ASSERT_EQ(restored->IntegrateJournal(f.journal, 0, 0, &count), VE_OK);
  EXPECT_EQ(count, 12);
  EXPECT_EQ(restored->GetOperationCount(), 32);
  ASSERT_EQ(restored->IntegrateJournal(f.journal, 0, 0, &count), VE_OK);
  EXPECT_EQ(count, 0);
  restored->Flush();
  EXPECT_EQ(DataRows(snapshot), live);
  // New records after integration take numbers past the journal's.
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(restored.Get());
  EXPECT_GT(AddRecord(*restored->RetainTable(1), bc.Get(), {Int(99), Str("x"), DBQzValue::Bytes({1})}), 30);
}

TEST(DBQzJournalLog, ARangeIntegratesPartOfTheJournal) {
  Fixture f;
  const std::string snapshot = f.CopyThenAdd(6);
  VRefPtr<CDBQzBase> restored = OpenBase(f.structure);
  ASSERT_EQ(restored->OpenDataFile(snapshot, true), VE_OK);
  sLONG8 count = 0;
  ASSERT_EQ(restored->IntegrateJournal(f.journal, 0, 4, &count), VE_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(restored->GetOperationCount(), 4);
}

// The child saves records forever, each in its own operation, and reports each committed one.
[[noreturn]] void JournaledWriter(const std::string& structure, const std::string& data, const std::string& journal, int out) {
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, true, err);
  if (!base || base->OpenDataFile(data, true) != VE_OK || base->AttachJournal(journal) != VE_OK) ::_exit(2);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  VRefPtr<CDBQzTable> table = base->RetainTable(1);
  for (sLONG8 i = 0;; ++i) {
    VRefPtr<CDBQzRecord> record = table->NewRecord(bc.Get(), err);
    record->SetFieldValue(1, Int(i));
    if (record->Save() != VE_OK) ::_exit(4);
    sLONG n = record->GetRecordNumber();
    if (::write(out, &n, sizeof n) != sizeof n) ::_exit(6);
  }
}

TEST(DBQzJournalLog, KilledWriterLeavesTheJournalAtOrAheadOfTheData) {
  Fixture f;
  f.bc = nullptr;
  f.base->Close();
  int status = 0;
  std::vector<sLONG> committed =
      KillWriterAfter([&](int out) { JournaledWriter(f.structure, f.data, f.journal, out); }, 150, status);
  ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);

  VRefPtr<CDBQzBase> base = OpenBase(f.structure);
  ASSERT_EQ(base->OpenDataFile(f.data, true), VE_OK);
  sLONG8 journaled = 0;
  ASSERT_EQ(DBQzReadJournalRecords(f.journal, nullptr, nullptr, &journaled), VE_OK);
  const sLONG8 data = base->GetOperationCount();
  EXPECT_GE(sLONG8(committed.size()), 150);
  EXPECT_GE(data, sLONG8(committed.size()));
  // A record is journaled before it commits: the journal is never behind, at most one ahead.
  EXPECT_TRUE(journaled == data || journaled == data + 1) << journaled << " vs " << data;
}

}  // namespace

// Changesets that are not whole (their records' checksums made right, as anyone writing a
// journal can) are refused as damage before SQLite sees them: an insert lacking a value (read
// through a null pointer by SQLite's apply), a table of 110 columns in three bytes (SQLite's
// iterator loops on it for ever), a record cut short.
TEST(DBQzJournalLog, AChangesetThatIsNotWholeIsRefusedBeforeItIsApplied) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t1(rn INTEGER PRIMARY KEY, f1)", nullptr, nullptr, nullptr), SQLITE_OK);
  // Table t1, two columns keyed on the first; an insert of rn 1 with f1 left undefined (type 0),
  // then the same insert with f1 null (type 5).
  const std::vector<uBYTE> head = {'T', 2, 1, 0, 't', '1', 0, SQLITE_INSERT, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
  std::vector<uBYTE> lacking = head, whole = head;
  lacking.push_back(0);
  whole.push_back(5);
  EXPECT_EQ(DBQzApplyChanges(db, lacking), MakeDBError(kDBErr_JournalDamaged));
  EXPECT_EQ(DBQzApplyChanges(db, std::vector<uBYTE>(head.begin(), head.end() - 3)), MakeDBError(kDBErr_JournalDamaged));
  EXPECT_EQ(DBQzApplyChanges(db, {'T', 0x6E, 0}), MakeDBError(kDBErr_JournalDamaged));
  EXPECT_EQ(DBQzApplyChanges(db, whole), VE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM t1", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 1);
  sqlite3_finalize(count);
  sqlite3_close(db);
}

TEST(DBQzJournalLog, DamageInsideTheJournalIsRefusedAndNothingIsApplied) {
  // The third of five records damaged: eight bytes of its payload changed, or its length's high
  // byte set, so that it seems to run past the end of the file as a torn last record would.
  struct Case {
    const char* what;
    void (*damage)(std::vector<uBYTE>& bytes, size_t record);
  };
  const Case cases[] = {
      {"payload", [](std::vector<uBYTE>& bytes, size_t record) {
         for (size_t i = 0; i < 8; ++i) bytes[record + 40 + i] ^= 0x5A;
       }},
      {"length past the end", [](std::vector<uBYTE>& bytes, size_t record) { bytes[record + 3] = 0x01; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const std::string snapshot = f.CopyThenAdd(5);
    std::vector<DBQzJournalRecord> records;
    sLONG8 goodEnd = 0;
    ASSERT_EQ(DBQzReadJournalRecords(f.journal, &records, &goodEnd, nullptr), VE_OK);
    ASSERT_EQ(records.size(), 5u);
    sLONG8 third = sLONG8(kDBQzJournalHeaderSize);
    for (int i = 0; i < 2; ++i) third += sLONG8(kDBQzJournalRecordOverhead + records[size_t(i)].payload.size());
    std::vector<uBYTE> bytes = ReadJournalFile(f.journal);
    c.damage(bytes, size_t(third));
    std::ofstream(f.journal, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));

    DBQzJournalDamage damage;
    records.clear();
    EXPECT_EQ(DBQzReadJournalRecords(f.journal, &records, nullptr, nullptr, &damage), MakeDBError(kDBErr_JournalDamaged));
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(damage.record, 3);
    EXPECT_EQ(damage.offset, third);

    VRefPtr<CDBQzBase> restored = OpenBase(f.structure);
    ASSERT_EQ(restored->OpenDataFile(snapshot, true), VE_OK);
    const std::string before = DataRows(snapshot);
    sLONG8 count = -1;
    EXPECT_EQ(restored->IntegrateJournal(f.journal, 0, 0, &count), MakeDBError(kDBErr_JournalDamaged));
    const std::string problem = DBQzTakeJournalProblem();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(restored->GetOperationCount(), 0);
    EXPECT_NE(problem.find("record 3 (offset " + std::to_string(third) + ")"), std::string::npos) << problem;
    restored->Flush();
    EXPECT_EQ(DataRows(snapshot), before);
    // The writer neither appends to it nor cuts what follows the damage.
    DBQzJournalWriter writer;
    EXPECT_EQ(writer.Open(f.journal), MakeDBError(kDBErr_JournalDamaged));
    EXPECT_EQ(ReadJournalFile(f.journal), bytes);
  }
}

namespace {

// The journal's records rewritten as records of the first kind (no stamp), as an older
// program wrote them.
void RewriteWithoutStamps(const std::string& journal) {
  std::vector<DBQzJournalRecord> records;
  ASSERT_EQ(DBQzReadJournalRecords(journal, &records, nullptr, nullptr), VE_OK);
  DBQzJournalHeader header;
  ASSERT_EQ(DBQzReadJournalHeader(journal, header), VE_OK);
  ASSERT_EQ(DBQzWriteJournalHeader(journal, header), VE_OK);
  DBQzJournalWriter writer;
  ASSERT_EQ(writer.Open(journal), VE_OK);
  for (const DBQzJournalRecord& record : records) {
    DBQzJournalStamp stamp;
    std::vector<uBYTE> changes;
    ASSERT_TRUE(DBQzSplitJournalRecord(record, stamp, changes));
    ASSERT_EQ(writer.Append(kDBQzJournalChangeset, record.operation, changes.data(), changes.size()), VE_OK);
  }
}

}  // namespace

TEST(DBQzJournalLog, AStampedRecordHoldsTimeProcessAndUserBeforeItsChanges) {
  DBQzJournalStamp stamp;
  stamp.time = 0x0102030405060708;
  stamp.process = 9;
  stamp.user = "ann";
  const std::vector<uBYTE> payload = DBQzMakeStampedPayload(stamp, {'T', 1});
  const std::vector<uBYTE> expected = {8, 7, 6, 5, 4, 3, 2, 1, 9, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'n', 'n', 'T', 1};
  EXPECT_EQ(payload, expected);
  DBQzJournalRecord record{kDBQzJournalStampedChangeset, 1, payload};
  DBQzJournalStamp back;
  std::vector<uBYTE> changes;
  ASSERT_TRUE(DBQzSplitJournalRecord(record, back, changes));
  EXPECT_EQ(back.time, stamp.time);
  EXPECT_EQ(back.process, 9);
  EXPECT_EQ(back.user, "ann");
  EXPECT_EQ(changes, std::vector<uBYTE>({'T', 1}));
  // A user name that runs past the payload is no record to split.
  record.payload[16] = 200;
  EXPECT_FALSE(DBQzSplitJournalRecord(record, back, changes));
  record.payload.resize(10);
  EXPECT_FALSE(DBQzSplitJournalRecord(record, back, changes));
  record.kind = 7;
  EXPECT_FALSE(DBQzSplitJournalRecord(record, back, changes));
}

TEST(DBQzJournalLog, TheReaderListsATransactionsRowsBetweenItsStartAndCommit) {
  Fixture f;
  VRefPtr<DBQzBag> owner = DBQzBag::New();
  owner->SetLong("task_id", 7);
  owner->SetString("user_name", VString("Ann"));
  f.context->SetLockOwnerDescription(owner.Get());
  const sLONG8 before = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const sLONG first = f.Add(1);
  ASSERT_EQ(f.bc->StartTransaction(), VE_OK);
  f.Add(2);
  ASSERT_EQ(f.table->DeleteRecord(first, f.bc.Get()), VE_OK);
  ASSERT_EQ(f.bc->ValidateTransaction(), VE_OK);

  DBQzJournalReader reader;
  sLONG8 count = 0;
  ASSERT_EQ(reader.Open(f.journal, &count), VE_OK);
  ASSERT_EQ(count, 7);  // start, create, commit; start, create, delete, commit
  std::vector<DBQzJournalOperation> ops(static_cast<size_t>(count));
  for (sLONG8 n = 1; n <= count; ++n) ASSERT_EQ(reader.GetOperation(n, ops[size_t(n - 1)]), VE_OK);
  // A transaction's rows come by table, in the changeset's order, not in the order of the writes.
  std::vector<sLONG> kinds = {4, 1, 5, 4, 1, 3, 5};
  if (ops[4].kind == 3) std::swap(kinds[4], kinds[5]);
  const size_t deletion = ops[4].kind == 3 ? 4 : 5;
  for (size_t i = 0; i < ops.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ops[i].kind, kinds[i]);
    EXPECT_EQ(ops[i].number, sLONG8(i + 1));
    EXPECT_EQ(ops[i].transaction, i < 3 ? 1 : 2);
    EXPECT_TRUE(ops[i].stamped);
    EXPECT_GE(ops[i].time, before);
    EXPECT_EQ(ops[i].process, 7);
    EXPECT_EQ(ops[i].user, "Ann");
    EXPECT_EQ(ops[i].table, kinds[i] == 4 || kinds[i] == 5 ? 0 : 1);
    EXPECT_GT(ops[i].size, 0);
  }
  EXPECT_EQ(ops[1].primaryKey, std::vector<std::string>({std::to_string(first)}));
  ASSERT_EQ(ops[1].values.size(), 3u);
  EXPECT_EQ(ops[1].values[0], std::optional<std::string>("1"));
  EXPECT_EQ(ops[1].values[1], std::optional<std::string>("doc 1"));
  EXPECT_EQ(ops[1].values[2], std::optional<std::string>("<3001 bytes>"));
  EXPECT_EQ(ops[deletion].primaryKey, std::vector<std::string>({std::to_string(first)}));
  EXPECT_EQ(ops[deletion].values[1], std::optional<std::string>("doc 1"));  // what it held
  EXPECT_EQ(ops[4].rowsThrough + ops[5].rowsThrough, 3);  // the transaction's two rows in either order
  EXPECT_EQ(ops[6].rowsThrough, -1);  // the commit: the whole record
  DBQzJournalOperation op;
  EXPECT_EQ(reader.GetOperation(0, op), MakeDBError(kDBErr_InvalidArgument));
  EXPECT_EQ(reader.GetOperation(8, op), MakeDBError(kDBErr_InvalidArgument));
  // Read out of order, a record is decoded again and gives the same operation.
  ASSERT_EQ(reader.GetOperation(2, op), VE_OK);
  EXPECT_EQ(op.values, ops[1].values);
}

TEST(DBQzJournalLog, RecordsOfTheFirstKindReadWithoutStampAndIntegrate) {
  Fixture f;
  const std::string snapshot = f.CopyThenAdd(3);
  const std::string live = DataRows(f.data);
  RewriteWithoutStamps(f.journal);
  DBQzJournalReader reader;
  sLONG8 count = 0;
  ASSERT_EQ(reader.Open(f.journal, &count), VE_OK);
  ASSERT_EQ(count, 9);
  DBQzJournalOperation op;
  ASSERT_EQ(reader.GetOperation(2, op), VE_OK);
  EXPECT_EQ(op.kind, kDBQzJournalOpCreate);
  EXPECT_FALSE(op.stamped);
  EXPECT_EQ(op.time, 0);
  EXPECT_EQ(op.user, "");
  reader.Close();
  VRefPtr<CDBQzBase> restored = OpenBase(f.structure);
  ASSERT_EQ(restored->OpenDataFile(snapshot, true), VE_OK);
  ASSERT_EQ(restored->IntegrateJournal(f.journal, 0, 0, &count), VE_OK);
  EXPECT_EQ(count, 3);
  restored->Close();
  EXPECT_EQ(DataRows(snapshot), live);
}

TEST(DBQzJournalLog, IntegratingUpToARowOfATransactionAppliesTheRowsBeforeItOnly) {
  Fixture f;
  const std::string snapshot = f.dir.File("copy.QZD");
  ASSERT_EQ(f.base->BeginBackup(snapshot, f.dir.File("old.journal"), nullptr), VE_OK);
  f.Add(1);
  ASSERT_EQ(f.bc->StartTransaction(), VE_OK);
  for (int i = 2; i <= 4; ++i) f.Add(i);
  ASSERT_EQ(f.bc->ValidateTransaction(), VE_OK);
  f.Add(5);
  f.bc = nullptr;
  f.base->Close();
  DBQzJournalReader reader;
  sLONG8 count = 0;
  ASSERT_EQ(reader.Open(f.journal, &count), VE_OK);
  ASSERT_EQ(count, 11);
  DBQzJournalOperation second;
  ASSERT_EQ(reader.GetOperation(6, second), VE_OK);  // the second row of the transaction
  ASSERT_EQ(second.rowsThrough, 2);
  VRefPtr<CDBQzBase> restored = OpenBase(f.structure);
  ASSERT_EQ(restored->OpenDataFile(snapshot, true), VE_OK);
  ASSERT_EQ(restored->IntegrateJournal(f.journal, 0, second.transaction, &count, second.rowsThrough), VE_OK);
  EXPECT_EQ(count, 2);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(restored.Get());
  EXPECT_EQ(restored->RetainTable(1)->CountRecords(bc.Get()), 3);
  bc = nullptr;
  restored->Close();
}

TEST(DBQzJournalLog, TheReaderRefusesARecordWhoseChangesetIsNotWhole) {
  TempDir dir;
  const std::string path = dir.File("bad.journal");
  ASSERT_EQ(DBQzWriteJournalHeader(path, DBQzJournalHeader()), VE_OK);
  DBQzJournalWriter writer;
  ASSERT_EQ(writer.Open(path), VE_OK);
  const std::vector<uBYTE> bad = DBQzMakeStampedPayload(DBQzJournalStamp(), {'T', 2, 1, 0, 't', '1', 0, SQLITE_INSERT, 0, 1});
  ASSERT_EQ(writer.Append(kDBQzJournalStampedChangeset, 1, bad.data(), bad.size()), VE_OK);
  writer.Close();
  DBQzJournalReader reader;
  sLONG8 count = 5;
  EXPECT_EQ(reader.Open(path, &count), MakeDBError(kDBErr_JournalDamaged));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(reader.IsOpen());
}

TEST(DBQzJournalLog, AModificationListsItsRecordNumberAndTheValuesItChanged) {
  Fixture f;
  const sLONG first = f.Add(1);
  VError err;
  VRefPtr<CDBQzRecord> changed = f.table->LoadRecord(first, true, f.bc.Get(), err);
  ASSERT_TRUE(changed);
  changed->SetFieldValue(2, Str("changed"));
  ASSERT_EQ(changed->Save(), VE_OK);
  changed = nullptr;
  DBQzJournalReader reader;
  sLONG8 count = 0;
  ASSERT_EQ(reader.Open(f.journal, &count), VE_OK);
  ASSERT_EQ(count, 6);
  DBQzJournalOperation op;
  ASSERT_EQ(reader.GetOperation(5, op), VE_OK);
  EXPECT_EQ(op.kind, kDBQzJournalOpModify);
  EXPECT_EQ(op.primaryKey, std::vector<std::string>({std::to_string(first)}));  // from the values before it
  ASSERT_EQ(op.values.size(), 3u);
  EXPECT_FALSE(op.values[0].has_value());  // a column the change left alone
  EXPECT_EQ(op.values[1], std::optional<std::string>("changed"));
  EXPECT_FALSE(op.values[2].has_value());
}

TEST(DBQzJournalLog, AStampedRecordWhoseStampDoesNotReadIsDamageNotSkipped) {
  Fixture f;
  // Operations before the copy: the journal's records are numbered on from them.
  for (sLONG8 n = 100; n < 103; ++n) f.Add(n);
  const std::string snapshot = f.CopyThenAdd(2);
  std::vector<DBQzJournalRecord> records;
  ASSERT_EQ(DBQzReadJournalRecords(f.journal, &records, nullptr, nullptr), VE_OK);
  ASSERT_EQ(records.size(), 2u);
  // The second record's user name claims more bytes than the payload holds; its checksum made right.
  DBQzJournalHeader header;
  ASSERT_EQ(DBQzReadJournalHeader(f.journal, header), VE_OK);
  ASSERT_EQ(DBQzWriteJournalHeader(f.journal, header), VE_OK);
  {
    DBQzJournalWriter writer;
    ASSERT_EQ(writer.Open(f.journal), VE_OK);
    records[1].payload[16] = 0xFF;
    records[1].payload[17] = 0xFF;
    for (const DBQzJournalRecord& record : records)
      ASSERT_EQ(writer.Append(record.kind, record.operation, record.payload.data(), record.payload.size()), VE_OK);
  }
  DBQzJournalReader reader;
  sLONG8 count = 0;
  EXPECT_EQ(reader.Open(f.journal, &count), MakeDBError(kDBErr_JournalDamaged));
  VRefPtr<CDBQzBase> restored = OpenBase(f.structure);
  ASSERT_EQ(restored->OpenDataFile(snapshot, true), VE_OK);
  const sLONG8 before = restored->GetOperationCount();
  DBQzTakeJournalProblem();
  EXPECT_EQ(restored->IntegrateJournal(f.journal, 0, 0, &count), MakeDBError(kDBErr_JournalDamaged));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(restored->GetOperationCount(), before);  // nothing of the journal applied
  // Named by its place in the file, as the reader names it, not by its operation (5).
  EXPECT_EQ(DBQzTakeJournalProblem(), "the journal " + f.journal + " is damaged at its record 2: nothing of it was applied");
  restored->Close();
}

TEST(DBQzJournalLog, StoppingAtATransactionsStartLeavesTheWholeTransactionForLater) {
  Fixture f;
  const std::string snapshot = f.dir.File("copy.QZD");
  ASSERT_EQ(f.base->BeginBackup(snapshot, f.dir.File("old.journal"), nullptr), VE_OK);
  f.Add(1);
  ASSERT_EQ(f.bc->StartTransaction(), VE_OK);
  f.Add(2);
  f.Add(3);
  ASSERT_EQ(f.bc->ValidateTransaction(), VE_OK);
  f.bc = nullptr;
  f.base->Close();
  DBQzJournalReader reader;
  sLONG8 count = 0;
  ASSERT_EQ(reader.Open(f.journal, &count), VE_OK);
  DBQzJournalOperation start;
  ASSERT_EQ(reader.GetOperation(4, start), VE_OK);
  ASSERT_EQ(start.kind, kDBQzJournalOpStartTransaction);
  VRefPtr<CDBQzBase> restored = OpenBase(f.structure);
  ASSERT_EQ(restored->OpenDataFile(snapshot, true), VE_OK);
  ASSERT_EQ(restored->IntegrateJournal(f.journal, 0, start.transaction, &count, start.rowsThrough), VE_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(restored->GetOperationCount(), start.transaction - 1);
  // A later integration brings the whole transaction.
  ASSERT_EQ(restored->IntegrateJournal(f.journal, 0, 0, &count), VE_OK);
  EXPECT_EQ(count, 1);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(restored.Get());
  EXPECT_EQ(restored->RetainTable(1)->CountRecords(bc.Get()), 3);
  bc = nullptr;
  restored->Close();
}

TEST(DBQzJournalLog, APartialTransactionLeavesOutTheRecordStampsOfTheRowsItLeavesOut) {
  Fixture f;
  VRefPtr<DBQzBag> extra = DBQzBag::New();
  extra->SetBool(kRecordStampsProperty, true);
  ASSERT_EQ(f.table->SetExtraProperties(extra.Get(), nullptr), VE_OK);
  const std::string snapshot = f.dir.File("copy.QZD");
  ASSERT_EQ(f.base->BeginBackup(snapshot, f.dir.File("old.journal"), nullptr), VE_OK);
  ASSERT_EQ(f.bc->StartTransaction(), VE_OK);
  for (int i = 1; i <= 4; ++i) f.Add(i);
  ASSERT_EQ(f.bc->ValidateTransaction(), VE_OK);
  f.bc = nullptr;
  f.base->Close();
  VRefPtr<CDBQzBase> restored = OpenBase(f.structure);
  ASSERT_EQ(restored->OpenDataFile(snapshot, true), VE_OK);
  sLONG8 count = 0;
  ASSERT_EQ(restored->IntegrateJournal(f.journal, 0, 1, &count, 2), VE_OK);
  restored->Close();
  // The stamps name exactly the rows that are there.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(snapshot.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT (SELECT count(*) FROM t1), (SELECT count(*) FROM qz_stamps WHERE tbl = 1 AND deleted = 0),"
                               " (SELECT count(*) FROM qz_stamps s WHERE tbl = 1 AND NOT EXISTS (SELECT 1 FROM t1 WHERE t1.rn = s.rn))",
                               -1, &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
  EXPECT_EQ(sqlite3_column_int(stmt, 1), 2);
  EXPECT_EQ(sqlite3_column_int(stmt, 2), 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST(DBQzJournalLog, PickingTheCommitOfARecordWithoutListedRowsIntegratesItWhole) {
  Fixture f;
  const std::string snapshot = f.dir.File("copy.QZD");
  ASSERT_EQ(f.base->BeginBackup(snapshot, f.dir.File("old.journal"), nullptr), VE_OK);
  f.Add(1);
  // A record made and deleted in one transaction: its record lists no row, yet holds the
  // sequence number the creation took.
  const sLONG8 sequence = f.base->PeekSequenceNumber(1);
  ASSERT_EQ(f.bc->StartTransaction(), VE_OK);
  const sLONG made = f.Add(2);
  ASSERT_GE(made, 0);
  ASSERT_EQ(f.table->DeleteRecord(made, f.bc.Get()), VE_OK);
  ASSERT_EQ(f.bc->ValidateTransaction(), VE_OK);
  ASSERT_GT(f.base->PeekSequenceNumber(1), sequence);
  const sLONG8 after = f.base->PeekSequenceNumber(1);
  f.bc = nullptr;
  f.base->Close();
  DBQzJournalReader reader;
  sLONG8 count = 0;
  ASSERT_EQ(reader.Open(f.journal, &count), VE_OK);
  ASSERT_EQ(count, 5);  // start, creation, commit; start, commit
  DBQzJournalOperation commit;
  ASSERT_EQ(reader.GetOperation(5, commit), VE_OK);
  ASSERT_EQ(commit.kind, kDBQzJournalOpCommit);
  VRefPtr<CDBQzBase> restored = OpenBase(f.structure);
  ASSERT_EQ(restored->OpenDataFile(snapshot, true), VE_OK);
  ASSERT_EQ(restored->IntegrateJournal(f.journal, 0, commit.transaction, &count, commit.rowsThrough), VE_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(restored->GetOperationCount(), commit.transaction);
  EXPECT_EQ(restored->PeekSequenceNumber(1), after);
  restored->Close();
}

// An indicator whose activity the user asked to stop before the work began.
struct StoppedProgress {
  VProgressIndicator progress;
  StoppedProgress() {
    progress.BeginSession(10, VString("Stopped at once"));
    storex_test::StopActivities("Stopped at once");
  }
  ~StoppedProgress() { progress.EndSession(); }
};

TEST(DBQzJournalLog, ReadingAndIntegratingShowProgressAndStopWhenAsked) {
  Fixture f;
  const std::string snapshot = f.CopyThenAdd(40);
  {
    StoppedProgress stopped;
    ASSERT_TRUE(stopped.progress.IsInterrupted());
    DBQzJournalReader reader;
    sLONG8 count = -1;
    EXPECT_EQ(reader.Open(f.journal, &count, &stopped.progress), VE_USER_ABORTED);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(DBQzReadJournalRecords(f.journal, nullptr, nullptr, nullptr, nullptr, [](sLONG8, sLONG8) { return false; }),
              VE_USER_ABORTED);
    VRefPtr<CDBQzBase> restored = OpenBase(f.structure);
    ASSERT_EQ(restored->OpenDataFile(snapshot, true), VE_OK);
    const sLONG8 before = restored->GetOperationCount();
    EXPECT_EQ(restored->IntegrateJournal(f.journal, 0, 0, &count, -1, &stopped.progress), VE_USER_ABORTED);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(restored->GetOperationCount(), before);  // nothing applied
    EXPECT_EQ(stopped.progress.CountSessions(), 1);    // its own session ended
    restored->Close();
  }
  // Not stopped: the reading goes up to the file's end, once over, and the integration applies all.
  std::vector<std::pair<sLONG8, sLONG8>> seen;
  std::vector<DBQzJournalRecord> records;
  ASSERT_EQ(DBQzReadJournalRecords(f.journal, &records, nullptr, nullptr, nullptr,
                                   [&seen](sLONG8 read, sLONG8 size) {
                                     seen.push_back({read, size});
                                     return true;
                                   }),
            VE_OK);
  ASSERT_EQ(seen.size(), records.size());
  EXPECT_EQ(seen.back().first, seen.back().second);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i].first, seen[i - 1].first);
  VProgressIndicator progress;
  VRefPtr<CDBQzBase> restored = OpenBase(f.structure);
  ASSERT_EQ(restored->OpenDataFile(snapshot, true), VE_OK);
  sLONG8 count = 0;
  EXPECT_EQ(restored->IntegrateJournal(f.journal, 0, 0, &count, -1, &progress), VE_OK);
  EXPECT_EQ(count, 40);
  EXPECT_EQ(progress.CountSessions(), 0);
  restored->Close();
}
