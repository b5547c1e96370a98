#include "language/values/ValueCellSerializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CellFixtures.h"
#include "language/values/HandleBufferIO.h"
#include "language/values/LegacyText.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"
#include "runtime/LegacyUtilities.h"

using nexa::sLONG;

namespace {

Bytes Written(const ValueCell& cell, uint8_t swap, nexa::sWORD* result = nullptr) {
  HandleBuffer buffer;
  InitHandleBuffer(&buffer, swap, 1);
  nexa::sWORD err = WriteValueCell(&buffer, &cell);
  if (result) *result = err;
  Bytes out(*buffer.handle, *buffer.handle + buffer.length);
  DisposeHandleBuffer(&buffer);
  return out;
}

// Reads one cell from the bytes; the error, and whether every byte was used.
nexa::sWORD ReadBack(const Bytes& bytes, uint8_t swap, ValueCell* cell, bool* usedAll = nullptr) {
  Handle h = NewHandleChecked(sLONG(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  HandleBuffer buffer;
  InitHandleBufferOver(&buffer, swap, h);
  nexa::sWORD err = ReadValueCell(&buffer, cell);
  if (usedAll) *usedAll = buffer.readPosition == buffer.length;
  if (err != 0) {
    ValueCell again = UndefinedCell();
    EXPECT_EQ(ReadValueCell(&buffer, &again), err) << "the error sticks";
    EXPECT_EQ(again.type, VT_UNDEFINED);
  }
  DisposeHandleChecked(h);
  return err;
}

}  // namespace

TEST(ValueCellSerializer, EveryKindMatchesItsLayoutAndReadsBack) {
  for (const CellFixture& f : CellFixtures()) {
    ValueCell cell = f.make();
    nexa::sWORD err = -99;
    EXPECT_EQ(Written(cell, f.swap, &err), f.bytes) << f.name;
    EXPECT_EQ(err, 0) << f.name;
    ValueCell back = UndefinedCell();
    bool usedAll = false;
    EXPECT_EQ(ReadBack(f.bytes, f.swap, &back, &usedAll), 0) << f.name;
    EXPECT_TRUE(usedAll) << f.name;
    ExpectCellsEqual(cell, back, f.name);
    ClearValueCell(&cell);
    ClearValueCell(&back);
  }
}

TEST(ValueCellSerializer, SwappedWritesLeaveTheCellAsItWas) {
  ValueCell a = NumberArray(VT_ARRAY_INTEGER, {258, -3});
  Written(a, 1);
  EXPECT_EQ(NumbersOf(a), (std::vector<double>{258, -3}));
  ClearValueCell(&a);
}

TEST(ValueCellSerializer, KindsWithoutAFormAreRefusedAfterTheTypeByte) {
  ValueCell string = StringCell("abc");
  ValueCell pointers = UndefinedCell();
  NewPointerArrayCell(&pointers, 0);
  ValueCell long8s = NumberArray(VT_ARRAY_LONG8, {1});
  ValueCell untyped = UndefinedCell();
  untyped.type = VT_UNTYPED;
  for (ValueCell* c : {&string, &pointers, &long8s, &untyped}) {
    nexa::sWORD err = 0;
    Bytes bytes = Written(*c, 0, &err);
    EXPECT_EQ(err, kErrNotSerialisable) << int(c->type);
    EXPECT_EQ(bytes, Bytes{c->type});
    ValueCell back = LongCell(1);
    bool usedAll = false;
    EXPECT_EQ(ReadBack(bytes, 0, &back, &usedAll), 0);
    EXPECT_EQ(back.type, VT_UNDEFINED);
    EXPECT_TRUE(usedAll);
  }
  ClearValueCell(&pointers);
  ClearValueCell(&long8s);
}

TEST(ValueCellSerializer, LegacyTextLengthForm) {
  struct Case {
    sLONG length;
    Bytes head;
  } cases[] = {
      {32767, {0x02, 0xFF, 0x7F}},
      {32768, {0x02, 0xFF, 0xFF, 0x00, 0x80, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    ValueCell text = UndefinedCell();
    text.type = VT_TEXT;
    text.u.text = LegacyTextPayload{-1, NewHandleFilled(c.length, 't')};
    Bytes bytes = Written(text, 0);
    ASSERT_EQ(bytes.size(), c.head.size() + size_t(c.length));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.head.size()), c.head);
    ValueCell back = UndefinedCell();
    EXPECT_EQ(ReadBack(bytes, 0, &back), 0);
    EXPECT_EQ(back.type, VT_TEXT);
    EXPECT_EQ(LegacyTextLength(&back.u.text), 32000);  // a new text is cut to 32000 bytes
    ClearValueCell(&text);
    ClearValueCell(&back);
  }
}

TEST(ValueCellSerializer, PointersThatCannotBeNamedReadBackEmpty) {
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"nil", {0x17, 0, 0, 0, 0, 0}},
      {"no name", {0x17, 1, 0, 0, 0, 0, 0, 0}},
      {"32 characters",
       Cat({{0x17, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 32}, Bytes(32, 'n')})},
  };
  for (const Case& c : cases) {
    ValueCell back = UndefinedCell();
    EXPECT_EQ(ReadBack(c.bytes, 0, &back), 0) << c.name;
    EXPECT_EQ(back.type, VT_POINTER) << c.name;
    EXPECT_TRUE(IsEmptyPointerReference(back.u.pointer)) << c.name;
    ClearValueCell(&back);
  }
  // An empty pointer is written as a zero table/field reference.
  ValueCell none = PointerCell(nullptr);
  EXPECT_EQ(Written(none, 0), (Bytes{0x17, 0, 0, 0, 0, 0}));
}

