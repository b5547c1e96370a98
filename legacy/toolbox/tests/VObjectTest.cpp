#include <gtest/gtest.h>

#include <memory>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/streams/VStream.h"
#include "platform/vuzorere/MacSystem.h"

using namespace oldbox;

namespace {

class CountedObject : public VObject, public IRefCountable {
 public:
  explicit CountedObject(int* deaths) : fDeaths(deaths) {}
  ~CountedObject() override { ++*fDeaths; }

 private:
  int* fDeaths;
};

}  // namespace

using VObjectTest = ToolboxTest;

TEST_F(VObjectTest, CopyingAssigningAndComparingWarnOnTheDebugger) {
  VObject a, b;
  uint32_t before = vuzorere::GetDebugMessageCount();
  VObject c(a);
  EXPECT_EQ(vuzorere::GetLastDebugMessage(),
            "Warning !!!\nUse of default copy construcutor\nPlease fix this situation as soon as possible");
  EXPECT_EQ(vuzorere::GetLastDebugMessage().size(), 90u);
  EXPECT_EQ(&(b = a), &b);
  EXPECT_EQ(vuzorere::GetLastDebugMessage().size(), 83u);
  EXPECT_FALSE(a == a);
  EXPECT_EQ(vuzorere::GetLastDebugMessage(),
            "Warning !!!\nUse of default == operator\nPlease fix this situation as soon as possible");
  EXPECT_EQ(vuzorere::GetDebugMessageCount(), before + 3);
}

TEST_F(VObjectTest, DefaultsReportNotSupportedAndQueryAnswersZero) {
  VObject object;
  EXPECT_EQ(object.ReadFromStream(nullptr, 0), -2);
  EXPECT_EQ(object.WriteToStream(nullptr, 0), -2);
  sLONG value = 42;
  EXPECT_TRUE(object.QueryInfo(7, &value));
  EXPECT_EQ(value, 0);
  // The handle and block loaders report the first failure: the read, here.
  VHandle handle = Memory()->NewHandle(4, 0);
  EXPECT_EQ(object.LoadFromHandle(handle, 0), -2);
  EXPECT_EQ(object.SaveToHandle(handle, 0), -2);
  const char bytes[4] = {};
  EXPECT_EQ(object.LoadFromBlock(bytes, 4, 0), -2);
  EXPECT_EQ(object.LoadFromHandle(nullptr, 0), kStreamNoMedium);
  Memory()->DisposeHandle(handle);
}

TEST_F(VObjectTest, TheLastReleaseDestroys) {
  int deaths = 0;
  auto* object = new CountedObject(&deaths);
  EXPECT_EQ(object->GetRefCount(), 1);
  object->Retain();
  object->Release();
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(object->GetRefCount(), 1);
  object->Release();
  EXPECT_EQ(deaths, 1);
  {
    VRefPtr<CountedObject> held(new CountedObject(&deaths));
    VRefPtr<CountedObject> shared = held;
    EXPECT_EQ(held->GetRefCount(), 2);
  }
  EXPECT_EQ(deaths, 2);
}

TEST_F(VObjectTest, AnEmptyValueIsNullAndComparesWithNothing) {
  VEmpty empty, other;
  EXPECT_TRUE(empty.IsNull());
  empty.SetNull(false);
  EXPECT_TRUE(empty.IsNull());
  EXPECT_FALSE(empty.IsModified());
  EXPECT_FALSE(empty.IsSingle());
  EXPECT_EQ(empty.GetValueKind(), 0);
  EXPECT_EQ(empty.CompareTo(other, false), -1000);
  EXPECT_EQ(empty.CompareTo(empty, true), -1000);
  std::unique_ptr<VValue> copy(empty.Clone());
  EXPECT_EQ(copy->GetValueKind(), 0);
  VDateRecord date{3, 4, 2024};
  empty.GetDate(date);
  EXPECT_EQ(date.fDay + date.fMonth + date.fYear, 0);
  EXPECT_EQ(empty.GetLong(), 0);
  char buffer[4];
  EXPECT_EQ(empty.WriteToBuffer(buffer), buffer);
  EXPECT_EQ(empty.GetStorageSize(), 0);
}

TEST_F(VObjectTest, AnEmptyValueWritesItsKindOnlyWithTheValueTag) {
  VEmpty empty;
  VHandle handle = Memory()->NewEmptyHandle();
  EXPECT_EQ(empty.SaveToHandle(handle, kTagValue), 0);
  ASSERT_EQ(Memory()->GetHandleSize(handle), 4);
  EXPECT_EQ(std::string(*handle, 4), std::string(4, '\0'));
  // A handle stream overwrites from the start and never shrinks what it writes into.
  EXPECT_EQ(empty.SaveToHandle(handle, 0), 0);
  EXPECT_EQ(Memory()->GetHandleSize(handle), 4);
  EXPECT_EQ(empty.LoadFromHandle(handle, 0), 0);
  Memory()->DisposeHandle(handle);
}

TEST_F(VObjectTest, KindsOfValuesAndOfArrays) {
  for (sLONG kind : {0, 103, 108, 9, -1, 13, 110}) {
    std::unique_ptr<VValue> value(NewValueOfKind(kind));
    ASSERT_TRUE(value) << kind;
    EXPECT_EQ(value->GetValueKind(), 0) << kind;
    EXPECT_TRUE(value->IsNull()) << kind;
  }
  struct Case {
    sLONG kind, element, array;
  } cases[] = {{100, 1, 0}, {109, 10, 0}, {110, 0, 0}, {99, 0, 0}, {1, 0, 100}, {10, 0, 109}, {0, 0, 0}, {11, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ArrayKindToElementKind(c.kind), c.element) << c.kind;
    EXPECT_EQ(ElementKindToArrayKind(c.kind), c.array) << c.kind;
  }
}
