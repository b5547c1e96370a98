#include "legacy/compat/OldValues.h"

#include <gtest/gtest.h>

#include <vector>

using namespace nexa;

namespace {

std::vector<sLONG> OVElements(const VArray& a) {
  std::vector<sLONG> out(size_t(a.GetCount()));
  for (sLONG i = 0; i < a.GetCount(); ++i) a.GetAt(i, &out[size_t(i)]);
  return out;
}

}  // namespace

TEST(OldValues, ElementsOfTheArrayItselfAreCopiedBeforeItChanges) {
  VArray longs(4, 1, 0);
  for (sLONG v : {10, 20, 30}) longs.Add(&v);
  // A full block (grown one element at a time) moves while the copy is inserted.
  longs.Add(longs.Lock());
  EXPECT_EQ(OVElements(longs), (std::vector<sLONG>{10, 20, 30, 10}));
  longs.Reserve(16);
  // Room enough: the insertion shifts the source before it is read.
  ASSERT_TRUE(longs.InsertAt(0, longs.Lock() + 2 * 4));
  EXPECT_EQ(OVElements(longs), (std::vector<sLONG>{30, 10, 20, 30, 10}));
  VArray tight(4, 1, 0);
  for (sLONG v : {1, 2}) tight.Add(&v);
  tight.AppendElements(tight.Lock(), 2);
  EXPECT_EQ(OVElements(tight), (std::vector<sLONG>{1, 2, 1, 2}));
  // From outside the array, as before.
  const sLONG outside[2] = {7, 8};
  tight.AppendElements(outside, 2);
  EXPECT_EQ(OVElements(tight), (std::vector<sLONG>{1, 2, 1, 2, 7, 8}));
}
