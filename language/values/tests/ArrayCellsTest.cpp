#include "language/values/ArrayCells.h"

#include <gtest/gtest.h>

#include <cstring>

#include "CellTestSupport.h"
#include "language/values/ValueConversions.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

using nexa::sLONG;

TEST(ArrayCells, ElementZeroAlwaysExists) {
  ValueCell a = UndefinedCell();
  ASSERT_EQ(NewLongArrayCell(&a, 0), 0);
  ValueCell e;
  bool owned;
  EXPECT_EQ(GetArrayElementCell(&a, 0, -1, &e, &owned), 0);
  EXPECT_EQ(e.type, VT_LONGINT);
  EXPECT_EQ(GetArrayElementCell(&a, 1, -1, &e, &owned), -7);
  EXPECT_EQ(GetArrayElementCell(&a, -1, -1, &e, &owned), -7);
  ClearValueCell(&a);
}

TEST(ArrayCells, CreationChecksKindCountAndWidth) {
  struct Case {
    uint8_t type;
    sLONG width, count;
    nexa::sWORD result;
  } cases[] = {
      {VT_ARRAY_STRING, 0, 1, -5}, {VT_ARRAY_STRING, 256, 1, -5}, {VT_ARRAY_STRING, 255, 1, 0},
      {VT_ARRAY_LONGINT, 0, -1, -5}, {VT_LONGINT, 0, 1, -2},       {VT_ARRAY_2D, 0, 1, -2},
      {VT_ARRAY_REAL, 0, 0x7FFFFFF0, -3},
  };
  for (const Case& c : cases) {
    ValueCell a = UndefinedCell();
    EXPECT_EQ(NewArrayCell(&a, c.type, c.width, c.count), c.result) << int(c.type);
    if (c.result != 0) {
      EXPECT_EQ(a.type, VT_UNDEFINED);
    } else {
      ClearValueCell(&a);
    }
  }
}

TEST(ArrayCells, InsertionAndDeletionPositions) {
  ValueCell a = NumberArray(VT_ARRAY_LONGINT, {1, 2, 3});
  EXPECT_EQ(InsertArrayElements(&a, 2, 0), 0);
  EXPECT_EQ(a.u.array.count, 3);
  EXPECT_EQ(InsertArrayElements(&a, 100, 1), 0);  // appends
  EXPECT_EQ(NumbersOf(a), (std::vector<double>{1, 2, 3, 0}));
  EXPECT_EQ(InsertArrayElements(&a, 2, 2), 0);
  EXPECT_EQ(NumbersOf(a), (std::vector<double>{1, 0, 0, 2, 3, 0}));
  EXPECT_EQ(InsertArrayElements(&a, 1, -1), -5);
  EXPECT_EQ(DeleteArrayElements(&a, 2, 2), 0);
  EXPECT_EQ(NumbersOf(a), (std::vector<double>{1, 2, 3, 0}));
  EXPECT_EQ(DeleteArrayElements(&a, 0, 1), -7);
  EXPECT_EQ(DeleteArrayElements(&a, 5, 1), -7);
  EXPECT_EQ(DeleteArrayElements(&a, 1, -1), -5);
  ValueCell zero = LongCell(42);
  ASSERT_EQ(SetArrayElementFromCell(&a, 0, -1, &zero, 0), 0);
  EXPECT_EQ(DeleteArrayElements(&a, 1, 10), 0);
  EXPECT_EQ(a.u.array.count, 0);
  EXPECT_EQ(GetLongElement(&a, 0), 42);
  ClearValueCell(&a);
}

