// Structure and data files: persistence, table slots, refusals, and the stored layout.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/DBQzDataTableAnalysis.h"
#include "platform/storex/DBQzPageChecksum.h"
#include "platform/storex/DBQzSQLite.h"
#include "platform/storex/tests/StorexTestSupport.h"

using namespace nexa;
using namespace storex_test;

namespace {

DBQzTableDefinition PersonTable() {
  return Table("Person", {Field("name", DB_STRING, 30), Field("age", DB_LONG), Field("note", DB_TEXT),
                          Field("photo", DB_BLOB), Field("born", DB_TIME), Field("ratio", DB_REAL),
                          Field("flag", DB_BOOLEAN)});
}

std::vector<DBQzValue> PersonValues(int i) {
  return {Str(("P\xC3\xA9rson " + std::to_string(i)).c_str()),
          Int(i * 7),
          Str(i % 2 ? "" : "long note"),
          DBQzValue::Bytes({uBYTE(i), 0, 255}),
          DBQzValue::Date(DBQzDate{sWORD(1990 + i), 2, sWORD(1 + i), 0}),
          DBQzValue::FromReal(i / 4.0),
          DBQzValue::Boolean(i % 3 == 0)};
}

std::vector<DBQzValue> ReadValues(CDBQzRecord& record) {
  std::vector<DBQzValue> values;
  for (sLONG f = 1; f <= record.GetTable()->CountFields(); ++f) values.push_back(*record.GetFieldValue(f));
  return values;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FileState {
  std::string bytes;
  struct timespec mtime;
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

FileState StateOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return {FileBytes(path), st.st_mtim};
}

std::vector<std::string> SchemaOf(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name", -1, &stmt, nullptr);
  std::vector<std::string> out;
  while (sqlite3_step(stmt) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

// Statements run on a closed data file behind the engine's back, as another program would.
void ExecOnFile(const std::string& path, const char* statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const int rc = sqlite3_exec(db, statements, nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK);
}

}  // namespace

TEST(CDBQzBase, RecordsKeepTheirNumbersAndValuesAcrossReopen) {
  TempDir dir;
  std::map<sLONG, std::vector<DBQzValue>> expected;
  sLONG8 lastSequence = 0;
  {
    VRefPtr<CDBQzBase> base = CreateBase(dir.File("app.QZB"));
    ASSERT_EQ(base->CreateTable(PersonTable(), nullptr), VE_OK);
    ASSERT_EQ(base->CreateDataFile(dir.File("app.QZD")), VE_OK);
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    VRefPtr<CDBQzTable> table = base->RetainTable(1);
    for (int i = 1; i <= 10; ++i) {
      VError err;
      VRefPtr<CDBQzRecord> record = table->NewRecord(bc.Get(), err);
      std::vector<DBQzValue> values = PersonValues(i);
      for (size_t f = 0; f < values.size(); ++f) ASSERT_EQ(record->SetFieldValue(sLONG(f + 1), values[f]), VE_OK);
      ASSERT_EQ(record->Save(), VE_OK);
      expected[record->GetRecordNumber()] = ReadValues(*record);
      lastSequence = record->GetSequenceNumber();
    }
    // Holes in the numbering must survive: delete two records, change a third.
    ASSERT_EQ(table->DeleteRecord(3, bc.Get()), VE_OK);
    ASSERT_EQ(table->DeleteRecord(7, bc.Get()), VE_OK);
    expected.erase(3);
    expected.erase(7);
    VError err;
    VRefPtr<CDBQzRecord> five = table->LoadRecord(5, true, bc.Get(), err);
    ASSERT_TRUE(five);
    ASSERT_EQ(five->SetFieldValue(2, Int(-1)), VE_OK);
    ASSERT_EQ(five->Save(), VE_OK);
    expected[5] = ReadValues(*five);
    EXPECT_EQ(five->GetStamp(), 2);
    ASSERT_EQ(base->Close(), VE_OK);
  }
  VRefPtr<CDBQzBase> base = OpenBase(dir.File("app.QZB"));
  ASSERT_EQ(base->OpenDataFile(dir.File("app.QZD"), true), VE_OK);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  VRefPtr<CDBQzTable> table = base->RetainTable(1);
  VError err;
  VRefPtr<CDBQzSelection> all = table->SelectAllRecords(bc.Get(), err);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->GetRecords(), (std::vector<sLONG>{1, 2, 4, 5, 6, 8, 9, 10}));
  for (const auto& [number, values] : expected) {
    VRefPtr<CDBQzRecord> record = table->LoadRecord(number, false, bc.Get(), err);
    ASSERT_TRUE(record) << number;
    EXPECT_EQ(ReadValues(*record), values) << number;
  }
  EXPECT_FALSE(table->LoadRecord(3, false, bc.Get(), err));
  EXPECT_EQ(err, VE_OK);
  // Sequence numbers go on after the last one given before the close.
  VRefPtr<CDBQzRecord> next = table->NewRecord(bc.Get(), err);
  EXPECT_EQ(next->GetSequenceNumber(), lastSequence + 1);
}

TEST(CDBQzBase, DeletedTableKeepsItsSlot) {
  TempDir dir;
  {
    VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
    for (const char* name : {"A", "B", "C"}) ASSERT_EQ(base->CreateTable(Table(name, {Field("x", DB_LONG)}), nullptr), VE_OK);
    ASSERT_EQ(base->CreateDataFile(dir.File("s.QZD")), VE_OK);
    VRefPtr<CDBQzTable> b = base->RetainTable(2);
    ASSERT_EQ(base->DeleteTable(2, nullptr), VE_OK);
    EXPECT_TRUE(b->IsDeleted());
    EXPECT_EQ(base->CountTables(), 3);
    EXPECT_FALSE(base->RetainTable(2));
    EXPECT_EQ(base->FindTable(VString("B")), 0);
    VRefPtr<CDBQzTable> d;
    ASSERT_EQ(base->CreateTable(Table("D", {Field("y", DB_LONG)}), nullptr, &d), VE_OK);
    EXPECT_EQ(d->GetNumber(), 4);
    ASSERT_EQ(base->Close(), VE_OK);
  }
  VRefPtr<CDBQzBase> base = OpenBase(dir.File("s.QZB"));
  EXPECT_EQ(base->CountTables(), 4);
  EXPECT_FALSE(base->RetainTable(2));
  EXPECT_EQ(base->FindTable(VString("d")), 4);
  // The name of the deleted table is free again; its number is not.
  VRefPtr<CDBQzTable> again;
  ASSERT_EQ(base->CreateTable(Table("B", {}), nullptr, &again), VE_OK);
  EXPECT_EQ(again->GetNumber(), 5);
}

namespace {

// A structure of one table and its data file, both closed.
void MakeClosedBase(const std::string& structure, const std::string& data) {
  VRefPtr<CDBQzBase> base = CreateBase(structure);
  ASSERT_EQ(base->CreateTable(Table("T", {Field("x", DB_LONG)}), nullptr), VE_OK);
  ASSERT_EQ(base->CreateDataFile(data), VE_OK);
  ASSERT_EQ(base->Close(), VE_OK);
}

}  // namespace

TEST(CDBQzBase, RefusedFilesStayUntouched) {
  TempDir dir;
  MakeClosedBase(dir.File("other.QZB"), dir.File("other.QZD"));
  {
    std::ofstream text(dir.File("notes.txt"));
    text << "this is not a data file, only text long enough to have a header\n";
  }
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("mine.QZB"));
  ASSERT_EQ(base->CreateTable(Table("T", {Field("x", DB_LONG)}), nullptr), VE_OK);
  struct Case {
    const char* file;
    sLONG error;
  } cases[] = {{"other.QZD", kDBErr_WrongStructure}, {"notes.txt", kDBErr_DamagedDataFile}};
  for (const Case& c : cases) {
    FileState before = StateOf(dir.File(c.file));
    for (bool writable : {true, false}) EXPECT_EQ(base->OpenDataFile(dir.File(c.file), writable), MakeDBError(c.error)) << c.file;
    EXPECT_TRUE(StateOf(dir.File(c.file)) == before) << c.file;
    EXPECT_FALSE(base->HasDataFile());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("other.QZD-wal")));
  EXPECT_EQ(base->OpenDataFile(dir.File("missing.QZD"), true), MakeDBError(kDBErr_FileNotFound));

  // A second base on the same structure cannot take a data file that is already open.
  ASSERT_EQ(base->CreateDataFile(dir.File("mine.QZD")), VE_OK);
  VRefPtr<CDBQzBase> twin = OpenBase(dir.File("mine.QZB"), false);
  EXPECT_EQ(twin->OpenDataFile(dir.File("mine.QZD"), true), MakeDBError(kDBErr_FileInUse));
  // One another program holds, still empty as while it creates it, is in use, not damaged.
  const std::string creating = dir.File("creating.QZD");
  { std::ofstream(creating.c_str()); }
  const int held = ::open(creating.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  for (bool writable : {true, false}) EXPECT_EQ(twin->OpenDataFile(creating, writable), MakeDBError(kDBErr_FileInUse));
  ::close(held);
  EXPECT_EQ(twin->OpenDataFile(creating, true), MakeDBError(kDBErr_DamagedDataFile));
  EXPECT_EQ(base->CreateDataFile(dir.File("other.QZD")), MakeDBError(kDBErr_InvalidArgument));
}

// A data file opened where its log's shared index has no room (a full disk: here, a file size
// limit) says so, not that the engine failed, and opens once there is room.
TEST(CDBQzBase, ADataFileWithoutRoomForItsLogIndexIsRefusedAsADiskFull) {
  TempDir dir;
  MakeClosedBase(dir.File("s.QZB"), dir.File("d.QZD"));
  ASSERT_FALSE(std::filesystem::exists(dir.File("d.QZD-shm")));
  VRefPtr<CDBQzBase> again = OpenBase(dir.File("s.QZB"), false);
  VError full = VE_OK;
  {
    StFileSizeLimit none(0);
    ASSERT_TRUE(none.IsApplied());
    full = again->OpenDataFile(dir.File("d.QZD"), true);
  }
  EXPECT_EQ(full, MakeDBError(kDBErr_DiskFull));
  EXPECT_FALSE(again->HasDataFile());
  EXPECT_EQ(again->OpenDataFile(dir.File("d.QZD"), true), VE_OK);
}

TEST(CDBQzBase, StoredLayout) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
  DBQzTableDefinition def = Table("T", {Field("name", DB_STRING, 20), Field("when", DB_TIME), Field("on", DB_BOOLEAN)});
  ASSERT_EQ(base->CreateTable(def, nullptr), VE_OK);
  DBQzIndexDefinition index;
  DBQzUUID::FromText("00112233445566778899AABBCCDDEEFF", index.uuid);
  index.fields = {{1, 1}};
  ASSERT_EQ(base->CreateIndex(index, nullptr), VE_OK);
  ASSERT_EQ(base->CreateDataFile(dir.File("s.QZD")), VE_OK);
  VRefPtr<CDBQzTable> table = base->RetainTable(1);
  DBQzFieldDefinition late = Field("late", DB_LONG8);
  ASSERT_EQ(table->AddField(late, nullptr), VE_OK);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  AddRecord(*table, bc.Get(), {Str("\xC3\xA9t\xC3\xA9"), DBQzValue::Date(DBQzDate{2024, 2, 29, 3723004}),
                               DBQzValue::Boolean(true), Int(1LL << 40)});
  ASSERT_EQ(base->SetResource(MakeOsType('F', 'O', 'Q', 'Z'), 7, "abc", 3, VString("form")), VE_OK);
  ASSERT_EQ(base->Close(), VE_OK);

