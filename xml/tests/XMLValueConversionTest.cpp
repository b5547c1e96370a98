#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "xml/XMLValueConversion.h"

using nexa::VString;

namespace {

struct Converted {
  explicit Converted(const char* text, uint8_t type) { stored = XMLTextToCell(VString(text), type, &cell); }
  ~Converted() { ClearValueCell(&cell); }
  std::string Bytes() const {
    return cell.u.blob.block ? std::string(*cell.u.blob.block, cell.u.blob.size) : std::string();
  }
  ValueCell cell{};
  bool stored = false;
};

TEST(XMLValueConversionTest, NumbersFromText) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"-12", -12}, {"", 0}, {"12,5", 12.5}, {"1-2", 1}, {"3.25e2", 325}, {"007", 7}};
  for (const Case& c : cases) {
    Converted number(c.text, VT_LONGINT);
    ASSERT_TRUE(number.stored) << c.text;
    EXPECT_DOUBLE_EQ(number.cell.u.real, c.value) << c.text;
  }
}

TEST(XMLValueConversionTest, DatesTimesAndBooleansFromText) {
  for (const char* text : {"2003-08-01T23:30:00-05:00", "2003-08-01", "2003-08-01Z"}) {
    Converted date(text, VT_DATE);
    EXPECT_EQ(date.cell.u.date.year, 2003) << text;
    EXPECT_EQ(date.cell.u.date.month, 8) << text;
    EXPECT_EQ(date.cell.u.date.day, 1) << text;
  }
  struct TimeCase {
    const char* text;
    nexa::sLONG seconds;
  } times[] = {{"PT1H", 3600}, {"PT1H2M3S", 3723}, {"12:30:05", 45005}, {"2003-08-01T01:00:01", 3601}};
  for (const TimeCase& c : times) EXPECT_EQ(Converted(c.text, VT_TIME).cell.u.time, c.seconds) << c.text;
  struct BoolCase {
    const char* text;
    bool value;
  } booleans[] = {{"true", true}, {"TRUE", true}, {"1", true}, {"vrai", true},
                  {"false", false}, {"faux", false}, {"0", false}, {"yes", false}};
  for (const BoolCase& c : booleans) EXPECT_EQ(Converted(c.text, VT_BOOLEAN).cell.u.boolean != 0, c.value) << c.text;
}

TEST(XMLValueConversionTest, BlobsFromBase64OrFromTheirText) {
  EXPECT_EQ(Converted("aGVsbG8=", VT_BLOB).Bytes(), "hello");
  EXPECT_EQ(Converted("data:text/plain;base64,aGVsbG8=", VT_BLOB).Bytes(), "hello");
  EXPECT_EQ(Converted("not base64!", VT_BLOB).Bytes(), std::string("not base64!", 12));
  EXPECT_EQ(Converted("", VT_BLOB).Bytes(), "");
}

TEST(XMLValueConversionTest, ValuesToText) {
  VXMLSettings settings;
  auto text = [&](ValueCell cell, bool prefix = true) {
    VString out;
    EXPECT_TRUE(ValueToXMLText(&cell, out, prefix, settings, false));
    return out.ToUTF8();
  };
  ValueCell cell{};
  cell.type = VT_REAL;
  cell.u.real = 12.5;
  EXPECT_EQ(text(cell), "12.5");
  cell.type = VT_LONGINT;
  cell.u.longint = -7;
  EXPECT_EQ(text(cell), "-7");
  cell.type = VT_BOOLEAN;
  cell.u.boolean = 1;
  EXPECT_EQ(text(cell), "true");
  cell.type = VT_DATE;
  cell.u.date = DateRecord{1, 8, 2003};
  EXPECT_EQ(text(cell), "2003-08-01");
  settings.dateForm = 7;
  EXPECT_EQ(text(cell), "0000-00-00T00:00:00Z");
  cell.type = VT_TIME;
  cell.u.time = 3723;
  EXPECT_EQ(text(cell), "01:02:03");
  settings.timeForm = 2;
  EXPECT_EQ(text(cell), "PT1H2M3S");

  ValueCell blob{};
  blob.type = VT_BLOB;
  ASSERT_EQ(SetBlobSize(&blob, 5, false, 0), 0);
  std::memcpy(*blob.u.blob.block, "hello", 5);
  EXPECT_EQ(text(blob), "aGVsbG8=");
  settings.binaryPrefix = true;
  EXPECT_EQ(text(blob), "data:;base64,aGVsbG8=");
  EXPECT_EQ(text(blob, false), "aGVsbG8=");
  ClearValueCell(&blob);

  ValueCell long8{};
  long8.type = VT_LONG8;
  VString untouched("kept");
  EXPECT_FALSE(ValueToXMLText(&long8, untouched, true, settings, false));
  EXPECT_EQ(untouched.ToUTF8(), "kept");
}

}  // namespace
