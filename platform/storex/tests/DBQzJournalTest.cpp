#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalLog.h"
#include "platform/storex/tests/StorexTestSupport.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

TEST(DBQzJournal, HeaderBytesFollowTheLayout) {
  TempDir dir;
  DBQzJournalHeader header;
  DBQzUUID::FromText("00112233445566778899AABBCCDDEEFF", header.dataLink);
  DBQzUUID::FromText("F0E1D2C3B4A5968778695A4B3C2D1E0F", header.writer);
  header.operationCount = 0x0102030405;
  ASSERT_EQ(DBQzWriteJournalHeader(dir.File("d.journal"), header), VE_OK);
  std::ifstream in(dir.File("d.journal"), std::ios::binary);
  std::vector<uBYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<uBYTE> expected = {'Q',  'Z',  'J',  'L',  2,    0,    0,    0,    0x00, 0x11, 0x22, 0x33,
                                       0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,
                                       0x05, 0x04, 0x03, 0x02, 0x01, 0,    0,    0,    0xF0, 0xE1, 0xD2, 0xC3,
                                       0xB4, 0xA5, 0x96, 0x87, 0x78, 0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F};
  EXPECT_EQ(bytes, expected);
  DBQzJournalHeader back;
  ASSERT_EQ(DBQzReadJournalHeader(dir.File("d.journal"), back), VE_OK);
  EXPECT_EQ(back.dataLink, header.dataLink);
  EXPECT_EQ(back.operationCount, header.operationCount);
  EXPECT_EQ(back.writer, header.writer);
  EXPECT_EQ(back.size, 48u);
  // A journal of the first version: its header ends before the writer, its records follow it.
  std::vector<uBYTE> first(expected.begin(), expected.begin() + 32);
  first[4] = 1;
  std::ofstream(dir.File("v1.journal"), std::ios::binary).write(reinterpret_cast<const char*>(first.data()), 32);
  ASSERT_EQ(DBQzReadJournalHeader(dir.File("v1.journal"), back), VE_OK);
  EXPECT_EQ(back.dataLink, header.dataLink);
  EXPECT_TRUE(back.writer.IsNull());
  EXPECT_EQ(back.size, 32u);
  bool named = true;
  EXPECT_EQ(DBQzNameJournalWriter(dir.File("v1.journal"), header.writer, &named), VE_OK);
  EXPECT_FALSE(named);
  std::ofstream(dir.File("x.journal")) << "not a journal, but long enough to hold a header";
  EXPECT_EQ(DBQzReadJournalHeader(dir.File("x.journal"), back), MakeDBError(kDBErr_JournalOfOtherData));
  first[4] = 3;
  std::ofstream(dir.File("v3.journal"), std::ios::binary).write(reinterpret_cast<const char*>(first.data()), 32);
  EXPECT_EQ(DBQzReadJournalHeader(dir.File("v3.journal"), back), MakeDBError(kDBErr_JournalOfOtherData));
  EXPECT_EQ(DBQzReadJournalHeader(dir.File("none.journal"), back), MakeDBError(kDBErr_JournalNotFound));
}

TEST(DBQzJournal, NewJournalIsTheDataFilesAndARelativePathIsMadeWhole) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  ASSERT_EQ(base->CreateDataFile(dir.File("s.QZD")), VE_OK);
  ASSERT_EQ(DBQzCreateJournal(*base, dir.File("s.journal")), VE_OK);
  std::string path;
  DBQzUUID uuid;
  ASSERT_EQ(DBQzGetDataJournal(*base, dir.File(""), path, uuid), VE_OK);
  EXPECT_EQ(path, dir.File("s.journal"));
  EXPECT_EQ(DBQzOpenJournal(*base, path, uuid, true), VE_OK);
  EXPECT_EQ(DBQzOpenJournal(*base, path, DBQzUUID::Generate(), true), MakeDBError(kDBErr_JournalOfOtherData));

  ASSERT_EQ(DBQzSetDataJournal(*base, "./s.journal", uuid), VE_OK);
  ASSERT_EQ(DBQzGetDataJournal(*base, "/data/folder", path, uuid), VE_OK);
  EXPECT_EQ(path, "/data/folder/s.journal");
  base->Close();
}

