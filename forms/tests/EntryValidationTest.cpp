// Typed texts checked against the value type and the required and excluded lists.
#include <gtest/gtest.h>

#include "forms/EntryValidation.h"
#include "lists/VTree.h"

using namespace nexa;

TEST(EntryValidation, TextsBecomeValuesOfTheirType) {
  struct Case {
    const char* text;
    uint8_t type;
    bool valid;
    double number;
  } cases[] = {
      {"12.5", VT_REAL, true, 12.5},      {"", VT_REAL, true, 0},          {"abc", VT_REAL, false, 0},
      {"-40", VT_INTEGER, true, -40},     {"40000", VT_INTEGER, false, 0}, {"2147483647", VT_LONGINT, true, 2147483647},
      {"3000000000", VT_LONGINT, false, 0}, {"7", VT_LONG8, true, 7},      {"1", VT_BOOLEAN, true, 1},
      {"true", VT_BOOLEAN, true, 1},      {"no", VT_BOOLEAN, true, 0},     {"hello", VT_UNITEXT, true, 0},
  };
  for (const Case& c : cases) {
    ValueCell cell{};
    InitValueCell(VT_UNDEFINED, 0, &cell);
    VString reason;
    EXPECT_EQ(ValidateEntry(VString(c.text), c.type, &cell, nullptr, nullptr, &reason), c.valid) << c.text;
    EXPECT_EQ(reason.IsEmpty(), c.valid) << c.text;
    if (c.valid && c.type != VT_UNITEXT) {
      EXPECT_EQ(cell.type, c.type) << c.text;
      double number = c.type == VT_REAL      ? cell.u.real
                      : c.type == VT_INTEGER ? cell.u.integer
                      : c.type == VT_LONGINT ? cell.u.longint
                      : c.type == VT_LONG8   ? double(cell.u.long8)
                                             : cell.u.boolean;
      EXPECT_EQ(number, c.number) << c.text;
    }
    DisposeValueCellContent(&cell);
  }
}

TEST(EntryValidation, DatesAndTimes) {
  ValueCell cell{};
  InitValueCell(VT_UNDEFINED, 0, &cell);
  EXPECT_TRUE(ValidateEntry(VString("2024-03-05"), VT_DATE, &cell, nullptr, nullptr));
  EXPECT_EQ(cell.u.date.year, 2024);
  EXPECT_EQ(cell.u.date.month, 3);
  EXPECT_EQ(cell.u.date.day, 5);
  EXPECT_FALSE(ValidateEntry(VString("someday"), VT_DATE, &cell, nullptr, nullptr));
  EXPECT_TRUE(ValidateEntry(VString(""), VT_DATE, &cell, nullptr, nullptr));
  EXPECT_EQ(cell.u.date.year, 0);
  EXPECT_TRUE(ValidateEntry(VString("01:02:03"), VT_TIME, &cell, nullptr, nullptr));
  EXPECT_EQ(cell.u.time, 3723);
  EXPECT_FALSE(ValidateEntry(VString("01:99:00"), VT_TIME, &cell, nullptr, nullptr));
}

TEST(EntryValidation, RequiredAndExcludedLists) {
  VTree* required = new VTree();
  required->AppendItem(VString("Paris"), 1);
  required->AppendItem(VString("Rome"), 2);
  VTree* excluded = new VTree();
  excluded->AppendItem(VString("Rome"), 1);
  struct Case {
    const char* text;
    bool withRequired, withExcluded, valid;
  } cases[] = {
      {"Paris", true, false, true}, {"PARIS", true, false, true}, {"Oslo", true, false, false},
      {"", true, false, true},      {"Rome", true, true, false},  {"Oslo", false, true, true},
  };
  for (const Case& c : cases) {
    ValueCell cell{};
    InitValueCell(VT_UNDEFINED, 0, &cell);
    EXPECT_EQ(ValidateEntry(VString(c.text), VT_UNITEXT, &cell, c.withRequired ? required : nullptr,
                            c.withExcluded ? excluded : nullptr),
              c.valid)
        << c.text << c.withRequired << c.withExcluded;
    DisposeValueCellContent(&cell);
  }
  // A list is known by its reference number while it lives.
  sLONG ref = required->GetListRef();
  VTree* found = RetainTreeFromRef(ref);
  EXPECT_EQ(found, required);
  found->Release();
  required->Release();
  EXPECT_EQ(RetainTreeFromRef(ref), nullptr);
  EXPECT_EQ(RetainTreeFromRef(0), nullptr);
  excluded->Release();
}
