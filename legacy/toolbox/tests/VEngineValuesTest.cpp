#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VBlob.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/strings/VUniString.h"

using namespace oldbox;

namespace {

class VEngineValuesTest : public ToolboxTest {
 protected:
  // A record of the type whose handle holds the bytes given.
  VHostValueRecord Record(int8_t type, sLONG count, const std::vector<uBYTE>& bytes) {
    VHostValueRecord record;
    record.type = type;
    record.count = count;
    record.handle = Memory()->NewHandleFromData(bytes.data(), sLONG(bytes.size()));
    fHandles.push_back(record.handle);
    return record;
  }
  void TearDown() override {
    for (VHandle handle : fHandles) Memory()->DisposeHandle(handle);
    ToolboxTest::TearDown();
  }
  std::vector<VHandle> fHandles;
};

std::vector<uBYTE> LongElements(std::vector<sLONG> values) {
  std::vector<uBYTE> bytes(values.size() * 4);
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

}  // namespace

// Element 0 comes first in the handle; a count the handle cannot back converts to nothing.
TEST_F(VEngineValuesTest, ArrayCountsAreCheckedAgainstTheirHandle) {
  struct Case {
    int8_t type;
    sLONG count;
    size_t bytes;
    bool converts;
  };
  for (Case c : {Case{16, 3, 16, true}, Case{16, 4, 16, false}, Case{16, -1, 16, false}, Case{16, 0, 0, true},
                 Case{15, 7, 16, true}, Case{15, 8, 16, false}, Case{14, 1, 16, true}, Case{14, 2, 16, false},
                 Case{17, 2, 18, true}, Case{17, 3, 18, false}, Case{22, 15, 2, true}, Case{22, 16, 2, false},
                 Case{32, 1000000, 8, false}, Case{16, 0x7FFFFFFF, 16, false}}) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " count " << c.count);
    VHostValueRecord record = Record(c.type, c.count, std::vector<uBYTE>(c.bytes, 1));
    std::unique_ptr<VValue> value(VEngine::ToLegacyValue(record, false));
    EXPECT_EQ(value != nullptr, c.converts);
    if (value) {
      EXPECT_EQ(static_cast<VArrayValue*>(value.get())->GetCount(), c.count);
    }
  }
}

TEST_F(VEngineValuesTest, ArraysTakeTheirElementsAndCurrentElement) {
  VHostValueRecord record = Record(16, 3, LongElements({99, 10, -20, 30}));
  record.current = 9;
  std::unique_ptr<VValue> value(VEngine::ToLegacyValue(record, false));
  ASSERT_NE(value, nullptr);
  auto* array = static_cast<VArrayLong*>(value.get());
  EXPECT_EQ(array->GetLong(1), 10);
  EXPECT_EQ(array->GetLong(2), -20);
  EXPECT_EQ(array->GetLong(3), 30);
  EXPECT_EQ(array->GetSelectedIndex(), 3) << "kept within the count";

  VHostValueRecord bits = Record(22, 10, {0x02, 0x04});  // elements 1 and 10 set
  std::unique_ptr<VValue> booleans(VEngine::ToLegacyValue(bits, false));
  ASSERT_NE(booleans, nullptr);
  for (sLONG i = 1; i <= 10; ++i) EXPECT_EQ(booleans->GetBoolean(i), i == 1 || i == 10) << i;
}

TEST_F(VEngineValuesTest, TextsAndBlobs) {
  VHostValueRecord empty = Record(2, 0, {'x'});
  empty.textLength = 0;
  std::unique_ptr<VValue> text(VEngine::ToLegacyValue(empty, true));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetValueKind(), kValueString);
  EXPECT_NE(empty.handle, nullptr) << "an empty text leaves its handle with the host";

  VHostValueRecord longer = Record(2, 0, {'a', 'b'});
  longer.textLength = 3;
  EXPECT_EQ(std::unique_ptr<VValue>(VEngine::ToLegacyValue(longer, false)), nullptr) << "length past the handle";

  VHostValueRecord noBlob;
  noBlob.type = 30;
  noBlob.count = 4;
  EXPECT_EQ(std::unique_ptr<VValue>(VEngine::ToLegacyValue(noBlob, false)), nullptr);
  VHostValueRecord sizeZero = Record(30, 0, {1, 2});
  EXPECT_EQ(std::unique_ptr<VValue>(VEngine::ToLegacyValue(sizeZero, false)), nullptr);

  for (int8_t type : {3, 7, 12, 13, 20, 23, 26, 27, 31}) {
    VHostValueRecord none;
    none.type = type;
    EXPECT_EQ(std::unique_ptr<VValue>(VEngine::ToLegacyValue(none, false)), nullptr) << int(type);
  }
}

