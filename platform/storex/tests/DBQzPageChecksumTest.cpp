// Page checksums: a new data file carries them, a byte changed on the disk is found by the check
// of the file and by the read that meets it, the write-ahead log stays recoverable, and a data
// file made without them is read as before.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

#include "platform/storex/DBQzPageChecksum.h"
#include "platform/storex/DBQzSQLite.h"
#include "platform/storex/tests/StorexTestSupport.h"

using namespace nexa;
using namespace storex_test;

namespace {

// SQLite's process settings, made as program start makes them, before any test opens a data file.
const bool kSQLiteConfigured = (DBQzConfigureSQLite(), true);

std::vector<uBYTE> PageFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uBYTE>(std::istreambuf_iterator<char>(in), {});
}

void WritePageFile(const std::string& path, const std::vector<uBYTE>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

std::vector<uBYTE> PageMarker(sLONG8 n) {
  std::string text = "record-marker-" + std::to_string(n) + "-end";
  return std::vector<uBYTE>(text.begin(), text.end());
}

// What the check of a closed data file finds, and what it says of one damaged page.
std::vector<std::string> CheckedProblems(const std::string& path) {
  std::vector<std::string> problems;
  EXPECT_EQ(DBQzCheckPageChecksums(path, problems, nullptr), VE_OK);
  return problems;
}
std::vector<std::string> OneDamagedPage(size_t page, size_t pageSize) {
  return {"page " + std::to_string(page) + " at offset " + std::to_string((page - 1) * pageSize) + ": its checksum differs"};
}

struct PageData {
  TempDir dir;
  std::string structure = dir.File("p.QZB"), data = dir.File("p.QZD");
  VRefPtr<CDBQzBase> base;

  PageData() {
    base = CreateBase(structure);
    EXPECT_EQ(base->CreateTable(Table("Doc", {Field("n", DB_LONG8), Field("mark", DB_BLOB)}), nullptr), VE_OK);
    EXPECT_EQ(base->CreateDataFile(data), VE_OK);
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    VRefPtr<CDBQzTable> table = base->RetainTable(1);
    for (sLONG8 n = 1; n <= 300; ++n) AddRecord(*table, bc.Get(), {Int(n), DBQzValue::Bytes(PageMarker(n))});
    bc = nullptr;
    base->Close();
    base = nullptr;
  }
};

}  // namespace

TEST(DBQzPageChecksum, ANewDataFileCarriesThemAndChecksClean) {
  PageData d;
  std::vector<uBYTE> bytes = PageFileBytes(d.data);
  ASSERT_GT(bytes.size(), 4096u);
  EXPECT_EQ(bytes[20], kDBQzPageReserve);
  std::vector<std::string> problems;
  bool checked = false;
  ASSERT_EQ(DBQzCheckPageChecksums(d.data, problems, &checked), VE_OK);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(DBQzPageChecksum, AByteChangedInARecordIsFoundByTheCheckAndByTheRead) {
  // A byte changed inside a record ("record" becomes "recnrd": SQLite's own check sees nothing),
  // and the record's page zeroed, as a lost write or a zeroed sector leaves it.
  for (bool zeroed : {false, true}) {
    SCOPED_TRACE(zeroed ? "page zeroed" : "byte changed");
    PageData d;
    std::vector<uBYTE> bytes = PageFileBytes(d.data);
    std::vector<uBYTE> mark = PageMarker(217);
    auto at = std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end());
    ASSERT_NE(at, bytes.end());
    const size_t offset = size_t(at - bytes.begin()) + 3;
    const int pageSize = int(bytes[16]) << 8 | bytes[17];
    const sLONG8 page = sLONG8(offset / size_t(pageSize)) + 1;
    if (zeroed)
      std::fill_n(bytes.begin() + std::ptrdiff_t((page - 1) * pageSize), pageSize, uBYTE(0));
    else
      bytes[offset] ^= 0x01;
    WritePageFile(d.data, bytes);

    EXPECT_EQ(CheckedProblems(d.data), OneDamagedPage(size_t(page), size_t(pageSize)));

    VRefPtr<CDBQzBase> base = OpenBase(d.structure);
    ASSERT_EQ(base->OpenDataFile(d.data, true), VE_OK);
    std::vector<std::string> found;
    EXPECT_NE(base->VerifyDataFile(found), VE_OK);
    EXPECT_FALSE(found.empty());
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    VRefPtr<CDBQzTable> table = base->RetainTable(1);
    // The record on the damaged page is an engine error, never a record with other bytes.
    VError err = VE_OK;
    bool wrong = false;
    for (sLONG rn = 0; rn < 300 && err == VE_OK; ++rn) {
      VRefPtr<CDBQzRecord> record = table->LoadRecord(rn, false, bc.Get(), err);
      if (record && record->GetFieldValue(2)->GetBytes() != PageMarker(record->GetFieldValue(1)->GetInteger())) wrong = true;
    }
    EXPECT_FALSE(wrong);
    EXPECT_EQ(err, MakeDBError(kDBErr_PageChecksum));
    bc = nullptr;
    base->Close();
  }
}

