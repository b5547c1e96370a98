#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VUniString.h"

using namespace oldbox;

namespace {

std::vector<sLONG> ArraysTestLongs(const VArrayValue& array) {
  std::vector<sLONG> out;
  for (sLONG i = 1; i <= array.GetCount(); ++i) out.push_back(array.GetLong(i));
  return out;
}

VArrayLong ArraysTestMake(std::initializer_list<sLONG> values) {
  VArrayLong array;
  for (sLONG v : values) array.AppendLong(v, false);
  return array;
}

// The element's text, "<null>" for a null element.
std::string ArraysTestText(const VArrayString& array, sLONG index) {
  VString* text = array.GetStringPtr(index);
  if (!text) return "<null>";
  char buffer[300];
  text->ToCString(buffer, sLONG(sizeof buffer), kCharSetAnsi);
  return buffer;
}

VString* ArraysTestString(const char* text) {
  auto* s = new VStr<80>;
  s->SetAnsiCString(text);
  return s;
}

}  // namespace

using VArraysTest = ToolboxTest;

TEST_F(VArraysTest, CountsGrowExactlyAndShrinkOnlyWhenForced) {
  VArrayLong array;
  array.SetCount(5);
  EXPECT_EQ(ArraysTestLongs(array), (std::vector<sLONG>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Memory()->GetHandleSize(array.GetDataHandle()), 20);
  array.SetCount(2);
  EXPECT_EQ(Memory()->GetHandleSize(array.GetDataHandle()), 20);
  array.SetCount(5);
  array.SetCount(2, true);
  EXPECT_EQ(Memory()->GetHandleSize(array.GetDataHandle()), 8);

  VArrayLong five = ArraysTestMake({10, 20, 30, 40, 50});
  five.DeleteElements(2, 2);
  EXPECT_EQ(ArraysTestLongs(five), (std::vector<sLONG>{10, 40, 50}));
  EXPECT_EQ(Memory()->GetHandleSize(five.GetDataHandle()), 12);
  five.InsertElements(1, 1, false);
  EXPECT_EQ(ArraysTestLongs(five), (std::vector<sLONG>{0, 10, 40, 50}));

  VArrayLong sorted = ArraysTestMake({-3, 4, 8});
  sorted.SetAutoSort(true);
  sorted.InsertElements(3, 1, false);
  EXPECT_EQ(ArraysTestLongs(sorted), (std::vector<sLONG>{-3, 0, 4, 8}));
  // Outside the array getters answer zero and setters do nothing.
  EXPECT_EQ(sorted.GetLong(9), 0);
  sorted.FromLong(5, 0);
  EXPECT_EQ(ArraysTestLongs(sorted), (std::vector<sLONG>{-3, 0, 4, 8}));
}

TEST_F(VArraysTest, SortingMovesTheCurrentElementAndTheLinkedArrays) {
  VArrayLong array = ArraysTestMake({5, 3, 9, 1});
  VArrayLong linked = ArraysTestMake({50, 30, 90, 10});
  array.SetSelectedIndex(3);
  array.LinkTo(&linked);
  array.Sort(false);
  EXPECT_EQ(ArraysTestLongs(array), (std::vector<sLONG>{1, 3, 5, 9}));
  EXPECT_EQ(array.GetSelectedIndex(), 4);
  EXPECT_EQ(ArraysTestLongs(linked), (std::vector<sLONG>{10, 30, 50, 90}));
  array.Sort(true);
  EXPECT_EQ(ArraysTestLongs(array), (std::vector<sLONG>{9, 5, 3, 1}));
  EXPECT_EQ(ArraysTestLongs(linked), (std::vector<sLONG>{90, 50, 30, 10}));

  linked.AppendLong(7, false);  // counts differ: the sort does nothing
  array.Sort(false);
  EXPECT_EQ(ArraysTestLongs(array), (std::vector<sLONG>{9, 5, 3, 1}));

  VArrayLong third = ArraysTestMake({1, 2, 3, 4, 5});
  third.LinkTo(&array);
  EXPECT_EQ(array.GetLinkCount(), 3);
  array.AppendLong(42, true);
  EXPECT_EQ(array.GetCount(), 5);
  EXPECT_EQ(linked.GetCount(), 6);
  EXPECT_EQ(third.GetCount(), 6);
  EXPECT_EQ(third.GetLong(5), 0);  // a zero at the appended index, the rest moved up
  EXPECT_EQ(third.GetLong(6), 5);
  third.LinkTo(nullptr);
  linked.LinkTo(nullptr);
  EXPECT_FALSE(array.IsLinked());
  EXPECT_FALSE(linked.IsLinked());
}

TEST_F(VArraysTest, TheSortOrdersLargeArraysOfEveryShape) {
  std::vector<std::vector<sLONG>> inputs = {{}, {1}, {2, 1}, {1, 1, 1, 1, 1, 1, 1}, {6, 5, 4, 3, 2, 1, 0, -1}};
  std::vector<sLONG> many;
  uLONG seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    many.push_back(sLONG((seed >> 8) % 100));
  }
  inputs.push_back(many);
  for (auto& input : inputs) {
    VArrayLong array;
    for (sLONG v : input) array.AppendLong(v, false);
    array.Sort(false);
    std::vector<sLONG> expected = input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ArraysTestLongs(array), expected) << input.size();
  }
  VArrayLong six = ArraysTestMake({1, 2, 3, 4, 5, 6});
  six.Reverse();
  EXPECT_EQ(ArraysTestLongs(six), (std::vector<sLONG>{6, 5, 4, 3, 2, 1}));
  VArrayLong copy(six);
  six.SetSelectedIndex(2);
  VArrayLong copied(six);
  EXPECT_EQ(copied.GetSelectedIndex(), 2);
  EXPECT_EQ(ArraysTestLongs(copied), ArraysTestLongs(six));
}

