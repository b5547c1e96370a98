#include "language/values/ValueCell.h"

#include <gtest/gtest.h>

#include <cstring>

#include "CellTestSupport.h"
#include "language/values/LegacyText.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VString.h"

using nexa::sLONG;

namespace {

// The zone's use must come back to where it was once the cells are cleared.
class ZoneBalance {
 public:
  ZoneBalance() : fStart(vuzorere::GetZoneBytesInUse()) {}
  ~ZoneBalance() { EXPECT_EQ(vuzorere::GetZoneBytesInUse(), fStart) << "blocks left behind"; }

 private:
  vuzorere::Size fStart;
};

}  // namespace

TEST(ValueCell, InitGivesTheEmptyValueOfEachKind) {
  struct Case {
    uint8_t code;
    sLONG length;
    uint8_t type;     // the resulting type code
    sLONG maxLength;  // from GetValueCellType
  } cases[] = {
      {0, 0, 0, 255},    {1, 0, 1, 0},     {2, 0, 2, 0},     {3, 0, 10, 0},    {4, 0, 4, 0},    {5, 0, 5, 0},
      {6, 0, 6, 0},      {7, 0, 0, 255},   {8, 0, 8, 0},     {9, 0, 9, 0},     {10, 0, 10, 0},  {11, 0, 11, 0},
      {12, 0, 0, 255},   {13, 0, 13, 0},   {14, 0, 14, 0},   {21, 10, 21, 11}, {21, 11, 21, 11}, {22, 0, 22, 0},
      {23, 0, 23, 0},    {24, 12, 24, 12}, {25, 0, 25, 0},   {26, 0, 0, 255},  {29, 0, 0, 255}, {30, 0, 30, 0},
      {33, 0, 33, 0},    {34, 0, 34, 0},   {35, 0, 0, 255},  {37, 0, 0, 255},  {38, 0, 38, 0},  {39, 0, 39, 0},
      {40, 0, 0, 255},   {200, 0, 0, 255},
  };
  ZoneBalance balance;
  for (const Case& c : cases) {
    ValueCell cell;
    std::memset(&cell, 0xAB, sizeof cell);
    InitValueCell(c.code, c.length, &cell);
    sLONG maxLength = -1;
    EXPECT_EQ(GetValueCellType(&cell, &maxLength), c.type) << int(c.code);
    EXPECT_EQ(maxLength, c.maxLength) << int(c.code);
    if (c.type == VT_STRING) {
      EXPECT_EQ(cell.u.string[0], 0);
    }
    if (c.type == VT_PICTURE) {
      EXPECT_EQ(cell.u.picture, nullptr);
    }
    if (IsArrayValueType(c.type) && c.type != VT_ARRAY_2D) {
      EXPECT_EQ(cell.u.array.count, 0) << int(c.code);
      EXPECT_NE(cell.u.array.block, nullptr) << int(c.code);
    }
    ClearValueCell(&cell);
    EXPECT_EQ(cell.type, VT_UNDEFINED);
  }
}

TEST(ValueCell, DeclaredLengthStringsCopyOnlyBetweenEqualDeclarations) {
  ValueCell ten = FixedStringCell(10, "abcdefghij");
  ValueCell twenty = FixedStringCell(20, "keep me");
  EXPECT_FALSE(CopyValueCell(&ten, &twenty));
  EXPECT_EQ(LegacyBytesOf(twenty), "keep me");
  EXPECT_EQ(twenty.u.fixedString.declaredLength, 20);

  ValueCell otherTen = FixedStringCell(10, "x");
  EXPECT_TRUE(CopyValueCell(&ten, &otherTen));
  EXPECT_EQ(LegacyBytesOf(otherTen), "abcdefghij");
  EXPECT_TRUE(HaveSameDeclaredKind(VT_ARRAY_STRING, 10, VT_ARRAY_STRING, 11));
  EXPECT_FALSE(HaveSameDeclaredKind(VT_FIXED_STRING, 10, VT_FIXED_STRING, 11));
}

TEST(ValueCell, StringArraysOfOtherStridesDoNotCopy) {
  ZoneBalance balance;
  ValueCell a = TextArray(VT_ARRAY_STRING, {"one"}, 11);   // stride 12
  ValueCell b = TextArray(VT_ARRAY_STRING, {"two"}, 13);   // stride 14
  ValueCell c = TextArray(VT_ARRAY_STRING, {"three"}, 10); // stride 12 too
  EXPECT_EQ(GetStringArrayStride(&a), 12);
  EXPECT_EQ(GetStringArrayStride(&c), 12);
  EXPECT_FALSE(CopyValueCell(&a, &b));
  EXPECT_EQ(TextsOf(b), std::vector<std::string>{"two"});
  EXPECT_TRUE(CopyValueCell(&a, &c));
  EXPECT_EQ(TextsOf(c), std::vector<std::string>{"one"});
  for (ValueCell* x : {&a, &b, &c}) ClearValueCell(x);
}

