#include "legacy/compat/ValueBridges.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ValueBridges, ToolboxErrorsBecomeTheirLegacyCodes) {
  struct Case {
    nexa::VError error;
    nexa::sLONG legacy;
  } cases[] = {
      {nexa::VE_OK, 0},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 200), 200},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 203), 214},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 204), 213},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 205), 208},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 206), 218},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 207), -1},
      {nexa::MakeVError(nexa::MakeOsType('d', 'b', 'm', 'g'), 200), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ToolboxErrorToLegacyCode(c.error), c.legacy) << std::hex << c.error;
}

TEST(ValueBridges, ThePrintJobStartsAgainFromOneCopyOfNoPages) {
  vuzorere::Handle record = vuzorere::NewHandle(120);
  std::memset(*record, 0x55, 120);
  ResetPrintRecordJob(record);
  int16_t first, last, copies;
  std::memcpy(&first, *record + 62, 2);
  std::memcpy(&last, *record + 64, 2);
  std::memcpy(&copies, *record + 66, 2);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(uint8_t((*record)[61]), 0x55);
  EXPECT_EQ(uint8_t((*record)[68]), 0x55);
  vuzorere::DisposeHandle(record);
  vuzorere::Handle small = vuzorere::NewHandle(60);  // no job part: untouched
  std::memset(*small, 0x55, 60);
  ResetPrintRecordJob(small);
  EXPECT_EQ(uint8_t((*small)[59]), 0x55);
  vuzorere::DisposeHandle(small);
  ResetPrintRecordJob(nullptr);
}
