#include <gtest/gtest.h>

#include <algorithm>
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
  ASSERT_NE(record.pointer, nullptr);
  ASSERT_EQ(Memory()->GetHandleSize(record.pointer), kVariableReferenceSize);
  EXPECT_EQ(std::memcmp(*record.pointer, reference, kVariableReferenceSize), 0);
  VEngine::ReleaseHostValue(record);
  EXPECT_EQ(record.type, 5);
}

namespace {

// A host entry of the test's own: the requests it was asked, text records made from and given
// back to a store of its own, and variables answered from a table.
struct FakeHostEntry {
  static inline std::vector<std::pair<int16_t, std::u16string>> sRequests;
  static inline std::vector<std::u16string> sTexts;
  static inline int sReleased = 0;
  static inline VHostValueRecord sVariable;
  static inline VHostValueRecord sWritten;
  static inline std::u16string sWrittenText;

  static int32_t Entry(int16_t selector, QzHostCallBlockUni* block) {
    std::u16string name;
    for (const uint16_t* unit = block->name; *unit; ++unit) name.push_back(char16_t(*unit));
    sRequests.emplace_back(selector, name);
    auto* record = static_cast<VHostValueRecord*>(block->legacy.handle);
    switch (selector) {
      case -612: {
        std::u16string text;
        for (auto* unit = static_cast<const char16_t*>(block->legacy.handle); *unit; ++unit) text.push_back(*unit);
        sTexts.push_back(text);
        block->text.units = reinterpret_cast<uint16_t*>(sTexts.back().data());
        block->text.length = int32_t(text.size());
        return 0;
      }
      case -614:
        ++sReleased;
        return 0;
      case -19:
      case -125:
        *record = sVariable;
        return 0;
      case -20:
      case -126:
        sWritten = *record;
        if (record->type == 33) sWrittenText.assign(reinterpret_cast<char16_t*>(record->text.chars), size_t(record->text.length));
        return 0;
      default:
        block->legacy.error = -1;
        return -1;
    }
  }
};

class VEngineHostTest : public VEngineValuesTest {
 protected:
  void SetUp() override {
    VEngineValuesTest::SetUp();
    FakeHostEntry::sRequests.clear();
    FakeHostEntry::sTexts.reserve(64);  // the records point into it
    FakeHostEntry::sTexts.clear();
    FakeHostEntry::sReleased = 0;
    FakeHostEntry::sVariable = VHostValueRecord();
    fSaved = VEngine::GetEntryPoint();
    VEngine::SetEntryPoint(FakeHostEntry::Entry);
  }
  void TearDown() override {
    VEngine::SetEntryPoint(fSaved);
    VEngineValuesTest::TearDown();
  }
  EngineEntryPointProc fSaved = nullptr;
};

std::vector<uBYTE> Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uBYTE*>(data);
  return std::vector<uBYTE>(p, p + size);
}

std::string ToolboxText(const VString& text) {
  char buffer[300];
  text.ToCString(buffer, sizeof buffer, kCharSetAnsi);
  return buffer;
}

// A string of the toolbox from Mac-set bytes.
struct MacText : VStr<255> {
  explicit MacText(const char* text) { SetCString(text, kCharSetMac); }
};

std::vector<uBYTE> PString(const std::string& text) {
  // Sized at once: GCC 12 optimising takes an insert after a sized head for a copy past its end
  // (-Warray-bounds), which cannot happen.
  std::vector<uBYTE> bytes(1 + text.size(), uBYTE(text.size()));
  std::copy(text.begin(), text.end(), bytes.begin() + 1);
  return bytes;
}

}  // namespace