// A long text's last overflow page zeroed: SQLite follows the chain to its end without a
// complaint, and only the checksum tells the bytes are not the record's.
TEST(DBQzPageChecksum, AZeroedOverflowPageIsAnErrorNotATextOfZeros) {
  TempDir dir;
  const std::string path = dir.File("o.db");
  const std::string body(9000, 'q');
  {
    DBQzConnection connection;
    ASSERT_EQ(connection.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), VE_OK);
    ASSERT_EQ(DBQzReservePageChecksums(connection.Get()), VE_OK);
    ASSERT_EQ(connection.Exec("PRAGMA journal_mode=WAL; CREATE TABLE t(a INTEGER, b TEXT); INSERT INTO t VALUES(1, '" +
                              body + "')"),
              VE_OK);
  }
  std::vector<uBYTE> bytes = PageFileBytes(path);
  const size_t pageSize = size_t(int(bytes[16]) << 8 | bytes[17]);
  // The end of the text's overflow chain: the last page of its bytes that is no table's (a page of
  // a table begins with its kind, an overflow page with the next one's number).
  size_t last = 0;
  for (size_t at = pageSize; at + pageSize <= bytes.size(); at += pageSize) {
    const auto page = bytes.begin() + std::ptrdiff_t(at);
    if (bytes[at] == 0 && std::count(page, page + std::ptrdiff_t(pageSize), uBYTE('q')) > 100) last = at;
  }
  ASSERT_GT(last, 0u);
  std::fill_n(bytes.begin() + std::ptrdiff_t(last), pageSize, uBYTE(0));
  WritePageFile(path, bytes);

  EXPECT_EQ(CheckedProblems(path), OneDamagedPage(last / pageSize + 1, pageSize));
  DBQzConnection reopened;
  ASSERT_EQ(reopened.Open(path, SQLITE_OPEN_READWRITE), VE_OK);
  VError err;
  sqlite3_stmt* stmt = reopened.Prepare("SELECT b FROM t", err);
  ASSERT_TRUE(stmt);
  const int rc = sqlite3_step(stmt);
  EXPECT_EQ(rc & 0xFF, SQLITE_IOERR);
  if (rc == SQLITE_ROW) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))), body);
  }
  sqlite3_reset(stmt);
}

TEST(DBQzPageChecksum, TheWriteAheadLogOfACrashIsRecoveredWhole) {
  TempDir dir;
  std::string path = dir.File("w.db"), copy = dir.File("copy.db");
  DBQzConnection connection;
  ASSERT_EQ(connection.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), VE_OK);
  ASSERT_EQ(DBQzReservePageChecksums(connection.Get()), VE_OK);
  ASSERT_EQ(connection.Exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(a INTEGER, b BLOB)"), VE_OK);
  for (int txn = 0; txn < 20; ++txn) {
    ASSERT_EQ(connection.Exec("BEGIN"), VE_OK);
    // Pages written twice in one transaction are rewritten in place in the log.
    for (int i = 0; i < 50; ++i)
      ASSERT_EQ(connection.Exec("INSERT INTO t VALUES(" + std::to_string(txn * 50 + i) + ", randomblob(300))"), VE_OK);
    ASSERT_EQ(connection.Exec("UPDATE t SET a = a + 1 WHERE a % 7 = 0"), VE_OK);
    ASSERT_EQ(connection.Exec("COMMIT"), VE_OK);
  }
  // What a crash leaves: the data file and its log, never checkpointed.
  std::filesystem::copy_file(path, copy);
  std::filesystem::copy_file(path + "-wal", copy + "-wal");
  ASSERT_GT(std::filesystem::file_size(copy + "-wal"), 100000u);
  DBQzConnection reopened;
  ASSERT_EQ(reopened.Open(copy, SQLITE_OPEN_READWRITE), VE_OK);
  VError err;
  sqlite3_stmt* stmt = reopened.Prepare("SELECT count(*) FROM t", err);
  ASSERT_TRUE(stmt);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 1000);
  sqlite3_reset(stmt);
  ASSERT_EQ(reopened.Exec("PRAGMA wal_checkpoint(TRUNCATE)"), VE_OK);
  reopened.Close();
  std::vector<std::string> problems;
  bool checked = false;
  ASSERT_EQ(DBQzCheckPageChecksums(copy, problems, &checked), VE_OK);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(problems.empty());
}

