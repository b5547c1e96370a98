// The numbering of copied objects' names and the split of field references.
#include <gtest/gtest.h>

#include "design/mover/MoverNaming.h"

using nexa::sLONG;
using nexa::VString;

TEST(MoverNaming, SplitTrailingNumberCountsTheTrailingRunOnly) {
  struct Case {
    const char* name;
    const char* base;
    sLONG number;
    sLONG count;
  } cases[] = {
      {"Table12", "Table", 12, 2},  {"Copy", "Copy", 0, 0},        {"Item007", "Item", 7, 3},
      {"A00B5", "A00B", 5, 1},      {"X00", "X00", 0, 2},          {"Field12", "Field", 12, 2},
      {"9", "", 9, 1},              {"", "", 0, 0},                {"Big99999999999", "Big99999999999", 0, 11},
      {"Button1", "Button", 1, 1},
  };
  for (const Case& c : cases) {
    VString base;
    sLONG count = -1;
    EXPECT_EQ(SplitTrailingNumber(VString(c.name), base, &count), c.number) << c.name;
    EXPECT_EQ(base.ToUTF8(), c.base) << c.name;
    EXPECT_EQ(count, c.count) << c.name;
  }
}

TEST(MoverNaming, AppendPaddedNumber) {
  struct Case {
    const char* name;
    sLONG width, number, maximum;
    const char* result;
  } cases[] = {
      {"Item", 3, 8, 31, "Item008"},  {"Copy", 0, 1, 31, "Copy1"},      {"Copy", 0, 0, 31, "Copy"},
      {"Copy", 0, -4, 31, "Copy"},    {"Tip", 2, 12, 15, "Tip12"},      {"LongName", 0, 123, 10, "LongN123"},
      {"ab", 40, 5, 31, "ab5"},       {"A00B", 1, 6, 31, "A00B6"},
  };
  for (const Case& c : cases) {
    VString name(c.name);
    AppendPaddedNumber(c.width, c.number, name, c.maximum);
    EXPECT_EQ(name.ToUTF8(), c.result) << c.name << " " << c.number;
  }
}

TEST(MoverNaming, SplitFieldReference) {
  struct Case {
    const char* text;
    bool ok;
    const char* table;
    const char* field;
  } cases[] = {
      {"[Invoices]Total", true, "Invoices", "Total"}, {"x[Invoices]Total", true, "Invoices", "Total"},
      {"Invoices]Total[", false, "", ""},             {"[]Total", false, "", "Total"},
      {"[Invoices]", false, "Invoices", ""},          {"", false, "", ""},
  };
  for (const Case& c : cases) {
    VString table("junk"), field("junk");
    EXPECT_EQ(SplitFieldReference(VString(c.text), table, field), c.ok) << c.text;
    EXPECT_EQ(table.ToUTF8(), c.table) << c.text;
    EXPECT_EQ(field.ToUTF8(), c.field) << c.text;
  }
}
