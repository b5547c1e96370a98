#include "language/values/VDataSource.h"

#include <gtest/gtest.h>

#include <cstring>

#include "CellTestSupport.h"
#include "language/values/VDataSource_value.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

// A data source on a cell of the test's; released and the cell cleared at the end.
class ValueSource {
 public:
  ValueSource(ValueCell cell, bool freeType, sLONG options = 0) : fCell(cell) {
    fSource = new VDataSource_value(&fCell, freeType, options);
  }
  ~ValueSource() {
    fSource->Release();
    ClearValueCell(&fCell);
  }
  VDataSource* operator->() { return fSource; }
  ValueCell& Cell() { return fCell; }

 private:
  ValueCell fCell;
  VDataSource* fSource;
};

}  // namespace

TEST(VDataSource, BooleansReadAsNumbersOnlyWhenAsked) {
  for (sLONG options : {0, int(kDataSourceBooleanNumbers)}) {
    ValueSource source(BoolCell(true), false, options);
    sLONG value = 7;
    sWORD expected = options ? sWORD(0) : sWORD(kErrWrongKind);
    EXPECT_EQ(source->GetLong(&value), expected);
    EXPECT_EQ(value, options ? 1 : 0);
    double real = 7;
    EXPECT_EQ(source->GetReal(&real), expected);
    EXPECT_EQ(real, options ? 1.0 : 0.0);
  }
  ValueSource number(LongCell(3), false, kDataSourceBooleanNumbers);
  bool flag = false;
  EXPECT_EQ(number->GetBoolean(&flag), 0);
  EXPECT_TRUE(flag);
}

TEST(VDataSource, TextOnlyFromTexts) {
  ValueSource source(LongCell(3), false);
  VString text("kept?");
  EXPECT_EQ(source->GetString(text), kErrWrongKind);
  EXPECT_TRUE(text.IsEmpty());
  // A target that keeps its kind refuses a text.
  EXPECT_EQ(source->SetString(VString("x")), kErrWrongKind);
  EXPECT_EQ(source.Cell().type, VT_LONGINT);

  ValueSource uni(UniTextCell(u"abc"), false);
  EXPECT_EQ(uni->GetString(text), 0);
  EXPECT_EQ(text.ToU16(), u"abc");
  uint8_t pstring[3];
  EXPECT_EQ(uni->GetPString(pstring, sizeof pstring), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pstring + 1), pstring[0]), "ab");
}

TEST(VDataSource, TypedSettersReplaceAFreeTarget) {
  ValueSource source(UndefinedCell(), false);
  EXPECT_TRUE(source->CanChangeType());
  EXPECT_EQ(source->SetDate(DateRecord{3, 4, 2005}), 0);
  DateRecord date{};
  EXPECT_EQ(source->GetDate(&date), 0);
  EXPECT_EQ(date.year, 2005);
  nexa::VTime time;
  EXPECT_EQ(source->GetDateAsTime(time), 0);
  VString xml;
  time.GetXMLString(xml, nexa::kXMLTime_UTC | nexa::kXMLTime_DateOnly);
  EXPECT_EQ(xml.ToUTF8(), "2005-04-03Z");
  sLONG seconds = 1;
  EXPECT_EQ(source->GetTime(&seconds), kErrWrongKind);  // still a date
  EXPECT_EQ(seconds, 0);

  ValueSource fixed(UndefinedCell(), true);
  EXPECT_EQ(fixed->SetTime(75), 0);
  EXPECT_EQ(fixed->GetTime(&seconds), 0);
  EXPECT_EQ(seconds, 75);
  EXPECT_EQ(fixed->SetBytesAsString("short", 5), 0);
  sLONG declared = 0;
  EXPECT_EQ(fixed->GetValueType(&declared), VT_FIXED_STRING);
  EXPECT_EQ(declared, 255);
}