// A data file and its journal, closed; copies are made of the data file alone.
struct JournalOwner {
  TempDir dir;
  std::string structure = dir.File("s.QZB"), data = dir.File("s.QZD"), journal = dir.File("s.journal");
  JournalOwner() {
    VRefPtr<CDBQzBase> base = storex_test::CreateBase(structure);
    EXPECT_EQ(base->CreateTable(storex_test::Table("T", {storex_test::Field("n", DB_LONG8)}), nullptr), VE_OK);
    EXPECT_EQ(base->CreateDataFile(data), VE_OK);
    EXPECT_EQ(DBQzCreateJournal(*base, journal), VE_OK);
    Add(*base, 1);
    base->Close();
  }
  static void Add(CDBQzBase& base, sLONG8 n) {
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(&base);
    storex_test::AddRecord(*base.RetainTable(1), bc.Get(), {storex_test::Int(n)});
  }
  // The structure opened on `dataPath` and the journal the data file finds; false when either failed.
  bool OpenFindingJournal(const std::string& dataPath, VRefPtr<CDBQzBase>& base, DBQzJournalPlace& place) const {
    base = storex_test::OpenBase(structure);
    return base->OpenDataFile(dataPath, true) == VE_OK && DBQzLocateDataJournal(*base, place) == VE_OK;
  }
  std::string Copy(const std::string& name) const {
    std::string to = dir.File(name);
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(data, to);
    return to;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Rewrites the journal as the first version wrote it: the header without its writer, then the
  // records. The bytes written.
  std::string MakeFirstVersion() const {
    std::string bytes = Bytes(journal);
    bytes.erase(32, 16);
    bytes[4] = 1;
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes;
    return bytes;
  }
  // Opens `dataPath`, which must find the journal its own, and adds record n through it.
  void WriteAsTheJournalsOwn(const std::string& dataPath, sLONG8 n) const {
    const std::string before = Bytes(journal);
    VRefPtr<CDBQzBase> base;
    DBQzJournalPlace place;
    ASSERT_TRUE(OpenFindingJournal(dataPath, base, place));
    EXPECT_EQ(place.path, journal);
    EXPECT_TRUE(place.owned);
    EXPECT_EQ(DBQzOpenJournal(*base, place.path, place.link, true), VE_OK);
    Add(*base, n);
    EXPECT_GT(Bytes(journal).size(), before.size());
    base->Close();
  }
};

TEST(DBQzJournal, ACopyOfTheDataFileNeverWritesIntoItsOriginalsJournal) {
  for (const char* name : {"s copy.QZD", "restored/s.QZD"}) {
    SCOPED_TRACE(name);
    JournalOwner o;
    const std::string copy = o.Copy(name), before = JournalOwner::Bytes(o.journal), data = JournalOwner::Bytes(o.data);
    VRefPtr<CDBQzBase> base;
    DBQzJournalPlace place;
    ASSERT_TRUE(o.OpenFindingJournal(copy, base, place));
    EXPECT_EQ(place.path, o.journal);
    EXPECT_FALSE(place.owned);
    EXPECT_EQ(place.owner, o.data);
    EXPECT_EQ(base->AttachJournal(o.journal), MakeDBError(kDBErr_JournalOfOtherData));
    EXPECT_EQ(DBQzOpenJournal(*base, place.path, place.link, true), MakeDBError(kDBErr_JournalOfOtherData));
    JournalOwner::Add(*base, 2);
    base->Close();
    EXPECT_EQ(JournalOwner::Bytes(o.journal), before);
    EXPECT_EQ(JournalOwner::Bytes(o.data), data);
  }
}

TEST(DBQzJournal, AMovedDataFileOrOneCopiedWithItsJournalKeepsJournaling) {
  JournalOwner o;
  // The folder copied whole: the copy's journal is the one beside it, relative to it.
  std::filesystem::create_directories(o.dir.File("other"));
  const std::string copy = o.Copy("other/s.QZD");
  std::filesystem::copy_file(o.journal, o.dir.File("other/s.journal"));
  VRefPtr<CDBQzBase> base;
  DBQzJournalPlace place;
  ASSERT_TRUE(o.OpenFindingJournal(copy, base, place));
  EXPECT_EQ(place.path, o.dir.File("other/s.journal"));
  EXPECT_TRUE(place.owned);
  EXPECT_EQ(DBQzOpenJournal(*base, place.path, place.link, true), VE_OK);
  base->Close();
  // The data file moved away from its journal, its original gone: it takes the journal over.
  const std::string moved = o.dir.File("moved/s2.QZD");
  std::filesystem::create_directories(o.dir.File("moved"));
  std::filesystem::rename(o.data, moved);
  o.WriteAsTheJournalsOwn(moved, 3);
}

TEST(DBQzJournal, AJournalNamedBeforeWritersWereRecordedBelongsToTheDataFileBesideIt) {
  JournalOwner o;
  {
    // As data files written before named their journal: a whole path, no writer.
    VRefPtr<CDBQzBase> base = storex_test::OpenBase(o.structure);
    ASSERT_EQ(base->OpenDataFile(o.data, true), VE_OK);
    VRefPtr<DBQzBag> info = base->RetainDataInfo();
    DBQzBag* element = info->FindElement("journal_file");
    ASSERT_TRUE(element);
    element->SetString("filepath", VString(o.journal.c_str()));
    element->SetString("datafile", VString());
    ASSERT_EQ(base->SetDataInfo(*info), VE_OK);
    DBQzJournalPlace place;
    ASSERT_EQ(DBQzLocateDataJournal(*base, place), VE_OK);
    EXPECT_TRUE(place.owned);
    base->Close();
  }
  const std::string copy = o.Copy("restored/s.QZD");
  VRefPtr<CDBQzBase> base;
  DBQzJournalPlace place;
  ASSERT_TRUE(o.OpenFindingJournal(copy, base, place));
  EXPECT_EQ(place.path, o.journal);
  EXPECT_FALSE(place.owned);
  base->Close();
}

// A data file moved away takes its journal over; the older copy then put back where the data
// file was (a backup restored there by hand) names the same journal as its own, but is no longer
// its writer: it reads what it lacks and never writes into it.
TEST(DBQzJournal, AJournalTakenOverIsNoLongerWrittenByTheDataFileLeftBehind) {
  JournalOwner o;
  const std::string older = o.Copy("older.QZD");
  const std::string moved = o.dir.File("moved/s.QZD");
  std::filesystem::create_directories(o.dir.File("moved"));
  std::filesystem::rename(o.data, moved);
  o.WriteAsTheJournalsOwn(moved, 2);

  std::filesystem::rename(older, o.data);
  const std::string before = JournalOwner::Bytes(o.journal);
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(o.structure);
  ASSERT_EQ(base->OpenDataFile(o.data, true), VE_OK);
  DBQzJournalPlace place;
  ASSERT_EQ(DBQzLocateDataJournal(*base, place), VE_OK);
  EXPECT_EQ(place.path, o.journal);
  EXPECT_FALSE(place.owned);
  EXPECT_EQ(base->AttachJournal(o.journal), MakeDBError(kDBErr_JournalOfOtherData));
  EXPECT_EQ(DBQzOpenJournal(*base, place.path, place.link, true), MakeDBError(kDBErr_JournalAhead));
  JournalOwner::Add(*base, 3);
  base->Close();
  EXPECT_EQ(JournalOwner::Bytes(o.journal), before);
  // The moved one still writes to it.
  o.WriteAsTheJournalsOwn(moved, 4);
}

// A writer that finds another data file named in the journal since it opened it appends nothing.
TEST(DBQzJournal, AWriterChecksTheJournalIsStillItsOwnBeforeEachAppend) {
  TempDir dir;
  const std::string path = dir.File("w.journal");
  DBQzJournalHeader header;
  header.writer = DBQzUUID::Generate();
  ASSERT_EQ(DBQzWriteJournalHeader(path, header), VE_OK);
  DBQzJournalWriter writer;
  ASSERT_EQ(writer.Open(path), VE_OK);
  ASSERT_EQ(writer.Append(kDBQzJournalChangeset, 1, "one", 3), VE_OK);
  bool named = false;
  ASSERT_EQ(DBQzNameJournalWriter(path, DBQzUUID::Generate(), &named), VE_OK);
  ASSERT_TRUE(named);
  const std::string before = JournalOwner::Bytes(path);
  EXPECT_EQ(writer.Append(kDBQzJournalChangeset, 2, "two", 3), MakeDBError(kDBErr_JournalOfOtherData));
  EXPECT_EQ(JournalOwner::Bytes(path), before);
}

// A journal of the first version, as data files wrote before journals named their writer: it is
// still the data file's own, integrated and appended to in its own format, and the next journal
// a backup starts names the data file as its writer.
TEST(DBQzJournal, AJournalOfTheFirstVersionKeepsWorking) {
  JournalOwner o;
  const std::string bytes = o.MakeFirstVersion();
  {
    VRefPtr<CDBQzBase> base = storex_test::OpenBase(o.structure);
    ASSERT_EQ(base->OpenDataFile(o.data, true), VE_OK);
    VRefPtr<DBQzBag> info = base->RetainDataInfo();
    info->FindElement("journal_file")->SetString("writer", VString());
    ASSERT_EQ(base->SetDataInfo(*info), VE_OK);
    base->Close();
  }
  const std::string snapshot = o.Copy("snapshot.QZD");
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(o.structure);
  ASSERT_EQ(base->OpenDataFile(o.data, true), VE_OK);
  DBQzJournalPlace place;
  ASSERT_EQ(DBQzLocateDataJournal(*base, place), VE_OK);
  EXPECT_TRUE(place.owned);
  ASSERT_EQ(DBQzOpenJournal(*base, place.path, place.link, true), VE_OK);
  JournalOwner::Add(*base, 2);
  std::vector<DBQzJournalRecord> records;
  ASSERT_EQ(DBQzReadJournalRecords(o.journal, &records, nullptr, nullptr), VE_OK);
  EXPECT_EQ(records.size(), 2u);
  // Rewritten in the second format before it was written, naming the data file as its writer:
  // a copy can no longer take it for its own. The header's fields and the old records stay as
  // they were.
  const std::string now = JournalOwner::Bytes(o.journal);
  ASSERT_GE(now.size(), bytes.size() + 16);
  EXPECT_EQ(now[4], 2);
  EXPECT_EQ(now.substr(8, 24), bytes.substr(8, 24));
  EXPECT_EQ(now.substr(48, bytes.size() - 32), bytes.substr(32));
  DBQzUUID named;
  ASSERT_EQ(DBQzDataJournalWriter(*base, named), VE_OK);
  EXPECT_EQ(std::memcmp(now.data() + 32, named.GetBytes(), 16), 0);
  // A copy made before the second operation integrates it from there.
  {
    VRefPtr<CDBQzBase> other = storex_test::OpenBase(o.structure);
    ASSERT_EQ(other->OpenDataFile(snapshot, true), VE_OK);
    sLONG8 count = 0;
    EXPECT_EQ(other->IntegrateJournal(o.journal, 0, 0, &count), VE_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(other->GetOperationCount(), 2);
    other->Close();
  }
  ASSERT_EQ(base->BeginBackup(o.dir.File("backup.QZD"), o.dir.File("aside.journal"), nullptr), VE_OK);
  DBQzJournalHeader next;
  ASSERT_EQ(DBQzReadJournalHeader(o.journal, next), VE_OK);
  EXPECT_EQ(next.size, kDBQzJournalHeaderSize);
  EXPECT_EQ(next.operationCount, 2);
  // The new journal names the data file as its writer, and so does the backup's copy.
  EXPECT_FALSE(next.writer.IsNull());
  DBQzUUID writer;
  ASSERT_EQ(DBQzDataJournalWriter(*base, writer), VE_OK);
  EXPECT_EQ(writer, next.writer);
  JournalOwner::Add(*base, 3);
  ASSERT_EQ(DBQzReadJournalRecords(o.journal, &records, nullptr, nullptr), VE_OK);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].operation, 3);
  base->Close();
  // The backup's copy put in the data file's place is the writer; the copy made before the
  // journal named one is not.
  const std::string data = JournalOwner::Bytes(o.data);
  for (const auto& [copy, owned] : {std::pair{o.dir.File("backup.QZD"), true}, std::pair{snapshot, false}}) {
    SCOPED_TRACE(copy);
    std::filesystem::copy_file(copy, o.data, std::filesystem::copy_options::overwrite_existing);
    base = storex_test::OpenBase(o.structure);
    ASSERT_EQ(base->OpenDataFile(o.data, false), VE_OK);
    ASSERT_EQ(DBQzLocateDataJournal(*base, place), VE_OK);
    EXPECT_EQ(place.owned, owned);
    base->Close();
  }
}