TEST(DBQzPageChecksum, AFileWithoutReservedBytesIsReadAsBefore) {
  TempDir dir;
  std::string path = dir.File("old.db");
  DBQzConnection connection;
  ASSERT_EQ(connection.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), VE_OK);
  ASSERT_EQ(connection.Exec("PRAGMA journal_mode=WAL; CREATE TABLE t(a); INSERT INTO t VALUES(1), (2)"), VE_OK);
  connection.Close();
  std::vector<uBYTE> bytes = PageFileBytes(path);
  EXPECT_EQ(bytes[20], 0);
  std::vector<std::string> problems;
  bool checked = true;
  ASSERT_EQ(DBQzCheckPageChecksums(path, problems, &checked), VE_OK);
  EXPECT_FALSE(checked);
  ASSERT_EQ(connection.Open(path, SQLITE_OPEN_READWRITE), VE_OK);
  EXPECT_EQ(connection.Exec("INSERT INTO t VALUES(3)"), VE_OK);
  EXPECT_EQ(PageFileBytes(path)[20], 0);
}

// A copy made with a small page cache writes pages before its first one, which names the
// checksums: those pages get theirs all the same.
TEST(DBQzPageChecksum, ACopyThatSpillsPagesBeforeItsFirstCarriesThemAll) {
  TempDir dir;
  std::string path = dir.File("big.db"), copy = dir.File("copy.db");
  DBQzConnection connection;
  ASSERT_EQ(connection.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), VE_OK);
  ASSERT_EQ(DBQzReservePageChecksums(connection.Get()), VE_OK);
  ASSERT_EQ(connection.Exec("PRAGMA journal_mode=WAL; CREATE TABLE t(a INTEGER, b BLOB); BEGIN;"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                            "INSERT INTO t SELECT i, randomblob(200) FROM n; COMMIT"),
            VE_OK);
  ASSERT_EQ(connection.Exec("PRAGMA cache_size=10; VACUUM INTO '" + copy + "'"), VE_OK);
  connection.Close();
  std::vector<std::string> problems;
  bool checked = false;
  ASSERT_EQ(DBQzCheckPageChecksums(copy, problems, &checked), VE_OK);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(problems.empty()) << problems.size() << " pages, the first: " << problems.front();
}

namespace {

// The first rule as files written before the page number was mixed in carry it.
void PutFirstRuleChecksum(uBYTE* page, size_t size) {
  uLONG s1 = 0x51A7E5u, s2 = 0x0C5Cu;
  auto word = [](const uBYTE* p) { return uLONG(p[0]) | uLONG(p[1]) << 8 | uLONG(p[2]) << 16 | uLONG(p[3]) << 24; };
  for (size_t i = 0; i + 16 <= size; i += 8) {
    s1 += word(page + i) + s2;
    s2 += word(page + i + 4) + s1;
  }
  for (int k = 0; k < 4; ++k) {
    page[size - 8 + size_t(k)] = uBYTE(s1 >> (8 * k));
    page[size - 4 + size_t(k)] = uBYTE(s2 >> (8 * k));
  }
}

size_t PageSizeOf(const std::vector<uBYTE>& bytes) { return size_t(int(bytes[16]) << 8 | bytes[17]); }

// The page holding a record's marker.
size_t PageOfMarker(const std::vector<uBYTE>& bytes, sLONG8 n) {
  std::vector<uBYTE> mark = PageMarker(n);
  auto at = std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end());
  return at == bytes.end() ? 0 : size_t(at - bytes.begin()) / PageSizeOf(bytes) + 1;
}

// Loads every record: the first error, and whether any came back with another record's bytes.
VError ReadAllRecords(CDBQzBase& base, sLONG8 count, bool* outWrong) {
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(&base);
  VRefPtr<CDBQzTable> table = base.RetainTable(1);
  VError err = VE_OK;
  *outWrong = false;
  for (sLONG rn = 0; rn < count && err == VE_OK; ++rn) {
    VRefPtr<CDBQzRecord> record = table->LoadRecord(rn, false, bc.Get(), err);
    if (record && record->GetFieldValue(2)->GetBytes() != PageMarker(record->GetFieldValue(1)->GetInteger())) *outWrong = true;
  }
  return err;
}

}  // namespace

TEST(DBQzPageChecksum, TheChecksumFollowsItsLayout) {
  std::vector<uBYTE> page(512);
  for (size_t i = 0; i < page.size(); ++i) page[i] = uBYTE(i * 7 + 3);
  uBYTE sum[8];
  DBQzComputePageChecksum(page.data(), page.size(), 1, sum);
  EXPECT_EQ(std::vector<uBYTE>(sum, sum + 8), (std::vector<uBYTE>{0xB4, 0x71, 0x87, 0xCB, 0x29, 0xB9, 0x48, 0x88}));
  DBQzComputePageChecksum(page.data(), page.size(), 3, sum);
  EXPECT_EQ(std::vector<uBYTE>(sum, sum + 8), (std::vector<uBYTE>{0x16, 0x65, 0x16, 0x8F, 0x29, 0xB9, 0x48, 0x88}));
  PutFirstRuleChecksum(page.data(), page.size());
  EXPECT_EQ(std::vector<uBYTE>(page.end() - 8, page.end()),
            (std::vector<uBYTE>{0x05, 0x08, 0xB0, 0x55, 0xB8, 0x4D, 0x0D, 0xAD}));
}

