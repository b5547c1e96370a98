#include "platform/fundus/VPackedValueDictionary.h"

#include <gtest/gtest.h>

#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VValueBag.h"
#include "platform/fundus/VWord.h"

using namespace nexa;

TEST(VPackedValueDictionaryTest, PackedSizesIncludeTheKindWord) {
  struct Case {
    const VValueSingle* value;
    VSize size;
  };
  VBoolean b(true);
  VWord w(3);
  VLong l(4);
  VReal r(1.5);
  VString s("abc");
  VTime t(5);
  const Case cases[] = {{&b, 3}, {&w, 4}, {&l, 6}, {&r, 10}, {&s, 2 + 4 + 6}, {&t, 10}};
  for (const Case& c : cases) EXPECT_EQ(VPackedValueDictionary::GetPackedSize(*c.value), c.size);
}

TEST(VPackedValueDictionaryTest, SixthNameBuildsTheHashIndexAndPositionsStay) {
  VPackedValueDictionary dict;
  const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"};
  for (int i = 0; i < 5; ++i) dict.Append(VString(names[i]), VLong(i * 10));
  EXPECT_FALSE(dict.UseHashIndex());
  std::vector<VIndex> linear;
  for (int i = 0; i < 5; ++i) linear.push_back(dict.Find(VString(names[i])));
  dict.Append(VString(names[5]), VLong(50));
  EXPECT_TRUE(dict.UseHashIndex());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dict.Find(VString(names[i])), linear[i]);
  EXPECT_EQ(dict.Find(VString("zeta")), 5);
  dict.Append(VString(names[6]), VLong(60));
  EXPECT_EQ(dict.Find(VString("eta")), 6);
  EXPECT_EQ(dict.Find(VString("missing")), dict.Count());
  EXPECT_EQ(dict.Find(VString("Alpha")), dict.Count());  // exact, case-sensitive
  VLong out;
  ASSERT_TRUE(dict.GetValueAt(dict.Find(VString("delta")), out));
  EXPECT_EQ(out.Get(), 30);
  EXPECT_FALSE(dict.GetValueAt(dict.Count(), out));
}

TEST(VPackedValueDictionaryTest, ReplaceKeepsSameSizeValuesPackedAndStoresAnObjectOtherwise) {
  VPackedValueDictionary dict;
  dict.Append(VString("n"), VLong(1));
  ASSERT_TRUE(dict.IsPackedAt(0));
  EXPECT_TRUE(dict.Replace(VString("n"), VLong(2)));
  EXPECT_TRUE(dict.IsPackedAt(0));
  EXPECT_FALSE(dict.IsChanged());
  VLong l;
  dict.GetValueAt(0, l);
  EXPECT_EQ(l.Get(), 2);

  EXPECT_TRUE(dict.Replace(VString("n"), VString("two")));
  EXPECT_FALSE(dict.IsPackedAt(0));
  EXPECT_TRUE(dict.IsChanged());
  EXPECT_EQ(dict.GetKindAt(0), VK_STRING);
  VString s;
  dict.GetValueAt(0, s);
  EXPECT_EQ(s.ToUTF8(), "two");
  EXPECT_FALSE(dict.Replace(VString("absent"), VLong(1)));
}

TEST(VPackedValueDictionaryTest, ValuesComeBackExactlyAndConverted) {
  VPackedValueDictionary dict;
  dict.Append(VString("s"), VString("h\xC3\xA9llo"));
  dict.Append(VString("b"), VBoolean(true));
  dict.Append(VString("r"), VReal(2.25));
  VString nullString;
  nullString.SetNull(true);
  dict.Append(VString("null"), nullString);
  VBlobWithPtr blob;
  blob.PutData("xyz", 3, 0);
  dict.Append(VString("blob"), blob);

  VString s;
  ASSERT_TRUE(dict.GetValueAt(0, s));
  EXPECT_EQ(s.ToUTF8(), "h\xC3\xA9llo");
  EXPECT_TRUE(dict.IsPackedAt(0));  // a string read into a string stays packed
  VLong asLong;
  dict.GetValueAt(2, asLong);  // converted through a value object kept in the entry
  EXPECT_EQ(asLong.Get(), 2);
  EXPECT_FALSE(dict.IsPackedAt(2));
  EXPECT_TRUE(dict.GetValueObjectAt(3)->IsNull());
  EXPECT_EQ(dict.GetKindAt(4), VK_BLOB);
  EXPECT_EQ(static_cast<const VBlob*>(dict.GetValueObjectAt(4))->GetSize(), 3);
  EXPECT_TRUE(dict.GetValueObjectAt(1)->GetBoolean());

  VPackedValueDictionary copy(dict);
  copy.RemoveAt(1);
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_EQ(copy.GetNameAt(1).ToUTF8(), "r");
  EXPECT_EQ(copy.GetValueObjectAt(1)->GetReal(), 2.25);
  EXPECT_EQ(dict.Count(), 5);
}

TEST(VPackedValueDictionaryTest, LongNamesAreKeptWhole) {
  VPackedValueDictionary dict;
  std::string longName(300, 'k');
  dict.Append(VString(longName.c_str()), VLong(7));
  dict.Append(VString((longName + "x").c_str()), VLong(8));
  EXPECT_EQ(dict.Find(VString(longName.c_str())), 0);
  EXPECT_EQ(dict.GetNameAt(1).ToUTF8(), longName + "x");
}

TEST(VPackedValueDictionaryTest, BagAttributesKeepOrderThroughTheDictionary) {
  VValueBag bag;
  for (int i = 1; i <= 8; ++i) bag.SetLong(VString(("a" + std::to_string(i)).c_str()), i);
  bag.SetLong(VString("a3"), 33);
  bag.RemoveAttribute(VString("a1"));
  ASSERT_EQ(bag.GetAttributesCount(), 7);
  VString name;
  EXPECT_EQ(bag.GetNthAttribute(2, &name)->GetLong(), 33);
  EXPECT_EQ(name.ToUTF8(), "a3");
  sLONG v = 0;
  EXPECT_TRUE(bag.GetLong(VString("a8"), v));
  EXPECT_EQ(v, 8);
  VValueBag copy(bag);
  EXPECT_TRUE(copy.GetLong(VString("a5"), v));
  EXPECT_EQ(v, 5);
}
