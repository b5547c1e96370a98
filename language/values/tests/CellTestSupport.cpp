#include "CellTestSupport.h"

#include <cstring>

#include "language/values/LegacyText.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;
using nexa::sLONG8;

ValueCell UndefinedCell() {
  ValueCell c;
  std::memset(&c, 0, sizeof c);
  c.type = VT_UNDEFINED;
  return c;
}

ValueCell LongCell(sLONG v) {
  ValueCell c = UndefinedCell();
  c.type = VT_LONGINT;
  c.u.longint = v;
  return c;
}

ValueCell RealCell(double v) {
  ValueCell c = UndefinedCell();
  c.type = VT_REAL;
  c.u.real = v;
  return c;
}

ValueCell BoolCell(bool v) {
  ValueCell c = UndefinedCell();
  c.type = VT_BOOLEAN;
  c.u.boolean = v ? 1 : 0;
  return c;
}

ValueCell StringCell(const std::string& bytes) {
  ValueCell c = UndefinedCell();
  c.type = VT_STRING;
  c.u.string[0] = uint8_t(bytes.size());
  std::memcpy(c.u.string + 1, bytes.data(), bytes.size());
  return c;
}

ValueCell FixedStringCell(sLONG declared, const std::string& bytes) {
  ValueCell c = UndefinedCell();
  InitValueCell(VT_FIXED_STRING, declared, &c);
  c.u.fixedString.string[0] = uint8_t(bytes.size());
  std::memcpy(c.u.fixedString.string + 1, bytes.data(), bytes.size());
  return c;
}

ValueCell LegacyTextCell(const std::string& bytes) {
  ValueCell c = UndefinedCell();
  c.type = VT_TEXT;
  c.u.text = LegacyTextPayload{0, nullptr};
  SetLegacyTextBytes(&c.u.text, bytes.data(), sLONG(bytes.size()));
  return c;
}

ValueCell UniTextCell(const std::u16string& text) {
  ValueCell c = UndefinedCell();
  StringToTextCell(nexa::VString(text), &c);
  return c;
}

ValueCell DateCell(nexa::sWORD day, nexa::sWORD month, nexa::sWORD year) {
  ValueCell c = UndefinedCell();
  c.type = VT_DATE;
  c.u.date = DateRecord{day, month, year};
  return c;
}

std::string LegacyBytesOf(const ValueCell& cell) {
  switch (cell.type) {
    case VT_STRING:
      return std::string(reinterpret_cast<const char*>(cell.u.string + 1), cell.u.string[0]);
    case VT_FIXED_STRING:
      return std::string(reinterpret_cast<const char*>(cell.u.fixedString.string + 1), cell.u.fixedString.string[0]);
    case VT_TEXT: {
      sLONG n = LegacyTextLength(&cell.u.text);
      return n ? std::string(*cell.u.text.block, size_t(n)) : std::string();
    }
    default:
      ADD_FAILURE() << "not a legacy text kind: " << int(cell.type);
      return {};
  }
}

std::u16string UniTextOf(const ValueCell& cell) {
  nexa::VString s;
  TextCellToString(&cell, s);
  return s.ToU16();
}

ValueCell NumberArray(uint8_t type, const std::vector<double>& values) {
  ValueCell a = UndefinedCell();
  EXPECT_EQ(NewArrayCell(&a, type, 0, 0), 0);
  for (double v : values) {
    EXPECT_EQ(type == VT_ARRAY_LONG8 ? AppendLong8Element(&a, sLONG8(v)) : AppendRealElement(&a, v), 0);
  }
  return a;
}

std::vector<double> NumbersOf(const ValueCell& array) {
  std::vector<double> out;
  for (sLONG i = 1; i <= array.u.array.count; ++i) {
    if (array.type == VT_ARRAY_LONG8) {
      sLONG8 v;
      std::memcpy(&v, ArrayElementAddress(&array, kLong8ElementWidth, i), sizeof v);
      out.push_back(double(v));
    } else {
      out.push_back(GetRealElement(&array, i));
    }
  }
  return out;
}

ValueCell TextArray(uint8_t type, const std::vector<std::string>& texts, sLONG width) {
  ValueCell a = UndefinedCell();
  EXPECT_EQ(NewArrayCell(&a, type, width, 0), 0);
  for (const std::string& t : texts) EXPECT_EQ(AppendTextElementChars(&a, t.data(), sLONG(t.size())), 0);
  return a;
}