// The sums are taken in stretches side by side: at every page size, and at lengths that leave no
// stretch or no remainder, they are the one run of the layout's rule over the page.
TEST(DBQzPageChecksum, TheSumsAreTheOneRunOfTheRuleAtEveryLength) {
  std::mt19937 random(7);
  for (size_t size : {16, 24, 40, 48, 72, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}) {
    for (int fill = 0; fill < 3; ++fill) {
      std::vector<uBYTE> page(size);
      for (uBYTE& b : page) b = fill == 0 ? uBYTE(random()) : fill == 1 ? uBYTE(0xFF) : uBYTE(0x80);
      for (uLONG8 number : {uLONG8(1), uLONG8(77777)}) {
        std::vector<uBYTE> reference = page;
        PutFirstRuleChecksum(reference.data(), reference.size());
        auto word = [&](size_t at) {
          return uLONG(reference[at]) | uLONG(reference[at + 1]) << 8 | uLONG(reference[at + 2]) << 16 | uLONG(reference[at + 3]) << 24;
        };
        const uLONG s1 = word(size - 8) ^ uLONG(number * 0x9E3779B1u), s2 = word(size - 4) ^ 0x2545F491u;
        std::vector<uBYTE> expected(8);
        for (int k = 0; k < 4; ++k) {
          expected[size_t(k)] = uBYTE(s1 >> (8 * k));
          expected[4 + size_t(k)] = uBYTE(s2 >> (8 * k));
        }
        uBYTE sum[8];
        DBQzComputePageChecksum(page.data(), page.size(), number, sum);
        EXPECT_EQ(std::vector<uBYTE>(sum, sum + 8), expected) << "size " << size << ", fill " << fill << ", page " << number;
      }
    }
  }
}

// A whole page written where another belongs (a misdirected write) has a checksum that fits its
// bytes, but not its place.
TEST(DBQzPageChecksum, APageWrittenInAnotherPagesPlaceIsFound) {
  PageData d;
  std::vector<uBYTE> bytes = PageFileBytes(d.data);
  const size_t pageSize = PageSizeOf(bytes), to = PageOfMarker(bytes, 217), from = PageOfMarker(bytes, 20);
  ASSERT_GT(to, 0u);
  ASSERT_NE(to, from);
  ASSERT_GT(from, 1u);
  std::copy_n(bytes.begin() + std::ptrdiff_t((from - 1) * pageSize), pageSize, bytes.begin() + std::ptrdiff_t((to - 1) * pageSize));
  WritePageFile(d.data, bytes);

  EXPECT_EQ(CheckedProblems(d.data), OneDamagedPage(to, pageSize));
  VRefPtr<CDBQzBase> base = OpenBase(d.structure);
  ASSERT_EQ(base->OpenDataFile(d.data, true), VE_OK);
  bool wrong = false;
  EXPECT_EQ(ReadAllRecords(*base, 300, &wrong), MakeDBError(kDBErr_PageChecksum));
  EXPECT_FALSE(wrong);
  base->Close();
}

// Data files written before the page number was part of the checksum: every page carries the
// first rule. They check clean and read whole, damage in them is still found, and each page
// written from then on carries the second rule while the others keep theirs.
TEST(DBQzPageChecksum, PagesOfTheFirstRuleStillVerifyAndAreRewrittenInTheSecond) {
  PageData d;
  std::vector<uBYTE> bytes = PageFileBytes(d.data);
  const size_t pageSize = PageSizeOf(bytes), pages = bytes.size() / pageSize;
  for (size_t at = 0; at + pageSize <= bytes.size(); at += pageSize) PutFirstRuleChecksum(bytes.data() + at, pageSize);
  WritePageFile(d.data, bytes);
  EXPECT_EQ(CheckedProblems(d.data), std::vector<std::string>());
  {
    std::vector<uBYTE> damaged = bytes;
    const size_t page = PageOfMarker(bytes, 150);
    ASSERT_GT(page, 0u);
    damaged[(page - 1) * pageSize + 100] ^= 0x10;
    const std::string copy = d.dir.File("damaged.QZD");
    WritePageFile(copy, damaged);
    EXPECT_EQ(CheckedProblems(copy), OneDamagedPage(page, pageSize));
  }

  VRefPtr<CDBQzBase> base = OpenBase(d.structure);
  ASSERT_EQ(base->OpenDataFile(d.data, true), VE_OK);
  bool wrong = true;
  EXPECT_EQ(ReadAllRecords(*base, 300, &wrong), VE_OK);
  EXPECT_FALSE(wrong);
  {
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    AddRecord(*base->RetainTable(1), bc.Get(), {Int(301), DBQzValue::Bytes(PageMarker(301))});
  }
  base->Close();
  base = nullptr;

  const std::vector<uBYTE> after = PageFileBytes(d.data);
  EXPECT_EQ(CheckedProblems(d.data), std::vector<std::string>());
  size_t first = 0, second = 0;
  for (size_t number = 1; number <= after.size() / pageSize; ++number) {
    const uBYTE* page = after.data() + (number - 1) * pageSize;
    std::vector<uBYTE> old(page, page + pageSize);
    PutFirstRuleChecksum(old.data(), pageSize);
    uBYTE now[8];
    DBQzComputePageChecksum(page, pageSize, number, now);
    if (std::equal(old.end() - 8, old.end(), page + pageSize - 8)) ++first;
    else if (std::equal(now, now + 8, page + pageSize - 8)) ++second;
  }
  EXPECT_GT(second, 0u);  // the pages the new record went to
  EXPECT_GT(first, 0u);   // the pages nothing wrote to
  EXPECT_EQ(first + second, after.size() / pageSize);
  EXPECT_GE(after.size() / pageSize, pages);
}

