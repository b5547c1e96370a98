#include "language/values/ArrayElementText.h"

#include "language/values/tests/CellTestSupport.h"
#include "platform/pictor/VPicture.h"
#include "runtime/tests/IntlTestSupport.h"

using nexa::sLONG;
using nexa::VString;

namespace {

class ArrayElementText : public IntlTextTest {};

std::string Text(const ValueCell& array, sLONG index, sLONG formatNumber = 0, const char* format = "") {
  VString out("stale");
  FormatArrayElement(&array, index, out, formatNumber, VString(format), nullptr);
  return U8(out);
}

// Element 1 has no block; the others hold that many bytes.
ValueCell BlobArray(std::initializer_list<sLONG> sizes) {
  ValueCell blobs = UndefinedCell();
  NewBlobArrayCell(&blobs, 1);
  for (sLONG size : sizes) {
    Handle data = NewHandleFilled(size, 0);
    AppendBlobElement(&blobs, data);
    DisposeHandleChecked(data);
  }
  return blobs;
}

}  // namespace

TEST_F(ArrayElementText, NumbersWithAndWithoutFormat) {
  ValueCell reals = NumberArray(VT_ARRAY_REAL, {1234.5, 0.1});
  ValueCell longs = NumberArray(VT_ARRAY_LONGINT, {42, -7});
  struct Case {
    const ValueCell* array;
    sLONG index;
    const char* format;
    const char* text;
  } cases[] = {
      {&reals, 1, "", "1234.5"},     {&reals, 1, "###,##0.00", "1,234.50"}, {&reals, 2, "", "0.1"},
      {&reals, 2, "0.000", "0.100"}, {&longs, 1, "0000", "0042"},           {&longs, 2, "###;(###)", "(7)"},
      {&longs, 1, "", "42"},         {&longs, 3, "", ""},                   {&longs, -1, "", ""},
      {&longs, 0, "", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(*c.array, c.index, 0, c.format), c.text) << c.index << c.format;
  ClearValueCell(&reals);
  ClearValueCell(&longs);
}

TEST_F(ArrayElementText, DatesAndTimesTakeTheFormatNumber) {
  ValueCell dates = UndefinedCell();
  NewDateArrayCell(&dates, 0);
  AppendDateElement(&dates, DateRecord{3, 5, 2010});
  EXPECT_EQ(Text(dates, 1, 7), "05/03/2010");
  EXPECT_EQ(Text(dates, 0, 7), "00/00/0000");
  EXPECT_EQ(Text(dates, 0, 107), "");
  ValueCell times = UndefinedCell();
  NewTimeArrayCell(&times, 0);
  AppendTimeElement(&times, 3661);
  EXPECT_EQ(Text(times, 1, 2), "01:01");
  EXPECT_EQ(Text(times, 1, 0, "Time: ########"), "Time: 01:01:01");
  ClearValueCell(&dates);
  ClearValueCell(&times);
}

TEST_F(ArrayElementText, BooleansTextsPicturesAndBlobs) {
  ValueCell booleans = UndefinedCell();
  NewBooleanArrayCell(&booleans, 0);
  AppendBooleanElement(&booleans, true);
  AppendBooleanElement(&booleans, false);
  EXPECT_EQ(Text(booleans, 1, 0, "Yes,No"), "Yes");
  EXPECT_EQ(Text(booleans, 2, 0, "Yes,No"), "No");
  EXPECT_EQ(Text(booleans, 1), "True");
  EXPECT_EQ(Text(booleans, 2), "False");

  ValueCell texts = TextArray(VT_ARRAY_TEXT, {"caf\x8E"});  // Mac Roman é
  EXPECT_EQ(Text(texts, 1, 0, "#"), "caf\xC3\xA9");
  ValueCell unicode = UndefinedCell();
  NewUnicodeTextArrayCell(&unicode, 0);
  AppendTextElement(&unicode, VString("abc"));
  EXPECT_EQ(Text(unicode, 1, 0, "#-#"), "abc");

  ValueCell blobs = BlobArray({20480, 10239, 0});
  EXPECT_EQ(Text(blobs, 1), "<NULL>");
  EXPECT_EQ(Text(blobs, 2), "20 KB");
  EXPECT_EQ(Text(blobs, 3), "10,239 bytes");
  EXPECT_EQ(Text(blobs, 4), "0 bytes");

  ValueCell pictures = UndefinedCell();
  NewPictureArrayCell(&pictures, 0);
  nexa::VPicture picture;
  std::vector<uint8_t> bytes(300, 1);
  picture.FromData(bytes.data(), bytes.size());
  AppendPictureElement(&pictures, &picture);
  AppendPictureElement(&pictures, nullptr);
  EXPECT_EQ(Text(pictures, 1), "300 bytes");
  EXPECT_EQ(Text(pictures, 2), "<NULL>");

  ValueCell pointers = UndefinedCell();
  NewPointerArrayCell(&pointers, 1);
  EXPECT_EQ(Text(pointers, 1), "");
  for (ValueCell* a : {&booleans, &texts, &unicode, &blobs, &pictures, &pointers}) ClearValueCell(a);
}