// Text array elements: a length and a handle each; -1 takes the handle's size, 0 or no handle an
// empty text, a length past its handle or a count past the array's handle nothing at all.
TEST_F(VEngineValuesTest, TextArraysReadEachElementsHandle) {
  VHandle abc = Memory()->NewHandleFromData("abc", 3);
  VHandle whole = Memory()->NewHandleFromData("whole", 5);
  fHandles.insert(fHandles.end(), {abc, whole});
  std::vector<VHostTextElement> elements = {{0, nullptr}, {3, abc}, {-1, whole}, {0, abc}, {2, nullptr}};
  VHostValueRecord record = Record(18, 4, Bytes(elements.data(), elements.size() * sizeof(VHostTextElement)));
  record.current = 4;
  std::unique_ptr<VValue> value(VEngine::ToLegacyValue(record, false));
  ASSERT_NE(value, nullptr);
  auto* array = static_cast<VArrayString*>(value.get());
  ASSERT_EQ(array->GetCount(), 4);
  EXPECT_EQ(array->GetSelectedIndex(), 4);
  const char* expected[] = {"abc", "whole", "", ""};
  for (sLONG i = 1; i <= 4; ++i) EXPECT_EQ(ToolboxText(*array->GetStringPtr(i)), expected[i - 1]) << i;

  elements[1].length = 4;
  VHostValueRecord pastElement = Record(18, 4, Bytes(elements.data(), elements.size() * sizeof(VHostTextElement)));
  EXPECT_EQ(VEngine::ToLegacyValue(pastElement, false), nullptr);
  VHostValueRecord pastArray = Record(18, 5, Bytes(elements.data(), elements.size() * sizeof(VHostTextElement)));
  EXPECT_EQ(VEngine::ToLegacyValue(pastArray, false), nullptr);
}

// Consuming a text array gives each element's handle back and leaves an empty element; the
// array's own handle stays with its record, as the texts read before remain the value's.
TEST_F(VEngineValuesTest, ConsumingATextArrayGivesItsElementsBack) {
  VHandle abc = Memory()->NewHandleFromData("abc", 3);
  VHandle whole = Memory()->NewHandleFromData("whole", 5);
  std::vector<VHostTextElement> elements = {{0, nullptr}, {3, abc}, {-1, whole}, {0, nullptr}};
  VHostValueRecord record = Record(18, 3, Bytes(elements.data(), elements.size() * sizeof(VHostTextElement)));
  std::unique_ptr<VValue> value(VEngine::ToLegacyValue(record, true));
  ASSERT_NE(value, nullptr);
  auto* array = static_cast<VArrayString*>(value.get());
  ASSERT_EQ(array->GetCount(), 3);
  EXPECT_EQ(ToolboxText(*array->GetStringPtr(1)), "abc");
  EXPECT_EQ(ToolboxText(*array->GetStringPtr(2)), "whole");
  EXPECT_EQ(ToolboxText(*array->GetStringPtr(3)), "");
  ASSERT_NE(record.handle, nullptr);
  const auto* left = reinterpret_cast<const VHostTextElement*>(*record.handle);
  for (sLONG i = 1; i <= 3; ++i) {
    EXPECT_EQ(left[i].handle, nullptr) << i;
    EXPECT_EQ(left[i].length, 0) << i;
  }
  // A count the handle cannot back converts to nothing and gives nothing back.
  VHandle kept = Memory()->NewHandleFromData("kept", 4);
  fHandles.push_back(kept);
  std::vector<VHostTextElement> short_ = {{0, nullptr}, {4, kept}};
  VHostValueRecord pastArray = Record(18, 2, Bytes(short_.data(), short_.size() * sizeof(VHostTextElement)));
  EXPECT_EQ(VEngine::ToLegacyValue(pastArray, true), nullptr);
  EXPECT_EQ(reinterpret_cast<const VHostTextElement*>(*pastArray.handle)[1].handle, kept);
}

// A text longer than the 16-bit length holds says -1: the handle's size counts.
TEST_F(VEngineValuesTest, ALongTextTakesItsHandlesSize) {
  VHostValueRecord record = Record(2, 0, std::vector<uBYTE>(40000, 'x'));
  record.textLength = -1;
  std::unique_ptr<VValue> text(VEngine::ToLegacyValue(record, true));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(static_cast<VString*>(text.get())->GetLength(), 40000);
  EXPECT_EQ(record.handle, nullptr) << "consumed";
  fHandles.clear();
}