namespace {

uLONG Big32(const uBYTE* p) { return uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | uLONG(p[3]); }
void PutBig32(uBYTE* p, uLONG v) {
  for (int k = 0; k < 4; ++k) p[k] = uBYTE(v >> (24 - 8 * k));
}

// A write-ahead log as bytes: its page size, and each frame's checksum made again over what the
// frames hold now, as SQLite makes them (in the byte order its magic number names).
struct WalBytes {
  std::vector<uBYTE> bytes;
  size_t pageSize = 0;
  explicit WalBytes(const std::string& path) : bytes(PageFileBytes(path)) {
    bytes.resize(std::max<size_t>(bytes.size(), 32));
    pageSize = Big32(bytes.data() + 8);
  }
  size_t Frames() const { return (bytes.size() - 32) / (24 + pageSize); }
  uBYTE* Frame(size_t k) { return bytes.data() + 32 + k * (24 + pageSize); }
  void Rechain() {
    const bool big = (Big32(bytes.data()) & 1) != 0;
    auto word = [big](const uBYTE* p) {
      uLONG v = Big32(p);
      return big ? v : __builtin_bswap32(v);
    };
    uLONG s1 = Big32(bytes.data() + 24), s2 = Big32(bytes.data() + 28);
    for (size_t k = 0; k < Frames(); ++k) {
      uBYTE* header = Frame(k);
      auto sum = [&](const uBYTE* p, size_t n) {
        for (size_t i = 0; i < n; i += 8) {
          s1 += word(p + i) + s2;
          s2 += word(p + i + 4) + s1;
        }
      };
      sum(header, 8);
      sum(header + 24, pageSize);
      PutBig32(header + 16, s1);
      PutBig32(header + 20, s2);
    }
  }
};

// A data file of 1,000 rows and its log, never checkpointed, as a crash leaves them.
// A new database with checksums whose log is never checkpointed, and its table t of `rows` rows
// in transactions of 100.
void MakeLoggedTable(DBQzConnection& connection, const std::string& path, int rows) {
  ASSERT_EQ(connection.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), VE_OK);
  ASSERT_EQ(DBQzReservePageChecksums(connection.Get()), VE_OK);
  ASSERT_EQ(connection.Exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(a INTEGER, b BLOB)"), VE_OK);
  for (int first = 0; first < rows; first += 100)
    ASSERT_EQ(connection.Exec("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) +
                              " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(first + 99) +
                              ") INSERT INTO t SELECT i, randomblob(300) FROM n"),
              VE_OK);
}

void MakeCrashedLog(const std::string& path) {
  DBQzConnection connection;
  ASSERT_NO_FATAL_FAILURE(MakeLoggedTable(connection, path, 1000));
  ASSERT_EQ(connection.Exec("UPDATE t SET a = a + 1 WHERE a % 7 = 0"), VE_OK);
  // The log is copied while the connection still holds it: a crash.
  std::filesystem::copy_file(path, path + ".crashed");
  std::filesystem::copy_file(path + "-wal", path + ".crashed-wal");
}

// What a count of the rows of the recovered copy answers: the step's code.
int CountRows(DBQzConnection& connection, int* outCount) {
  VError err;
  sqlite3_stmt* stmt = connection.Prepare("SELECT count(*), sum(length(b)) FROM t", err);
  if (!stmt) return SQLITE_ERROR;
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) *outCount = sqlite3_column_int(stmt, 0);
  sqlite3_reset(stmt);
  return rc == SQLITE_ROW ? SQLITE_OK : sqlite3_extended_errcode(connection.Get());
}

}  // namespace