// The identity a data file was naming in its journal when the program stopped, before the data
// file recorded it as done, is still its own.
TEST(DBQzJournal, AnIdentityPendingWhenTheProgramStoppedIsStillTheWriters) {
  JournalOwner o;
  DBQzJournalHeader header;
  ASSERT_EQ(DBQzReadJournalHeader(o.journal, header), VE_OK);
  ASSERT_FALSE(header.writer.IsNull());
  for (bool pending : {true, false}) {
    SCOPED_TRACE(pending ? "pending" : "not pending");
    VRefPtr<CDBQzBase> base = storex_test::OpenBase(o.structure);
    ASSERT_EQ(base->OpenDataFile(o.data, true), VE_OK);
    VRefPtr<DBQzBag> info = base->RetainDataInfo();
    DBQzBag* element = info->FindElement("journal_file");
    element->SetString("writer", VString(DBQzUUID::Generate().ToText().c_str()));
    element->SetString("pending", pending ? VString(header.writer.ToText().c_str()) : VString());
    ASSERT_EQ(base->SetDataInfo(*info), VE_OK);
    DBQzJournalPlace place;
    ASSERT_EQ(DBQzLocateDataJournal(*base, place), VE_OK);
    EXPECT_EQ(place.owned, pending);
    base->Close();
  }
}