TEST_F(VArraysTest, BooleansKeepOneBitPerElement) {
  VArrayBoolean bits(10);
  EXPECT_EQ(Memory()->GetHandleSize(bits.GetDataHandle()), 2);
  bits.FromBoolean(true, 9);
  EXPECT_EQ(uBYTE((*bits.GetDataHandle())[1]), 1);
  bits.FromBoolean(false, 9);
  bits.FromBoolean(true, 3);
  EXPECT_EQ(bits.FindBoolean(true, 10, false, 0), 3);
  EXPECT_EQ(bits.FindBoolean(true, 10, true, 0), -1);

  VArrayBoolean four(4);
  four.FromBoolean(true, 1);
  four.FromBoolean(true, 3);
  four.FromBoolean(true, 4);
  four.DeleteElements(1, 1);
  EXPECT_EQ(four.GetCount(), 3);
  EXPECT_FALSE(four.GetBoolean(1));
  EXPECT_TRUE(four.GetBoolean(2));
  EXPECT_TRUE(four.GetBoolean(3));
  four.InsertElements(1, 2, true);
  EXPECT_FALSE(four.GetBoolean(1));
  EXPECT_FALSE(four.GetBoolean(2));
  EXPECT_FALSE(four.GetBoolean(3));
  EXPECT_TRUE(four.GetBoolean(4));
  EXPECT_TRUE(four.GetBoolean(5));
}

