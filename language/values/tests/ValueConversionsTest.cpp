#include "language/values/ValueConversions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CellTestSupport.h"
#include "language/values/ExtendedReal.h"
#include "language/values/LegacyText.h"
#include "platform/fundus/VString.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

namespace {

ValueCell Cell(uint8_t type, sLONG8 v) {
  ValueCell c = UndefinedCell();
  c.type = type;
  switch (type) {
    case VT_INTEGER:
      c.u.integer = sWORD(v);
      break;
    case VT_LONGINT:
    case VT_TIME:
      c.u.longint = sLONG(v);
      break;
    case VT_LONG8:
      c.u.long8 = v;
      break;
    case VT_BOOLEAN:
      c.u.boolean = uint8_t(v);
      break;
  }
  return c;
}

}  // namespace

TEST(ValueConversions, ConvertBetweenKinds) {
  const std::string eAcute = "caf\x8E";  // "café" in Mac Roman
  struct Case {
    const char* name;
    std::function<ValueCell()> source;
    uint8_t type;
    sLONG width;
    sLONG flags;
    bool ok;
    std::function<ValueCell()> expected;
  } cases[] = {
      {"real to longint rounds half away", [] { return RealCell(2.5); }, VT_LONGINT, 0, 0, true, [] { return LongCell(3); }},
      {"negative real to longint", [] { return RealCell(-2.5); }, VT_LONGINT, 0, 0, true, [] { return LongCell(-3); }},
      {"real to integer keeps 16 bits", [] { return RealCell(65537.2); }, VT_INTEGER, 0, 0, true, [] { return Cell(VT_INTEGER, 1); }},
      {"real to 64-bit truncates", [] { return RealCell(-2.9); }, VT_LONG8, 0, 0, true, [] { return Cell(VT_LONG8, -2); }},
      {"real to time rounds", [] { return RealCell(59.5); }, VT_TIME, 0, 0, true, [] { return Cell(VT_TIME, 60); }},
      {"64-bit to longint keeps low half", [] { return Cell(VT_LONG8, 0x100000005LL); }, VT_LONGINT, 0, 0, true, [] { return LongCell(5); }},
      {"integer to real", [] { return Cell(VT_INTEGER, -7); }, VT_REAL, 0, 0, true, [] { return RealCell(-7); }},
      {"time to longint", [] { return Cell(VT_TIME, 3600); }, VT_LONGINT, 0, 0, true, [] { return LongCell(3600); }},
      {"boolean to real needs the flag", [] { return BoolCell(true); }, VT_REAL, 0, 0, false, nullptr},
      {"boolean to real with the flag", [] { return BoolCell(true); }, VT_REAL, 0, kAssignBooleanNumbers, true, [] { return RealCell(1); }},
      {"boolean never becomes a time", [] { return BoolCell(true); }, VT_TIME, 0, kAssignBooleanNumbers, false, nullptr},
      {"boolean stays a boolean", [] { return BoolCell(true); }, VT_BOOLEAN, 0, 0, true, [] { return BoolCell(true); }},
      {"64-bit to boolean looks at the whole value", [] { return Cell(VT_LONG8, 0x100000000LL); }, VT_BOOLEAN, 0,
       kAssignBooleanNumbers, true, [] { return BoolCell(true); }},
      {"time is no boolean", [] { return Cell(VT_TIME, 5); }, VT_BOOLEAN, 0, kAssignBooleanNumbers, false, nullptr},
      {"real 0.4 to boolean", [] { return RealCell(0.4); }, VT_BOOLEAN, 0, kAssignBooleanNumbers, true, [] { return BoolCell(false); }},
      {"real 0.6 to boolean", [] { return RealCell(0.6); }, VT_BOOLEAN, 0, kAssignBooleanNumbers, true, [] { return BoolCell(true); }},
      {"date stays a date", [] { return DateCell(3, 5, 2010); }, VT_DATE, 0, 0, true, [] { return DateCell(3, 5, 2010); }},
      {"date is no number", [] { return DateCell(3, 5, 2010); }, VT_LONGINT, 0, 0, false, nullptr},
      {"text is no number", [] { return LegacyTextCell("12"); }, VT_LONGINT, 0, 0, false, nullptr},
      {"string to Unicode", [eAcute] { return StringCell(eAcute); }, VT_UNITEXT, 0, 0, true, [] { return UniTextCell(u"caf\u00E9"); }},
      {"Unicode to legacy text", [] { return UniTextCell(u"caf\u00E9"); }, VT_TEXT, 0, 0, true, [eAcute] { return LegacyTextCell(eAcute); }},
      {"legacy text to string cut at 255", [] { return LegacyTextCell(std::string(300, 'a')); }, VT_STRING, 0, 0, true,
       [] { return StringCell(std::string(255, 'a')); }},
      {"Unicode to declared length", [] { return UniTextCell(u"abcdefgh"); }, VT_FIXED_STRING, 5, 0, true,
       [] { return FixedStringCell(5, "abcde"); }},
      {"declared length to legacy text", [] { return FixedStringCell(8, "xyz"); }, VT_TEXT, 0, 0, true, [] { return LegacyTextCell("xyz"); }},
      {"number is no text", [] { return LongCell(1); }, VT_UNITEXT, 0, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    ValueCell source = c.source();
    ValueCell target;
    std::memset(&target, 0xCD, sizeof target);
    EXPECT_EQ(ConvertValueCellToType(&source, &target, c.type, c.width, c.flags), c.ok) << c.name;
    if (c.ok) {
      ValueCell expected = c.expected();
      ExpectCellsEqual(target, expected, c.name);
      ClearValueCell(&expected);
      ClearValueCell(&target);
    } else {
      EXPECT_EQ(target.type, VT_UNDEFINED) << c.name;
    }
    ClearValueCell(&source);
  }
}

TEST(ValueConversions, NumericReads) {
  sLONG l = -1;
  sLONG8 l8 = -1;
  sWORD w = -1;
  double d = -1;
  bool b = true;
  ValueCell boolean = BoolCell(true);
  EXPECT_FALSE(ValueCellToLong(&boolean, &l, false));
  EXPECT_EQ(l, 0);
  EXPECT_TRUE(ValueCellToLong(&boolean, &l, true));
  EXPECT_EQ(l, 1);
  ValueCell big = LongCell(65537);
  EXPECT_TRUE(ValueCellToInteger(&big, &w, false));
  EXPECT_EQ(w, 1);
  ValueCell real = RealCell(2.9);
  EXPECT_TRUE(ValueCellToLong8(&real, &l8, false));
  EXPECT_EQ(l8, 2);
  real.u.real = 1e300;
  EXPECT_TRUE(ValueCellToLong(&real, &l, false));
  EXPECT_EQ(l, INT32_MAX);
  ValueCell date = DateCell(2, 1, 1904);
  EXPECT_TRUE(ValueCellToReal(&date, &d, false));
  EXPECT_EQ(d, 1.0);
  ValueCell small = RealCell(0.4);
  EXPECT_TRUE(ValueCellToBoolean(&small, &b, true));
  EXPECT_FALSE(b);
  EXPECT_FALSE(ValueCellToBoolean(&small, &b, false));
  ValueCell wide = Cell(VT_LONG8, 0x100000000LL);
  EXPECT_TRUE(ValueCellToBoolean(&wide, &b, true));
  EXPECT_FALSE(b);  // the read looks at the low half only
  ValueCell time = Cell(VT_TIME, 5);
  EXPECT_FALSE(ValueCellToInteger(&time, &w, false));
  EXPECT_EQ(ValueCellToLongOrZero(&time), 0);
  EXPECT_TRUE(RealsNearlyEqual(1.0, 1.0000005));
  EXPECT_FALSE(RealsNearlyEqual(1.0, 1.000002));
}

TEST(ValueConversions, TypedAssignmentKeepsTheTargetKind) {
  ValueCell integer = Cell(VT_INTEGER, 0);
  ValueCell real = RealCell(70000.5);
  EXPECT_TRUE(AssignValueCellConverted(&real, &integer, false, false));
  EXPECT_EQ(integer.type, VT_INTEGER);
  EXPECT_EQ(integer.u.integer, sWORD(70001));

  ValueCell longint = LongCell(9);
  ValueCell text = LegacyTextCell("12");
  EXPECT_FALSE(AssignValueCellConverted(&text, &longint, false, false));
  EXPECT_EQ(longint.u.longint, 9);

  ValueCell fixed = FixedStringCell(80, "before");
  ValueCell long300 = LegacyTextCell(std::string(300, 'q'));
  EXPECT_FALSE(AssignValueCellConverted(&long300, &fixed, false, false));
  EXPECT_EQ(LegacyBytesOf(fixed), "before");
  EXPECT_TRUE(AssignValueCellConverted(&long300, &fixed, false, true));
  EXPECT_EQ(LegacyBytesOf(fixed), std::string(80, 'q'));

  // The assignment of variables: conversion, kind change, refusal.
  ValueCell target = LongCell(1);
  ValueCell source = RealCell(4.4);
  EXPECT_EQ(AssignValueCell(&target, &source, false, 0), -2);
  EXPECT_EQ(AssignValueCell(&target, &source, false, kAssignConvert), 0);
  EXPECT_EQ(target.type, VT_LONGINT);
  EXPECT_EQ(target.u.longint, 4);
  EXPECT_EQ(AssignValueCell(&target, &source, true, 0), 0);
  EXPECT_EQ(target.type, VT_REAL);

  ValueCell held = LegacyTextCell("moved");
  ValueCell into = UniTextCell(u"old");
  Handle block = held.u.text.block;
  EXPECT_EQ(AssignValueCell(&into, &held, true, kAssignTake), 0);
  EXPECT_EQ(into.u.text.block, block);
  EXPECT_EQ(held.type, VT_UNDEFINED);
  for (ValueCell* c : {&text, &long300, &into}) ClearValueCell(c);
}

TEST(ValueConversions, TextCharacters) {
  ValueCell text = LegacyTextCell("abc");
  ValueCell ch = UndefinedCell();
  EXPECT_EQ(GetTextCharacterCell(&text, 0, &ch, false), -7);
  EXPECT_EQ(ch.type, VT_STRING);
  EXPECT_EQ(GetTextCharacterCell(&text, 4, &ch, true), -7);
  ASSERT_EQ(GetTextCharacterCell(&text, 2, &ch, true), 0);
  EXPECT_EQ(UniTextOf(ch), u"b");
  ClearValueCell(&ch);
  // The index postfix's reading: a character of the text's own kind, or nothing and the error.
  ValueCell uniText = UniTextCell(u"h\u00E9");
  const ValueCell number = LongCell(1);
  struct Case {
    const ValueCell* text;
    sLONG position;
    sWORD code;
    uint8_t type;
  } cases[] = {{&text, 3, 0, VT_STRING},      {&uniText, 2, 0, VT_UNITEXT}, {&text, 0, -7, VT_UNDEFINED},
               {&text, 4, -7, VT_UNDEFINED}, {&uniText, 3, -7, VT_UNDEFINED}, {&number, 1, -2, VT_UNDEFINED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    ValueCell at = UndefinedCell();
    EXPECT_EQ(GetTextCharacterAt(c.text, c.position, &at), c.code);
    EXPECT_EQ(at.type, c.type);
    ClearValueCell(&at);
  }
  ClearValueCell(&uniText);
  ValueCell empty = StringCell("");
  EXPECT_EQ(SetTextCharacter(&text, 1, &empty, false), -8);
  EXPECT_EQ(LegacyBytesOf(text), "abc");
  ValueCell z = UniTextCell(u"\u00E9");
  EXPECT_EQ(SetTextCharacter(&text, 3, &z, false), 0);
  EXPECT_EQ(LegacyBytesOf(text), "ab\x8E");
  sLONG length = 0;
  EXPECT_EQ(GetValueCellTextLength(&z, &length, false), 0);
  EXPECT_EQ(length, 1);
  ValueCell uni = UniTextCell(u"xyz");
  EXPECT_EQ(SetTextCharacter(&uni, 2, &z, true), 0);
  EXPECT_EQ(UniTextOf(uni), u"x\u00E9z");
  for (ValueCell* c : {&text, &z, &uni}) ClearValueCell(c);
}

TEST(ValueConversions, LegacyTextJoinStaysWithin32000Bytes) {
  std::string first(31990, 'a'), second(20, 'b');
  LegacyTextPayload joined;
  ASSERT_TRUE(JoinLegacyTextPayload(first.data(), second.data(), 31990, 20, &joined));
  EXPECT_EQ(joined.length, 32000);
  EXPECT_EQ(std::string(*joined.block + 31990, 10), std::string(10, 'b'));
  DisposeHandleChecked(joined.block);
}

TEST(ValueConversions, TextArraysConvertElementByElement) {
  ValueCell legacy = TextArray(VT_ARRAY_TEXT, {"one", "caf\x8E"});
  bool converted = false;
  ASSERT_EQ(ConvertValueCellTextKind(true, &legacy, true, &converted), 0);
  EXPECT_TRUE(converted);
  ASSERT_EQ(legacy.type, VT_ARRAY_UNITEXT);
  nexa::VString s;
  ASSERT_EQ(GetTextElement(&legacy, 2, s), 0);
  EXPECT_EQ(s.ToU16(), u"caf\u00E9");
  ValueCell strings = UndefinedCell();
  ASSERT_TRUE(ConvertValueCellToType(&legacy, &strings, VT_ARRAY_STRING, 3, 0));
  EXPECT_EQ(TextsOf(strings), (std::vector<std::string>{"one", "caf"}));
  ClearValueCell(&legacy);
  ClearValueCell(&strings);
}

TEST(ValueConversions, ExtendedRealsAreBigEndian80Bit) {
  struct Case {
    double value;
    uint8_t bytes[10];
  } cases[] = {
      {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {-2.0, {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0.1, {0x3F, 0xFB, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xD0, 0x00}},
  };
  for (const Case& c : cases) {
    uint8_t out[10];
    DoubleToExtended(c.value, out);
    EXPECT_EQ(std::memcmp(out, c.bytes, 10), 0) << c.value;
    double back = -1;
    ExtendedToDouble(c.bytes, &back);
    EXPECT_EQ(back, c.value);
  }
}

TEST(ValueConversions, BlobSizeFillsWhatIsAdded) {
  ValueCell blob = UndefinedCell();
  InitValueCell(VT_BLOB, 0, &blob);
  EXPECT_EQ(SetBlobSize(&blob, 4, true, 0x11), 0);
  EXPECT_EQ(SetBlobSize(&blob, 6, true, 0x22), 0);
  EXPECT_EQ(blob.u.blob.size, 6u);
  EXPECT_EQ(std::string(*blob.u.blob.block, 6), "\x11\x11\x11\x11\x22\x22");
  ValueCell other = LongCell(1);
  EXPECT_EQ(SetBlobSize(&other, 4, false, 0), -2);
  ClearValueCell(&blob);
}