// One data file at a time writes a journal: a second one in this process is refused while the
// first has it open, the first may open it again (its writer reopened), and the journal's writer
// cannot be renamed under it.
TEST(DBQzJournal, AJournalOpenForWritingIsRefusedToAnotherDataFileOfTheProcess) {
  TempDir dir;
  const std::string path = dir.File("l.journal");
  ASSERT_EQ(DBQzWriteJournalHeader(path, DBQzJournalHeader()), VE_OK);
  int first = 0, second = 0;
  DBQzJournalWriter a, again, b;
  ASSERT_EQ(a.Open(path, &first), VE_OK);
  EXPECT_EQ(b.Open(path, &second), MakeDBError(kDBErr_JournalInUse));
  ASSERT_EQ(again.Open(path, &first), VE_OK);
  a.Close();
  EXPECT_EQ(b.Open(path, &second), MakeDBError(kDBErr_JournalInUse));  // still open by the first
  bool named = true;
  EXPECT_EQ(DBQzNameJournalWriter(path, DBQzUUID::Generate(), &named, &second), MakeDBError(kDBErr_JournalInUse));
  EXPECT_FALSE(named);
  ASSERT_EQ(again.Append(kDBQzJournalChangeset, 1, "one", 3), VE_OK);
  again.Close();
  ASSERT_EQ(b.Open(path, &second), VE_OK);
  EXPECT_EQ(b.GetLastOperation(), 1);
  ASSERT_EQ(b.Append(kDBQzJournalChangeset, 2, "two", 3), VE_OK);
}