TEST(ValueCell, CopyBetweenKindsTakesTheSourceKind) {
  ValueCell real = RealCell(2.75);
  ValueCell target = LongCell(7);
  EXPECT_TRUE(CopyValueCell(&real, &target));
  EXPECT_EQ(target.type, VT_REAL);
  EXPECT_EQ(target.u.real, 2.75);
}

TEST(ValueCell, MarkerByteBelongsToTheHolder) {
  ValueCell source = LongCell(1);
  source.marker = 4;
  ValueCell target = RealCell(0);
  target.marker = 1;
  CopyValueCell(&source, &target);
  CopyValueCellRaw(&source, &target);
  ClearValueCell(&target);
  EXPECT_EQ(target.marker, 1);
}

TEST(ValueCell, CopyOntoARawCopyMovesOnlyCountAndSelection) {
  ZoneBalance balance;
  ValueCell a = NumberArray(VT_ARRAY_LONGINT, {1, 2, 3});
  ValueCell raw = UndefinedCell();
  CopyValueCellRaw(&a, &raw);
  EXPECT_TRUE(SharesValueStorage(&a, &raw));
  a.u.array.selected = 2;
  a.u.array.count = 2;  // as if an element went
  EXPECT_TRUE(CopyValueCell(&a, &raw));
  EXPECT_EQ(raw.u.array.block, a.u.array.block);
  EXPECT_EQ(raw.u.array.count, 2);
  EXPECT_EQ(raw.u.array.selected, 2);
  ClearValueCell(&a);  // only one of the pair is cleared

  ValueCell t1 = UndefinedCell(), t2 = UndefinedCell();
  InitValueCell(VT_UNITEXT, 0, &t1);
  InitValueCell(VT_UNITEXT, 0, &t2);
  EXPECT_FALSE(SharesValueStorage(&t1, &t2));
}

TEST(ValueCell, UnicodeTextCopiesShareTheBufferWithOneMoreReference) {
  ValueCell a = UniTextCell(u"shared text");
  ValueCell b = UndefinedCell();
  EXPECT_EQ(GetTextPayloadRefCount(&a.u.unitext), 1);
  EXPECT_TRUE(CopyValueCell(&a, &b));
  EXPECT_EQ(b.u.unitext.buffer, a.u.unitext.buffer);
  EXPECT_EQ(GetTextPayloadRefCount(&a.u.unitext), 2);
  EXPECT_NE(a.u.unitext.tag, b.u.unitext.tag);
  EXPECT_FALSE(SharesValueStorage(&a, &b));
  ClearValueCell(&a);
  EXPECT_EQ(UniTextOf(b), u"shared text");
  EXPECT_EQ(GetTextPayloadRefCount(&b.u.unitext), 1);

  // Made private and exact only when shared or oversized.
  ValueCell c = UndefinedCell();
  CopyValueCell(&b, &c);
  nexa::UniChar* before = c.u.unitext.buffer;
  EXPECT_TRUE(MakeTextPayloadExact(&c.u.unitext));
  EXPECT_NE(c.u.unitext.buffer, before);
  EXPECT_EQ(c.u.unitext.capacity, c.u.unitext.length);
  EXPECT_EQ(GetTextPayloadRefCount(&b.u.unitext), 1);
  ClearValueCell(&b);
  ClearValueCell(&c);
}