TEST(VDataSource, BlobData) {
  ValueSource source(UndefinedCell(), true);
  EXPECT_EQ(source->SetBlobData("abc", 0), 0);
  sLONG size = -1;
  EXPECT_EQ(source->GetBlobSize(&size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(source->SetBlobData("abc", -1), kErrOutOfMemory);
  EXPECT_EQ(source->SetBlobData("abc", 3), 0);
  EXPECT_EQ(source->SetBlobSize(5, true, 'z'), 0);
  Handle copy = nullptr;
  ASSERT_EQ(source->GetBlobHandleCopy(&copy), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(*copy, size_t(GetHandleSizeOrZero(copy))), "abczz");
  DisposeHandleChecked(copy);
}

TEST(VDataSource, PointerWithoutBlockReadsAsNil) {
  ValueCell pointer = UndefinedCell();
  pointer.type = VT_POINTER;
  pointer.u.pointer = nullptr;
  ValueSource source(pointer, false);
  VariableReference reference;
  std::memset(&reference, 0x5A, sizeof reference);
  EXPECT_EQ(source->GetPointer(&reference), 0);
  EXPECT_TRUE(IsNilVariableReference(&reference));

  VariableReference named;
  ClearVariableReference(&named);
  named.isVariable = 1;
  named.scope = 2;
  named.u.variable.name[0] = 1;
  named.u.variable.name[1] = 'v';
  EXPECT_EQ(source->SetPointer(named), 0);
  EXPECT_EQ(source->GetPointer(&reference), 0);
  EXPECT_EQ(std::memcmp(&reference, &named, sizeof named), 0);

  ValueSource other(LongCell(1), false);
  EXPECT_EQ(other->GetPointer(&reference), kErrWrongKind);
  EXPECT_TRUE(IsNilVariableReference(&reference));
}

TEST(VDataSource, ClearingKeepsTheKind) {
  ValueSource integers(NumberArray(VT_ARRAY_INTEGER, {1, 2, 3}), false);
  EXPECT_EQ(integers->ClearValue(), 0);
  EXPECT_EQ(integers.Cell().type, VT_ARRAY_INTEGER);
  EXPECT_EQ(integers.Cell().u.array.count, 0);

  ValueCell rows = UndefinedCell();
  ASSERT_EQ(NewTwoDimArrayCell(&rows, VT_ARRAY_LONGINT, 0), 0);
  ValueSource empty2D(rows, false);
  Handle block = empty2D.Cell().u.array.block;
  EXPECT_EQ(empty2D->ClearValue(), 0);
  EXPECT_EQ(empty2D.Cell().u.array.block, block);  // nothing written

  ValueSource text(FixedStringCell(12, "abc"), false);
  EXPECT_EQ(text->ClearValue(), 0);
  EXPECT_EQ(text.Cell().type, VT_FIXED_STRING);
  EXPECT_EQ(text.Cell().u.fixedString.declaredLength, 12);
  EXPECT_EQ(text.Cell().u.fixedString.string[0], 0);
}

TEST(VDataSource, JSONIntoATargetOfAnotherKind) {
  ValueSource number(LongCell(1), false);
  EXPECT_EQ(number->SetJSONValue(nexa::VJSONValue(nexa::Real(41.7)), VT_REAL), 0);
  EXPECT_EQ(number.Cell().type, VT_LONGINT);  // the numeric kinds agree; the target keeps its own
  EXPECT_EQ(number.Cell().u.longint, 41);
  EXPECT_EQ(number->SetJSONValue(nexa::VJSONValue("x"), VT_UNITEXT), kErrWrongKind);

  ValueSource untyped(UndefinedCell(), false);
  nexa::VJSONValue json;
  EXPECT_EQ(untyped->GetJSONValue(json), kErrWrongKind);  // undefined has no JSON form
  EXPECT_TRUE(json.IsUndefined());
}

TEST(VDataSource, ConstantsAndNothingRefuseWrites) {
  ValueCell constant = LongCell(4);
  auto* source = new VDataSource_const_value(&constant, 0);
  ValueCell text = UniTextCell(u"handed over");
  EXPECT_EQ(source->SetValue(&text, kDataSourceTake), kErrNotAssignable);  // and the text is freed
  EXPECT_EQ(source->SetLong(5), kErrNotAssignable);
  sLONG value = 0;
  EXPECT_EQ(source->GetLong(&value), 0);
  EXPECT_EQ(value, 4);
  VDataSource* clone = source->Clone();
  EXPECT_EQ(clone->GetLong(&value), 0);
  clone->Release();
  source->Release();

  auto* nothing = new VDataSource_null;
  EXPECT_EQ(nothing->GetOptions(), kDataSourceConvert);
  EXPECT_EQ(nothing->GetLong(&value), kErrNoTarget);
  EXPECT_EQ(nothing->SetLong(1), kErrNotAssignable);
  EXPECT_EQ(nothing->GetValueType(nullptr), VT_UNDEFINED);
  nothing->Release();
}