// A fixed-length string keeps its declared length before its characters.
TEST_F(VEngineValuesTest, AFixedStringIsReadAfterItsDeclaredLength) {
  VHostValueRecord record;
  record.type = 24;
  record.declaredLength = 20;
  std::memcpy(record.fixedString, "\x04" "Nord", 5);
  std::unique_ptr<VValue> text(VEngine::ToLegacyValue(record, false));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(ToolboxText(*static_cast<VString*>(text.get())), "Nord");
}

// Unicode texts and their arrays; consuming gives each element's record back to the host and
// leaves an empty one.
TEST_F(VEngineHostTest, UnicodeTextsAndTheirArrays) {
  std::u16string word = u"\u00c9t\u00e9";
  VHostValueRecord single;
  single.type = 33;
  single.text.length = sLONG(word.size());
  single.text.chars = reinterpret_cast<UniChar*>(word.data());
  std::unique_ptr<VValue> value(VEngine::ToLegacyValue(single, true));
  ASSERT_NE(value, nullptr);
  auto* text = static_cast<VString*>(value.get());
  ASSERT_EQ(text->GetLength(), 3);
  EXPECT_EQ(text->GetCharAt(1), 0xC9) << "positions from 1";

  std::u16string second = u"zwei";
  std::vector<VHostTextRecord> records(3);
  records[1].length = sLONG(word.size());
  records[1].chars = reinterpret_cast<UniChar*>(word.data());
  records[2].length = sLONG(second.size());
  records[2].chars = reinterpret_cast<UniChar*>(second.data());
  VHostValueRecord array = Record(34, 2, Bytes(records.data(), records.size() * sizeof(VHostTextRecord)));
  std::unique_ptr<VValue> texts(VEngine::ToLegacyValue(array, true));
  ASSERT_NE(texts, nullptr);
  auto* strings = static_cast<VArrayString*>(texts.get());
  ASSERT_EQ(strings->GetCount(), 2);
  EXPECT_EQ(ToolboxText(*strings->GetStringPtr(2)), "zwei");
  EXPECT_EQ(FakeHostEntry::sReleased, 2);
  const auto* left = reinterpret_cast<const VHostTextRecord*>(*array.handle);
  EXPECT_EQ(left[1].chars, nullptr);
  EXPECT_EQ(left[2].length, 0);

  VHostValueRecord tooMany = Record(34, 3, Bytes(records.data(), records.size() * sizeof(VHostTextRecord)));
  EXPECT_EQ(VEngine::ToLegacyValue(tooMany, false), nullptr);
}

// A string crosses as a new text record the host makes; an empty one asks nothing.
TEST_F(VEngineHostTest, StringsBecomeTextRecordsOfTheHost) {
  VHostValueRecord record;
  VEngine::ToHostValue(MacText("Gen\x8e" "ve"), record);  // Mac set: e acute
  ASSERT_EQ(record.type, 33);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(record.text.chars), size_t(record.text.length)),
            u"Gen\u00e9ve");
  VEngine::ReleaseHostValue(record);
  EXPECT_EQ(FakeHostEntry::sReleased, 1);
  EXPECT_EQ(record.type, 5);

  VHostTextRecord empty;
  VEngine::MakeTextRecord(VStr<7>(), empty);
  EXPECT_EQ(empty.chars, nullptr);
  EXPECT_EQ(FakeHostEntry::sRequests.size(), 2u) << "612 and 614 only";
  MacText cleared("old");
  VEngine::TextRecordToValue(empty, cleared);
  EXPECT_EQ(cleared.GetLength(), 0);
}