  EXPECT_EQ(SchemaOf(dir.File("s.QZD")),
            (std::vector<std::string>{
                "CREATE INDEX ix_00112233445566778899AABBCCDDEEFF ON t1(f1 COLLATE qz)",
                "CREATE TABLE qz_fieldmap(tbl INTEGER NOT NULL, fld INTEGER NOT NULL, uuid TEXT NOT NULL, name TEXT NOT NULL,"
                " kind INTEGER NOT NULL, PRIMARY KEY(tbl, fld))",
                "CREATE TABLE qz_meta(key TEXT PRIMARY KEY, value)",
                "CREATE TABLE qz_seq(tbl INTEGER PRIMARY KEY, next INTEGER NOT NULL)",
                "CREATE TABLE t1(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1, f1, f2, f3, f4)",
            }));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dir.File("s.QZD").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT rn, st, typeof(f1), hex(f1), f2, f3, f4, (SELECT next FROM qz_seq WHERE tbl = 1),"
                               " (SELECT value FROM qz_meta WHERE key = 'structure_uuid'), (SELECT encoding FROM pragma_encoding),"
                               " (SELECT journal_mode FROM pragma_journal_mode) FROM t1",
                               -1, &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  auto text = [&](int c) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))); };
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
  EXPECT_EQ(sqlite3_column_int(stmt, 1), 1);
  EXPECT_EQ(text(2), "text");
  EXPECT_EQ(text(3), "E9007400E900");  // "été" stored as UTF-16LE
  EXPECT_EQ(sqlite3_column_int64(stmt, 4), 20240229003723004LL);  // yyyymmdd and milliseconds of the day
  EXPECT_EQ(sqlite3_column_int(stmt, 5), 1);
  EXPECT_EQ(sqlite3_column_int64(stmt, 6), 1LL << 40);
  EXPECT_EQ(sqlite3_column_int(stmt, 7), 2);
  EXPECT_EQ(text(8), base->GetUUID().ToText());
  EXPECT_EQ(text(9), "UTF-16le");
  EXPECT_EQ(text(10), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);

  ASSERT_EQ(sqlite3_open_v2(dir.File("s.QZB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT type, id, name, attrs, stamp, hex(data) FROM resources", -1, &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(stmt, 0), 0x464F515ALL);
  EXPECT_EQ(sqlite3_column_int(stmt, 1), 7);
  EXPECT_EQ(text(2), "form");
  EXPECT_EQ(sqlite3_column_type(stmt, 3), SQLITE_NULL);
  EXPECT_EQ(sqlite3_column_int(stmt, 4), 1);
  EXPECT_EQ(text(5), "616263");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

// Suspended, a table's plain indexes leave the file while its unique ones stay; resuming builds
// them again, and so does opening a file closed while they were suspended.
TEST(CDBQzBase, SuspendedIndexesComeBackWhenResumedOrReopened) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("i.QZB"));
  DBQzFieldDefinition code = Field("code", DB_LONG);
  code.unique = true;
  ASSERT_EQ(base->CreateTable(Table("T", {code, Field("name", DB_STRING, 20)}), nullptr), VE_OK);
  ASSERT_EQ(base->CreateTable(Table("U", {Field("name", DB_STRING, 20)}), nullptr), VE_OK);
  DBQzIndexDefinition byName;
  DBQzUUID::FromText("00112233445566778899AABBCCDDEEFF", byName.uuid);
  byName.fields = {{1, 2}};
  ASSERT_EQ(base->CreateIndex(byName, nullptr), VE_OK);
  DBQzIndexDefinition other;
  DBQzUUID::FromText("FFEEDDCCBBAA99887766554433221100", other.uuid);
  other.fields = {{2, 1}};
  ASSERT_EQ(base->CreateIndex(other, nullptr), VE_OK);
  ASSERT_EQ(base->CreateDataFile(dir.File("i.QZD")), VE_OK);
  auto indexes = [&] {
    std::vector<std::string> out;
    for (const std::string& sql : SchemaOf(dir.File("i.QZD")))
      if (sql.rfind("CREATE", 0) == 0 && sql.find(" INDEX ") != std::string::npos) out.push_back(sql.substr(0, 22));
    return out;
  };
  const std::vector<std::string> all = {"CREATE INDEX ix_001122", "CREATE INDEX ix_FFEEDD", "CREATE UNIQUE INDEX ix"};
  ASSERT_EQ(indexes(), all);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  VRefPtr<CDBQzTable> table = base->RetainTable(1);
  ASSERT_EQ(table->SuspendIndexMaintenance(bc.Get()), VE_OK);
  EXPECT_EQ(indexes(), (std::vector<std::string>{"CREATE INDEX ix_FFEEDD", "CREATE UNIQUE INDEX ix"}));
  // Records go in meanwhile; the unique field still refuses a duplicate.
  AddRecord(*table, bc.Get(), {Int(1), Str("b")});
  AddRecord(*table, bc.Get(), {Int(2), Str("a")});
  VError err;
  VRefPtr<CDBQzRecord> twin = table->NewRecord(bc.Get(), err);
  ASSERT_EQ(twin->SetFieldValue(1, Int(1)), VE_OK);
  EXPECT_NE(twin->Save(), VE_OK);
  ASSERT_EQ(table->ResumeIndexMaintenance(bc.Get()), VE_OK);
  EXPECT_EQ(indexes(), all);
  ASSERT_EQ(table->ResumeIndexMaintenance(bc.Get()), VE_OK);
  ASSERT_EQ(table->SuspendIndexMaintenance(bc.Get()), VE_OK);
  bc = nullptr;
  context = nullptr;
  ASSERT_EQ(base->Close(), VE_OK);
  base = OpenBase(dir.File("i.QZB"));
  ASSERT_EQ(base->OpenDataFile(dir.File("i.QZD"), true), VE_OK);
  EXPECT_EQ(indexes(), all);
  ASSERT_EQ(base->Close(), VE_OK);
}

// A run of reads sees one state of the file and refuses writes; inside a transaction it leaves
// the transaction as it is.
TEST(CDBQzBase, AReadRunSeesOneStateAndRefusesWrites) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("r.QZB"));
  ASSERT_EQ(base->CreateTable(Table("T", {Field("n", DB_LONG)}), nullptr), VE_OK);
  ASSERT_EQ(base->CreateDataFile(dir.File("r.QZD")), VE_OK);
  VRefPtr<CDBQzContext> readerContext = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzContext> writerContext = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> reader = readerContext->RetainBaseContext(base.Get());
  VRefPtr<CDBQzBaseContext> writer = writerContext->RetainBaseContext(base.Get());
  VRefPtr<CDBQzTable> table = base->RetainTable(1);
  AddRecord(*table, writer.Get(), {Int(1)});
  bool started = false;
  ASSERT_EQ(reader->BeginReadRun(started), VE_OK);
  EXPECT_TRUE(started);
  EXPECT_EQ(table->CountRecords(reader.Get()), 1);
  AddRecord(*table, writer.Get(), {Int(2)});
  EXPECT_EQ(table->CountRecords(reader.Get()), 1);
  VError err;
  VRefPtr<CDBQzRecord> refused = table->NewRecord(reader.Get(), err);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->Save(), VE_OK);
  reader->EndReadRun(started);
  EXPECT_EQ(table->CountRecords(reader.Get()), 2);
  VRefPtr<CDBQzRecord> saved = table->NewRecord(reader.Get(), err);
  EXPECT_EQ(saved->Save(), VE_OK);
  // Within a transaction: nothing started, the writes are the transaction's.
  ASSERT_EQ(reader->StartTransaction(), VE_OK);
  ASSERT_EQ(reader->BeginReadRun(started), VE_OK);
  EXPECT_FALSE(started);
  AddRecord(*table, reader.Get(), {Int(4)});
  reader->EndReadRun(started);
  ASSERT_EQ(reader->CancelTransaction(), VE_OK);
  EXPECT_EQ(table->CountRecords(reader.Get()), 3);
  reader = nullptr;
  writer = nullptr;
  ASSERT_EQ(base->Close(), VE_OK);
}

TEST(CDBQzBase, ResourcesKeepStampsAndNames) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
  const OsType kForm = MakeOsType('F', 'O', 'Q', 'Z');
  EXPECT_EQ(base->GetResourceStamp(kForm, 1), 0);
  ASSERT_EQ(base->SetResource(kForm, 1, "one", 3, VString("first")), VE_OK);
  ASSERT_EQ(base->SetResource(kForm, 1, "uno", 3, VString("first")), VE_OK);
  ASSERT_EQ(base->SetResource(kForm, 4, nullptr, 0), VE_OK);
  EXPECT_EQ(base->GetResourceStamp(kForm, 1), 2);
  EXPECT_EQ(base->GetResourceIDs(kForm), (std::vector<sLONG>{1, 4}));
  std::vector<uBYTE> data;
  VString name;
  ASSERT_EQ(base->GetResource(kForm, 1, data, &name), VE_OK);
  EXPECT_EQ(std::string(data.begin(), data.end()), "uno");
  EXPECT_EQ(name.ToUTF8(), "first");
  ASSERT_EQ(base->GetResource(kForm, 4, data), VE_OK);
  EXPECT_TRUE(data.empty());
  ASSERT_EQ(base->DeleteResource(kForm, 1), VE_OK);
  EXPECT_EQ(base->GetResource(kForm, 1, data), MakeDBError(kDBErr_FileNotFound));
}

// What writing to the file at PATH did: whether a rollback journal was made beside it (inotify on
// its folder) and how many times the file itself was synced (a default file system over SQLite's
// own, counting the syncs of PATH opened as a main database).
struct WriteTrace {
  bool journal = false;
  int syncs = 0;
};

