#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/storex/DBQzJournal.h"
#include "platform/storex/tests/StorexTestSupport.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

TEST(DBQzJournal, HeaderBytesFollowTheLayout) {
  TempDir dir;
  DBQzJournalHeader header;
  DBQzUUID::FromText("00112233445566778899AABBCCDDEEFF", header.dataLink);
  header.operationCount = 0x0102030405;
  ASSERT_EQ(DBQzWriteJournalHeader(dir.File("d.journal"), header), VE_OK);
  std::ifstream in(dir.File("d.journal"), std::ios::binary);
  std::vector<uBYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<uBYTE> expected = {'Q',  'Z',  'J',  'L',  1,    0,    0,    0,    0x00, 0x11, 0x22,
                                       0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,
                                       0xEE, 0xFF, 0x05, 0x04, 0x03, 0x02, 0x01, 0,    0,    0};
  EXPECT_EQ(bytes, expected);
  DBQzJournalHeader back;
  ASSERT_EQ(DBQzReadJournalHeader(dir.File("d.journal"), back), VE_OK);
  EXPECT_EQ(back.dataLink, header.dataLink);
  EXPECT_EQ(back.operationCount, header.operationCount);
  std::ofstream(dir.File("x.journal")) << "not a journal, but long enough to hold a header";
  EXPECT_EQ(DBQzReadJournalHeader(dir.File("x.journal"), back), MakeDBError(kDBErr_JournalOfOtherData));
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
};

TEST(DBQzJournal, ACopyOfTheDataFileNeverWritesIntoItsOriginalsJournal) {
  for (const char* name : {"s copy.QZD", "restored/s.QZD"}) {
    SCOPED_TRACE(name);
    JournalOwner o;
    const std::string copy = o.Copy(name), before = JournalOwner::Bytes(o.journal), data = JournalOwner::Bytes(o.data);
    VRefPtr<CDBQzBase> base = storex_test::OpenBase(o.structure);
    ASSERT_EQ(base->OpenDataFile(copy, true), VE_OK);
    DBQzJournalPlace place;
    ASSERT_EQ(DBQzLocateDataJournal(*base, place), VE_OK);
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
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(o.structure);
  ASSERT_EQ(base->OpenDataFile(copy, true), VE_OK);
  DBQzJournalPlace place;
  ASSERT_EQ(DBQzLocateDataJournal(*base, place), VE_OK);
  EXPECT_EQ(place.path, o.dir.File("other/s.journal"));
  EXPECT_TRUE(place.owned);
  EXPECT_EQ(DBQzOpenJournal(*base, place.path, place.link, true), VE_OK);
  base->Close();
  // The data file moved away from its journal, its original gone: it takes the journal over.
  const std::string before = JournalOwner::Bytes(o.journal);
  const std::string moved = o.dir.File("moved/s2.QZD");
  std::filesystem::create_directories(o.dir.File("moved"));
  std::filesystem::rename(o.data, moved);
  base = storex_test::OpenBase(o.structure);
  ASSERT_EQ(base->OpenDataFile(moved, true), VE_OK);
  ASSERT_EQ(DBQzLocateDataJournal(*base, place), VE_OK);
  EXPECT_EQ(place.path, o.journal);
  EXPECT_TRUE(place.owned);
  EXPECT_EQ(DBQzOpenJournal(*base, place.path, place.link, true), VE_OK);
  JournalOwner::Add(*base, 3);
  EXPECT_GT(JournalOwner::Bytes(o.journal).size(), before.size());
  base->Close();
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
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(o.structure);
  ASSERT_EQ(base->OpenDataFile(copy, true), VE_OK);
  DBQzJournalPlace place;
  ASSERT_EQ(DBQzLocateDataJournal(*base, place), VE_OK);
  EXPECT_EQ(place.path, o.journal);
  EXPECT_FALSE(place.owned);
  base->Close();
}

}  // namespace