// A backup that fails once the journal is set aside puts it back: a journal of the first version
// was rewritten when the data file took it, so what comes back names its writer, and the data
// file goes on appending to it.
TEST(DBQzJournal, AFailedBackupPutsBackAJournalInTheSecondVersion) {
  JournalOwner o;
  o.MakeFirstVersion();
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(o.structure);
  ASSERT_EQ(base->OpenDataFile(o.data, true), VE_OK);
  DBQzJournalPlace place;
  ASSERT_EQ(DBQzLocateDataJournal(*base, place), VE_OK);
  ASSERT_EQ(DBQzOpenJournal(*base, place.path, place.link, true), VE_OK);
  // The next journal's folder is missing: its header cannot be written.
  EXPECT_NE(base->BeginBackup(o.dir.File("backup.QZD"), o.dir.File("aside.journal"), nullptr,
                              o.dir.File("missing/next.journal")),
            VE_OK);
  EXPECT_FALSE(std::filesystem::exists(o.dir.File("aside.journal")));
  DBQzJournalHeader header;
  ASSERT_EQ(DBQzReadJournalHeader(o.journal, header), VE_OK);
  EXPECT_EQ(header.size, kDBQzJournalHeaderSize);
  DBQzUUID writer;
  ASSERT_EQ(DBQzDataJournalWriter(*base, writer), VE_OK);
  EXPECT_EQ(header.writer, writer);
  EXPECT_EQ(base->GetJournalPath(), o.journal);
  JournalOwner::Add(*base, 2);
  std::vector<DBQzJournalRecord> records;
  ASSERT_EQ(DBQzReadJournalRecords(o.journal, &records, nullptr, nullptr), VE_OK);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].operation, 2);
  base->Close();
}

