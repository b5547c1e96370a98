#include "language/values/OperandRecord.h"

#include <cstring>

#include "language/values/tests/CellTestSupport.h"

TEST(OperandRecord, VariableNamesAreCutTo31Characters) {
  OperandRecord source{}, copy{};
  source.kind = 9;
  source.second = 4;
  source.u.variable.name[0] = 40;  // claims more than the field holds
  std::memset(source.u.variable.name + 1, 'v', 31);
  source.u.variable.elementIndex = 12;
  source.u.variable.scope = 2;
  source.u.variable.owner = 77;
  ASSERT_TRUE(CopyOperandRecord(&source, &copy));
  EXPECT_EQ(copy.kind, 9);
  EXPECT_EQ(copy.second, 4);
  EXPECT_EQ(copy.u.variable.name[0], 31);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.u.variable.name + 1), 31), std::string(31, 'v'));
  EXPECT_EQ(copy.u.variable.elementIndex, 12);
  EXPECT_EQ(copy.u.variable.scope, 2);
  EXPECT_EQ(copy.u.variable.owner, 77);
}

TEST(OperandRecord, EachKindCopiesItsPayload) {
  OperandRecord source{}, copy{};
  source.kind = 0;
  source.u.longValue = -123456;
  CopyOperandRecord(&source, &copy);
  EXPECT_EQ(copy.u.longValue, -123456);

  source.kind = 13;
  source.u.wordValue = 31000;
  CopyOperandRecord(&source, &copy);
  EXPECT_EQ(copy.u.wordValue, 31000);

  source = OperandRecord{};
  source.kind = 3;
  source.u.field.first = 2;
  source.u.field.second = 5;
  source.u.field.count = 3;
  source.u.field.values[0] = 7, source.u.field.values[2] = 9;
  copy = OperandRecord{};
  CopyOperandRecord(&source, &copy);
  EXPECT_EQ(copy.u.field.count, 3);
  EXPECT_EQ(copy.u.field.values[2], 9);
  source.u.field.count = 30000;  // a count beyond the record is cut to it
  CopyOperandRecord(&source, &copy);
  EXPECT_EQ(copy.u.field.count, kOperandFieldLevels);

  source = OperandRecord{};
  source.kind = 11;
  source.u.name[0] = 200;
  std::memset(source.u.name + 1, 'n', 31);
  CopyOperandRecord(&source, &copy);
  EXPECT_EQ(copy.u.name[0], 31);

  source = OperandRecord{};
  source.kind = 27;
  source.u.bytesAndText.first = 1;
  source.u.bytesAndText.second = 2;
  std::memcpy(source.u.bytesAndText.text, "\x03" "abc", 4);
  CopyOperandRecord(&source, &copy);
  EXPECT_EQ(copy.u.bytesAndText.second, 2);
  EXPECT_EQ(std::memcmp(copy.u.bytesAndText.text, "\x03" "abc", 4), 0);

  source = OperandRecord{};
  source.kind = 50;
  std::memset(source.u.raw, 0x5A, sizeof source.u.raw);
  CopyOperandRecord(&source, &copy);
  EXPECT_EQ(std::memcmp(&copy, &source, sizeof copy), 0);

  copy = OperandRecord{};
  source.kind = 7;  // nothing beyond the two bytes
  CopyOperandRecord(&source, &copy);
  EXPECT_EQ(copy.kind, 7);
  EXPECT_EQ(copy.u.raw[0], 0);
}

TEST(OperandRecord, ValueCellsAreCopiedWithTheirStorage) {
  OperandRecord source{}, copy{};
  source.kind = 2;
  source.u.cell = LegacyTextCell("hello");
  ASSERT_TRUE(CopyOperandRecord(&source, &copy));
  ASSERT_EQ(copy.u.cell.type, VT_TEXT);
  EXPECT_NE(copy.u.cell.u.text.block, source.u.cell.u.text.block);
  ClearValueCell(&source.u.cell);
  EXPECT_EQ(LegacyBytesOf(copy.u.cell), "hello");
  ClearValueCell(&copy.u.cell);
}
