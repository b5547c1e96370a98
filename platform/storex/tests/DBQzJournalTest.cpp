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

}  // namespace