// A log left by a build that summed pages without their number (its frames carry the first rule)
// is recovered and checkpointed whole; the data file's pages then carry the second.
TEST(DBQzPageChecksum, ALogOfFirstRulePagesIsRecoveredAndCheckpointed) {
  TempDir dir;
  const std::string path = dir.File("old.db"), copy = path + ".crashed";
  ASSERT_NO_FATAL_FAILURE(MakeCrashedLog(path));
  WalBytes wal(copy + "-wal");
  ASSERT_GT(wal.Frames(), 10u);
  for (size_t k = 0; k < wal.Frames(); ++k) PutFirstRuleChecksum(wal.Frame(k) + 24, wal.pageSize);
  wal.Rechain();
  WritePageFile(copy + "-wal", wal.bytes);

  DBQzConnection reopened;
  ASSERT_EQ(reopened.Open(copy, SQLITE_OPEN_READWRITE), VE_OK);
  int count = 0;
  ASSERT_EQ(CountRows(reopened, &count), SQLITE_OK);
  EXPECT_EQ(count, 1000);
  ASSERT_EQ(reopened.Exec("PRAGMA wal_checkpoint(TRUNCATE)"), VE_OK);
  reopened.Close();
  EXPECT_EQ(CheckedProblems(copy), std::vector<std::string>());
  const std::vector<uBYTE> after = PageFileBytes(copy);
  const size_t pageSize = PageSizeOf(after);
  size_t second = 0;
  for (size_t number = 1; number <= after.size() / pageSize; ++number) {
    uBYTE now[8];
    const uBYTE* page = after.data() + (number - 1) * pageSize;
    DBQzComputePageChecksum(page, pageSize, number, now);
    second += std::equal(now, now + 8, page + pageSize - 8);
  }
  EXPECT_GT(second, 0u);
}

// A page the log's frame names as another one (its sums are those of the page it was written
// for) is a damaged page, not that page's contents.
TEST(DBQzPageChecksum, APageMisplacedInsideTheLogIsFound) {
  TempDir dir;
  const std::string path = dir.File("moved.db"), copy = path + ".crashed";
  ASSERT_NO_FATAL_FAILURE(MakeCrashedLog(path));
  WalBytes wal(copy + "-wal");
  // The last frame is the newest of its page: the one read for the number it is given.
  uBYTE* last = wal.Frame(wal.Frames() - 1);
  const uLONG named = Big32(last);
  PutBig32(last, named == 2 ? 3 : 2);
  wal.Rechain();
  WritePageFile(copy + "-wal", wal.bytes);

  DBQzConnection reopened;
  ASSERT_EQ(reopened.Open(copy, SQLITE_OPEN_READWRITE), VE_OK);
  int count = 0;
  const int rc = CountRows(reopened, &count);
  EXPECT_EQ(rc, SQLITE_IOERR_DATA);
  EXPECT_EQ(DBQzErrorFromSQLite(rc), MakeDBError(kDBErr_PageChecksum));
}

// A log cut inside a frame that the shared index still counts (shortened under a connection that
// holds it): the page of that frame reads as the read's own error, not as a page.
TEST(DBQzPageChecksum, AFrameCutShortUnderItsIndexReadsAsTheReadsError) {
  TempDir dir;
  const std::string path = dir.File("cut.db");
  DBQzConnection writer;
  ASSERT_NO_FATAL_FAILURE(MakeLoggedTable(writer, path, 200));
  DBQzConnection reader;
  ASSERT_EQ(reader.Open(path, SQLITE_OPEN_READWRITE), VE_OK);
  int count = 0;
  ASSERT_EQ(CountRows(reader, &count), SQLITE_OK);
  EXPECT_EQ(count, 200);
  // The last commit rewrites pages all through the table: a scan meets its last frame.
  ASSERT_EQ(writer.Exec("UPDATE t SET a = a + 1 WHERE a % 7 = 0"), VE_OK);
  WalBytes wal(path + "-wal");
  ASSERT_GT(wal.Frames(), 2u);
  std::filesystem::resize_file(path + "-wal", std::filesystem::file_size(path + "-wal") - wal.pageSize / 2);
  EXPECT_EQ(CountRows(reader, &count), SQLITE_IOERR_SHORT_READ);
}

namespace {

// The reads the checksums' layer makes of the log files SQLite's own layer opens while it is
// held: each one's place and length. Once armed, the next read of a whole frame (its header and
// page) fails with SQLITE_IOERR_READ.
struct LogReads {
  std::vector<std::pair<sqlite3_int64, int>> reads;
  sqlite3_int64 frameSize = 0, failedAt = -1;
  bool armed = false;
  bool AtFrame(sqlite3_int64 offset, sqlite3_int64 into = 0) const {
    return offset >= 32 + into && (offset - 32 - into) % frameSize == 0;
  }
};
LogReads* gLogReads = nullptr;
const sqlite3_io_methods* gRealLogMethods = nullptr;
int (*gRealOpen)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*) = nullptr;