TEST(ArrayCells, BooleanBitsMoveOnInsertAndDelete) {
  ValueCell bits = UndefinedCell();
  ASSERT_EQ(NewBooleanArrayCell(&bits, 0), 0);
  const bool values[] = {true, false, true, true, false, false, true, false, true, true};
  for (bool v : values) ASSERT_EQ(AppendBooleanElement(&bits, v), 0);
  ASSERT_EQ(InsertArrayElements(&bits, 3, 20), 0);
  EXPECT_EQ(bits.u.array.count, 30);
  EXPECT_TRUE(GetBooleanElement(&bits, 1));
  EXPECT_FALSE(GetBooleanElement(&bits, 2));
  for (sLONG i = 3; i < 23; ++i) EXPECT_FALSE(GetBooleanElement(&bits, i)) << i;
  for (sLONG i = 3; i <= 10; ++i) EXPECT_EQ(GetBooleanElement(&bits, i + 20), values[i - 1]) << i;
  ASSERT_EQ(DeleteArrayElements(&bits, 3, 20), 0);
  for (sLONG i = 1; i <= 10; ++i) EXPECT_EQ(GetBooleanElement(&bits, i), values[i - 1]) << i;
  ClearValueCell(&bits);
}

TEST(ArrayCells, DeletedUnicodeElementsDropTheirReferences) {
  ValueCell variable = UniTextCell(u"kept by the variable");
  ValueCell array = UndefinedCell();
  ASSERT_EQ(NewUnicodeTextArrayCell(&array, 0), 0);
  ASSERT_EQ(AppendTextPayloadElement(&array, &variable.u.unitext), 0);
  ASSERT_EQ(AppendTextPayloadElement(&array, &variable.u.unitext), 0);
  EXPECT_EQ(GetTextPayloadRefCount(&variable.u.unitext), 3);
  ASSERT_EQ(DeleteArrayElements(&array, 1, 2), 0);
  EXPECT_EQ(GetTextPayloadRefCount(&variable.u.unitext), 1);
  EXPECT_EQ(UniTextOf(variable), u"kept by the variable");
  ClearValueCell(&array);
  ClearValueCell(&variable);
}

TEST(ArrayCells, ATakenUnicodeTextKeepsItsOneReferenceInTheElement) {
  ValueCell array = UndefinedCell();
  ASSERT_EQ(NewUnicodeTextArrayCell(&array, 2), 0);
  const auto tag = UniTextElement(&array, 1).tag;
  ValueCell text = UniTextCell(u"handed over");
  const TextPayload payload = text.u.unitext;
  ASSERT_EQ(SetArrayElementFromCell(&array, 1, -1, &text, kAssignTake), 0);
  EXPECT_EQ(text.type, VT_UNDEFINED);
  EXPECT_EQ(UniTextElement(&array, 1).buffer, payload.buffer);
  EXPECT_EQ(UniTextElement(&array, 1).tag, tag);
  EXPECT_EQ(GetTextPayloadRefCount(&UniTextElement(&array, 1)), 1);
  // Copied, the element shares the text with the value.
  ValueCell copied = UniTextCell(u"shared");
  ASSERT_EQ(SetArrayElementFromCell(&array, 2, -1, &copied, 0), 0);
  EXPECT_EQ(GetTextPayloadRefCount(&copied.u.unitext), 2);
  // Out of range, nothing is written.
  EXPECT_EQ(SetArrayElementFromCell(&array, 3, -1, &copied, kAssignTake), -7);
  EXPECT_EQ(GetTextPayloadRefCount(&copied.u.unitext), 2);
  ClearValueCell(&copied);
  EXPECT_EQ(GetTextPayloadRefCount(&UniTextElement(&array, 2)), 1);
  ClearValueCell(&array);
}

TEST(ArrayCells, EveryUnicodeElementHasItsOwnTag) {
  ValueCell array = UndefinedCell();
  ASSERT_EQ(NewUnicodeTextArrayCell(&array, 3), 0);
  ASSERT_EQ(InsertArrayElements(&array, 2, 2), 0);
  for (sLONG i = 0; i <= 5; ++i) {
    for (sLONG j = i + 1; j <= 5; ++j) EXPECT_NE(UniTextElement(&array, i).tag, UniTextElement(&array, j).tag);
  }
  ClearValueCell(&array);
}

