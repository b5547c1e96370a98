#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/collections/VArrayList.h"
#include "legacy/toolbox/collections/VChainList.h"
#include "legacy/toolbox/collections/VIndexedList.h"
#include "legacy/toolbox/collections/VStacks.h"

using namespace oldbox;

namespace {

// An object that counts its deletions, to see who owns what.
struct CollectionsTestObject : VObject {
  explicit CollectionsTestObject(int* deleted = nullptr) : fDeleted(deleted) {}
  ~CollectionsTestObject() override {
    if (fDeleted) ++*fDeleted;
  }
  int* fDeleted;
};

std::vector<sLONG> CollectionsTestElements(const VArrayListOf<sLONG>& list) {
  std::vector<sLONG> out;
  for (sLONG i = 1; i <= list.GetCount(); ++i) out.push_back(list.GetAt(i));
  return out;
}

// Where a reference stands: (depth, index at the deepest level).
std::pair<sWORD, sLONG> CollectionsTestWhere(const VItemRef& ref) {
  const VItemRef* level = &ref;
  while (level->GetSubRef()) level = level->GetSubRef();
  return {level->GetLevelDepth(), level->GetIndex()};
}

}  // namespace

using VCollectionsTest = ToolboxTest;

TEST_F(VCollectionsTest, ArrayListAddsInsertsAndSearches) {
  VArrayListOf<sLONG> list;
  EXPECT_EQ(list.Add(10), 1);
  EXPECT_EQ(list.Add(20), 2);
  EXPECT_EQ(list.Add(30), 3);
  EXPECT_EQ(list.AddHead(5), 4);  // the new count, not the index
  EXPECT_EQ(list.GetCapacity(), 11);
  EXPECT_EQ(CollectionsTestElements(list), (std::vector<sLONG>{5, 10, 20, 30}));
  list.InsertAt(1, -5);
  list.InsertAt(99, 12);
  EXPECT_EQ(CollectionsTestElements(list), (std::vector<sLONG>{1, 5, 10, 20, 30, 99}));
  EXPECT_EQ(list.GetNext(77), 1);  // absent: the first element
  EXPECT_EQ(list.GetPrevious(77), 0);
  list.InsertAfter(7, 77);
  EXPECT_EQ(list.GetFirst(), 7);
  list.InsertBefore(8, 10);
  EXPECT_EQ(list.IndexOf(8), 4);
  list.RemoveAt(0, false);
  list.RemoveAt(list.GetCount() + 1, false);
  EXPECT_EQ(list.GetCount(), 8);
  list.Remove(8, false);
  EXPECT_EQ(list.IndexOf(8), 0);

  list.SetUnique(true);
  sLONG before = list.GetCount();
  EXPECT_EQ(list.Add(20), list.IndexOf(20));
  EXPECT_EQ(list.GetCount(), before);

  EXPECT_TRUE(list.SetCount(10, false));
  EXPECT_EQ(list.GetAt(10), 0);
  EXPECT_TRUE(list.SetCount(2, false));
  EXPECT_EQ(CollectionsTestElements(list), (std::vector<sLONG>{7, 1}));
  list.RemoveAll(false);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetAt(1), 0);
}

TEST_F(VCollectionsTest, ArrayIteratorWalksBothWays) {
  VArrayListOf<sLONG> list;
  for (sLONG v : {1, 2, 3}) list.Add(v);
  std::unique_ptr<VIteratorOf<sLONG>> it(list.NewIterator(-1));
  EXPECT_EQ(it->Next(), 1);
  EXPECT_EQ(it->Next(), 2);
  EXPECT_EQ(it->Next(), 3);
  EXPECT_EQ(it->GetCurrent(), 3);
  EXPECT_EQ(it->Next(), 0);
  EXPECT_EQ(it->GetPosition(), 0);
  EXPECT_EQ(it->Next(), 1);  // starts again
  it->SetPosition(-1);
  EXPECT_EQ(it->Next(), 1);
  it->SetPosition(-1);
  EXPECT_EQ(it->Previous(), 3);
  it->SetPosition(7);
  EXPECT_EQ(it->GetPosition(), 0);
  it->SeekElement(2);
  EXPECT_EQ(it->GetPosition(), 2);
}

