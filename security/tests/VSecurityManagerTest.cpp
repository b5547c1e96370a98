#include <gtest/gtest.h>

#include "app/base/taskuser.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/QzResourceTypes.h"
#include "security/VSecurityManager.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

TEST(VSecurityManager, EmptyStructureGetsItsPartsAndBuiltInUsers) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  auto storage = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResContainer(base.Get(), false));
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(storage.Get()));
  ASSERT_EQ(security->LoadAll(), 0);
  for (sLONG part = 0; part < 4; ++part) {
    std::vector<uBYTE> data;
    ASSERT_EQ(storage->GetResource(kResType_SecurityPart, part, data), 0) << part;
    // A stored part is a bag in the stream form: the tag 'VBAG', little-endian.
    ASSERT_GE(data.size(), 4u);
    EXPECT_EQ((std::vector<uBYTE>(data.begin(), data.begin() + 4)), (std::vector<uBYTE>{'G', 'A', 'B', 'V'})) << part;
  }
  VString name;
  EXPECT_TRUE(security->GetUserName(1, name));
  EXPECT_EQ(name.ToUTF8(), "Designer");
  EXPECT_TRUE(security->GetUserName(2, name));
  EXPECT_EQ(name.ToUTF8(), "Administrator");
  EXPECT_TRUE(security->IsPasswordSystemOff());
  EXPECT_EQ(security->FindUserID(1, VString()), 1);
  EXPECT_EQ(security->FindUserID(1, VString("administrator")), 2);
  EXPECT_TRUE(security->SetProcessUser(1));
  EXPECT_FALSE(security->SetProcessUser(99));

  // Read again, nothing changes and nothing is written.
  sLONG8 stamp = storage->GetResourceStamp(kResType_SecurityPart, 0);
  auto again = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(storage.Get()));
  ASSERT_EQ(again->LoadAll(), 0);
  EXPECT_EQ(storage->GetResourceStamp(kResType_SecurityPart, 0), stamp);
  base->Close();
}

TEST(VSecurityManager, ReadOnlyStructureKeepsItsPartsInMemory) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  auto storage = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResContainer(base.Get(), true));
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(storage.Get()));
  ASSERT_EQ(security->LoadAll(), 0);
  EXPECT_EQ(security->FindUserID(1, VString()), 1);
  EXPECT_EQ(storage->CountResources(), 0);
  base->Close();
}

TEST(VSecurityManager, AProcessWithItsOwnUserRunsAsIt) {
  auto security = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(nullptr));
  ASSERT_TRUE(security->CreateEmptyAll());
  ASSERT_TRUE(security->SetProcessUser(1));  // the designer opened the database
  taskuser web(true, VString("Web process"), -3, 0);
  taskuser other(true, VString("Other"), 1, 0);
  taskuser* const before = GetCurrentTaskUser();
  struct Case {
    taskuser* running;
    sLONG own;  // -1: no user of its own
    sLONG expected;
    bool groupAccess;
  } cases[] = {
      {nullptr, -1, 1, true},  // the main task: the database's user
      {&other, -1, 1, true},   // a process without its own user
      {&web, 0, 0, false},     // a web process as nobody: not the designer
      {&web, 3, 3, false},
      {&web, 2, 2, true},      // the administrator belongs to every group
  };
  for (const Case& c : cases) {
    if (c.running && c.own >= 0) c.running->SetProcessUserID(c.own);
    SetCurrentTaskUser(c.running);
    EXPECT_EQ(security->GetCurrentUserID(), c.expected) << c.own;
    EXPECT_EQ(security->CheckUserAccess(15001), c.groupAccess) << c.own;
    EXPECT_TRUE(security->CheckUserAccess(0)) << "everybody";
  }
  SetCurrentTaskUser(before);
}

}  // namespace
