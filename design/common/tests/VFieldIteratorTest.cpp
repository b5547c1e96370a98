// Field walks over a table with deleted fields, and the bag setters of the design tools.
#include "design/common/VFieldIterator.h"

#include "database/tests/DatabaseTestSupport.h"
#include "design/common/BagAccessors.h"
#include "lists/VTree.h"
#include "platform/fundus/VLong.h"

using namespace nexa;
using namespace database_test;

namespace {

std::vector<sWORD> FieldIterTestWalk(const VDBQzTableProxy* proxy) {
  std::vector<sWORD> out;
  for (VFieldIterator it(proxy); !it.IsAtEnd(); it.Next()) out.push_back(it.GetFieldNumber());
  return out;
}

}  // namespace

TEST_F(StructureFixture, FieldIteratorSkipsDeletedNumbers) {
  VDBQzTableProxy* customer = GetTableProxy(1);
  ASSERT_TRUE(customer);
  EXPECT_EQ(FieldIterTestWalk(customer), (std::vector<sWORD>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(customer->RetainEngineTable()->DeleteField(3, nullptr), VE_OK);
  bool changed = false;
  sLONG count = 0;
  customer->SyncWithEngine(false, &changed, &count);
  EXPECT_EQ(FieldIterTestWalk(customer), (std::vector<sWORD>{1, 2, 4, 5, 6}));
  EXPECT_TRUE(customer->IsFieldSlotEmpty(3));
  EXPECT_EQ(customer->GetNextFieldNumber(2), 4);
  EXPECT_EQ(customer->GetNextFieldNumber(6), 0);   // past the last used field
  EXPECT_EQ(customer->GetNextFieldNumber(-5), 1);  // a negative number starts at the first
  EXPECT_TRUE(customer->IsFieldSlotEmpty(0));
  EXPECT_EQ(customer->GetField(0), nullptr);
  EXPECT_EQ(customer->GetField(3), nullptr);
  EXPECT_NE(customer->GetField(4), nullptr);
  EXPECT_TRUE(FieldIterTestWalk(nullptr).empty());
}

TEST(BagAccessorsTest, SettersMakeWhatIsMissing) {
  VRefPtr<VValueBag> holder;
  SetBagLongX(holder, 4);
  ASSERT_TRUE(holder);
  sLONG x = 0;
  EXPECT_TRUE(holder->GetLong(VString("X"), x));
  EXPECT_EQ(x, 4);
  SetLongInBag(holder.Get(), VString("X"), 9);
  EXPECT_EQ(holder->GetAttributesCount(), 1);
  SetLongInBag(nullptr, VString("X"), 1);

  VTreeCustomData item;
  SetItemPropertyX(&item, 602);
  EXPECT_EQ(item.GetLongProperty(VString("X")), 602);
  // The second value beside the first, replaced in place.
  SetItemPropertyXl(&item, 7);
  SetItemPropertyXl(&item, 8);
  EXPECT_EQ(item.GetLongProperty(VString("Xl")), 8);
  EXPECT_EQ(item.GetProperties()->GetAttributesCount(), 2);
  VRefPtr<VValueBag> second;
  SetBagLongXl(second, -3);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->GetLong(VString("Xl"), x));
  EXPECT_EQ(x, -3);

  VLong out(5);
  EXPECT_FALSE(GetBagAttribute(holder.Get(), VString("Y"), out));
  EXPECT_EQ(out.Get(), 0);
  EXPECT_TRUE(GetBagAttribute(holder.Get(), VString("X"), out));
  EXPECT_EQ(out.Get(), 9);
}