// A text joins another where its buffer is only when it alone holds it and has room for both;
// otherwise nothing changes (the caller then makes a new text).
TEST(ValueCell, ATextJoinsAnotherWhereItIsOnlyWhenItAloneHoldsRoom) {
  struct Case {
    sLONG number;            // the own text: String of this number (room for nine characters)
    const char16_t* other;   // joined to it
    bool otherFirst;
    bool shared;             // a second holder of the own text's buffer
    bool joined;
    const char16_t* result;  // the own text afterwards
  } cases[] = {
      {30000, u"e", true, false, true, u"e30000"},
      {30000, u"y", false, false, true, u"30000y"},
      {-12, u"", true, false, true, u"-12"},
      {7, u"abcdefgh", true, false, true, u"abcdefgh7"},
      {7, u"abcdefghi", true, false, false, u"7"},
      {-2147483647, u"e", true, false, false, u"-2147483647"},
      {-2147483647 - 1, u"", false, false, true, u"-2147483648"},
      {0, u"x", false, false, true, u"0x"},
      {42, u"e", true, true, false, u"42"},
      {42, u"e", false, true, false, u"42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " " << (c.otherFirst ? "after " : "before ") << c.shared);
    ValueCell own = UndefinedCell();
    own.type = VT_UNITEXT;
    ASSERT_TRUE(WholeNumberTextPayload(c.number, &own.u.unitext));
    EXPECT_GE(own.u.unitext.capacity, 9);
    ValueCell other = UniTextCell(c.other);
    ValueCell share = UndefinedCell();
    if (c.shared) {
      ASSERT_TRUE(CopyValueCell(&own, &share));
    }
    const nexa::UniChar* buffer = own.u.unitext.buffer;
    const nexa::uLONG tag = own.u.unitext.tag;
    EXPECT_EQ(JoinIntoOwnText(&own.u.unitext, &other.u.unitext, c.otherFirst), c.joined);
    EXPECT_EQ(UniTextOf(own), c.result);
    EXPECT_EQ(own.u.unitext.buffer, buffer);
    EXPECT_EQ(own.u.unitext.buffer[own.u.unitext.length], 0);
    EXPECT_EQ(own.u.unitext.tag != tag, c.joined);
    EXPECT_EQ(UniTextOf(other), c.other);
    if (c.shared) {
      EXPECT_EQ(UniTextOf(share), c.result);
      ClearValueCell(&share);
    }
    ClearValueCell(&own);
    ClearValueCell(&other);
  }
  // The empty text holds no buffer: nothing joins into it.
  ValueCell empty = UniTextCell(u"");
  ValueCell part = UniTextCell(u"x");
  EXPECT_FALSE(JoinIntoOwnText(&empty.u.unitext, &part.u.unitext, true));
  EXPECT_EQ(UniTextOf(empty), u"");
  ClearValueCell(&empty);
  ClearValueCell(&part);
}

// A number's digits made after a text are that text and the digits in one new buffer, the text
// itself untouched; a short result keeps room for a few more characters.
TEST(ValueCell, ANumbersDigitsAfterATextAreOneNewText) {
  const struct {
    sLONG number;
    const char16_t* prefix;
    const char16_t* result;
  } cases[] = {
      {30000, u"e", u"e30000"},
      {0, u"", u"0"},
      {-2147483647 - 1, u"n", u"n-2147483648"},
      {7, u"a prefix longer than nine", u"a prefix longer than nine7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number);
    ValueCell prefix = UniTextCell(c.prefix);
    ValueCell made = UndefinedCell();
    made.type = VT_UNITEXT;
    ASSERT_TRUE(WholeNumberTextPayload(c.number, &made.u.unitext, &prefix.u.unitext));
    EXPECT_EQ(UniTextOf(made), c.result);
    EXPECT_EQ(made.u.unitext.buffer[made.u.unitext.length], 0);
    EXPECT_GE(made.u.unitext.capacity, 9);
    EXPECT_NE(made.u.unitext.buffer, prefix.u.unitext.buffer);
    EXPECT_EQ(GetTextPayloadRefCount(&made.u.unitext), 1);
    EXPECT_EQ(UniTextOf(prefix), c.prefix);
    ClearValueCell(&made);
    ClearValueCell(&prefix);
  }
}

// A holder of the same buffer may hold fewer of its characters: assigning takes the source's.
TEST(ValueCell, AssigningAShareOfTheSameBufferTakesItsLength) {
  ValueCell a = UniTextCell(u"abcdef");
  ValueCell b = UndefinedCell();
  ASSERT_TRUE(CopyValueCell(&a, &b));
  b.u.unitext.length = 3;
  AssignTextPayload(&a.u.unitext, &b.u.unitext);
  EXPECT_EQ(UniTextOf(a), u"abc");
  EXPECT_EQ(GetTextPayloadRefCount(&a.u.unitext), 2);
  ClearValueCell(&a);
  ClearValueCell(&b);
}

TEST(ValueCell, AnObjectOutlivesTheCellWhileAnArrayHoldsIt) {
  auto* object = new nexa::VJSONObject;  // one reference, ours
  ValueCell cell = UndefinedCell();
  cell.type = VT_OBJECT;
  cell.u.object = object;
  object->Retain();
  ValueCell array = UndefinedCell();
  ASSERT_EQ(NewObjectArrayCell(&array, 0), 0);
  ASSERT_EQ(AppendObjectElement(&array, object), 0);
  EXPECT_EQ(object->GetRefCount(), 3);
  ClearValueCell(&cell);
  EXPECT_EQ(object->GetRefCount(), 2);
  ClearValueCell(&array);
  EXPECT_EQ(object->GetRefCount(), 1);
  object->Release();
}

TEST(ValueCell, LongLegacyTextsKeepTheirBlockWhole) {
  ValueCell text = UndefinedCell();
  text.type = VT_TEXT;
  text.u.text = LegacyTextPayload{-1, NewHandleFilled(40000, 'x')};
  EXPECT_EQ(LegacyTextLength(&text.u.text), 40000);
  ValueCell copy = UndefinedCell();
  EXPECT_TRUE(CopyValueCell(&text, &copy));
  EXPECT_EQ(copy.u.text.length, -1);
  EXPECT_EQ(LegacyTextLength(&copy.u.text), 40000);
  EXPECT_NE(copy.u.text.block, text.u.text.block);
  EXPECT_EQ(GetValueCellDataSize(&copy), 40000);
  ClearValueCell(&text);
  ClearValueCell(&copy);

  // A block handed over as a new text is cut to 32000 bytes.
  LegacyTextPayload made;
  MakeLegacyTextPayload(NewHandleFilled(40000, 'y'), &made);
  EXPECT_EQ(made.length, 32000);
  EXPECT_EQ(GetHandleSizeOrZero(made.block), 32000);
  DisposeHandleChecked(made.block);
}

TEST(ValueCell, ClearingATwoDimensionalArrayReleasesEveryRow) {
  ZoneBalance balance;
  ValueCell grid = UndefinedCell();
  ASSERT_EQ(NewTwoDimArrayCell(&grid, VT_ARRAY_TEXT, 0), 0);
  ASSERT_EQ(InsertArrayElements(&grid, 1, 3), 0);
  for (sLONG row = 0; row <= 3; ++row) {
    ValueCell* r = RowElement(&grid, row);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(AppendTextElementChars(r, "text", 4), 0);
  }
  ValueCell copy = UndefinedCell();
  ASSERT_TRUE(CopyValueCell(&grid, &copy));
  ExpectCellsEqual(grid, copy);
  EXPECT_GT(GetValueCellDataSize(&copy), 4 * 4 * 4);
  ClearValueCell(&grid);
  ClearValueCell(&copy);
}

TEST(ValueCell, BooleanArrayBitsAndBlockSize) {
  ValueCell bits = UndefinedCell();
  ASSERT_EQ(NewBooleanArrayCell(&bits, 20), 0);
  EXPECT_EQ(GetHandleSizeOrZero(bits.u.array.block), 4);
  ValueCell t = BoolCell(true);
  ASSERT_EQ(SetArrayElementFromCell(&bits, 9, -1, &t, 0), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(*bits.u.array.block);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 1 << 1);
  EXPECT_TRUE(GetBooleanElement(&bits, 9));
  EXPECT_FALSE(GetBooleanElement(&bits, 8));
  ClearValueCell(&bits);
}

TEST(ValueCell, ResetEmptiesButKeepsTheKind) {
  ZoneBalance balance;
  ValueCell cells[] = {LongCell(5), FixedStringCell(8, "abc"), LegacyTextCell("text"), UniTextCell(u"t"),
                       NumberArray(VT_ARRAY_REAL, {1, 2})};
  for (ValueCell& c : cells) {
    uint8_t type = c.type;
    ResetValueCell(&c);
    EXPECT_EQ(c.type, type);
  }
  EXPECT_EQ(cells[0].u.longint, 0);
  EXPECT_EQ(cells[1].u.fixedString.declaredLength, 8);
  EXPECT_EQ(LegacyBytesOf(cells[1]), "");
  EXPECT_EQ(cells[2].u.text.block, nullptr);
  EXPECT_EQ(UniTextOf(cells[3]), u"");
  EXPECT_EQ(cells[4].u.array.count, 0);
  for (ValueCell& c : cells) ClearValueCell(&c);
}

TEST(ValueCell, FailedDeepCopiesLeaveAnEmptyArrayOfTheSourceKind) {
  ValueCell big = TextArray(VT_ARRAY_STRING, std::vector<std::string>(2000, "some text"), 30);
  ValueCell texts = TextArray(VT_ARRAY_TEXT, std::vector<std::string>(200, std::string(500, 't')));
  ValueCell target = UndefinedCell(), target2 = UndefinedCell();
  {
    vuzorere::StZoneLimit limit(16 * 1024);
    EXPECT_FALSE(CopyValueCell(&big, &target));
    EXPECT_EQ(target.type, VT_ARRAY_STRING);
    EXPECT_EQ(target.u.array.count, 0);
    EXPECT_EQ(GetStringArrayStride(&target), 32);  // the width survives
    EXPECT_FALSE(CopyValueCell(&texts, &target2));
    EXPECT_EQ(target2.type, VT_ARRAY_TEXT);
    EXPECT_EQ(target2.u.array.count, 0);
  }
  for (ValueCell* c : {&big, &texts, &target, &target2}) ClearValueCell(c);
}