TEST_F(VCollectionsTest, OwningListsDeleteOnlyWhatLeavesUnkept) {
  int deleted = 0;
  {
    VArrayListPtrOf<VObject*> list;
    VObject* a = new CollectionsTestObject(&deleted);
    VObject* b = new CollectionsTestObject(&deleted);
    VObject* c = new CollectionsTestObject(&deleted);
    list.Add(a);
    list.Add(b);
    list.Add(c);
    list.RemoveAt(1, false);
    EXPECT_EQ(deleted, 1);
    list.Remove(b, true);
    EXPECT_EQ(deleted, 1);
    delete b;
    list.SetCount(0, false);
    EXPECT_EQ(deleted, 3);
  }
  deleted = 0;
  VObject* kept = new CollectionsTestObject(&deleted);
  {
    VChainListPtrOf<VObject*> chain;
    chain.Add(kept);
    VObject* other = new CollectionsTestObject(&deleted);
    chain.Add(other);
    chain.SetAt(nullptr, 2);  // SetAt does not dispose
    EXPECT_EQ(deleted, 0);
    delete other;
    chain.Add(new CollectionsTestObject(&deleted));
    chain.RemoveAt(chain.GetCount(), false);
    EXPECT_EQ(deleted, 2);
  }
  EXPECT_EQ(deleted, 2);  // the list's end keeps its objects
  delete kept;
}

TEST_F(VCollectionsTest, ChainListInsertsByIndexAndAnchor) {
  CollectionsTestObject a, b, c, x, z;
  VChainListOf<VObject*> list;
  auto names = [&]() {
    std::vector<VObject*> out;
    for (sLONG i = 1; i <= list.GetCount(); ++i) out.push_back(list.GetAt(i));
    return out;
  };
  struct Case {
    sLONG index;
    std::vector<VObject*> expected;
  } cases[] = {{3, {&a, &b, &x, &c}}, {4, {&a, &b, &c, &x}}, {9, {&a, &b, &c, &x}}, {0, {&x, &a, &b, &c}}};
  for (const Case& k : cases) {
    list.RemoveAll(true);
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    EXPECT_NE(list.InsertAt(&x, k.index), 0);
    EXPECT_EQ(names(), k.expected) << k.index;
  }
  list.RemoveAll(true);
  for (VObject* o : {&a, &b, &c}) list.Add(o);
  list.InsertAfter(&x, &z);
  EXPECT_EQ(list.GetLast(), &x);
  EXPECT_EQ(list.GetNext(&z), nullptr);
  EXPECT_EQ(list.GetPrevious(&z), nullptr);
  EXPECT_EQ(list.GetNext(&x), nullptr);
  EXPECT_EQ(list.GetPrevious(&b), &a);
  list.RemoveAt(0, false);
  list.RemoveAt(list.GetCount() + 1, false);
  EXPECT_EQ(list.GetCount(), 4);

  list.SetUnique(true);
  EXPECT_NE(list.AddTail(&a), 0);
  EXPECT_NE(list.InsertBefore(&a, &b), 0);
  EXPECT_EQ(list.GetCount(), 4);
  list.AddTail(nullptr);  // a null element is never found, so always added
  EXPECT_EQ(list.GetCount(), 5);
}

TEST_F(VCollectionsTest, ChainIteratorStopsAtTheNoneMark) {
  CollectionsTestObject a, b, c;
  VChainListOf<VObject*> list;
  for (VObject* o : {&a, &b, &c}) list.Add(o);
  VChainIteratorOf<VObject*> it(&list);
  std::vector<std::pair<VObject*, sLONG>> seen;
  for (int i = 0; i < 5; ++i) {
    VObject* e = it.Next();
    seen.emplace_back(e, it.GetPosition());
  }
  EXPECT_EQ(seen, (std::vector<std::pair<VObject*, sLONG>>{
                      {&a, 1}, {&b, 2}, {&c, 3}, {nullptr, 0}, {nullptr, 0}}));
  it.SetPosition(-1);
  EXPECT_EQ(it.Previous(), &c);
  EXPECT_EQ(it.GetPosition(), 3);
  it.SetList(&list);
  EXPECT_EQ(it.GetCurrent(), &a);
  EXPECT_EQ(it.GetPosition(), 1);
  EXPECT_EQ(it.Next(), &b);
  it.SetPosition(5);
  EXPECT_EQ(it.GetPosition(), 0);
  it.SeekElement(&c);
  EXPECT_EQ(it.GetPosition(), 3);
  VChainIteratorOf<VObject*> none(nullptr);
  none.SeekElement(&a);
  EXPECT_EQ(none.GetPosition(), -1);
}