TEST(ArrayCells, StringArrayElementsAreCutToTheStride) {
  ValueCell names = UndefinedCell();
  ASSERT_EQ(NewStringArrayCell(&names, 80, 0), 0);
  EXPECT_EQ(GetStringArrayStride(&names), 82);
  std::string long300(300, 'z');
  ASSERT_EQ(AppendTextElementChars(&names, long300.data(), 300), 0);
  EXPECT_EQ(TextsOf(names)[0], std::string(81, 'z'));
  ValueCell e;
  bool owned;
  ASSERT_EQ(GetArrayElementCell(&names, 1, -1, &e, &owned), 0);
  EXPECT_EQ(e.type, VT_FIXED_STRING);
  EXPECT_EQ(e.u.fixedString.declaredLength, 82);
  ClearValueCell(&names);
}

TEST(ArrayCells, ResizeKeepsTheKindOrMakesOne) {
  ValueCell longs = NumberArray(VT_ARRAY_LONGINT, {1, 2});
  EXPECT_EQ(ResizeArrayCell(&longs, VT_UNITEXT, 0, 5, false), -2);
  EXPECT_EQ(longs.u.array.count, 2);
  EXPECT_EQ(ResizeArrayCell(&longs, VT_REAL, 0, 5, false), 0);
  EXPECT_EQ(NumbersOf(longs), (std::vector<double>{1, 2, 0, 0, 0}));
  EXPECT_EQ(ResizeArrayCell(&longs, VT_UNDEFINED, 0, 1, false), 0);
  EXPECT_EQ(NumbersOf(longs), (std::vector<double>{1}));
  EXPECT_EQ(ResizeArrayCell(&longs, VT_UNDEFINED, 0, 2, true), 0);
  EXPECT_EQ(NumbersOf(longs), (std::vector<double>{0, 0}));
  ClearValueCell(&longs);

  ValueCell fresh = UndefinedCell();
  EXPECT_EQ(ResizeArrayCell(&fresh, VT_UNITEXT, 0, 3, false), 0);
  EXPECT_EQ(fresh.type, VT_ARRAY_UNITEXT);
  EXPECT_EQ(fresh.u.array.count, 3);
  ClearValueCell(&fresh);
}

TEST(ArrayCells, NewRowsTakeTheShapeOfRowZero) {
  ValueCell grid = UndefinedCell();
  ASSERT_EQ(NewTwoDimArrayCell(&grid, VT_ARRAY_STRING, 20), 0);
  ASSERT_EQ(InsertArrayElements(RowElement(&grid, 0), 1, 5), 0);
  ASSERT_EQ(InsertArrayElements(&grid, 1, 3), 0);
  for (sLONG r = 1; r <= 3; ++r) {
    EXPECT_EQ(RowElement(&grid, r)->type, VT_ARRAY_STRING);
    EXPECT_EQ(RowElement(&grid, r)->u.array.count, 5);
    EXPECT_EQ(GetStringArrayStride(RowElement(&grid, r)), 22);
  }
  ValueCell v = FixedStringCell(20, "cell");
  ASSERT_EQ(SetArrayElementFromCell(&grid, 2, 4, &v, 0), 0);
  ValueCell e;
  bool owned;
  ASSERT_EQ(GetArrayElementCell(&grid, 2, 4, &e, &owned), 0);
  EXPECT_EQ(LegacyBytesOf(e), "cell");

  // Without room for the new rows everything is rolled back.
  {
    vuzorere::StZoneLimit limit(256);
    EXPECT_EQ(InsertArrayElements(&grid, 2, 4), -3);
  }
  EXPECT_EQ(grid.u.array.count, 3);
  ASSERT_EQ(GetArrayElementCell(&grid, 2, 4, &e, &owned), 0);
  EXPECT_EQ(LegacyBytesOf(e), "cell");
  ClearValueCell(&grid);
}