// A data file's journal taken and given back on two threads at once: a handle whose release on
// one thread is still under way when the other takes the journal is never another data file's.
TEST(DBQzJournal, AJournalGivenBackOnOneThreadIsTakenOnAnotherWithoutRefusal) {
  TempDir dir;
  const std::string path = dir.File("t.journal");
  ASSERT_EQ(DBQzWriteJournalHeader(path, DBQzJournalHeader()), VE_OK);
  int holder = 0;
  std::atomic<int> refused{0}, taken{0};
  auto work = [&] {
    for (int i = 0; i < 5000; ++i) {
      std::shared_ptr<DBQzJournalLock> lock;
      if (DBQzJournalLock::Acquire(path, &holder, lock) == VE_OK && lock) ++taken;
      else ++refused;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(taken.load(), 10000);
  // And given back for good, it is free for another data file.
  int other = 0;
  std::shared_ptr<DBQzJournalLock> lock;
  EXPECT_EQ(DBQzJournalLock::Acquire(path, &other, lock), VE_OK);
}

// Across processes: a journal one process writes cannot be opened, renamed or cut by another
// until it is closed.
TEST(DBQzJournal, AJournalOpenForWritingIsRefusedToAnotherProcess) {
  TempDir dir;
  const std::string path = dir.File("p.journal");
  ASSERT_EQ(DBQzWriteJournalHeader(path, DBQzJournalHeader()), VE_OK);
  int go[2], done[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Forked before the parent opened it: nothing of the parent's is inherited.
    ::close(go[1]);
    ::close(done[0]);
    char c = 0;
    int code = 0;
    if (::read(go[0], &c, 1) != 1) ::_exit(10);
    DBQzJournalWriter writer;
    if (writer.Open(path) != MakeDBError(kDBErr_JournalInUse)) code |= 1;
    bool named = false;
    if (DBQzNameJournalWriter(path, DBQzUUID::Generate(), &named) != MakeDBError(kDBErr_JournalInUse)) code |= 2;
    if (::write(done[1], "x", 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(11);
    if (writer.Open(path) != VE_OK || writer.GetLastOperation() != 1) code |= 4;
    if (writer.Append(kDBQzJournalChangeset, 2, "two", 3) != VE_OK) code |= 8;
    ::_exit(code);
  }
  ::close(go[0]);
  ::close(done[1]);
  {
    DBQzJournalWriter writer;
    ASSERT_EQ(writer.Open(path), VE_OK);
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    char c = 0;
    ASSERT_EQ(::read(done[0], &c, 1), 1);
    ASSERT_EQ(writer.Append(kDBQzJournalChangeset, 1, "one", 3), VE_OK);
  }
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(go[1]);
  ::close(done[0]);
  sLONG8 last = 0;
  ASSERT_EQ(DBQzReadJournalRecords(path, nullptr, nullptr, &last), VE_OK);
  EXPECT_EQ(last, 2);
}

// A writer given the identities of its data file opens no journal that names another writer.
TEST(DBQzJournal, AWriterOpensNoJournalNamingAnotherWriter) {
  TempDir dir;
  const std::string path = dir.File("n.journal");
  DBQzJournalHeader header;
  header.writer = DBQzUUID::Generate();
  ASSERT_EQ(DBQzWriteJournalHeader(path, header), VE_OK);
  const std::vector<DBQzUUID> others = {DBQzUUID::Generate()}, mine = {DBQzUUID::Generate(), header.writer};
  DBQzJournalWriter writer;
  EXPECT_EQ(writer.Open(path, nullptr, &others), MakeDBError(kDBErr_JournalOfOtherData));
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(writer.Open(path, nullptr, &mine), VE_OK);
}

// The data file that writes its journal may attach it again; its journal stays its own.
TEST(DBQzJournal, TheWritingDataFileAttachesItsJournalAgain) {
  JournalOwner o;
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(o.structure);
  ASSERT_EQ(base->OpenDataFile(o.data, true), VE_OK);
  DBQzJournalPlace place;
  ASSERT_EQ(DBQzLocateDataJournal(*base, place), VE_OK);
  ASSERT_EQ(DBQzOpenJournal(*base, place.path, place.link, true), VE_OK);
  ASSERT_EQ(base->AttachJournal(o.journal), VE_OK);
  JournalOwner::Add(*base, 2);
  DBQzJournalWriter other;
  int someone = 0;
  EXPECT_EQ(other.Open(o.journal, &someone), MakeDBError(kDBErr_JournalInUse));
  base->Close();
  sLONG8 last = 0;
  ASSERT_EQ(DBQzReadJournalRecords(o.journal, nullptr, nullptr, &last), VE_OK);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(other.Open(o.journal, &someone), VE_OK);  // closed with its data file
}

}  // namespace