namespace sync_count {
sqlite3_vfs* gInner = nullptr;
std::string gPath;
int gSyncs = 0;
std::map<sqlite3_file*, const sqlite3_io_methods*> gCounted;  // the files of gPath, their own methods
sqlite3_io_methods gMethods{};

int Sync(sqlite3_file* f, int flags) {
  ++gSyncs;
  return gCounted.at(f)->xSync(f, flags);
}
int Close(sqlite3_file* f) {
  const sqlite3_io_methods* own = gCounted.at(f);
  gCounted.erase(f);
  return own->xClose(f);
}
int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  const int rc = gInner->xOpen(gInner, name, f, flags, outFlags);
  if (rc != SQLITE_OK || !f->pMethods || !name || !(flags & SQLITE_OPEN_MAIN_DB) ||
      std::filesystem::path(name).filename() != std::filesystem::path(gPath).filename())
    return rc;
  gMethods = *f->pMethods;  // one inner file system: the same methods for every file
  gMethods.xSync = Sync;
  gMethods.xClose = Close;
  gCounted[f] = f->pMethods;
  f->pMethods = &gMethods;
  return rc;
}
}  // namespace sync_count

static WriteTrace TraceWrite(const std::string& path, const std::function<void()>& write) {
  WriteTrace trace;
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, std::filesystem::path(path).parent_path().c_str(), IN_CREATE) < 0) {
    ADD_FAILURE() << "no inotify";
    return trace;
  }
  sync_count::gSyncs = 0;
  write();
  trace.syncs = sync_count::gSyncs;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len && std::string(event->name) == std::filesystem::path(path).filename().string() + "-journal")
        trace.journal = true;
      at += sizeof(inotify_event) + event->len;
    }
  ::close(watch);
  return trace;
}

// Counts the syncs of the file at PATH while it lives: every connection opened meanwhile goes
// through the counting file system.
class StSyncCounting {
 public:
  explicit StSyncCounting(const std::string& path) {
    DBQzInstallPageChecksums();  // first, so that it does not wrap the counting one
    sync_count::gInner = sqlite3_vfs_find(nullptr);
    sync_count::gPath = path;
    fVfs = *sync_count::gInner;
    fVfs.zName = "qz-sync-count";
    fVfs.pNext = nullptr;
    fVfs.xOpen = sync_count::Open;
    sqlite3_vfs_register(&fVfs, 1);
  }
  ~StSyncCounting() {
    EXPECT_TRUE(sync_count::gCounted.empty()) << "a counted file is still open";
    sqlite3_vfs_unregister(&fVfs);
  }

 private:
  sqlite3_vfs fVfs{};
};

// A structure made under a passing name writes without a sync per change and with its journal in
// memory (no file beside it); once closed it is whole and opens as any other.
TEST(CDBQzBase, AStructureMadeUnsyncedIsWholeOnceClosed) {
  TempDir dir;
  const std::string path = dir.File("s.QZB");
  StSyncCounting counting(path);
  const OsType kForm = MakeOsType('F', 'O', 'Q', 'Z');
  DBQzBaseOptions options;
  options.unsynced = true;
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase(path, options, err);
  ASSERT_TRUE(base) << err;
  WriteTrace trace = TraceWrite(path, [&] {
    EXPECT_EQ(base->CreateTable(Table("T", {Field("name", DB_STRING, 20)}), nullptr), VE_OK);
    EXPECT_EQ(base->SetResource(kForm, 1, "one", 3), VE_OK);
  });
  EXPECT_FALSE(trace.journal);
  EXPECT_EQ(trace.syncs, 0);
  ASSERT_EQ(base->Close(), VE_OK);
  // Opened as usual, its changes have their journal file and are synced; made unsynced again,
  // they have neither.
  base = CDBQzManager::RetainManager()->OpenBase(path, true, err);
  ASSERT_TRUE(base) << err;
  trace = TraceWrite(path, [&] { EXPECT_EQ(base->SetResource(kForm, 3, "three", 5), VE_OK); });
  EXPECT_TRUE(trace.journal);
  EXPECT_GT(trace.syncs, 0);
  ASSERT_EQ(base->SetStructureUnsynced(), VE_OK);
  trace = TraceWrite(path, [&] {
    EXPECT_EQ(base->SetResource(kForm, 2, "two", 3), VE_OK);
    EXPECT_EQ(base->SetResource(kForm, 3, "three", 5), VE_OK);
    // A change refused still rolls back, from the journal in memory.
    EXPECT_NE(base->CreateTable(Table("T", {Field("other", DB_LONG)}), nullptr), VE_OK);
  });
  EXPECT_FALSE(trace.journal);
  EXPECT_EQ(trace.syncs, 0);
  ASSERT_EQ(base->Close(), VE_OK);
  base = CDBQzManager::RetainManager()->OpenBase(path, false, err);
  ASSERT_TRUE(base) << err;
  EXPECT_EQ(base->CountTables(), 1);
  std::vector<uBYTE> data;
  for (sLONG id : {1, 2}) {
    ASSERT_EQ(base->GetResource(kForm, id, data), VE_OK) << id;
    EXPECT_EQ(std::string(data.begin(), data.end()), id == 1 ? "one" : "two");
  }
  ASSERT_EQ(base->Close(), VE_OK);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(raw);
}

// A batch of the structure's writes is one commit; undone, or cut short by the end of its
// process, it leaves the file as it was.
TEST(CDBQzBase, AStructureBatchIsOneCommitAndLeavesTheOldFileUnlessEnded) {
  TempDir dir;
  const std::string path = dir.File("s.QZB");
  const OsType kForm = MakeOsType('F', 'O', 'Q', 'Z');
  ASSERT_EQ(CreateBase(path)->Close(), VE_OK);
  // What each batch writes: resources (one of them written twice, one removed), a table and
  // the extra properties.
  auto write = [&](CDBQzBase& base, const char* table) {
    EXPECT_EQ(base.SetResource(kForm, 1, "one", 3), VE_OK);
    const sLONG8 first = base.GetResourceStamp(kForm, 1);
    EXPECT_GT(first, 0);
    // The stamps follow the writes inside the batch, before any commit.
    EXPECT_EQ(base.SetResource(kForm, 1, "uno", 3), VE_OK);
    EXPECT_GT(base.GetResourceStamp(kForm, 1), first);
    EXPECT_EQ(base.SetResource(kForm, 2, "two", 3), VE_OK);
    EXPECT_EQ(base.DeleteResource(kForm, 2), VE_OK);
    EXPECT_EQ(base.GetResourceStamp(kForm, 2), 0);
    EXPECT_EQ(base.CreateTable(Table(table, {Field("name", DB_STRING, 20)}), nullptr), VE_OK);
    // A refused change inside the batch undoes only itself.
    EXPECT_NE(base.CreateTable(Table(table, {Field("other", DB_LONG)}), nullptr), VE_OK);
    VRefPtr<DBQzBag> extra = DBQzBag::New();
    extra->SetLong8("mark", 7);
    EXPECT_EQ(base.SetExtraProperties(*extra), VE_OK);
  };
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(path, true, err);
  ASSERT_TRUE(base) << err;
  const sLONG8 commits = base->CountStructureCommits();
  ASSERT_EQ(base->BeginStructureBatch(), VE_OK);
  EXPECT_NE(base->BeginStructureBatch(), VE_OK);  // batches do not nest
  write(*base, "Kept");
  EXPECT_EQ(base->CountStructureCommits(), commits);
  ASSERT_EQ(base->EndStructureBatch(true), VE_OK);
  EXPECT_EQ(base->CountStructureCommits(), commits + 1);
  // Undone: nothing of it stays, and the stamps forget it.
  ASSERT_EQ(base->BeginStructureBatch(), VE_OK);
  EXPECT_EQ(base->SetResource(kForm, 3, "three", 5), VE_OK);
  EXPECT_EQ(base->CreateTable(Table("Undone", {Field("f", DB_LONG)}), nullptr), VE_OK);
  ASSERT_EQ(base->EndStructureBatch(false), VE_OK);
  EXPECT_EQ(base->GetResourceStamp(kForm, 3), 0);
  EXPECT_EQ(base->CountStructureCommits(), commits + 1);
  ASSERT_EQ(base->Close(), VE_OK);
  // A process that ends inside a batch (as a crash would) leaves the file of before it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    VError childErr = VE_OK;
    VRefPtr<CDBQzBase> other = CDBQzManager::RetainManager()->OpenBase(path, true, childErr);
    if (!other || other->BeginStructureBatch() != VE_OK) ::_exit(2);
    if (other->SetResource(kForm, 4, "four", 4) != VE_OK || other->SetResource(kForm, 1, "lost", 4) != VE_OK) ::_exit(3);
    if (other->CreateTable(Table("Lost", {Field("f", DB_LONG)}), nullptr) != VE_OK) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  base = CDBQzManager::RetainManager()->OpenBase(path, false, err);
  ASSERT_TRUE(base) << err;
  EXPECT_EQ(base->CountTables(), 1);
  VRefPtr<CDBQzTable> kept = base->RetainTable(1);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->GetName().ToUTF8(), "Kept");
  std::vector<uBYTE> data;
  ASSERT_EQ(base->GetResource(kForm, 1, data), VE_OK);
  EXPECT_EQ(std::string(data.begin(), data.end()), "uno");
  EXPECT_NE(base->GetResource(kForm, 2, data), VE_OK);
  EXPECT_NE(base->GetResource(kForm, 3, data), VE_OK);
  EXPECT_NE(base->GetResource(kForm, 4, data), VE_OK);
  sLONG8 mark = 0;
  VRefPtr<DBQzBag> extra = base->RetainExtraProperties();
  ASSERT_TRUE(extra);
  EXPECT_TRUE(extra->GetLong8("mark", mark));
  EXPECT_EQ(mark, 7);
  ASSERT_EQ(base->Close(), VE_OK);
}

TEST(CDBQzBase, ResourceStampsComeFromMemoryAndFollowEveryChange) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
  const OsType kCode = MakeOsType('C', 'C', 'Q', 'Z');
  ASSERT_EQ(base->SetResource(kCode, 1, "a", 1), VE_OK);
  ASSERT_EQ(base->SetResource(kCode, 2, "b", 1), VE_OK);
  sLONG8 first = base->GetResourceStamp(kCode, 1);
  sLONG8 second = base->GetResourceStamp(kCode, 2);
  EXPECT_GT(second, first);
  // Asking again reads nothing.
  sLONG8 reads = base->CountResourceReads();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(base->GetResourceStamp(kCode, 1), first);
  EXPECT_EQ(base->GetResourceStamp(kCode, 3), 0);
  EXPECT_EQ(base->CountResourceReads(), reads);
  // A resource removed and written again never shows a stamp it had before.
  ASSERT_EQ(base->DeleteResource(kCode, 1), VE_OK);
  EXPECT_EQ(base->GetResourceStamp(kCode, 1), 0);
  ASSERT_EQ(base->SetResource(kCode, 1, "a", 1), VE_OK);
  EXPECT_GT(base->GetResourceStamp(kCode, 1), second);
  EXPECT_EQ(base->GetResourceStamp(kCode, 2), second);
}

