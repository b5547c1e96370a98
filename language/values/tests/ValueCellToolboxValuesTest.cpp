#include "language/values/ValueCellToolboxValues.h"

#include <gtest/gtest.h>

#include <memory>

#include "CellTestSupport.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VWord.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;

TEST(ValueCellToolboxValues, CellsBecomeToolboxValues) {
  struct Case {
    ValueCell cell;
    nexa::ValueKind kind;
    const char* text;  // the value's text form
  } cases[] = {
      {StringCell("caf\x8E"), nexa::VK_STRING, "caf\xC3\xA9"},
      {RealCell(2.5), nexa::VK_REAL, "2.5"},
      {BoolCell(true), nexa::VK_BOOLEAN, nullptr},
      {LongCell(-7), nexa::VK_LONG, "-7"},
      {DateCell(3, 5, 2010), nexa::VK_TIME, nullptr},
  };
  for (Case& c : cases) {
    nexa::VValue* v = nullptr;
    ASSERT_EQ(ValueCellToVValue(&c.cell, &v), 0);
    std::unique_ptr<nexa::VValue> owned(v);
    EXPECT_EQ(v->GetValueKind(), c.kind);
    if (c.text) {
      nexa::VString s;
      static_cast<nexa::VValueSingle*>(v)->GetString(s);
      EXPECT_EQ(s.ToUTF8(), c.text);
    }
    // Back into a cell: dates and numbers come back as they went.
    ValueCell back = UndefinedCell();
    ASSERT_EQ(VValueToValueCell(v, &back), 0);
    if (c.cell.type != VT_STRING) ExpectCellsEqual(c.cell, back);
    ClearValueCell(&back);
  }
  ValueCell array = NumberArray(VT_ARRAY_LONGINT, {1});
  nexa::VValue* none = reinterpret_cast<nexa::VValue*>(1);
  EXPECT_EQ(ValueCellToVValue(&array, &none), -2);
  EXPECT_EQ(none, nullptr);
  ClearValueCell(&array);
}

TEST(ValueCellToolboxValues, WritingIntoAValueOfAnotherKindIsRefused) {
  ValueCell real = RealCell(1.5);
  nexa::VLong longValue(3);
  EXPECT_EQ(ValueCellIntoVValue(&real, &longValue), -2);
  EXPECT_EQ(longValue.Get(), 3);
  nexa::VReal realValue(0);
  EXPECT_EQ(ValueCellIntoVValue(&real, &realValue), 0);
  EXPECT_EQ(realValue.Get(), 1.5);
  ValueCell time = UndefinedCell();
  time.type = VT_TIME;
  time.u.time = 90;
  nexa::VDuration d;
  EXPECT_EQ(ValueCellIntoVValue(&time, &d), 0);
  EXPECT_EQ(d.ConvertToSeconds(), 90);
}

TEST(ValueCellToolboxValues, ToolboxValuesBecomeCells) {
  ValueCell c = UndefinedCell();
  nexa::VWord word(-5);
  ASSERT_EQ(VValueToValueCell(&word, &c), 0);
  EXPECT_EQ(c.type, VT_LONGINT);
  EXPECT_EQ(c.u.longint, -5);

  nexa::VDuration tooLong;
  tooLong.FromNbSeconds(nexa::sLONG8(1) << 32);
  ASSERT_EQ(VValueToValueCell(&tooLong, &c), 0);
  EXPECT_EQ(c.type, VT_TIME);
  EXPECT_EQ(c.u.time, 0);

  nexa::VReal nullReal(4.0);
  nullReal.SetNull(true);
  ASSERT_EQ(VValueToValueCell(&nullReal, &c), 0);
  EXPECT_EQ(c.u.real, 0.0);

  nexa::VString text("shared");
  ASSERT_EQ(VValueToValueCell(&text, &c), 0);
  EXPECT_EQ(c.type, VT_UNITEXT);
  EXPECT_EQ(c.u.unitext.buffer, text.GetCPointer());
  ClearValueCell(&c);

  nexa::VBlobWithPtr blob("abc", 3);
  ASSERT_EQ(VValueToValueCell(&blob, &c), 0);
  EXPECT_EQ(c.type, VT_BLOB);
  EXPECT_EQ(std::string(*c.u.blob.block, 3), "abc");
  ClearValueCell(&c);

  nexa::VUUID id(true);
  ASSERT_EQ(VValueToValueCell(&id, &c), 0);
  EXPECT_EQ(c.type, VT_UNITEXT);
  EXPECT_FALSE(UniTextOf(c).empty());
  ClearValueCell(&c);
}