TEST_F(VEngineValuesTest, LegacyScalarsBecomeHostValues) {
  VHostValueRecord record;
  VEngine::ToHostValue(VWord(sWORD(0xFFFF)), record);
  EXPECT_EQ(record.type, 9);
  EXPECT_EQ(record.longint, -1);
  VEngine::ToHostValue(VReal(2.5), record);
  EXPECT_EQ(record.type, 1);
  EXPECT_EQ(record.real, 2.5);
  VEngine::ToHostValue(VLong8(1LL << 40), record);
  EXPECT_EQ(record.type, 25);
  EXPECT_EQ(record.long8, 1LL << 40);
  VEngine::ToHostValue(VBoolean(1), record);
  EXPECT_EQ(record.type, 6);
  EXPECT_EQ(record.boolean, 1);

  VHostValueRecord back;
  back.type = 9;
  back.longint = 77;
  std::unique_ptr<VValue> value(VEngine::ToLegacyValue(back, false));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetLong(), 77);
}

namespace {

// A string array's handle: the stride, element 0, then the elements.
std::vector<uBYTE> StringElements(uWORD stride, const std::vector<std::string>& texts) {
  std::vector<uBYTE> bytes(2 + size_t(stride) * (texts.size() + 1), 0);
  std::memcpy(bytes.data(), &stride, 2);
  for (size_t i = 0; i < texts.size(); ++i) {
    uBYTE* element = &bytes[2 + stride * (i + 1)];
    element[0] = uBYTE(texts[i].size());
    std::memcpy(element + 1, texts[i].data(), texts[i].size());
  }
  return bytes;
}

}  // namespace

// Each element becomes the smallest in-place string that holds it.
TEST_F(VEngineValuesTest, StringArrayElementsTakeTheSmallestStringThatHoldsThem) {
  const std::vector<std::string> texts = {"seven77", std::string(8, 'e'), std::string(127, 'a'), std::string(128, 'b'), ""};
  VHostValueRecord record = Record(21, sLONG(texts.size()), StringElements(256, texts));
  record.current = 2;
  std::unique_ptr<VValue> value(VEngine::ToLegacyValue(record, false));
  ASSERT_NE(value, nullptr);
  auto* array = static_cast<VArrayString*>(value.get());
  ASSERT_EQ(array->GetCount(), 5);
  EXPECT_EQ(array->GetSelectedIndex(), 2);
  const sLONG capacities[] = {7, 15, 127, 255, 7};
  for (sLONG i = 1; i <= 5; ++i) {
    VString* text = array->GetStringPtr(i);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetMaxLength(), capacities[i - 1]) << i;
    EXPECT_EQ(text->GetLength(), sLONG(texts[size_t(i - 1)].size())) << i;
  }
  // A count the handle cannot back, a stride of 0 and a length beyond its element.
  VHostValueRecord tooMany = Record(21, 3, StringElements(8, {"a", "b"}));
  EXPECT_EQ(VEngine::ToLegacyValue(tooMany, false), nullptr);
  VHostValueRecord noStride = Record(21, 1, std::vector<uBYTE>(8, 0));
  EXPECT_EQ(VEngine::ToLegacyValue(noStride, false), nullptr);
  std::vector<uBYTE> overlong = StringElements(4, {"abc"});
  overlong[2 + 4] = 200;
  VHostValueRecord cut = Record(21, 1, overlong);
  std::unique_ptr<VValue> cutValue(VEngine::ToLegacyValue(cut, false));
  ASSERT_NE(cutValue, nullptr);
  EXPECT_EQ(static_cast<VArrayString*>(cutValue.get())->GetStringPtr(1)->GetLength(), 3);
}

TEST_F(VEngineValuesTest, APointerCrossesAsItsVariableReference) {
  uBYTE reference[kVariableReferenceSize] = {};
  reference[0] = 4;
  std::memcpy(reference + 1, "vTot", 4);
  reference[40] = 0x12;
  reference[41] = 0x34;
  VPointer pointer(reference);
  VHostValueRecord record;
  VEngine::ToHostValue(pointer, record);
  EXPECT_EQ(record.type, 23);
  ASSERT_NE(record.handle, nullptr);
  ASSERT_EQ(Memory()->GetHandleSize(record.handle), kVariableReferenceSize);
  EXPECT_EQ(std::memcmp(*record.handle, reference, kVariableReferenceSize), 0);
  Memory()->DisposeHandle(record.handle);
}