int ReadWatched(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  if (LogReads* log = gLogReads) {
    log->reads.push_back({offset, amount});
    if (log->armed && amount == log->frameSize && log->AtFrame(offset)) {
      log->armed = false;
      log->failedAt = offset;
      return SQLITE_IOERR_READ;
    }
  }
  return gRealLogMethods->xRead(f, buffer, amount, offset);
}

int OpenWatched(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  static sqlite3_io_methods watched;
  const int rc = gRealOpen(vfs, name, f, flags, outFlags);
  if (rc != SQLITE_OK || !(flags & SQLITE_OPEN_WAL) || !f->pMethods) return rc;
  if (!gRealLogMethods) {
    gRealLogMethods = f->pMethods;
    watched = *f->pMethods;
    watched.xRead = ReadWatched;
  }
  if (f->pMethods == gRealLogMethods) f->pMethods = &watched;
  return rc;
}

// While held, the logs SQLite's own file layer opens (under the checksums' layer) are watched.
struct WatchedLogs {
  sqlite3_vfs* real = sqlite3_vfs_find("unix");
  explicit WatchedLogs(LogReads& log) {
    gLogReads = &log;
    gRealOpen = real->xOpen;
    real->xOpen = OpenWatched;
  }
  ~WatchedLogs() {
    real->xOpen = gRealOpen;
    gLogReads = nullptr;
  }
};

}  // namespace

// A log frame's page is read with its header in one read of the file; when that read fails, its
// error is the page's, and neither the page alone nor its number is read again to hide it.
TEST(DBQzPageChecksum, AFailedReadOfALogFrameIsThePagesErrorAndIsNotReadAgain) {
  TempDir dir;
  const std::string path = dir.File("failing.db");
  DBQzConnection writer;
  ASSERT_NO_FATAL_FAILURE(MakeLoggedTable(writer, path, 200));
  LogReads log;
  WatchedLogs watched(log);
  DBQzConnection reader;
  ASSERT_EQ(reader.Open(path, SQLITE_OPEN_READWRITE), VE_OK);
  int count = 0;
  ASSERT_EQ(CountRows(reader, &count), SQLITE_OK);
  ASSERT_FALSE(log.reads.empty()) << "the reader's log is not watched";
  // Another connection's commit: the reader reads its pages again, from the log's frames.
  ASSERT_EQ(writer.Exec("UPDATE t SET a = a + 1 WHERE a % 7 = 0"), VE_OK);
  const int pageSize = int(WalBytes(path + "-wal").pageSize);
  log.frameSize = 24 + pageSize;
  log.reads.clear();
  log.armed = true;
  EXPECT_EQ(CountRows(reader, &count), SQLITE_IOERR_READ);
  ASSERT_GE(log.failedAt, 0) << "no frame was read";
  const std::pair<sqlite3_int64, int> pageAlone{log.failedAt + 24, pageSize}, itsNumber{log.failedAt, 4};
  EXPECT_EQ(std::count(log.reads.begin(), log.reads.end(), pageAlone), 0);
  EXPECT_EQ(std::count(log.reads.begin(), log.reads.end(), itsNumber), 0);
  // Once the file reads again, every frame's page costs that one read.
  log.reads.clear();
  ASSERT_EQ(CountRows(reader, &count), SQLITE_OK);
  EXPECT_EQ(count, 200);
  size_t frames = 0;
  for (const auto& [offset, amount] : log.reads) {
    frames += log.AtFrame(offset) && amount == log.frameSize;
    EXPECT_FALSE(log.AtFrame(offset, 24) && amount == pageSize) << "a frame's page read alone at " << offset;
    EXPECT_FALSE(log.AtFrame(offset) && amount == 4) << "a frame's number read alone at " << offset;
  }
  EXPECT_GT(frames, 0u);
}

// A page of zeros (a lost write, a zeroed sector) passes neither rule at any page size.
TEST(DBQzPageChecksum, APageOfZerosFailsAtEveryPageSize) {
  TempDir dir;
  for (size_t size = 512; size <= 65536; size *= 2) {
    SCOPED_TRACE(size);
    std::vector<uBYTE> bytes(2 * size, 0);
    const char magic[] = "SQLite format 3";
    std::copy(magic, magic + 16, bytes.begin());
    bytes[16] = uBYTE(size == 65536 ? 0 : size >> 8);
    bytes[17] = uBYTE(size == 65536 ? 1 : 0);
    bytes[20] = kDBQzPageReserve;
    PutBig32(&bytes[24], 1);  // the change counter, equal to the one the page count goes with
    PutBig32(&bytes[28], 2);
    PutBig32(&bytes[92], 1);
    DBQzComputePageChecksum(bytes.data(), size, 1, &bytes[size - 8]);
    const std::string path = dir.File("zeros-" + std::to_string(size) + ".db");
    WritePageFile(path, bytes);
    EXPECT_EQ(CheckedProblems(path), OneDamagedPage(2, size));
  }
}