TEST(CDBQzBase, ResourceStampsAreNeverGivenTwice) {
  TempDir dir;
  const OsType kCode = MakeOsType('C', 'C', 'Q', 'Z');
  sLONG8 newest = 0;
  {
    VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
    ASSERT_EQ(base->SetResource(kCode, 1, "a", 1), VE_OK);
    ASSERT_EQ(base->SetResource(kCode, 2, "b", 1), VE_OK);
    newest = base->GetResourceStamp(kCode, 2);
    // The newest row goes: the removal takes the next stamp, kept on the counter row (0, -1).
    ASSERT_EQ(base->DeleteResource(kCode, 2), VE_OK);
    EXPECT_EQ(base->GetResourceStamp(0, -1), newest + 1);
    ASSERT_EQ(base->DeleteResource(kCode, 2), VE_OK);  // nothing removed: no stamp taken
    EXPECT_EQ(base->GetResourceStamp(0, -1), newest + 1);
    ASSERT_EQ(base->SetResource(kCode, 3, "c", 1), VE_OK);
    EXPECT_EQ(base->GetResourceStamp(kCode, 3), newest + 2);
    ASSERT_EQ(base->DeleteResource(kCode, 3), VE_OK);
    EXPECT_EQ(base->GetResourceIDs(kCode), std::vector<sLONG>{1});
    base->Close();
  }
  {
    // The counter outlives the base.
    VRefPtr<CDBQzBase> base = OpenBase(dir.File("s.QZB"));
    ASSERT_EQ(base->SetResource(kCode, 4, "d", 1), VE_OK);
    EXPECT_EQ(base->GetResourceStamp(kCode, 4), newest + 4);
    base->Close();
  }
  // A file written before the counter was kept starts from its highest stamp.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("s.QZB").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM resources WHERE type = 0; UPDATE resources SET stamp = 40 WHERE id = 4",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  VRefPtr<CDBQzBase> base = OpenBase(dir.File("s.QZB"));
  ASSERT_EQ(base->SetResource(kCode, 5, "e", 1), VE_OK);
  EXPECT_EQ(base->GetResourceStamp(kCode, 5), 41);
  ASSERT_EQ(base->DeleteResource(kCode, 5), VE_OK);
  EXPECT_EQ(base->GetResourceStamp(0, -1), 42);
  base->Close();
}

TEST(CDBQzBase, AResourceChangedByAnotherProgramIsSeenOnceTheFileIsLookedAt) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
  const OsType kCode = MakeOsType('C', 'C', 'Q', 'Z');
  ASSERT_EQ(base->SetResource(kCode, 1, "a", 1), VE_OK);
  sLONG8 stamp = base->GetResourceStamp(kCode, 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("s.QZB").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "UPDATE resources SET data = x'62', stamp = stamp + 10 WHERE id = 1", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  base->CheckForOutsideChanges();
  EXPECT_EQ(base->GetResourceStamp(kCode, 1), stamp + 10);
  std::vector<uBYTE> data;
  ASSERT_EQ(base->GetResource(kCode, 1, data), VE_OK);
  EXPECT_EQ(std::string(data.begin(), data.end()), "b");
}

// The look at the file reads it only when its entry changed since the last one: every outside
// commit is still seen, one made right after another (within the same tick of the file clock)
// included, and looks without a change in between read nothing once the file has settled.
TEST(CDBQzBase, EveryOutsideCommitIsSeenAtTheNextLook) {
  TempDir dir;
  const std::string path = dir.File("s.QZB");
  VRefPtr<CDBQzBase> base = CreateBase(path);
  const OsType kCode = MakeOsType('C', 'C', 'Q', 'Z');
  ASSERT_EQ(base->SetResource(kCode, 1, "a", 1), VE_OK);
  sLONG8 stamp = base->GetResourceStamp(kCode, 1);
  // The file as if last written a minute ago (a write moves the time to now again).
  auto settle = [&path] {
    timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  auto outside = [&](int by) {
    ASSERT_EQ(sqlite3_exec(other, ("UPDATE resources SET stamp = stamp + " + std::to_string(by) + " WHERE id = 1").c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    stamp += by;
  };
  for (bool settled : {true, false, true}) {
    base->CheckForOutsideChanges();
    if (settled) settle();
    base->CheckForOutsideChanges();
    sLONG8 reads = base->CountOutsideChangeReads();
    for (int look = 0; look < 3; ++look) base->CheckForOutsideChanges();
    // A file written just now is read at every look; a settled one at none.
    EXPECT_EQ(base->CountOutsideChangeReads() - reads, settled ? 0 : 3);
    EXPECT_EQ(base->GetResourceStamp(kCode, 1), stamp);
    outside(1);
    base->CheckForOutsideChanges();
    EXPECT_EQ(base->GetResourceStamp(kCode, 1), stamp) << settled;
    // At once again, the file's time unchanged within the tick: still seen.
    outside(2);
    base->CheckForOutsideChanges();
    EXPECT_EQ(base->GetResourceStamp(kCode, 1), stamp) << settled;
  }
  // A commit of the base's own, then the others' again.
  settle();
  base->CheckForOutsideChanges();
  ASSERT_EQ(base->SetResource(kCode, 2, "b", 1), VE_OK);
  base->CheckForOutsideChanges();
  outside(5);
  base->CheckForOutsideChanges();
  EXPECT_EQ(base->GetResourceStamp(kCode, 1), stamp);
  sqlite3_close(other);

  // A file replaced under its name (a copy renamed over it) is read at the next look, and the
  // new file is the one looked at from then on: settled, not read again; written, read.
  settle();
  base->CheckForOutsideChanges();
  sLONG8 reads = base->CountOutsideChangeReads();
  const std::string copy = dir.File("copy.QZB");
  std::filesystem::copy_file(path, copy);
  ASSERT_EQ(::rename(copy.c_str(), path.c_str()), 0);
  settle();
  base->CheckForOutsideChanges();
  EXPECT_EQ(base->CountOutsideChangeReads(), reads + 1);
  base->CheckForOutsideChanges();
  EXPECT_EQ(base->CountOutsideChangeReads(), reads + 1);
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  outside(1);
  sqlite3_close(other);
  base->CheckForOutsideChanges();
  EXPECT_EQ(base->CountOutsideChangeReads(), reads + 2);
}

TEST(CDBQzBase, StructureEditsAndNames) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
  VRefPtr<CDBQzTable> table;
  ASSERT_EQ(base->CreateTable(Table("Orders", {Field("total", DB_REAL)}), nullptr, &table), VE_OK);
  struct NameCase {
    const char* name;
    sLONG tableError, fieldError;
  } names[] = {{"Lines", 0, 0},
               {"orders", kDBErr_DuplicateTableName, 0},
               {"TOTAL", 0, kDBErr_DuplicateFieldName},
               {"", kDBErr_InvalidTableName, kDBErr_InvalidFieldName},
               {"1st", kDBErr_InvalidTableName, kDBErr_InvalidFieldName},
               {"a;DROP TABLE t1", kDBErr_InvalidTableName, kDBErr_InvalidFieldName},
               {"with space", 0, 0},
               {"trailing ", kDBErr_InvalidTableName, kDBErr_InvalidFieldName},
               {"abcdefghijklmnopqrstuvwxyz123456", kDBErr_InvalidTableName, kDBErr_InvalidFieldName}};
  for (const NameCase& c : names) {
    EXPECT_EQ(base->CheckTableName(VString(c.name), nullptr), c.tableError ? MakeDBError(c.tableError) : VE_OK) << c.name;
    EXPECT_EQ(base->CheckFieldName(VString(c.name), table.Get(), nullptr), c.fieldError ? MakeDBError(c.fieldError) : VE_OK)
        << c.name;
  }
  EXPECT_EQ(base->CheckTableName(VString("ORDERS"), table.Get()), VE_OK);  // renaming a table to itself

  sLONG stamp = table->GetStamp(), baseStamp = base->GetStructureStamp();
  sWORD number = 0;
  ASSERT_EQ(table->AddField(Field("date", DB_TIME), nullptr, &number), VE_OK);
  EXPECT_EQ(number, 2);
  EXPECT_GT(table->GetStamp(), stamp);
  EXPECT_GT(base->GetStructureStamp(), baseStamp);
  ASSERT_EQ(table->DeleteField(1, nullptr), VE_OK);
  EXPECT_EQ(table->CountFields(), 2);
  EXPECT_FALSE(table->RetainField(1));
  ASSERT_EQ(table->AddField(Field("total", DB_LONG), nullptr, &number), VE_OK);
  EXPECT_EQ(number, 3);  // numbers are never given twice
  std::vector<sLONG> stamps = table->GetFieldStamps();
  ASSERT_EQ(stamps.size(), 3u);
  EXPECT_EQ(stamps[0], 0);

  VRefPtr<CDBQzField> date = table->RetainField(2);
  sLONG fieldStamp = date->GetStamp();
  VRefPtr<DBQzBag> extra = DBQzBag::New();
  extra->SetBool("visible", false);
  ASSERT_EQ(date->SetExtraProperties(extra.Get(), nullptr), VE_OK);
  EXPECT_GT(date->GetStamp(), fieldStamp);
  ASSERT_EQ(date->SetName(VString("when"), nullptr), VE_OK);
  ASSERT_EQ(table->SetName(VString("Order"), nullptr), VE_OK);
  ASSERT_EQ(base->Close(), VE_OK);

  base = OpenBase(dir.File("s.QZB"));
  table = base->RetainTable(1);
  EXPECT_EQ(table->GetName().ToUTF8(), "Order");
  EXPECT_EQ(table->FindField(VString("WHEN")), 2);
  EXPECT_FALSE(table->RetainField(1));
  bool visible = true;
  ASSERT_TRUE(table->RetainField(2)->RetainExtraProperties()->GetBool("visible", visible));
  EXPECT_FALSE(visible);
}

TEST(CDBQzBase, InformationBagsVerifyAndCompact) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
  ASSERT_EQ(base->CreateTable(PersonTable(), nullptr), VE_OK);
  VRefPtr<DBQzBag> info = DBQzBag::New();
  info->SetString("data_file_path", VString("/somewhere/s.QZD"));
  ASSERT_EQ(base->SetStructureInfo(*info), VE_OK);
  EXPECT_EQ(base->SetDataInfo(*info), MakeDBError(kDBErr_NoDataFile));
  ASSERT_EQ(base->CreateDataFile(dir.File("s.QZD")), VE_OK);
  VRefPtr<DBQzBag> journal = DBQzBag::New();
  journal->SetString("journal_uuid", VString("ABC"));
  ASSERT_EQ(base->SetDataInfo(*journal), VE_OK);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  VRefPtr<CDBQzTable> table = base->RetainTable(1);
  for (int i = 1; i <= 20; ++i) {
    std::vector<DBQzValue> v = PersonValues(i);
    AddRecord(*table, bc.Get(), {v[0], v[1]});
  }
  std::vector<std::string> problems;
  EXPECT_EQ(base->VerifyDataFile(problems), VE_OK);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(base->CompactDataFile(dir.File("compact.QZD")), VE_OK);
  EXPECT_EQ(base->CompactDataFile(dir.File("compact.QZD")), MakeDBError(kDBErr_CannotCreateFile));
  ASSERT_EQ(base->Close(), VE_OK);

  VError err;
  VRefPtr<DBQzBag> read = CDBQzManager::RetainManager()->ReadStructureInfo(dir.File("s.QZB"), err);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->Equals(*info));
  base = OpenBase(dir.File("s.QZB"));
  ASSERT_EQ(base->OpenDataFile(dir.File("compact.QZD"), true), VE_OK);
  EXPECT_TRUE(base->RetainDataInfo()->Equals(*journal));
  context = CDBQzManager::RetainManager()->NewContext();
  bc = context->RetainBaseContext(base.Get());
  EXPECT_EQ(base->RetainTable(1)->CountRecords(bc.Get()), 20);

  // A value of the wrong kind written behind the engine's back is reported.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("compact.QZD").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE t1 SET f2 = 'seven' WHERE rn = 4", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(base->VerifyDataFile(problems), MakeDBError(kDBErr_TableCheck));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "table 1 record 4 field 2: value of the wrong kind");
}

