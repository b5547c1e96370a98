// The label wizard's units, cut as its fields show them, and its working record's defaults.
#include <gtest/gtest.h>

#include <cstring>

#include "reports/LabelWorkRecord.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

TEST(LabelWorkRecord, LengthsConvertBetweenPointsAndTheUnitsCutNotRounded) {
  struct Case {
    double points;
    sLONG unit;
    double shown;
  } cases[] = {{100, kLabelUnitMillimetres, 35.2}, {100, kLabelUnitInches, 1.38}, {100, kLabelUnitCentimetres, 3.52},
               {100, kLabelUnitPoints, 100},       {100, 5, 0},                    {72, kLabelUnitInches, 1}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(PointsToLabelUnit(c.points, c.unit), c.shown) << c.unit;
  struct Back {
    double length;
    sLONG unit;
    sLONG points;
  } backs[] = {{1, kLabelUnitInches, 72}, {10, kLabelUnitMillimetres, 28}, {1, kLabelUnitCentimetres, 28},
               {10.5, kLabelUnitPoints, 11}, {3, 0, 0}};
  for (const Back& b : backs) EXPECT_EQ(LabelUnitToPoints(b.length, b.unit), b.points) << b.unit;
  // Without a working record, the record's unit is points.
  DisposeLabelWorkRecord();
  EXPECT_DOUBLE_EQ(PointsToLabelUnit(100, kLabelUnitOfRecord), 100);
}

TEST(LabelWorkRecord, AFontWithoutANameBecomesTheApplicationFont) {
  for (const auto& [font, kept] : {std::pair<sWORD, sWORD>{1, 1}, {4, 4}, {21, 21}, {5, 1}, {-3, 1}, {32000, 1}})
    EXPECT_EQ(LabelFontOrDefault(font), kept) << font;
}

TEST(LabelWorkRecord, TheRecordTakesThePrintRecordsSheetAndMarginsWithOneElement) {
  vuzorere::Handle print = VQzPrintManager::GetPrintRecord();
  WritePageSetup(print, QzPageSetup());
  ASSERT_TRUE(NewLabelWorkRecord(false));
  vuzorere::Handle record = GetLabelWorkRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(vuzorere::GetHandleSize(record), sLONG(LabelWorkRecordLayout::kSize));
  auto word = [](vuzorere::Handle h, size_t offset) {
    sWORD value = 0;
    std::memcpy(&value, *h + offset, 2);
    return value;
  };
  EXPECT_EQ(word(record, LabelWorkRecordLayout::kLabelWidth), 255);
  EXPECT_EQ(word(record, LabelWorkRecordLayout::kLabelHeight), 113);
  EXPECT_EQ(word(record, LabelWorkRecordLayout::kLabelsDown), 7);
  EXPECT_EQ(word(record, LabelWorkRecordLayout::kLabelsAcross), 2);
  EXPECT_EQ(word(record, LabelWorkRecordLayout::kLayout), -1);
  // A4 with the printer's 18-point edges.
  EXPECT_EQ(word(record, LabelWorkRecordLayout::kTopMargin), 18);
  EXPECT_EQ(word(record, LabelWorkRecordLayout::kRightMargin), 18);
  ASSERT_NE(GetLabelWorkPageData(), nullptr);
  EXPECT_EQ(std::memcmp(*GetLabelWorkPageData(), *print, kPrintRecordSize), 0);
  ASSERT_NE(GetLabelWorkElements(), nullptr);
  EXPECT_EQ(word(GetLabelWorkElements(), LabelWorkElementLayout::kFontSize), 9);
  EXPECT_EQ(word(GetLabelWorkElements(), LabelWorkElementLayout::kKind), 1);
  EXPECT_FALSE(VQzPrintManager::Get()->IsOwnedByCurrentProcess());  // printing opened for the copy only
  DisposeLabelWorkRecord();
  EXPECT_EQ(GetLabelWorkRecord(), nullptr);
  EXPECT_EQ(GetLabelWorkPageData(), nullptr);
}

}  // namespace
