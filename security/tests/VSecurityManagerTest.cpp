#include <gtest/gtest.h>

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

}  // namespace