// Values given to a record take their field's form, the usual ones (integers for integer fields,
// texts for alpha fields) by a shorter way than the general conversion: both must keep the same
// value. Integers keep their field's width (the language's assignments rely on it), alpha texts at
// most the field's length (255 without one), never half a surrogate pair; a null is kept, or the
// empty value for a field that is never null.
TEST(CDBQzBase, ARecordKeepsEachValueInItsFieldsForm) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("forms.QZB"));
  DBQzFieldDefinition neverNullLong = Field("nl", DB_LONG), neverNullAlpha = Field("na", DB_STRING, 3);
  neverNullLong.neverNull = neverNullAlpha.neverNull = true;
  ASSERT_EQ(base->CreateTable(Table("Form", {Field("b", DB_BYTE), Field("w", DB_WORD), Field("l", DB_LONG),
                                             Field("l8", DB_LONG8), Field("a5", DB_STRING, 5), Field("a3", DB_STRING, 3),
                                             Field("free", DB_STRING), Field("t", DB_TEXT), Field("r", DB_REAL),
                                             neverNullLong, neverNullAlpha}),
                              nullptr),
            VE_OK);
  ASSERT_EQ(base->CreateDataFile(dir.File("forms.QZD")), VE_OK);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  VRefPtr<CDBQzTable> table = base->RetainTable(1);
  const sLONG8 kMin = std::numeric_limits<sLONG8>::min(), kMax = std::numeric_limits<sLONG8>::max();
  const std::string long300(300, 'x');
  // "ab" and a pair (U+1F600) that would be cut in its middle at 3 units.
  const VString pairAtLimit = VString(std::u16string_view(u"ab\U0001F600"));
  struct Case {
    sLONG field;
    DBQzValue given;
  } cases[] = {
      {1, Int(300)},  {1, Int(-1)},  {1, Int(kMin)},  {1, Int(kMax)},  {2, Int(70000)}, {2, Int(-32769)},
      {2, Int(kMin)}, {2, Int(kMax)}, {3, Int(0x1'0000'0005LL)}, {3, Int(-1)}, {3, Int(kMin)}, {3, Int(kMax)},
      {4, Int(kMin)}, {4, Int(kMax)}, {3, Str("42")}, {3, DBQzValue::FromReal(7.9)}, {3, DBQzValue()},
      {5, Str("abcde")}, {5, Str("abcdefgh")}, {5, Str("")}, {5, Str("ab   ")}, {6, Str("ab   ")},
      {5, Int(1234567)}, {6, DBQzValue::String(pairAtLimit)}, {5, DBQzValue::String(pairAtLimit)},
      {6, DBQzValue()}, {7, Str(long300.c_str())}, {8, Str(long300.c_str())}, {9, Int(3)},
      {10, DBQzValue()}, {10, Int(kMax)}, {11, DBQzValue()}, {11, Str("abcd")}, {9, DBQzValue::FromReal(-2.5)},
      {9, DBQzValue()},
  };
  for (const Case& c : cases) {
    VError err;
    VRefPtr<CDBQzRecord> record = table->NewRecord(bc.Get(), err);
    ASSERT_TRUE(record);
    VRefPtr<CDBQzField> field = table->RetainField(c.field);
    const DBQzFieldKind kind = field->GetKind();
    // What the general conversion makes of it, cut to an alpha field's length.
    DBQzValue expected;
    ASSERT_TRUE(c.given.ConvertTo(kind, expected)) << c.field;
    const sLONG limit = record->GetAlphaLimit(c.field);
    if (limit > 0 && expected.GetString().GetLength() > limit) {
      VString cut = expected.GetString();
      cut.Truncate(cut[limit - 1] >= 0xD800 && cut[limit - 1] <= 0xDBFF ? limit - 1 : limit);
      expected = DBQzValue::String(cut);
    }
    if (expected.IsNull() && field->IsNeverNull()) expected = DBQzValue::EmptyOfKind(kind);
    EXPECT_FALSE(record->IsFieldModified(c.field));
    ASSERT_EQ(record->SetFieldValue(c.field, c.given), VE_OK) << c.field;
    EXPECT_EQ(*record->GetFieldValue(c.field), expected) << c.field << " given " << c.given.GetText().ToUTF8();
    EXPECT_TRUE(record->IsFieldModified(c.field)) << c.field;
    // A value given to be taken over is stored the same, over the empty value and over the value
    // just stored.
    VRefPtr<CDBQzRecord> taking = table->NewRecord(bc.Get(), err);
    ASSERT_TRUE(taking);
    for (int round = 0; round < 2; ++round) {
      DBQzValue given = c.given;
      ASSERT_EQ(taking->SetFieldValue(c.field, std::move(given)), VE_OK) << c.field;
      EXPECT_EQ(*taking->GetFieldValue(c.field), expected) << c.field << " taken over";
      EXPECT_EQ(taking->GetFieldStamp(c.field), round + 1) << c.field;
    }
  }
  VError err;
  VRefPtr<CDBQzRecord> record = table->NewRecord(bc.Get(), err);
  // The shorter ways keep what the narrowing and the cut give.
  ASSERT_EQ(record->SetFieldValue(2, Int(70000)), VE_OK);
  EXPECT_EQ(*record->GetFieldValue(2), Int(4464));
  ASSERT_EQ(record->SetFieldValue(5, Str("abcdefgh")), VE_OK);
  EXPECT_EQ(*record->GetFieldValue(5), Str("abcde"));
  ASSERT_EQ(record->SetFieldValue(7, DBQzValue::String(pairAtLimit)), VE_OK);
  EXPECT_EQ(record->GetFieldValue(7)->GetString().GetLength(), 4);
  ASSERT_EQ(record->SetFieldValue(11, DBQzValue::String(pairAtLimit)), VE_OK);
  EXPECT_EQ(*record->GetFieldValue(11), Str("ab"));  // the pair whole or not at all
  EXPECT_EQ(record->SetFieldValue(12, Int(1)), MakeDBError(kDBErr_NoSuchField));
  EXPECT_EQ(record->GetAlphaLimit(5), 5);
  EXPECT_EQ(record->GetAlphaLimit(7), 255);
  EXPECT_EQ(record->GetAlphaLimit(8), 0);  // a text field is not cut
  EXPECT_EQ(record->GetAlphaLimit(3), 0);
  EXPECT_EQ(record->GetAlphaLimit(12), 0);
  ASSERT_EQ(record->Save(), VE_OK);
  VRefPtr<CDBQzRecord> read = table->LoadRecord(record->GetRecordNumber(), false, bc.Get(), err);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read->GetFieldValue(2), Int(4464));
  EXPECT_EQ(*read->GetFieldValue(11), Str("ab"));
  // The records before it share the values new records start from: none of their writes shows.
  VRefPtr<CDBQzRecord> fresh = table->NewRecord(bc.Get(), err);
  ASSERT_TRUE(fresh);
  for (sLONG f = 1; f <= 11; ++f) {
    EXPECT_EQ(*fresh->GetFieldValue(f), DBQzValue::EmptyOfKind(table->RetainField(f)->GetKind())) << f;
    EXPECT_FALSE(fresh->IsFieldModified(f)) << f;
  }
}

// Records held while fields are added to their table: a new one, one loaded before, and copies of
// them. Each gets the added fields with their empty values when it first reaches them (each
// addition once more), keeps the values it had, and writes and copies all of them.
TEST(CDBQzBase, RecordsHeldWhileFieldsAreAddedTakeThemAndKeepTheirValues) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("grow.QZB"));
  ASSERT_EQ(base->CreateTable(Table("Grow", {Field("name", DB_TEXT), Field("n", DB_LONG)}), nullptr), VE_OK);
  ASSERT_EQ(base->CreateDataFile(dir.File("grow.QZD")), VE_OK);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  VRefPtr<CDBQzTable> table = base->RetainTable(1);
  const std::string longText(400, 'q');
  const sLONG stored = AddRecord(*table, bc.Get(), {Str(longText.c_str()), Int(5)});
  VError err;
  VRefPtr<CDBQzRecord> fresh = table->NewRecord(bc.Get(), err);
  VRefPtr<CDBQzRecord> loaded = table->LoadRecord(stored, true, bc.Get(), err);
  ASSERT_TRUE(fresh && loaded);
  ASSERT_EQ(fresh->SetFieldValue(1, Str("before")), VE_OK);
  VRefPtr<CDBQzRecord> early = fresh->Clone();  // made before any field was added
  const struct {
    const char* name;
    DBQzFieldKind kind;
    DBQzValue value;
  } added[] = {{"t", DB_TEXT, Str("third")}, {"r", DB_REAL, DBQzValue::FromReal(2.5)},
               {"a", DB_STRING, Str("fifth")}, {"l", DB_LONG8, Int(1LL << 40)}};
  std::vector<DBQzValue> freshValues = {Str("before"), Int(0)}, loadedValues = {Str(longText.c_str()), Int(5)};
  for (const auto& field : added) {
    ASSERT_EQ(table->AddField(Field(field.name, field.kind), nullptr), VE_OK);
    const sLONG number = table->CountFields();
    for (CDBQzRecord* record : {fresh.Get(), loaded.Get()}) {
      ASSERT_TRUE(record->GetFieldValue(number)) << field.name;
      EXPECT_EQ(*record->GetFieldValue(number), DBQzValue::EmptyOfKind(field.kind)) << field.name;
      ASSERT_EQ(record->SetFieldValue(number, field.value), VE_OK) << field.name;
    }
    freshValues.push_back(field.value);
    loadedValues.push_back(field.value);
    EXPECT_EQ(ReadValues(*fresh), freshValues) << field.name;
    EXPECT_EQ(ReadValues(*loaded), loadedValues) << field.name;
  }
  EXPECT_EQ(ReadValues(*fresh->Clone()), freshValues);
  EXPECT_EQ(ReadValues(*loaded->CopyForPush()), loadedValues);
  // The copy made before the additions reads them as empty, its own value kept.
  EXPECT_EQ(*early->GetFieldValue(1), Str("before"));
  EXPECT_EQ(*early->GetFieldValue(6), DBQzValue::EmptyOfKind(DB_LONG8));
  ASSERT_EQ(fresh->Save(), VE_OK);
  ASSERT_EQ(loaded->Save(), VE_OK);
  for (auto [number, values] : {std::pair{fresh->GetRecordNumber(), freshValues}, {stored, loadedValues}}) {
    VRefPtr<CDBQzRecord> read = table->LoadRecord(number, false, bc.Get(), err);
    ASSERT_TRUE(read) << number;
    EXPECT_EQ(ReadValues(*read), values) << number;
  }
}