TEST_F(VCollectionsTest, ItemReferencesWalkChildValuesAsOneSequence) {
  VArrayListOf<sLONG> top;
  for (sLONG v = 1; v <= 5; ++v) top.Add(v);
  VArrayListOf<sLONG> child;
  for (sLONG v = 1; v <= 3; ++v) child.Add(100 + v);
  {
    std::unique_ptr<VItemRef> ref(top.NewItemRefAt(2, 0));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->AttachChildValue(&child), 1);
  }
  EXPECT_EQ(top.GetTotalCount(), 8);
  using Where = std::pair<sWORD, sLONG>;
  std::vector<Where> flat = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}, {1, 3}, {1, 4}, {1, 5}};
  for (sLONG n = 1; n <= 8; ++n) {
    std::unique_ptr<VItemRef> ref(top.NewItemRefAt(n, 0));
    EXPECT_EQ(CollectionsTestWhere(*ref), flat[size_t(n - 1)]) << n;
    EXPECT_FALSE(ref->IsOutOfRange());
  }
  std::unique_ptr<VItemRef> ref(top.NewItemRefAt(1, 0));
  std::vector<Where> forward{CollectionsTestWhere(*ref)};
  for (int i = 0; i < 7; ++i) {
    ref->Move(4);
    EXPECT_FALSE(ref->IsOutOfRange());
    forward.push_back(CollectionsTestWhere(*ref));
  }
  EXPECT_EQ(forward, flat);
  ref->Move(4);
  EXPECT_TRUE(ref->IsOutOfRange());
  EXPECT_EQ(CollectionsTestWhere(*ref), Where(1, 5));
  std::vector<Where> backward{CollectionsTestWhere(*ref)};
  for (int i = 0; i < 7; ++i) {
    ref->Move(5);
    backward.push_back(CollectionsTestWhere(*ref));
  }
  EXPECT_EQ(backward, std::vector<Where>(flat.rbegin(), flat.rend()));
  ref->Move(5);
  EXPECT_TRUE(ref->IsOutOfRange());

  std::unique_ptr<VItemRef> beyond(top.NewItemRefAt(9, 0));
  EXPECT_TRUE(beyond->IsOutOfRange());
  std::unique_ptr<VItemRef> inChild(top.NewItemRefAt(4, 0));
  EXPECT_EQ(inChild->GetDepth(), 2);
  EXPECT_TRUE(inChild->IsFirst() == false && inChild->GetIndex() == 2);  // this level only
  std::unique_ptr<VItemRef> copy(inChild->Clone());
  inChild->Move(12);
  EXPECT_EQ(CollectionsTestWhere(*inChild), Where(1, 2));
  EXPECT_EQ(CollectionsTestWhere(*copy), Where(2, 2));
}

TEST_F(VCollectionsTest, AnEmptyChildValueIsSkipped) {
  VArrayListOf<sLONG> top;
  for (sLONG v = 1; v <= 3; ++v) top.Add(v);
  VArrayListOf<sLONG> empty;
  std::unique_ptr<VItemRef> ref(top.NewItemRefAt(2, 0));
  ref->AttachChildValue(&empty);
  ref->Move(4);
  EXPECT_EQ(CollectionsTestWhere(*ref), (std::pair<sWORD, sLONG>(1, 3)));
  ref->MoveTo(2, 1);
  ref->Move(10);
  EXPECT_TRUE(ref->IsOutOfRange());
}

TEST_F(VCollectionsTest, StacksAndQueue) {
  VLongStack longs;
  EXPECT_EQ(longs.Pop(), 0);
  EXPECT_EQ(longs.GetCount(), 0);
  for (sLONG i = 1; i <= 11; ++i) longs.Push(i);
  EXPECT_EQ(longs.GetCapacity(), 20);
  EXPECT_EQ(longs.Pop(), 11);
  VHandle handle = longs.GetHandle();
  longs.Clear();
  longs.Push(5);
  EXPECT_EQ(longs.GetHandle(), handle);
  VRealStack reals;
  EXPECT_EQ(reals.Pop(), 0.0);
  reals.Push(2.5);
  EXPECT_EQ(reals.Pop(), 2.5);

  int deleted = 0;
  {
    VObjectStack objects;
    objects.Push(new CollectionsTestObject(&deleted));
    objects.Push(new CollectionsTestObject(&deleted));
    objects.Push(nullptr);
  }
  EXPECT_EQ(deleted, 2);

  VQueue queue;
  EXPECT_EQ(queue.Get(), nullptr);
  CollectionsTestObject* a = new CollectionsTestObject;
  CollectionsTestObject* b = new CollectionsTestObject;
  queue.Put(a);
  queue.Put(b);
  VObject* first = queue.Get();
  VObject* second = queue.Get();
  EXPECT_EQ(first, a);
  EXPECT_EQ(second, b);
  EXPECT_EQ(queue.Get(), nullptr);
  EXPECT_EQ(queue.GetCount(), 0);
  delete first;
  delete second;
  deleted = 0;
  {
    VQueue owning;
    owning.Put(new CollectionsTestObject(&deleted));
  }
  EXPECT_EQ(deleted, 1);
}