// The mode decides the kind; in mode 10 the name's prefix does and is stripped, and a local
// asks nothing.
TEST_F(VEngineHostTest, VariablesGoToTheHostByKind) {
  struct Case {
    std::string name;
    sLONG mode;
    int16_t selector;  // 0: not asked
    std::u16string asked;
  };
  for (const Case& c : {Case{"<>vShared", 10, -125, u"vShared"}, Case{"\xD7vShared", 10, -125, u"vShared"},
                        Case{"vTotal", 10, -19, u"vTotal"}, Case{"$local", 10, 0, u""},
                        Case{"<>as is", 1, -19, u"<>as is"}, Case{"vTotal", 2, -125, u"vTotal"},
                        Case{"vTotal", 0, 0, u""}}) {
    SCOPED_TRACE(c.name + " mode " + std::to_string(c.mode));
    FakeHostEntry::sRequests.clear();
    FakeHostEntry::sVariable.type = 9;
    FakeHostEntry::sVariable.longint = 41;
    std::vector<uBYTE> name = PString(c.name);
    std::unique_ptr<VValue> value(VEngine::ReadVariableValue(name.data(), c.mode));
    if (c.selector == 0) {
      EXPECT_EQ(value, nullptr);
      EXPECT_TRUE(FakeHostEntry::sRequests.empty());
      EXPECT_FALSE(VEngine::WriteVariable(VLong(1), name.data(), c.mode, 1));
      continue;
    }
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetLong(), 41);
    ASSERT_EQ(FakeHostEntry::sRequests.size(), 1u);
    EXPECT_EQ(FakeHostEntry::sRequests[0].first, c.selector);
    EXPECT_EQ(FakeHostEntry::sRequests[0].second, c.asked);
    EXPECT_TRUE(VEngine::WriteVariable(MacText("new"), name.data(), c.mode, 1));
    ASSERT_GE(FakeHostEntry::sRequests.size(), 3u) << "612, the write, 614";
    EXPECT_EQ(FakeHostEntry::sRequests[FakeHostEntry::sRequests.size() - 2].first, c.selector - 1);
    EXPECT_EQ(FakeHostEntry::sWritten.type, 33);
    EXPECT_EQ(FakeHostEntry::sWrittenText, u"new");
  }
  EXPECT_EQ(size_t(FakeHostEntry::sReleased), FakeHostEntry::sTexts.size()) << "every text record made is given back";
  VEngine::SetEntryPoint(nullptr);
  std::vector<uBYTE> name = PString("vTotal");
  EXPECT_EQ(VEngine::ReadVariableValue(name.data(), 10), nullptr) << "no host";
}

// A value the host has no kind for is refused without asking, not written as undefined.
TEST_F(VEngineHostTest, AValueWithoutAHostKindIsNotWritten) {
  std::vector<uBYTE> name = PString("vBlob");
  EXPECT_FALSE(VEngine::WriteVariable(VBlob("ab", 2), name.data(), 10, 1));
  EXPECT_FALSE(VEngine::WriteVariable(VArrayLong(3), name.data(), 10, 1));
  EXPECT_TRUE(FakeHostEntry::sRequests.empty());
  VHostValueRecord empty = Record(34, 0, {});
  EXPECT_NE(std::unique_ptr<VValue>(VEngine::ToLegacyValue(empty, true)), nullptr);
}

TEST_F(VEngineValuesTest, BooleanElementsOfABitmap) {
  VHostValueRecord bits = Record(22, 10, {0x02, 0x04});
  EXPECT_TRUE(VEngine::IsBooleanElementSet(bits, 1));
  EXPECT_FALSE(VEngine::IsBooleanElementSet(bits, 2));
  EXPECT_TRUE(VEngine::IsBooleanElementSet(bits, 10));
  EXPECT_FALSE(VEngine::IsBooleanElementSet(bits, 11)) << "past the count";
  bits.type = 16;
  EXPECT_FALSE(VEngine::IsBooleanElementSet(bits, 1)) << "not a boolean array";
}