TEST(ValueCellSerializer, TruncatedDataGivesAnErrorAndAnUndefinedCell) {
  for (const CellFixture& f : CellFixtures()) {
    for (size_t k = 0; k < f.bytes.size(); ++k) {
      ValueCell back = LongCell(1);
      EXPECT_EQ(ReadBack(Bytes(f.bytes.begin(), f.bytes.begin() + k), f.swap, &back), kErrReadPastEnd)
          << f.name << " cut at " << k;
      EXPECT_EQ(back.type, VT_UNDEFINED) << f.name << " cut at " << k;
    }
  }
}

TEST(ValueCellSerializer, AbsurdCountsAreRefusedWithoutAllocating) {
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"huge longint array", {0x10, 0xFE, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"negative count", {0x10, 0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 2, 3, 4}},
      {"huge two-dimensional array", {0x0D, 0, 0, 0, 0x10, 0, 0, 0, 0, 0x05, 0x05}},
      {"huge boolean array", {0x16, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0xFF}},
      {"huge Unicode text", {0x21, 0, 0, 0, 0x40, 'a', 0}},
      {"negative Unicode count", {0x21, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"huge BLOB", {0x1E, 0xFF, 0xFF, 0xFF, 0x7F, 1}},
      {"BLOB size above 2 GB", {0x1E, 0x00, 0x00, 0x00, 0x80, 1}},
      {"huge legacy text", {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
      {"huge picture", {0x0A, 0xF0, 0xFF, 0xFF, 0x7F, 'V'}},
      {"huge object text", {0x26, 0xFF, 0xFF, 0xFF, 0x7F, '{'}},
      {"string array stride 0", {0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"string array odd stride", {0x15, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0}},
      {"string array stride too wide", {0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0, 0, 0}},
      {"huge string array", {0x15, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0, 0x00, 0x01, 0, 0}},
      {"declared length above 255", {0x18, 0x2C, 0x01, 1, 'a'}},
      {"row that is not an array", {0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0x09, 1, 0, 0, 0}},
      {"row that is two-dimensional", {0x0D, 0, 0, 0, 0, 0, 0, 0, 0, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"huge element inside an array", {0x1F, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1}},
  };
  // Within this limit an attempt to allocate what the counts ask for would fail with -108.
  vuzorere::StZoneLimit limit(1 << 20);
  for (const Case& c : cases) {
    ValueCell back = UndefinedCell();
    EXPECT_EQ(ReadBack(c.bytes, 0, &back), kErrReadPastEnd) << c.name;
    EXPECT_EQ(back.type, VT_UNDEFINED) << c.name;
  }
}

TEST(ValueCellSerializer, TextThatIsNoObjectReadsAsNoObject) {
  for (const Bytes& bytes : {Bytes{0x26, 3, 0, 0, 0, 'x', 'y', 'z'}, Bytes{0x26, 2, 0, 0, 0, '[', ']'}}) {
    ValueCell back = UndefinedCell();
    bool usedAll = false;
    EXPECT_EQ(ReadBack(bytes, 0, &back, &usedAll), 0);
    EXPECT_EQ(back.type, VT_OBJECT);
    EXPECT_EQ(back.u.object, nullptr);
    EXPECT_TRUE(usedAll);
  }
}

TEST(ValueCellSerializer, VariableEntries) {
  VariableDesignator v;
  std::memset(&v, 0, sizeof v);
  std::memcpy(v.name, "\x03" "abc", 4);
  v.scope = 2;
  v.spare = 9;
  v.elementIndex = 4;
  v.secondIndex = -1;
  ValueCell value = LongCell(7);
  HandleBuffer buffer;
  InitHandleBuffer(&buffer, 1, 1);
  ASSERT_EQ(WriteVariableEntry(&buffer, &v, &value), 0);
  const Bytes expected = {2, 3, 'a', 'b', 'c', 9, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0x09, 0, 0, 0, 7};
  EXPECT_EQ(Bytes(*buffer.handle, *buffer.handle + buffer.length), expected);
  buffer.readPosition = 0;
  VariableDesignator back;
  ValueCell cell = UndefinedCell();
  ASSERT_EQ(ReadVariableEntry(&buffer, &back, &cell), 0);
  EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);
  EXPECT_EQ(cell.u.longint, 7);
  DisposeHandleBuffer(&buffer);

  // A kind the ordinary encoding does not know fails the buffer; the indexes read as 0.
  Bytes bad = {7, 1, 'x', 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x05};
  Handle h = NewHandleChecked(sLONG(bad.size()));
  std::memcpy(*h, bad.data(), bad.size());
  InitHandleBufferOver(&buffer, 0, h);
  ValueCell none = LongCell(1);
  EXPECT_EQ(ReadVariableEntry(&buffer, &back, &none), kErrReadPastEnd);
  EXPECT_EQ(back.scope, 1);
  EXPECT_EQ(back.name[0], 0);
  EXPECT_EQ(back.elementIndex, 0);
  EXPECT_EQ(none.type, VT_UNDEFINED);
  DisposeHandleChecked(h);
}

TEST(ValueCellSerializer, ParameterCellsCarryTheValueBehindAPointer) {
  Bytes bytes = {0x17, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 'p', '1', 0x09, 5, 0, 0, 0, 0x09, 6, 0, 0, 0};
  Handle h = NewHandleChecked(sLONG(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  HandleBuffer buffer;
  InitHandleBufferOver(&buffer, 0, h);
  ValueCell pointer = UndefinedCell(), target = UndefinedCell(), plain = UndefinedCell(), none = LongCell(1);
  EXPECT_EQ(ReadParameterCell(&buffer, &pointer, &target), 0);
  EXPECT_EQ(pointer.type, VT_POINTER);
  EXPECT_EQ(target.u.longint, 5);
  EXPECT_EQ(ReadParameterCell(&buffer, &plain, &none), 0);
  EXPECT_EQ(plain.u.longint, 6);
  EXPECT_EQ(none.type, VT_UNDEFINED);
  ClearValueCell(&pointer);
  DisposeHandleChecked(h);
}