TEST_F(VCollectionsTest, IndexedListStoresSparselyAndFreesEmptiedNodes) {
  VIndexedList one(255);
  VIndexedList two(256);
  CollectionsTestObject x, y, z, w;
  one.SetAt(&x, 257);
  EXPECT_EQ(one.GetAt(1), &x);  // one level: 257 aliases 1
  two.SetAt(&x, 257);
  EXPECT_EQ(two.GetAt(1), nullptr);
  EXPECT_EQ(two.GetAt(257), &x);
  EXPECT_EQ(one.GetCapacity(), 256);
  EXPECT_EQ(two.GetCapacity(), 65536);

  VIndexedList big(2147483647);
  EXPECT_EQ(big.GetCapacity(), 2147483647);
  big.SetAt(&x, 70000);
  EXPECT_EQ(big.GetCount(), 1);
  EXPECT_TRUE(big.HasNodes());
  big.SetAt(nullptr, 70000);
  EXPECT_EQ(big.GetCount(), 0);
  EXPECT_FALSE(big.HasNodes());

  VIndexedList list(2147483647);
  list.SetAt(&x, 3);
  list.SetAt(&y, 9);
  EXPECT_EQ(list.GetNext(&w), &x);  // absent: the first element
  EXPECT_EQ(list.GetPrevious(&x), nullptr);
  EXPECT_EQ(list.GetNext(&x), &y);
  EXPECT_EQ(list.GetLast(), &y);
  sLONG index = 3;
  EXPECT_EQ(list.FindNext(&index), &y);
  EXPECT_EQ(index, 9);
  index = 2147483647;
  EXPECT_EQ(list.FindNext(&index), nullptr);
  index = 9;
  EXPECT_EQ(list.FindPrevious(&index), &x);
  EXPECT_EQ(index, 3);
  std::unique_ptr<VIndexedIterator> it(list.NewIterator());
  EXPECT_EQ(it->Next(), &x);
  EXPECT_EQ(it->GetPosition(), 3);
  EXPECT_EQ(it->Next(), &y);
  EXPECT_EQ(it->GetPosition(), 9);
  EXPECT_EQ(it->Next(), nullptr);
  EXPECT_EQ(it->GetPosition(), 0);
  it->SetList(&list);
  EXPECT_EQ(it->Previous(), &y);

  VIndexedList far(2147483647);
  far.SetAt(&w, 2000000000);
  far.SetAt(&z, 70000);
  EXPECT_EQ(far.GetFirst(), &z);
  EXPECT_EQ(far.GetLast(), &w);
  EXPECT_EQ(far.IndexOf(&w), 2000000000);
  VIndexedList copy(far);
  far.RemoveAll(true);
  EXPECT_EQ(copy.GetAt(2000000000), &w);
  EXPECT_EQ(copy.GetCount(), 2);
}

TEST_F(VCollectionsTest, IndexedListGapsRangesAndLevels) {
  CollectionsTestObject a, b, c, d;
  VIndexedList list(1000);
  list.SetAt(&a, 1);
  list.SetAt(&b, 2);
  list.SetAt(&c, 3);
  list.SetAt(&d, 5);
  list.InsertGap(3, 2);
  EXPECT_EQ(list.GetAt(1), &a);
  EXPECT_EQ(list.GetAt(2), &b);
  EXPECT_EQ(list.GetAt(5), &c);
  EXPECT_EQ(list.GetAt(7), &d);
  EXPECT_EQ(list.GetCount(), 4);
  list.InsertGap(8, 1);  // nothing at or above 8
  EXPECT_EQ(list.GetAt(7), &d);

  int deleted = 0;
  VIndexedList owned(100);
  CollectionsTestObject* fourth = new CollectionsTestObject(&deleted);
  owned.SetAt(new CollectionsTestObject(&deleted), 1);
  owned.SetAt(new CollectionsTestObject(&deleted), 2);
  owned.SetAt(new CollectionsTestObject(&deleted), 3);
  owned.SetAt(fourth, 4);
  owned.RemoveRange(2, 2, false);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(owned.GetAt(2), fourth);
  EXPECT_EQ(owned.GetCount(), 2);

  owned.SetMaxIndex(100000);
  EXPECT_EQ(owned.GetTopShift(), 16);
  EXPECT_EQ(owned.GetAt(2), fourth);
  owned.SetAt(fourth, 70000);
  EXPECT_EQ(owned.GetAt(70000), fourth);
  owned.SetAt(nullptr, 70000);
  owned.RemoveAll(false);
  EXPECT_EQ(deleted, 4);
  EXPECT_FALSE(owned.HasNodes());
}