TEST(ArrayCells, NumbersIntoNumberArraysAsTheConversionMakesThem) {
  struct Case {
    uint8_t array;
    ValueCell value;
    sLONG flags;
    sLONG result;
  };
  const Case cases[] = {
      {VT_ARRAY_REAL, RealCell(2.25), 0, 0},
      {VT_ARRAY_REAL, LongCell(-7), 0, -2},
      {VT_ARRAY_REAL, LongCell(-7), kAssignConvert, 0},
      {VT_ARRAY_LONGINT, LongCell(41), kAssignTake, 0},
      {VT_ARRAY_LONGINT, RealCell(-2.5), kAssignConvert, 0},
      {VT_ARRAY_LONGINT, RealCell(2.5), kAssignConvert | kAssignTake, 0},
      {VT_ARRAY_LONGINT, RealCell(3e12), kAssignConvert, 0},
      {VT_ARRAY_LONGINT, RealCell(1.5), 0, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.array) << " " << int(c.value.type) << " " << c.flags);
    ValueCell array = NumberArray(c.array, {0, 0});
    ValueCell value = c.value;
    ASSERT_EQ(SetArrayElementFromCell(&array, 2, -1, &value, c.flags), c.result);
    const auto leftType = (c.flags & kAssignTake) ? decltype(value.type)(VT_UNDEFINED) : c.value.type;
    EXPECT_EQ(value.type, leftType);
    ValueCell expected;
    ASSERT_TRUE(ConvertValueCellToType(&c.value, &expected, ElementTypeOfArray(c.array), 0, kAssignConvert));
    if (c.result != 0) {
      EXPECT_EQ(c.array == VT_ARRAY_REAL ? GetRealElement(&array, 2) : double(GetLongElement(&array, 2)), 0);
    } else if (c.array == VT_ARRAY_REAL) {
      EXPECT_EQ(GetRealElement(&array, 2), expected.u.real);
    } else {
      EXPECT_EQ(GetLongElement(&array, 2), expected.u.longint);
    }
    // Outside the array nothing is written.
    EXPECT_EQ(SetArrayElementFromCell(&array, 3, -1, &value, kAssignConvert), -7);
    ClearValueCell(&array);
  }
}

TEST(ArrayCells, ElementWritesConvertOnlyWhenAsked) {
  ValueCell longs = NumberArray(VT_ARRAY_LONGINT, {0});
  ValueCell real = RealCell(2.6);
  EXPECT_EQ(SetArrayElementFromCell(&longs, 1, -1, &real, 0), -2);
  EXPECT_EQ(SetArrayElementFromCell(&longs, 1, -1, &real, kAssignConvert), 0);
  EXPECT_EQ(GetLongElement(&longs, 1), 3);
  EXPECT_EQ(SetArrayElementFromCell(&longs, 2, -1, &real, kAssignConvert), -7);
  ClearValueCell(&longs);

  // Taking moves the text block into the element.
  ValueCell texts = TextArray(VT_ARRAY_TEXT, {"old"});
  ValueCell text = LegacyTextCell("new");
  Handle block = text.u.text.block;
  ASSERT_EQ(SetArrayElementFromCell(&texts, 1, -1, &text, kAssignTake), 0);
  EXPECT_EQ(TextElement(&texts, 1).block, block);
  EXPECT_EQ(text.type, VT_UNDEFINED);
  // Taking a value whose block the element already holds releases nothing.
  ValueCell borrowed;
  bool owned = false;
  ASSERT_EQ(GetArrayElementCell(&texts, 1, -1, &borrowed, &owned), 0);
  ASSERT_EQ(SetArrayElementFromCell(&texts, 1, -1, &borrowed, kAssignTake), 0);
  EXPECT_EQ(TextElement(&texts, 1).block, block);
  EXPECT_EQ(TextsOf(texts), std::vector<std::string>{"new"});
  ClearValueCell(&texts);
}