// A record is the last holder of its table, its context and their base: a record of the table's
// own base's context (which keeps the base, and so the table), a stand-in without a context and
// one in a context of another base (which hold the table themselves). Each still reads its table
// and values, and copies of it too; under the sanitizers nothing is read after it was freed.
TEST(CDBQzBase, ARecordOutlivesEveryOtherHolderOfItsTableAndContext) {
  TempDir dir;
  enum Holder { kOwnContext, kNoContext, kOtherBaseContext };
  for (Holder holder : {kOwnContext, kNoContext, kOtherBaseContext}) {
    VRefPtr<CDBQzRecord> record;
    {
      const std::string name = "last" + std::to_string(int(holder));
      VRefPtr<CDBQzBase> base = CreateBase(dir.File(name + ".QZB"));
      ASSERT_EQ(base->CreateTable(Table("Last", {Field("name", DB_TEXT), Field("n", DB_LONG)}), nullptr), VE_OK);
      ASSERT_EQ(base->CreateDataFile(dir.File(name + ".QZD")), VE_OK);
      VRefPtr<CDBQzBase> other = CreateBase(dir.File(name + "-other.QZB"));
      VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
      VRefPtr<CDBQzTable> table = base->RetainTable(1);
      VError err;
      if (holder == kOwnContext) {
        record = table->NewRecord(context->RetainBaseContext(base.Get()).Get(), err);
      } else {
        VRefPtr<CDBQzBaseContext> bc = holder == kNoContext ? nullptr : context->RetainBaseContext(other.Get());
        record = CDBQzRecord::NewRemote(table.Get(), bc.Get(), CDBQzRecord::kNewRecordNumber, false);
      }
      ASSERT_TRUE(record) << holder;
      ASSERT_EQ(record->SetFieldValue(1, Str("kept")), VE_OK);
    }
    ASSERT_TRUE(record->GetTable()) << holder;
    EXPECT_EQ(record->GetTable()->GetNumber(), 1) << holder;
    EXPECT_EQ(record->GetTable()->GetName(), VString("Last")) << holder;
    EXPECT_EQ(ReadValues(*record), (std::vector<DBQzValue>{Str("kept"), Int(0)})) << holder;
    VRefPtr<CDBQzRecord> copy = record->Clone();
    record = nullptr;
    EXPECT_EQ(ReadValues(*copy), (std::vector<DBQzValue>{Str("kept"), Int(0)})) << holder;
  }
}

// The records made in a context hold it with one reference between them, the first taking it and
// the last giving it back: a context whose owners are gone lives on for its records, pending lock
// and transaction included, until the last of them goes, in whatever order they go.
TEST(CDBQzBase, TheRecordsOfAContextHoldItTogetherUntilTheLastGoes) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("held.QZB"));
  ASSERT_EQ(base->CreateTable(Table("Held", {Field("name", DB_TEXT), Field("n", DB_LONG)}), nullptr), VE_OK);
  ASSERT_EQ(base->CreateDataFile(dir.File("held.QZD")), VE_OK);
  VRefPtr<CDBQzTable> table = base->RetainTable(1);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  AddRecord(*table, context->RetainBaseContext(base.Get()).Get(), {Str("stored"), Int(1)});
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  const sLONG unheld = bc->GetRefCount();
  VError err;
  VRefPtr<CDBQzRecord> fresh = table->NewRecord(bc.Get(), err), saved = table->NewRecord(bc.Get(), err);
  VRefPtr<CDBQzRecord> loaded = table->LoadRecord(1, true, bc.Get(), err);
  ASSERT_TRUE(fresh && saved && loaded);
  EXPECT_EQ(bc->GetRefCount(), unheld + 1);
  ASSERT_EQ(bc->StartTransaction(), VE_OK);
  ASSERT_EQ(saved->SetFieldValue(1, Str("pending")), VE_OK);
  ASSERT_EQ(saved->Save(), VE_OK);
  VRefPtr<CDBQzRecord> pushed = saved->CopyForPush(), copy = loaded->Clone();
  EXPECT_EQ(bc->GetRefCount(), unheld + 1);

  CDBQzBaseContext* held = bc.Get();
  bc = nullptr;
  context = nullptr;
  std::vector<VRefPtr<CDBQzRecord>> records{loaded, saved, fresh, copy, pushed};
  loaded = saved = fresh = copy = pushed = nullptr;
  for (size_t i = 0; i < records.size(); ++i) {
    for (size_t j = i; j < records.size(); ++j) {
      EXPECT_EQ(records[j]->GetContext(), held);
      EXPECT_EQ(records[j]->GetContext()->GetTransactionLevel(), 1) << j;
    }
    records[i] = nullptr;
  }
  // The last record ended the context, and its transaction with it; the lock it held is free.
  VRefPtr<CDBQzContext> after = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> other = after->RetainBaseContext(base.Get());
  EXPECT_EQ(table->CountRecords(other.Get()), 1);
  VRefPtr<CDBQzRecord> again = table->LoadRecord(1, true, other.Get(), err);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->IsReadOnly());
}

// A number or a scalar written over a value of any kind is that number or scalar alone, as if
// assigned a new value: no text or bytes of the old value stay behind.
TEST(DBQzValueAssign, ANumberOrScalarOverAnyValueIsTheNewValueAlone) {
  const DBQzValue olds[] = {DBQzValue(), Str("some text"), DBQzValue::Bytes({1, 2, 3}), DBQzValue::FromReal(1.5),
                            Int(-9), DBQzValue::Date(DBQzDate{2024, 2, 29, 5}), DBQzValue::Boolean(true)};
  const DBQzValue scalars[] = {DBQzValue(), Int(42), DBQzValue::FromReal(-0.25), DBQzValue::Boolean(false),
                               DBQzValue::Date(DBQzDate{1999, 12, 31, 86399999}), DBQzValue::Duration(3600000)};
  for (const DBQzValue& old : olds) {
    DBQzValue v = old;
    v.AssignInteger(7);
    EXPECT_EQ(v, Int(7)) << old.GetText().ToUTF8();
    EXPECT_TRUE(v.GetString().IsEmpty());
    EXPECT_TRUE(v.GetBytes().empty());
    EXPECT_EQ(v.GetReal(), 7.0);
    for (const DBQzValue& scalar : scalars) {
      DBQzValue w = old;
      w.AssignScalar(scalar);
      EXPECT_EQ(w, scalar) << old.GetText().ToUTF8() << " <- " << scalar.GetText().ToUTF8();
      EXPECT_EQ(w.GetText(), scalar.GetText());
      EXPECT_TRUE(w.GetBytes().empty());
    }
  }
  // A text given to be taken over makes the same value.
  VString text("a text taken over");
  DBQzValue taken = DBQzValue::String(std::move(text));
  EXPECT_EQ(taken, Str("a text taken over"));
}

// Values of every kind copied and moved over values of every kind (text over number, number over
// text, text over text, bytes over text and over bytes) are the value given, text and bytes
// alike; the value moved from is still a value that can be assigned and dropped.
TEST(DBQzValueAssign, ValuesOfEveryKindCopiedAndMovedOverEachOther) {
  const DBQzValue values[] = {DBQzValue(),       Str("a text of some length"), Str(""), DBQzValue::Bytes({4, 5}),
                              Int(12),           DBQzValue::FromReal(0.5),     DBQzValue::EmptyOfKind(DB_STRING),
                              DBQzValue::EmptyOfKind(DB_TEXT), DBQzValue::EmptyOfKind(DB_LONG),
                              DBQzValue::Bytes(std::vector<uBYTE>(300, 7)), DBQzValue::EmptyOfKind(DB_UUID),
                              DBQzValue::EmptyOfKind(DB_BLOB)};
  for (const DBQzValue& a : values) {
    for (const DBQzValue& b : values) {
      DBQzValue copied = a;
      copied = b;
      EXPECT_EQ(copied, b);
      EXPECT_EQ(copied.GetString(), b.GetString());
      EXPECT_EQ(copied.GetText(), b.GetText());
      EXPECT_EQ(copied.GetBytes(), b.GetBytes());
      DBQzValue moved = a, source = b;
      moved = std::move(source);
      EXPECT_EQ(moved, b);
      EXPECT_EQ(moved.GetString(), b.GetString());
      EXPECT_EQ(moved.GetBytes(), b.GetBytes());
      source = a;
      EXPECT_EQ(source, a);
      DBQzValue made(std::move(moved));
      EXPECT_EQ(made, b);
      const DBQzValue& same = made;
      made = same;
      EXPECT_EQ(made, b);
    }
  }
  EXPECT_EQ(DBQzValue::EmptyOfKind(DB_STRING).GetKind(), DBQzValue::kString);
  EXPECT_TRUE(Int(3).GetString().IsEmpty());
  EXPECT_TRUE(Str("x").GetBytes().empty());
  EXPECT_EQ(DBQzValue::EmptyOfKind(DB_UUID).GetBytes(), std::vector<uBYTE>(16, 0));
  EXPECT_EQ(DBQzValue::EmptyOfKind(DB_BLOB).GetKind(), DBQzValue::kBytes);
}