TEST_F(VArraysTest, SearchesByCode) {
  VArrayLong array = ArraysTestMake({4, 7, 2, 9});
  struct Case {
    sLONG value, start;
    bool forward;
    sLONG code, expected;
  } cases[] = {
      {7, 1, true, 0, 2},   {5, 4, false, 0, -1}, {5, 1, true, 1, 1},  {5, 2, true, 1, 3},  {7, 1, true, 2, 1},
      {5, 1, true, -1, 2},  {9, 1, true, -2, 4},  {5, 3, true, 9, 3},  {5, 0, true, 0, -1}, {2, 4, false, 2, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(array.FindLong(c.value, c.start, c.forward, c.code), c.expected)
        << c.value << " " << c.start << " " << c.code;
  VArrayWord words;
  for (sWORD v : {3, 8, 3}) words.AppendWord(v, false);
  EXPECT_EQ(words.FindWord(3, 3, false, 0), 3);
  EXPECT_EQ(words.FindWord(3, 2, false, 0), 1);
  EXPECT_EQ(words.GetMaximum(), 8);
  EXPECT_EQ(VArrayWord().GetMaximum(), -32768);

  VArrayLong sorted = ArraysTestMake({9, 1, 5, 3, 7});
  sorted.SetAutoSort(true);
  EXPECT_EQ(sorted.FindLong(7, 1, true, 0), 4);
  EXPECT_EQ(sorted.FindLong(4, 1, true, 0), -1);

  VArrayString strings;
  strings.AppendStringPtr(ArraysTestString("m"), false);
  strings.AppendStringPtr(ArraysTestString("c"), false);
  strings.AppendStringPtr(ArraysTestString("x"), false);
  VStr<10> probe;
  probe.SetAnsiCString("d");
  EXPECT_EQ(strings.FindString(probe, 1, true, 1), 1);  // the first above
  EXPECT_EQ(strings.FindString(probe, 1, true, -1), 2);  // the first below
}

TEST_F(VArraysTest, RealsSumAndVariance) {
  VArrayReal reals;
  double values[] = {2, 4, 4, 4, 5, 5, 7, 9};
  reals.SetFromBuffer(values, 8);
  EXPECT_DOUBLE_EQ(reals.GetSum(), 40);
  EXPECT_DOUBLE_EQ(reals.GetAverage(), 5);
  EXPECT_DOUBLE_EQ(reals.GetSquaredDeviation(), 32);
  EXPECT_DOUBLE_EQ(reals.GetVariance(), 4);
  EXPECT_EQ(VArrayReal().GetVariance(), 0.0);
  reals.AppendFromBuffer(values, 2);
  EXPECT_EQ(reals.GetCount(), 10);
  EXPECT_EQ(reals.GetReal(10), 4.0);
  EXPECT_EQ(reals.GetLong(1), 2);
  reals.FromReal(-2.7, 1);
  EXPECT_EQ(reals.GetLong(1), -2);
}

TEST_F(VArraysTest, StringArraysOwnSortAndDetach) {
  VArrayString strings;
  strings.AppendStringPtr(ArraysTestString("b"), false);
  strings.SetCount(3);
  strings.SetStringPtr(ArraysTestString("a"), 3);
  strings.Sort(false);
  EXPECT_EQ(ArraysTestText(strings, 1), "<null>");
  EXPECT_EQ(ArraysTestText(strings, 2), "a");
  EXPECT_EQ(ArraysTestText(strings, 3), "b");

  // Storing into an element too small replaces it with a copy of the source.
  VStr<255> longText;
  longText.SetAnsiCString("a text longer than eighty characters ..................................... end");
  strings.FromString(longText, 2);
  EXPECT_EQ(ArraysTestText(strings, 2).size(), size_t(longText.GetLength()));
  strings.SetStringPtr(ArraysTestString("lost"), 9);  // outside: deleted, not leaked
  std::unique_ptr<VString> kept(strings.DetachString(3));
  EXPECT_EQ(strings.GetStringPtr(3), nullptr);

  VArrayString copy(strings);
  strings.SetStringPtr(ArraysTestString("changed"), 2);
  EXPECT_EQ(ArraysTestText(copy, 2).substr(0, 6), "a text");
  VArrayString assigned;
  assigned = copy;
  EXPECT_EQ(ArraysTestText(assigned, 2).substr(0, 6), "a text");
  VStr<31> other;
  other.SetAnsiCString("a text");
  EXPECT_EQ(strings.CompareTo(other, false, 1), -1);  // a null element
}

TEST_F(VArraysTest, PictureArraysTakeOnlyPictures) {
  VArrayImage pictures(2);
  pictures.FromValue(VLong(3), 1);
  EXPECT_EQ(pictures.GetPicturePtr(1), nullptr);
  pictures.SetPicturePtr(new VLong(5), 2);  // any owned value stands in for a picture
  std::unique_ptr<VValue> detached(pictures.DetachPicture(2));
  EXPECT_EQ(detached->GetLong(), 5);
  pictures.SetPicturePtr(new VLong(6), 1);
  VArrayImage copy(pictures);
  EXPECT_NE(copy.GetPicturePtr(1), pictures.GetPicturePtr(1));
  EXPECT_EQ(copy.GetPicturePtr(1)->GetLong(), 6);
  EXPECT_FALSE(pictures.IsSingle());
  EXPECT_EQ(pictures.CompareTo(copy, false), kNotComparable);
  EXPECT_EQ(pictures.Find(VLong(6), 1, true, 0), -1);
}

TEST_F(VArraysTest, TheFactoryMakesTheArrayKinds) {
  for (sLONG kind : {100, 101, 102, 104, 105, 106, 107, 109}) {
    std::unique_ptr<VValue> value(NewValueOfKind(kind));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->GetValueKind(), kind);
    EXPECT_TRUE(value->IsArray());
    EXPECT_EQ(static_cast<VArrayValue*>(value.get())->GetElementKind(), kind - 99);
  }
  for (sLONG kind : {103, 108, 110}) {
    std::unique_ptr<VValue> value(NewValueOfKind(kind));
    EXPECT_EQ(value->GetValueKind(), kValueEmpty);
    EXPECT_TRUE(value->IsNull());
  }
}

TEST_F(VArraysTest, StoredArraysReadBackAndRewriteByteForByte) {
  struct Case {
    const char* file;
    sWORD platform;
  } cases[] = {{"arrays_intel.vval", kPlatformIntel}, {"arrays_68k.vval", kPlatformMac68K}};
  for (const Case& c : cases) {
    std::string stored = ReadToolboxFixture(c.file);
    ASSERT_FALSE(stored.empty()) << c.file;
    std::vector<std::unique_ptr<VValue>> values;
    {
      VPtrStream s(stored.data(), sLONG(stored.size()));
      ASSERT_EQ(s.OpenReading(), 0);
      s.SetPlatforms(c.platform, kPlatformIntel);
      while (s.GetPos() < s.GetSize() && s.GetError() == 0) {
        std::unique_ptr<VValue> value(NewValueOfKind(s.GetLong()));
        ASSERT_TRUE(value && value->IsArray()) << c.file;
        EXPECT_EQ(value->ReadFromStream(&s, kTagValue), 0) << c.file;
        values.push_back(std::move(value));
      }
      s.CloseReading();
    }
    ASSERT_EQ(values.size(), 8u) << c.file;
    auto& bits = static_cast<VArrayBoolean&>(*values[0]);
    EXPECT_EQ(bits.GetCount(), 10);
    EXPECT_TRUE(bits.GetBoolean(1) && bits.GetBoolean(3) && bits.GetBoolean(9) && !bits.GetBoolean(2));
    EXPECT_EQ(ArraysTestLongs(static_cast<VArrayValue&>(*values[1])), (std::vector<sLONG>{1, -2, 300}));
    EXPECT_EQ(ArraysTestLongs(static_cast<VArrayValue&>(*values[2])), (std::vector<sLONG>{70000, -1}));
    EXPECT_EQ(values[3]->GetReal(1), 1.5);
    EXPECT_EQ(values[3]->GetReal(2), -0.25);
    EXPECT_EQ(values[4]->GetTime(1), 47100);
    VDateRecord date;
    values[5]->GetDate(date, 1);
    EXPECT_EQ(date.fDay * 10000 + date.fMonth * 100 + (date.fYear - 2000), 290224);
    auto& strings = static_cast<VArrayString&>(*values[6]);
    EXPECT_EQ(ArraysTestText(strings, 1), "ab");
    EXPECT_EQ(ArraysTestText(strings, 2), "<null>");
    EXPECT_EQ(ArraysTestText(strings, 3), "xyz");
    EXPECT_EQ(strings.GetStringPtr(3)->GetStringKind(), kStringMacText);
    EXPECT_EQ(static_cast<VArrayValue&>(*values[7]).GetCount(), 0);
    std::string rewritten = WriteThroughHandleStream(kPlatformIntel, c.platform, [&](VStream& s) {
      for (auto& value : values) value->WriteToStream(&s, kTagValue);
    });
    EXPECT_EQ(rewritten, stored) << c.file;
  }
}

TEST_F(VArraysTest, LengthsBeyondTheStreamAreRefusedBeforeAllocating) {
  // A string array claiming 2,000,000,000 elements with 4 bytes left.
  std::string bytes = std::string("\x00\x94\x35\x77", 4) + std::string(4, '\0');
  {
    VArrayString strings;
    strings.AppendStringPtr(ArraysTestString("kept"), false);
    VPtrStream s(bytes.data(), sLONG(bytes.size()));
    s.OpenReading();
    EXPECT_EQ(strings.ReadFromStream(&s, kTagValue), kStreamNoMemory);
    EXPECT_EQ(strings.GetCount(), 1);
    EXPECT_EQ(ArraysTestText(strings, 1), "kept");
  }
  // A string of 2,000,000,000 characters with 10 bytes left.
  // Appended in place: GCC 12 misreads the inlined copies of a sum of temporaries as out of bounds.
  std::string text("\x00\x94\x35\x77\x02\x00\x00\x00", 8);
  text.append(10, 'a');
  VStr<80> target;
  target.SetAnsiCString("unchanged");
  VPtrStream s(text.data(), sLONG(text.size()));
  s.OpenReading();
  EXPECT_EQ(target.ReadFromStream(&s, 0), kStreamNoMemory);
  EXPECT_EQ(s.GetError(), kStreamNoMemory);
  char buffer[40];
  target.ToCString(buffer, 40, kCharSetAnsi);
  EXPECT_STREQ(buffer, "unchanged");
  // A negative count is refused too.
  std::string negative("\xff\xff\xff\xff", 4);
  VArrayLong longs;
  VPtrStream n(negative.data(), 4);
  n.OpenReading();
  EXPECT_EQ(longs.ReadFromStream(&n, 0), kStreamNoMemory);
}

TEST_F(VArraysTest, StringListsGoToAndComeFromResources) {
  FakeResourceFile file;
  VArrayString strings;
  strings.AppendStringPtr(ArraysTestString("one"), false);
  strings.SetCount(2);
  strings.AppendStringPtr(ArraysTestString("three"), false);
  EXPECT_EQ(strings.SaveToResource(&file, 300, nullptr), 300);
  EXPECT_EQ(strings.SaveToResource(&file, 300, nullptr), 300);  // replaced, same number
  VArrayString loaded;
  loaded.AppendStringPtr(ArraysTestString("old"), false);
  loaded.LoadFromResource(&file, 300);
  ASSERT_EQ(loaded.GetCount(), 3);
  EXPECT_EQ(ArraysTestText(loaded, 1), "one");
  EXPECT_EQ(ArraysTestText(loaded, 2), "");
  EXPECT_EQ(ArraysTestText(loaded, 3), "three");
  loaded.AppendFromResource(&file, 300);
  EXPECT_EQ(loaded.GetCount(), 6);
  // A list cut short keeps its whole strings.
  file.Put(MakeFourCharCode('S', 'T', 'R', '#'), 301, std::vector<uBYTE>{3, 0, 2, 'h', 'i', 9, 'x'});
  loaded.LoadFromResource(&file, 301);
  ASSERT_EQ(loaded.GetCount(), 1);
  EXPECT_EQ(ArraysTestText(loaded, 1), "hi");
}
