#include "language/values/VDataSource_proxy.h"

#include <gtest/gtest.h>

#include <cstring>

#include "language/values/ArrayCells.h"
#include "language/values/VDataSource_value.h"
#include "language/values/ValueConversions.h"

namespace {

// A value target that counts the whole values written to it and the in-place changes.
class CountingTarget : public VDataSource_value {
 public:
  explicit CountingTarget(ValueCell* cell) : VDataSource_value(cell, true, kDataSourceConvert) {}
  nexa::sWORD SetValue(ValueCell* value, nexa::sLONG options) override {
    ++fWrites;
    return VDataSource_value::SetValue(value, options);
  }
  void ValueChanged() override { ++fChanges; }
  int fWrites = 0;
  int fChanges = 0;
};

struct Target {
  ValueCell cell;
  CountingTarget* source;
  explicit Target(ValueCell initial) : cell(initial), source(new CountingTarget(&cell)) {}
  ~Target() {
    source->Release();
    ClearValueCell(&cell);
  }
};

ValueCell LongArray(nexa::sLONG count) {
  ValueCell cell;
  NewArrayCell(&cell, VT_ARRAY_LONGINT, 0, count);
  return cell;
}

TEST(ArrayProxy, AppendsReachTheTargetInOneWrite) {
  Target target(LongArray(0));
  {
    VDataSource_array proxy(target.source);
    EXPECT_EQ(proxy.AppendLong(1), 0);
    EXPECT_EQ(proxy.AppendLong(2), 0);
    EXPECT_EQ(proxy.AppendLong(3), 0);
    EXPECT_EQ(target.source->fWrites, 0);
  }
  EXPECT_EQ(target.source->fWrites, 1);
  EXPECT_EQ(target.cell.u.array.count, 3);
  EXPECT_EQ(GetLongElement(&target.cell, 3), 3);
}

// Bound for a command call, a proxy keeps the call and writes back as any array proxy does.
TEST(ArrayProxy, AProxyOfACommandCallKeepsItAndWritesBack) {
  Target target(LongArray(1));
  const auto* call = reinterpret_cast<const CommandCall*>(&target);
  {
    VDataSource_array_link proxy(call, target.source);
    EXPECT_EQ(proxy.GetCommandCall(), call);
    EXPECT_EQ(proxy.SetLongElement(1, 7), 0);
    EXPECT_EQ(proxy.AppendLong(8), 0);
    EXPECT_EQ(target.source->fWrites, 0);
  }
  EXPECT_EQ(target.source->fWrites, 1);
  EXPECT_EQ(target.cell.u.array.count, 2);
  EXPECT_EQ(GetLongElement(&target.cell, 2), 8);
}

TEST(ArrayProxy, ElementsOutsideTheArrayAreRefused) {
  Target target(LongArray(3));
  VDataSource_array proxy(target.source);
  EXPECT_EQ(proxy.SetLongElement(4, 9), kErrOutOfRange);
  EXPECT_EQ(proxy.SetLongElement(0, 9), 0);
  nexa::sLONG value = 0;
  EXPECT_EQ(proxy.GetLongElement(0, &value), 0);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(proxy.Commit(), 0);
  EXPECT_EQ(target.source->fWrites, 0);  // changed in place: the target only hears of it
  EXPECT_EQ(target.source->fChanges, 1);
  EXPECT_EQ(GetLongElement(&target.cell, 0), 9);
}

TEST(ArrayProxy, FillBooleansCoversElementZero) {
  ValueCell cell;
  NewArrayCell(&cell, VT_ARRAY_BOOLEAN, 0, 20);
  Target target(cell);
  VDataSource_array proxy(target.source);
  EXPECT_EQ(proxy.FillBooleans(true), 0);
  proxy.Commit();
  for (nexa::sLONG i = 0; i <= 20; ++i) EXPECT_TRUE(GetBooleanElement(&target.cell, i)) << i;
}

TEST(ArrayProxy, LocalArrayIsTakenNotWritten) {
  ValueCell out;
  {
    VDataSource_array proxy(VT_ARRAY_REAL, 2);
    EXPECT_EQ(proxy.SetRealElement(2, 1.5), 0);
    EXPECT_EQ(proxy.TakeLocalValue(&out), 0);
  }
  EXPECT_EQ(out.type, VT_ARRAY_REAL);
  EXPECT_EQ(GetRealElement(&out, 2), 1.5);
  ClearValueCell(&out);
  Target target(LongArray(1));
  VDataSource_array bound(target.source);
  EXPECT_EQ(bound.TakeLocalValue(&out), kErrBadCount);
}

ValueCell Blob(nexa::sLONG size) {
  ValueCell cell;
  cell.type = VT_BLOB;
  cell.u.blob = BlobPayload{0, nullptr};
  if (size) SetBlobSize(&cell, size, true, 7);
  return cell;
}

TEST(BlobProxy, WritingPastTheEndZeroFillsTheGap) {
  Target target(Blob(0));
  {
    VDataSource_blob proxy(target.source);
    EXPECT_EQ(proxy.WriteBytes(10, "abc", 3), 0);
    EXPECT_EQ(proxy.GetBlobSize(), 13);
  }
  ASSERT_EQ(target.cell.u.blob.size, 13u);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*target.cell.u.blob.block);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(std::memcmp(bytes + 10, "abc", 3), 0);
}

TEST(BlobProxy, DeletingPastTheEndCutsAndReadsAreBounded) {
  Target target(Blob(10));
  VDataSource_blob proxy(target.source);
  EXPECT_EQ(proxy.DeleteBytes(4, 100), 0);
  EXPECT_EQ(proxy.GetBlobSize(), 4);
  uint8_t out[8];
  EXPECT_EQ(proxy.ReadBytes(2, out, 3), kErrBadCount);
  EXPECT_EQ(proxy.ReadBytes(1, out, 3), 0);
  EXPECT_EQ(out[0], 7);
  proxy.Commit();
  EXPECT_EQ(target.cell.u.blob.size, 4u);
}

}  // namespace