TEST(ArrayCells, PointerElementsAreHandedOutAsOwnedCopies) {
  ValueCell pointers = UndefinedCell();
  ASSERT_EQ(NewPointerArrayCell(&pointers, 0), 0);
  VariableReference r;
  ClearVariableReference(&r);
  r.isVariable = 1;
  r.scope = 1;
  std::memcpy(r.u.variable.name, "\x04vVar", 5);
  r.u.variable.elementIndex = -1;
  ASSERT_EQ(AppendPointerElement(&pointers, &r), 0);
  ValueCell e;
  bool owned = false;
  ASSERT_EQ(GetArrayElementCell(&pointers, 1, -1, &e, &owned), 0);
  EXPECT_TRUE(owned);
  ASSERT_EQ(e.type, VT_POINTER);
  EXPECT_EQ(std::memcmp(*e.u.pointer, &r, sizeof r), 0);
  ClearValueCell(&e);
  // A text element is borrowed.
  ValueCell texts = TextArray(VT_ARRAY_TEXT, {"abc"});
  ASSERT_EQ(GetArrayElementCell(&texts, 1, -1, &e, &owned), 0);
  EXPECT_FALSE(owned);
  EXPECT_EQ(e.u.text.block, TextElement(&texts, 1).block);
  ClearValueCell(&texts);
  ClearValueCell(&pointers);
}

TEST(ArrayCells, AppendsConvertToTheArrayKind) {
  struct Case {
    uint8_t type;
    double value;
    double stored;
  } cases[] = {
      {VT_ARRAY_REAL, 2.5, 2.5}, {VT_ARRAY_INTEGER, 70000.4, 4464}, {VT_ARRAY_LONGINT, -2.5, -3},
      {VT_ARRAY_TIME, 59.5, 60}, {VT_ARRAY_BOOLEAN, 0.4, 0},        {VT_ARRAY_BOOLEAN, 0.6, 1},
  };
  for (const Case& c : cases) {
    ValueCell a = UndefinedCell();
    ASSERT_EQ(NewArrayCell(&a, c.type, 0, 0), 0);
    ASSERT_EQ(AppendRealElement(&a, c.value), 0);
    double stored = c.type == VT_ARRAY_BOOLEAN ? GetBooleanElement(&a, 1) : GetRealElement(&a, 1);
    if (c.type == VT_ARRAY_TIME) stored = *reinterpret_cast<nexa::sLONG*>(ArrayElementAddress(&a, 4, 1));
    EXPECT_EQ(stored, c.stored) << int(c.type) << " " << c.value;
    ClearValueCell(&a);
  }
  ValueCell dates = UndefinedCell();
  ASSERT_EQ(NewDateArrayCell(&dates, 0), 0);
  EXPECT_EQ(AppendRealElement(&dates, 1), -2);
  ClearValueCell(&dates);
}

// An array grown one element at a time at its end (the usual way to build one) moves its block
// seldom once it is large: a few dozen moves for a million bytes, not one every few KB.
TEST(ArrayCells, GrowingOneElementAtATimeMovesALargeBlockSeldom) {
  ValueCell a = UndefinedCell();
  ASSERT_EQ(NewLongArrayCell(&a, 0), 0);
  int moves = 0;
  nexa::sLONG8 size = 0;
  for (sLONG i = 1; i <= 250000; ++i) {
    ASSERT_EQ(InsertArrayElements(&a, i, 1), 0);
    const nexa::sLONG8 now = GetHandleSizeOrZero(a.u.array.block);
    if (now != size && size > 102400) ++moves;
    size = now;
  }
  EXPECT_EQ(a.u.array.count, 250000);
  EXPECT_GE(size, 4 * 250001);
  EXPECT_LT(moves, 20);
  ClearValueCell(&a);
}
