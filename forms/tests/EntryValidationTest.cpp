// Typed texts checked against the value type and the required and excluded lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // Numbers that give no date are refused, not stored as the empty date; zeros are the empty date.
  for (const char* text : {"2024-13-05", "2024-03-00", "32767-01-01", "32768-01-01", "65537-01-01", "2024-99999-01"})
    EXPECT_FALSE(ValidateEntry(VString(text), VT_DATE, &cell, nullptr, nullptr)) << text;
  EXPECT_TRUE(ValidateEntry(VString("0000-00-00"), VT_DATE, &cell, nullptr, nullptr));
  EXPECT_EQ(cell.u.date.year, 0);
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

namespace {

// One entry through ConvertEnteredValue without alerts: accepted or not, and the refusal's text.
struct Entry {
  bool accepted;
  std::string reason;
  ValueCell cell{};
};

Entry Convert(const char* text, uint8_t kind, const VTree* required = nullptr, sLONG limit = 0,
              const ValueCell* maximum = nullptr, const ValueCell* minimum = nullptr, uint8_t noCheck = 0) {
  Entry entry;
  InitValueCell(VT_UNDEFINED, 0, &entry.cell);
  VString typed(text), reason;
  EntryRequest request;
  request.text = &typed, request.kind = kind, request.out = &entry.cell, request.required = required;
  request.lengthLimit = limit, request.maximum = maximum, request.minimum = minimum, request.noCheck = noCheck;
  request.silent = true, request.reason = &reason;
  entry.accepted = ConvertEnteredValue(request);
  entry.reason = reason.ToUTF8();
  DisposeValueCellContent(&entry.cell);
  return entry;
}

}  // namespace

TEST(EntryValidation, ListItemsAreValuesRangesAndSublists) {
  VTree* range = new VTree();
  range->AppendItem(VString("1..5"), 1);
  VTree* near = new VTree();
  near->AppendItem(VString("0.3"), 1);
  VTree* nested = new VTree();
  nested->AppendItem(VString("10"), 1);
  VTree* sub = new VTree();
  sub->AppendItem(VString("20"), 1);
  sub->AppendItem(VString("2024-01-01..2024-01-31"), 2);
  sub->AppendItem(VString("08:00:00..12:00:00"), 3);
  nested->GetItemAt(1)->SetSubList(sub);
  struct Case {
    const char* text;
    uint8_t kind;
    const VTree* list;
    bool accepted;
  } cases[] = {
      {"1", VT_REAL, range, true},         {"3.5", VT_REAL, range, true},     {"5", VT_REAL, range, true},
      {"5.1", VT_REAL, range, false},      {"0.3000004", VT_REAL, near, true}, {"0.31", VT_REAL, near, false},
      {"20", VT_LONGINT, nested, true},    {"30", VT_LONGINT, nested, false}, {"2024-01-15", VT_DATE, nested, true},
      {"2024-02-01", VT_DATE, nested, false}, {"09:30:00", VT_TIME, nested, true}, {"13:00:00", VT_TIME, nested, false},
  };
  for (const Case& c : cases) {
    Entry entry = Convert(c.text, c.kind, c.list);
    EXPECT_EQ(entry.accepted, c.accepted) << c.text;
    EXPECT_EQ(entry.reason.empty(), c.accepted) << c.text;
  }
  // A text too long for a list item is not looked up.
  EXPECT_TRUE(Convert(std::string(300, 'x').c_str(), VT_UNITEXT, near).accepted);
  EXPECT_FALSE(Convert("x", VT_UNITEXT, near).accepted);
  range->Release();
  near->Release();
  nested->Release();
  sub->Release();
}

TEST(EntryValidation, LengthsRangesAndBounds) {
  EXPECT_TRUE(Convert(std::string(200, 'a').c_str(), VT_STRING, nullptr, 80).accepted);
  EXPECT_FALSE(Convert(std::string(256, 'a').c_str(), VT_STRING, nullptr, 80).accepted);
  EXPECT_TRUE(Convert(std::string(256, 'a').c_str(), VT_STRING).accepted) << "no limit given";
  EXPECT_FALSE(Convert("abcdefghijk", VT_FIXED_STRING, nullptr, 10).accepted);
  EXPECT_TRUE(Convert("abcdefghij", VT_FIXED_STRING, nullptr, 10).accepted);
  EXPECT_FALSE(Convert("32768", VT_INTEGER).accepted);
  EXPECT_TRUE(Convert("-32768", VT_INTEGER).accepted);
  EXPECT_FALSE(Convert("3000000000", VT_LONG8).accepted) << "64-bit entries keep to the longint range";
  EXPECT_TRUE(Convert("maybe", VT_BOOLEAN).accepted) << "a boolean is never refused";

  ValueCell maxDate{}, maxReal{}, minReal{};
  InitValueCell(VT_DATE, 0, &maxDate)->u.date = DateRecord{31, 12, 2024};
  InitValueCell(VT_REAL, 0, &maxReal)->u.real = 100;
  InitValueCell(VT_REAL, 0, &minReal)->u.real = 10;
  EXPECT_TRUE(Convert("2024-12-31", VT_DATE, nullptr, 0, &maxDate).accepted) << "the maximum itself";
  Entry after = Convert("2025-01-01", VT_DATE, nullptr, 0, &maxDate);
  EXPECT_FALSE(after.accepted);
  EXPECT_EQ(after.reason.find('^'), std::string::npos) << "the bound's text replaces the mark: " << after.reason;
  EXPECT_TRUE(Convert("2025-01-01", VT_DATE, nullptr, 0, &maxDate, nullptr, 1).accepted) << "no check";
  EXPECT_FALSE(Convert("101", VT_REAL, nullptr, 0, &maxReal, &minReal, 1).accepted) << "numbers keep their bounds";
  EXPECT_FALSE(Convert("9", VT_REAL, nullptr, 0, &maxReal, &minReal).accepted);
  EXPECT_TRUE(Convert("50", VT_REAL, nullptr, 0, &maxReal, &minReal).accepted);
  EXPECT_TRUE(Convert("101", VT_LONGINT, nullptr, 0, &maxDate).accepted) << "a bound of another type is ignored";
}

TEST(EntryValidation, TextsSplitIntoLines) {
  std::vector<VString> lines;
  SplitTextIntoLines(VString("one\r\ntwo\n\nthree\r"), lines);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].ToUTF8(), "two");
  EXPECT_TRUE(lines[2].IsEmpty());
  EXPECT_TRUE(lines[4].IsEmpty());
  SplitTextIntoLines(VString(""), lines);
  EXPECT_TRUE(lines.empty());
}