namespace {

// The frames of the log's current generation (its header's salts, from the first on), and how
// many of them from the first carry the checksum their chain gives: what recovery reads them by.
struct Generation {
  size_t frames = 0, chained = 0;
};
Generation CurrentGeneration(const std::string& walPath) {
  WalBytes wal(walPath);
  const std::vector<uBYTE> stored = wal.bytes;
  wal.Rechain();
  Generation out;
  for (size_t k = 0; k < wal.Frames(); ++k) {
    const uBYTE* frame = stored.data() + 32 + k * (24 + wal.pageSize);
    if (!std::equal(frame + 8, frame + 16, stored.data() + 16)) break;
    ++out.frames;
    if (out.chained == k && std::equal(frame + 16, frame + 24, wal.Frame(k) + 16)) ++out.chained;
  }
  return out;
}

}  // namespace

// Two connections take turns at writing one log, each frame's checksum seeded by the frame
// before it: after the other connection's frames, after the log was started again, after a
// transaction larger than the page cache (its pages spilled to the log, rewritten in place and
// its checksums made again at its commit), after one given up once spilled. Every frame keeps its
// chain, so a crash copy is recovered with every committed row.
TEST(DBQzPageChecksum, FramesOfConnectionsTakingTurnsKeepTheLogsChain) {
  TempDir dir;
  const std::string path = dir.File("turns.db"), copy = dir.File("turns-copy.db");
  DBQzConnection one, two;
  ASSERT_EQ(one.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), VE_OK);
  ASSERT_EQ(DBQzReservePageChecksums(one.Get()), VE_OK);
  ASSERT_EQ(one.Exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=4; CREATE TABLE t(a INTEGER, b BLOB)"), VE_OK);
  ASSERT_EQ(two.Open(path, SQLITE_OPEN_READWRITE), VE_OK);
  ASSERT_EQ(two.Exec("PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=4"), VE_OK);
  int rows = 0;
  enum Size { kSmall, kSpilled };
  auto transaction = [&](DBQzConnection& writer, Size size, bool commit) {
    const int n = size == kSmall ? 3 : 80;
    ASSERT_EQ(writer.Exec("BEGIN"), VE_OK);
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(writer.Exec("INSERT INTO t VALUES(" + std::to_string(rows + i) + ", randomblob(300))"), VE_OK);
    if (size == kSpilled) {
      ASSERT_EQ(writer.Exec("UPDATE t SET a = a + 1 WHERE a % 5 = 0"), VE_OK);
    }
    ASSERT_EQ(writer.Exec(commit ? "COMMIT" : "ROLLBACK"), VE_OK);
    if (commit) rows += n;
  };
  auto restart = [&] { ASSERT_EQ(two.Exec("PRAGMA wal_checkpoint(RESTART)"), VE_OK); };
  struct Step {
    int writer;  // 1, 2; 0 starts the log again
    Size size;
    bool commit;
  };
  const Step steps[] = {{1, kSpilled, true}, {2, kSmall, true},   {0, kSmall, true},   {1, kSmall, true},
                        {0, kSmall, true},   {2, kSmall, true},   {1, kSmall, true},   {1, kSpilled, true},
                        {1, kSmall, true},   {2, kSmall, true},   {1, kSpilled, false}, {1, kSmall, true},
                        {2, kSpilled, true}, {1, kSmall, true},   {2, kSmall, true}};
  for (const Step& step : steps) {
    if (step.writer == 0) {
      ASSERT_NO_FATAL_FAILURE(restart());
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(transaction(step.writer == 1 ? one : two, step.size, step.commit));
  }
  std::filesystem::copy_file(path, copy);
  std::filesystem::copy_file(path + "-wal", copy + "-wal");
  const Generation log = CurrentGeneration(copy + "-wal");
  ASSERT_GT(log.frames, 10u);
  EXPECT_EQ(log.chained, log.frames);
  DBQzConnection reopened;
  ASSERT_EQ(reopened.Open(copy, SQLITE_OPEN_READWRITE), VE_OK);
  int count = 0;
  ASSERT_EQ(CountRows(reopened, &count), SQLITE_OK);
  EXPECT_EQ(count, rows);
  ASSERT_EQ(reopened.Exec("PRAGMA wal_checkpoint(TRUNCATE)"), VE_OK);
  reopened.Close();
  EXPECT_EQ(CheckedProblems(copy), std::vector<std::string>());
}