// The data tables of a data file as it holds them: each with the records that can be read and
// the structure's table whose fields take its columns; one the structure has no table for is
// described apart. The analysis is kept until released, from any base of the structure.
TEST(CDBQzBase, TheDataTablesOfAFileAreAnalysedAndKeptUntilReleased) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
  for (const char* name : {"A", "B"}) ASSERT_EQ(base->CreateTable(Table(name, {Field("x", DB_LONG)}), nullptr), VE_OK);
  ASSERT_EQ(base->CreateDataFile(dir.File("s.QZD")), VE_OK);
  {
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    for (int i = 0; i < 3; ++i) AddRecord(*base->RetainTable(1), bc.Get(), {Int(i)});
  }
  ASSERT_EQ(base->CloseDataFile(), VE_OK);
  ASSERT_NO_FATAL_FAILURE(ExecOnFile(dir.File("s.QZD"),
                                     "CREATE TABLE t9(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1, f1, f2);"
                                     "INSERT INTO t9(rn, f1, f2) VALUES(4, 1, 'a'), (8, 2, 'b');"
                                     // No table of ours: a number too long for one.
                                     "CREATE TABLE t99999999999(rn INTEGER PRIMARY KEY, f1); INSERT INTO t99999999999 VALUES(1, 1);"
                                     // Nor one whose number is written otherwise than ours: not "t7".
                                     "CREATE TABLE t007(rn INTEGER PRIMARY KEY, f01); INSERT INTO t007 VALUES(1, 1)"));

  VValueBag bag;
  sLONG handle = 0;
  ASSERT_EQ(base->AnalyseDataTables(dir.File("s.QZD"), bag, handle), VE_OK);
  EXPECT_GT(handle, 0);
  struct Row {
    sLONG datatable, table, records;
    std::string name;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  for (VIndex i = 1; i <= bag.GetElementsCount(VString("datatable")); ++i) {
    const VValueBag* e = bag.GetElement(VString("datatable"), i);
    Row r{};
    VString name;
    e->GetLong(VString("datatable_num"), r.datatable);
    e->GetLong(VString("table_num"), r.table);
    e->GetLong(VString("records_count"), r.records);
    e->GetString(VString("table_name"), name);
    r.name = name.ToUTF8();
    rows.push_back(r);
  }
  EXPECT_EQ(rows, (std::vector<Row>{{1, 1, 3, "A"}, {2, 2, 0, "B"}, {9, -1, 2, ""}}));
  ASSERT_EQ(bag.GetElementsCount(VString("missing_datatable")), 1);
  const VValueBag* missing = bag.GetElement(VString("missing_datatable"), 1);
  sLONG number = 0, records = 0;
  missing->GetLong(VString("datatable_num"), number);
  missing->GetLong(VString("records_count"), records);
  EXPECT_EQ(number, 9);
  EXPECT_EQ(records, 2);
  EXPECT_EQ(missing->GetElementsCount(VString("field")), 2);

  // Told how far it went, to the end; stopped, it keeps nothing.
  std::vector<std::pair<sLONG8, sLONG8>> told;
  VValueBag followed;
  sLONG second = 0;
  ASSERT_EQ(base->AnalyseDataTables(dir.File("s.QZD"), followed, second, [&](sLONG8 current, sLONG8 total) {
    told.emplace_back(current, total);
    return true;
  }), VE_OK);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().first, told.back().second);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(base->ReleaseDataTableMatching(second), VE_OK);
  VValueBag stopped;
  sLONG stoppedHandle = 5;
  EXPECT_EQ(base->AnalyseDataTables(dir.File("s.QZD"), stopped, stoppedHandle, [](sLONG8, sLONG8) { return false; }),
            MakeDBError(kDBErr_Interrupted));
  EXPECT_EQ(stoppedHandle, 0);
  EXPECT_EQ(stopped.GetElementsCount(VString("datatable")), 0);

  std::vector<DBQzDataTable> kept;
  ASSERT_TRUE(DBQzGetDataTableAnalysis(handle, base->GetUUID().ToText(), kept));
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[2].fields, (std::vector<sLONG>{1, 2}));
  EXPECT_FALSE(DBQzGetDataTableAnalysis(handle, DBQzUUID::Generate().ToText(), kept));
  ASSERT_EQ(base->Close(), VE_OK);
  // Released from another opening of the structure, once.
  VRefPtr<CDBQzBase> again = OpenBase(dir.File("s.QZB"), false);
  EXPECT_EQ(again->ReleaseDataTableMatching(handle), VE_OK);
  EXPECT_EQ(again->ReleaseDataTableMatching(handle), MakeDBError(kDBErr_InvalidArgument));
  EXPECT_FALSE(DBQzGetDataTableAnalysis(handle, again->GetUUID().ToText(), kept));
  // What is no database gives no analysis.
  std::ofstream(dir.File("junk.QZD"), std::ios::binary) << std::string(4096, 'x');
  VValueBag none;
  sLONG noHandle = 7;
  EXPECT_NE(again->AnalyseDataTables(dir.File("junk.QZD"), none, noHandle), VE_OK);
  EXPECT_EQ(noHandle, 0);
  EXPECT_EQ(none.GetElementsCount(VString("datatable")), 0);
}

// A table one of whose fields was deleted keeps that column in its data table: the data table
// still belongs to the table, so its records are recovered there by default.
TEST(CDBQzBase, ADataTableWhoseFieldWasDeletedStillBelongsToItsTable) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
  ASSERT_EQ(base->CreateTable(Table("A", {Field("x", DB_LONG), Field("y", DB_LONG)}), nullptr), VE_OK);
  ASSERT_EQ(base->CreateDataFile(dir.File("s.QZD")), VE_OK);
  {
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    for (int i = 0; i < 2; ++i) AddRecord(*base->RetainTable(1), bc.Get(), {Int(i), Int(i)});
  }
  ASSERT_EQ(base->RetainTable(1)->DeleteField(2, nullptr), VE_OK);
  ASSERT_EQ(base->CloseDataFile(), VE_OK);
  VValueBag bag;
  sLONG handle = 0;
  ASSERT_EQ(base->AnalyseDataTables(dir.File("s.QZD"), bag, handle), VE_OK);
  ASSERT_EQ(bag.GetElementsCount(VString("datatable")), 1);
  const VValueBag* found = bag.GetElement(VString("datatable"), 1);
  sLONG table = 0, records = 0;
  VString name;
  found->GetLong(VString("table_num"), table);
  found->GetLong(VString("records_count"), records);
  found->GetString(VString("table_name"), name);
  EXPECT_EQ(table, 1);
  EXPECT_EQ(records, 2);
  EXPECT_EQ(name.ToUTF8(), "A");
  EXPECT_EQ(bag.GetElementsCount(VString("missing_datatable")), 0);
  EXPECT_EQ(base->ReleaseDataTableMatching(handle), VE_OK);
  ASSERT_EQ(base->Close(), VE_OK);
}

// Record numbers near the largest a file can hold: the progress of a thousand records is told
// without overflowing, and records that cannot be read up to the largest number end the search
// for readable ones past them instead of counting beyond it.
TEST(CDBQzBase, UnreadableRecordsAtTheLargestNumberEndTheAnalysisOfTheirTable) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
  ASSERT_EQ(base->CreateTable(Table("A", {Field("x", DB_LONG)}), nullptr), VE_OK);
  ASSERT_EQ(base->CreateDataFile(dir.File("s.QZD")), VE_OK);
  ASSERT_EQ(base->CloseDataFile(), VE_OK);
  // The computed column fails on the last record only, as a damaged record fails to read.
  ASSERT_NO_FATAL_FAILURE(ExecOnFile(dir.File("s.QZD"),
                                     "CREATE TABLE t5(rn INTEGER PRIMARY KEY, f1);"
                                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 998)"
                                     " INSERT INTO t5 SELECT 100000000000000000 + i, 1 FROM n;"
                                     "INSERT INTO t5 VALUES(9223372036854775802, 1), (9223372036854775807, -9223372036854775808);"
                                     "PRAGMA writable_schema = ON;"
                                     "UPDATE sqlite_master SET sql = 'CREATE TABLE t5(rn INTEGER PRIMARY KEY, f1, f2 AS (abs(f1)))'"
                                     " WHERE name = 't5'"));
  VValueBag bag;
  sLONG handle = 0;
  ASSERT_EQ(base->AnalyseDataTables(dir.File("s.QZD"), bag, handle), VE_OK);
  ASSERT_EQ(bag.GetElementsCount(VString("datatable")), 2);
  const VValueBag* found = bag.GetElement(VString("datatable"), 2);
  sLONG number = 0, records = 0;
  found->GetLong(VString("datatable_num"), number);
  found->GetLong(VString("records_count"), records);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(records, 1000);
  EXPECT_EQ(base->ReleaseDataTableMatching(handle), VE_OK);
  ASSERT_EQ(base->Close(), VE_OK);
}

// A damaged tree answers numbers out of order (here 0 after 5, which the bound should have kept
// away) before the read fails: the walk still moves forward, delivers each number once and ends.
TEST(DBQzWalkReadableRecords, NumbersOutOfOrderFromADamagedTableDoNotTurnTheWalkBack) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  // Rows in this order, unsorted; reading record 7 fails as a damaged record does.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(rn); INSERT INTO t VALUES (5), (0), (7), (9)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* rows = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT rn, CASE WHEN rn = 7 THEN abs(-9223372036854775808) END FROM t"
                               " WHERE rn > ?1 OR rn = 0",
                               -1, &rows, nullptr),
            SQLITE_OK);
  std::vector<sLONG8> records;
  std::vector<std::pair<sLONG8, sLONG8>> gaps;
  // The bound on deliveries only keeps a walk that turns back from running for ever.
  const bool ended = DBQzWalkReadableRecords(
      rows, 0, 1 << 20,
      [&](sLONG8 number, sqlite3_stmt*) {
        records.push_back(number);
        return records.size() < 100;
      },
      [&](sLONG8 after, sLONG8 upTo) {
        gaps.emplace_back(after, upTo);
        return gaps.size() < 100;
      });
  sqlite3_finalize(rows);
  sqlite3_close(db);
  EXPECT_TRUE(ended);
  EXPECT_EQ(records, (std::vector<sLONG8>{5, 9}));
  EXPECT_EQ(gaps, (std::vector<std::pair<sLONG8, sLONG8>>{{5, 6}, {6, 7}}));
}

// Data table and column names give back their numbers only when written as the engine writes
// them, so two names never mean one table.
TEST(DataTableNames, GiveTheirNumberOnlyWhenWrittenAsOurs) {
  const std::pair<const char*, sLONG> tables[] = {{"t7", 7},   {"t12", 12}, {"t2147483647", 2147483647},
                                                  {"t007", 0}, {"t+7", 0},  {"t-7", 0},
                                                  {"t0", 0},   {"t", 0},    {"t99999999999", 0},
                                                  {"T7", 0},   {"t7 ", 0},  {"f7", 0}};
  for (const auto& [name, number] : tables) EXPECT_EQ(DataTableNumber(name), number) << name;
  EXPECT_EQ(DataColumnNumber("f3"), 3);
  EXPECT_EQ(DataColumnNumber("f03"), 0);
  EXPECT_EQ(DataColumnNumber("t3"), 0);
}