std::vector<std::string> TextsOf(const ValueCell& array) {
  std::vector<std::string> out;
  for (sLONG i = 1; i <= array.u.array.count; ++i) {
    Handle h = NewHandleChecked(0);
    EXPECT_EQ(GetTextElementBytes(h, &array, i), 0);
    out.emplace_back(*h, size_t(GetHandleSizeOrZero(h)));
    DisposeHandleChecked(h);
  }
  return out;
}

namespace {

std::string BlockBytes(Handle h) {
  sLONG8 n = GetHandleSizeOrZero(h);
  return n ? std::string(*h, size_t(n)) : std::string();
}

void ExpectElementsEqual(const ValueCell& a, const ValueCell& b, const std::string& where) {
  ASSERT_EQ(a.u.array.count, b.u.array.count) << where;
  EXPECT_EQ(a.u.array.selected, b.u.array.selected) << where;
  for (sLONG i = 0; i <= a.u.array.count; ++i) {
    ValueCell x, y;
    bool ownedX = false, ownedY = false;
    ASSERT_EQ(GetArrayElementCell(&a, i, -1, &x, &ownedX, true), 0) << where;
    ASSERT_EQ(GetArrayElementCell(&b, i, -1, &y, &ownedY, true), 0) << where;
    ExpectCellsEqual(x, y, where + " element " + std::to_string(i));
    if (ownedX) ClearValueCell(&x);
    if (ownedY) ClearValueCell(&y);
  }
}

}  // namespace

void ExpectCellsEqual(const ValueCell& a, const ValueCell& b, const std::string& where) {
  ASSERT_EQ(int(a.type), int(b.type)) << where;
  switch (a.type) {
    case VT_STRING:
    case VT_FIXED_STRING:
    case VT_TEXT:
      EXPECT_EQ(LegacyBytesOf(a), LegacyBytesOf(b)) << where;
      if (a.type == VT_FIXED_STRING) {
        EXPECT_EQ(a.u.fixedString.declaredLength, b.u.fixedString.declaredLength) << where;
      }
      if (a.type == VT_TEXT) {
        EXPECT_EQ(a.u.text.length, b.u.text.length) << where;
      }
      break;
    case VT_REAL:
      EXPECT_EQ(a.u.real, b.u.real) << where;
      break;
    case VT_DATE:
      EXPECT_TRUE(EqualDates(a.u.date, b.u.date)) << where;
      break;
    case VT_BOOLEAN:
      EXPECT_EQ(a.u.boolean != 0, b.u.boolean != 0) << where;
      break;
    case VT_INTEGER:
      EXPECT_EQ(a.u.integer, b.u.integer) << where;
      break;
    case VT_LONGINT:
    case VT_TIME:
      EXPECT_EQ(a.u.longint, b.u.longint) << where;
      break;
    case VT_LONG8:
      EXPECT_EQ(a.u.long8, b.u.long8) << where;
      break;
    case VT_PICTURE:
      ASSERT_EQ(a.u.picture == nullptr, b.u.picture == nullptr) << where;
      if (a.u.picture) {
        EXPECT_TRUE(a.u.picture->IsSamePictData(b.u.picture)) << where;
      }
      break;
    case VT_POINTER:
      EXPECT_EQ(BlockBytes(a.u.pointer), BlockBytes(b.u.pointer)) << where;
      break;
    case VT_BLOB:
      EXPECT_EQ(a.u.blob.size, b.u.blob.size) << where;
      EXPECT_EQ(BlockBytes(a.u.blob.block), BlockBytes(b.u.blob.block)) << where;
      break;
    case VT_UNITEXT:
      EXPECT_EQ(UniTextOf(a), UniTextOf(b)) << where;
      break;
    case VT_OBJECT: {
      ASSERT_EQ(a.u.object == nullptr, b.u.object == nullptr) << where;
      nexa::VString ta, tb;
      nexa::VJSONWriter writer;
      writer.StringifyObject(a.u.object, ta);
      writer.StringifyObject(b.u.object, tb);
      EXPECT_EQ(ta.ToUTF8(), tb.ToUTF8()) << where;
      break;
    }
    default:
      if (IsArrayValueType(a.type)) {
        if (a.type == VT_ARRAY_STRING) {
          EXPECT_EQ(GetStringArrayStride(&a), GetStringArrayStride(&b)) << where;
        }
        ExpectElementsEqual(a, b, where);
      }
      break;
  }
}