namespace {

// A structure of one table under a fixed base UUID, so that any number of them share a data file.
VRefPtr<CDBQzBase> NumberedStructure(const std::string& path, const char* tableName,
                                     const std::vector<DBQzFieldDefinition>& fields, const DBQzUUID& tableUUID = DBQzUUID()) {
  DBQzBaseOptions options;
  DBQzUUID::FromText("5A1E0C0DE0000000000000000000B175", options.uuid);
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase(path, options, err);
  EXPECT_EQ(err, VE_OK);
  DBQzTableDefinition table = Table(tableName, fields);
  table.uuid = tableUUID;
  EXPECT_EQ(base->CreateTable(table, nullptr), VE_OK);
  return base;
}

DBQzFieldDefinition NumberedField(const char* name, DBQzFieldKind kind, sLONG number, const char* uuid = nullptr) {
  DBQzFieldDefinition f = Field(name, kind);
  f.number = number;
  if (uuid) DBQzUUID::FromText(uuid, f.uuid);
  return f;
}

}  // namespace

TEST(CDBQzBase, ADataFileIsRefusedByAStructureWhoseNumbersNameOtherFields) {
  TempDir dir;
  const char* titleUUID = "11111111111111111111111111111111";
  DBQzUUID bookUUID;
  DBQzUUID::FromText("22222222222222222222222222222222", bookUUID);
  {
    VRefPtr<CDBQzBase> base = NumberedStructure(dir.File("v1.QZB"), "Book",
        {NumberedField("title", DB_STRING, 1, titleUUID), NumberedField("author", DB_STRING, 2),
         NumberedField("available", DB_BOOLEAN, 3)}, bookUUID);
    ASSERT_EQ(base->CreateDataFile(dir.File("lib.QZD")), VE_OK);
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    AddRecord(*base->RetainTable(1), bc.Get(), {Str("Dune"), Str("Herbert"), DBQzValue::Boolean(true)});
    bc = nullptr;
    base->Close();
  }
  struct Case {
    const char* name;
    const char* table;
    DBQzUUID tableUUID;
    std::vector<DBQzFieldDefinition> fields;
    const char* problem;  // null: opens
  } cases[] = {
      // Built again, new UUIDs: the names say the fields are the same.
      {"same fields", "Book", DBQzUUID(),
       {NumberedField("title", DB_STRING, 1), NumberedField("author", DB_STRING, 2), NumberedField("available", DB_BOOLEAN, 3)},
       nullptr},
      {"swapped", "Book", DBQzUUID(),
       {NumberedField("author", DB_STRING, 1), NumberedField("title", DB_STRING, 2), NumberedField("available", DB_BOOLEAN, 3)},
       "field 1 \"author\" (type 10, Alpha) of table 1 \"Book\" is \"title\" (type 10, Alpha) in the data file"},
      {"a field's number given to the next", "Book", DBQzUUID(),
       {NumberedField("title", DB_STRING, 1), NumberedField("available", DB_BOOLEAN, 2)},
       "field 2 \"available\" (type 1, Boolean) of table 1 \"Book\" is \"author\" (type 10, Alpha) in the data file"},
      {"another kind", "Book", DBQzUUID(),
       {NumberedField("title", DB_STRING, 1), NumberedField("author", DB_LONG, 2), NumberedField("available", DB_BOOLEAN, 3)},
       "field 2 \"author\" (type 4, Long Integer) of table 1 \"Book\" is \"author\" (type 10, Alpha) in the data file"},
      {"another table", "Member", DBQzUUID(), {NumberedField("title", DB_STRING, 1)},
       "table 1 \"Member\" is \"Book\" in the data file"},
      // The field keeps its UUID when renamed, the table too.
      {"renamed", "Books", bookUUID,
       {NumberedField("name", DB_STRING, 1, titleUUID), NumberedField("author", DB_STRING, 2)}, nullptr},
      // A field that went leaves its values unread; a new one takes a new number.
      {"removed and added", "Book", DBQzUUID(),
       {NumberedField("title", DB_STRING, 1), NumberedField("available", DB_BOOLEAN, 3), NumberedField("isbn", DB_STRING, 4)},
       nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string structure = dir.File("s" + std::to_string(++n) + ".QZB");
    VRefPtr<CDBQzBase> base = NumberedStructure(structure, c.table, c.fields, c.tableUUID);
    // Each case on a copy of the file as the first structure left it.
    const std::string data = dir.File("lib" + std::to_string(n) + ".QZD");
    std::filesystem::copy_file(dir.File("lib.QZD"), data);
    const FileState before = StateOf(data);
    // For writing first: a read-only open does not add the columns of new fields.
    for (bool writable : {true, false}) {
      const VError err = base->OpenDataFile(data, writable);
      if (c.problem) {
        EXPECT_EQ(err, MakeDBError(kDBErr_FieldsDoNotMatch)) << c.name;
        EXPECT_EQ(base->GetDataOpenProblem(), c.problem) << c.name;
        EXPECT_FALSE(base->HasDataFile());
        EXPECT_TRUE(StateOf(data) == before) << c.name;
        continue;
      }
      ASSERT_EQ(err, VE_OK) << c.name;
      EXPECT_EQ(base->GetDataOpenProblem(), "");
      VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
      VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
      VError loadErr;
      VRefPtr<CDBQzRecord> record = base->RetainTable(1)->LoadRecord(1, false, bc.Get(), loadErr);
      ASSERT_TRUE(record) << c.name << " " << GetDBErrorText(ErrorCode(loadErr));
      EXPECT_EQ(*record->GetFieldValue(1), Str("Dune")) << c.name;
      bc = nullptr;
      base->CloseDataFile();
    }
    base->Close();
  }
  // The renaming was recorded: the old names are no longer what the file says.
  sqlite3* db = nullptr;
  sqlite3_open_v2(dir.File("lib6.QZD").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::vector<std::string> rows;
  EachRow(db, "SELECT tbl, fld, name, kind FROM qz_fieldmap ORDER BY tbl, fld", [&](sqlite3_stmt* s) {
    rows.push_back(std::to_string(sqlite3_column_int(s, 0)) + "." + std::to_string(sqlite3_column_int(s, 1)) + " " +
                   reinterpret_cast<const char*>(sqlite3_column_text(s, 2)) + " " + std::to_string(sqlite3_column_int(s, 3)));
  });
  sqlite3_close(db);
  EXPECT_EQ(rows, (std::vector<std::string>{"1.0 Books 0", "1.1 name 10", "1.2 author 10", "1.3 available 1"}));
}

TEST(CDBQzBase, ADataFileWrittenBeforeItsNumbersWereRecordedOpensAndRecordsThem) {
  TempDir dir;
  {
    VRefPtr<CDBQzBase> base = NumberedStructure(dir.File("v1.QZB"), "Book",
        {NumberedField("title", DB_STRING, 1), NumberedField("author", DB_STRING, 2)});
    ASSERT_EQ(base->CreateDataFile(dir.File("lib.QZD")), VE_OK);
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    AddRecord(*base->RetainTable(1), bc.Get(), {Str("Dune"), Str("Herbert")});
    bc = nullptr;
    base->Close();
  }
  // As the files of earlier versions are: no record of the numbers.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("lib.QZD").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE qz_fieldmap", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  VRefPtr<CDBQzBase> base = OpenBase(dir.File("v1.QZB"), false);
  ASSERT_EQ(base->OpenDataFile(dir.File("lib.QZD"), false), VE_OK);
  base->CloseDataFile();
  ASSERT_EQ(base->OpenDataFile(dir.File("lib.QZD"), true), VE_OK);
  base->CloseDataFile();
  base->Close();
  VRefPtr<CDBQzBase> swapped = NumberedStructure(dir.File("v2.QZB"), "Book",
      {NumberedField("author", DB_STRING, 1), NumberedField("title", DB_STRING, 2)});
  EXPECT_EQ(swapped->OpenDataFile(dir.File("lib.QZD"), true), MakeDBError(kDBErr_FieldsDoNotMatch));
}

TEST(CDBQzBase, NumbersOfDeletedAndRetiredFieldsAndTablesAreNeverGivenAgain) {
  TempDir dir;
  {
    VRefPtr<CDBQzBase> base = CreateBase(dir.File("s.QZB"));
    ASSERT_EQ(base->CreateTable(Table("T", {Field("a", DB_LONG), Field("b", DB_LONG), Field("c", DB_LONG)}), nullptr), VE_OK);
    VRefPtr<CDBQzTable> table = base->RetainTable(1);
    ASSERT_EQ(table->DeleteField(2, nullptr), VE_OK);
    EXPECT_EQ(table->AddField(NumberedField("b2", DB_LONG, 2), nullptr), MakeDBError(kDBErr_InvalidArgument));
    ASSERT_EQ(table->RetireFieldNumber(5), VE_OK);
    EXPECT_EQ(table->RetireFieldNumber(1), MakeDBError(kDBErr_InvalidArgument));  // a field has it
    sWORD number = 0;
    ASSERT_EQ(table->AddField(Field("d", DB_LONG), nullptr, &number), VE_OK);
    EXPECT_EQ(number, 6);
    ASSERT_EQ(base->RetireTableNumber(2), VE_OK);
    EXPECT_EQ(base->RetireTableNumber(1), MakeDBError(kDBErr_InvalidArgument));
    base->Close();
  }
  VRefPtr<CDBQzBase> base = OpenBase(dir.File("s.QZB"));
  VRefPtr<CDBQzTable> table = base->RetainTable(1);
  EXPECT_EQ(table->GetRetiredFieldNumbers(), (std::vector<sLONG>{2, 5}));
  EXPECT_EQ(table->AddField(NumberedField("b2", DB_LONG, 2), nullptr), MakeDBError(kDBErr_InvalidArgument));
  EXPECT_EQ(table->AddField(NumberedField("e", DB_LONG, 5), nullptr), MakeDBError(kDBErr_InvalidArgument));
  // A lower number no field ever had is free.
  ASSERT_EQ(base->CreateTable(Table("U", {NumberedField("z", DB_LONG, 3), NumberedField("x", DB_LONG, 1)}), nullptr), VE_OK);
  EXPECT_FALSE(base->RetainTable(2));
  VRefPtr<CDBQzTable> u = base->RetainTable(3);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->GetName().ToUTF8(), "U");
  EXPECT_EQ(u->FindField(VString("x")), 1);
  EXPECT_EQ(u->FindField(VString("z")), 3);
}
