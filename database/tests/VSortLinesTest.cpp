// Sort lines: insertion, refusals, formula lines and copies.
#include <cstring>

#include "database/VSortLines.h"
#include "database/tests/DatabaseTestSupport.h"

using namespace nexa;
using namespace database_test;

namespace {

std::unique_ptr<VTokenBlock> Formula(sWORD tokens) {
  auto block = std::make_unique<VTokenBlock>(kTokenBlockHeaderSize + 4, 0);
  std::memcpy(block->data() + 2, &tokens, 2);
  (*block)[kTokenBlockHeaderSize] = 1;  // a command token, not a field reference
  return block;
}

std::vector<sLONG> Fields(const VSortLines& lines) {
  std::vector<sLONG> out;
  for (sLONG i = 1; i <= lines.CountLines(); ++i) {
    sWORD field = 0;
    lines.GetLine(i, nullptr, &field, nullptr, nullptr, nullptr);
    out.push_back(field);
  }
  return out;
}

// A compiled formula's line, kept or spent: a formula line in its direction that gives the editors
// no formula of tokens.
void ExpectCompiledLine(const VSortLines& lines, sLONG line, uBYTE direction) {
  EXPECT_TRUE(lines.HasFormulaLine());
  uBYTE seen = uBYTE(!direction);
  EXPECT_TRUE(lines.GetDirection(line, &seen));
  EXPECT_EQ(seen, direction);
  VQzDatabase* owner = nullptr;
  std::unique_ptr<VTokenBlock> formula;
  EXPECT_FALSE(lines.GetLineFormula(line, &owner, &formula));
}

}  // namespace

TEST_F(StructureFixture, SortLinesInsertAndRefuse) {
  VDBQzTableProxy* customer = GetTableProxy(1);
  VSortLines lines;
  EXPECT_TRUE(lines.AddField(customer, 1, 1, 0));   // position 0 appends
  EXPECT_TRUE(lines.AddField(customer, 2, 0, 9));   // beyond the count appends
  EXPECT_TRUE(lines.AddField(customer, 4, 1, 1));   // becomes line 1
  EXPECT_TRUE(lines.AddField(customer, 5, 1, 3));   // before the old line 3
  EXPECT_EQ(Fields(lines), (std::vector<sLONG>{4, 1, 5, 2}));
  for (sWORD refused : {sWORD(3), sWORD(6), sWORD(0)}) EXPECT_FALSE(lines.AddField(customer, refused, 1, 0)) << refused;
  EXPECT_FALSE(lines.AddField(nullptr, 1, 1, 0));
  EXPECT_EQ(lines.CountLines(), 4);
  EXPECT_TRUE(lines.AllLinesOnTable(customer));
  EXPECT_FALSE(lines.HasFormulaLine());

  uBYTE direction = 9;
  EXPECT_TRUE(lines.GetDirection(2, &direction));
  EXPECT_EQ(direction, 1);
  EXPECT_TRUE(lines.SetDirection(2, 0));
  lines.SetLastDirection(7);
  EXPECT_TRUE(lines.GetDirection(4, &direction));
  EXPECT_EQ(direction, 7);
  EXPECT_FALSE(lines.GetDirection(5, &direction));
  lines.RemoveLine(1);
  lines.RemoveLine(10);
  EXPECT_EQ(Fields(lines), (std::vector<sLONG>{1, 5, 2}));

  VDBQzTableProxy* table = customer;
  sWORD field = 3;
  const VTokenBlock* formula = reinterpret_cast<const VTokenBlock*>(1);
  VString name("x");
  EXPECT_TRUE(lines.GetLine(0, &table, &field, &formula, &direction, &name));
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(formula, nullptr);
  EXPECT_EQ(direction, 0);
  EXPECT_TRUE(name.IsEmpty());
}

TEST_F(StructureFixture, SortLinesWithFormulas) {
  VDBQzTableProxy* customer = GetTableProxy(1);
  VSortLines lines;
  EXPECT_FALSE(lines.AddFormula(database.Get(), nullptr, 1, 0));
  EXPECT_FALSE(lines.AddFormula(database.Get(), Formula(0), 1, 0));  // no token
  // A lone field reference is a field line.
  EXPECT_TRUE(lines.AddFormula(database.Get(), std::make_unique<VTokenBlock>(MakeFieldTokenBlock(1, 2)), 1, 0));
  EXPECT_FALSE(lines.HasFormulaLine());
  EXPECT_TRUE(lines.AddFormula(database.Get(), Formula(3), 0, 1));
  EXPECT_TRUE(lines.HasFormulaLine());
  EXPECT_FALSE(lines.AllLinesOnTable(customer));

  VDBQzTableProxy* table = nullptr;
  sWORD field = 0;
  const VTokenBlock* formula = nullptr;
  ASSERT_TRUE(lines.GetLine(1, &table, &field, &formula, nullptr, nullptr));
  ASSERT_TRUE(formula);
  EXPECT_EQ(GetTokenCount(*formula), 3);
  EXPECT_EQ(table, nullptr);

  // The caller's formula of a field line names the top-level table and the field.
  VQzDatabase* owner = nullptr;
  std::unique_ptr<VTokenBlock> copy;
  ASSERT_TRUE(lines.GetLineFormula(2, &owner, &copy));
  EXPECT_EQ(owner, database.Get());
  VFieldToken token;
  ASSERT_TRUE(ReadLoneFieldToken(*copy, token));
  EXPECT_EQ(token.table, 1);
  EXPECT_EQ(token.field, 2);
  ASSERT_TRUE(lines.GetLineFormula(1, &owner, &copy));
  EXPECT_EQ(*copy, *formula);
  EXPECT_NE(copy.get(), formula);
  EXPECT_FALSE(lines.GetLineFormula(3, &owner, &copy));

  // Copies own their formulas.
  VSortLines other(lines);
  const VTokenBlock* copied = nullptr;
  other.GetLine(1, nullptr, nullptr, &copied, nullptr, nullptr);
  ASSERT_TRUE(copied);
  EXPECT_NE(copied, formula);
  EXPECT_EQ(*copied, *formula);

  // Setting a lone field reference turns a formula line into a field line, keeping the direction.
  EXPECT_TRUE(lines.SetLineFormula(1, database.Get(), std::make_unique<VTokenBlock>(MakeFieldTokenBlock(1, 5))));
  EXPECT_FALSE(lines.HasFormulaLine());
  EXPECT_EQ(Fields(lines), (std::vector<sLONG>{5, 2}));
  uBYTE direction = 1;
  lines.GetDirection(1, &direction);
  EXPECT_EQ(direction, 0);
  EXPECT_FALSE(lines.SetLineFormula(7, database.Get(), Formula(1)));
  EXPECT_FALSE(lines.SetLineFormula(1, database.Get(), Formula(0)));
  EXPECT_TRUE(other.HasFormulaLine());
}

// A compiled formula's line keeps its own copy of the block, is a formula line that no editor
// reads as tokens, and becomes an ordinary line once given a formula of tokens.
TEST_F(StructureFixture, SortLinesWithACompiledFormula) {
  VSortLines lines;
  EXPECT_TRUE(lines.AddField(GetTableProxy(1), 1, 1, 0));
  std::vector<uint8_t> block = {1, 2, 0xFF, 0xFF, 5, 6, 7, 8};
  EXPECT_FALSE(lines.AddCompiledFormula(nullptr, 8, 1));
  EXPECT_FALSE(lines.AddCompiledFormula(block.data(), 0, 1));
  ASSERT_TRUE(lines.AddCompiledFormula(block.data(), block.size(), 0));
  lines.SetLastDirection(1);
  block[0] = 9;
  EXPECT_EQ(lines.CountLines(), 2);
  EXPECT_EQ(lines.GetCompiledFormula(1), nullptr);
  ASSERT_NE(lines.GetCompiledFormula(2), nullptr);
  EXPECT_EQ(*lines.GetCompiledFormula(2), (std::vector<uint8_t>{1, 2, 0xFF, 0xFF, 5, 6, 7, 8}));
  EXPECT_FALSE(lines.AllLinesOnTable(GetTableProxy(1)));
  ExpectCompiledLine(lines, 2, 1);

  VSortLines other(lines);
  ASSERT_NE(other.GetCompiledFormula(2), nullptr);
  EXPECT_NE(other.GetCompiledFormula(2), lines.GetCompiledFormula(2));
  EXPECT_EQ(*other.GetCompiledFormula(2), *lines.GetCompiledFormula(2));

  EXPECT_TRUE(lines.SetLineFormula(2, database.Get(), Formula(2)));
  EXPECT_EQ(lines.GetCompiledFormula(2), nullptr);
  VQzDatabase* owner = nullptr;
  std::unique_ptr<VTokenBlock> formula;
  EXPECT_TRUE(lines.GetLineFormula(2, &owner, &formula));
}

// Once its command has sorted, a compiled line keeps its place and direction for the reports'
// break levels but loses the block, which points into the frame of the code that gave it; copies
// made after carry no block either, and a formula of tokens makes the line ordinary again.
TEST_F(StructureFixture, SpentCompiledLinesKeepTheirPlaceButNoBlock) {
  VSortLines lines;
  ASSERT_TRUE(lines.AddField(GetTableProxy(1), 1, 1, 0));
  const std::vector<uint8_t> block = {1, 2, 0xFF, 0xFF, 5, 6, 7, 8};
  ASSERT_TRUE(lines.AddCompiledFormula(block.data(), block.size(), 0));
  EXPECT_FALSE(lines.HasSpentLine());
  lines.SpendCompiledFormulas();
  EXPECT_EQ(lines.CountLines(), 2);
  EXPECT_TRUE(lines.HasSpentLine());
  EXPECT_FALSE(lines.IsSpentLine(1));
  EXPECT_TRUE(lines.IsSpentLine(2));
  EXPECT_EQ(lines.GetCompiledFormula(2), nullptr);
  ExpectCompiledLine(lines, 2, 0);
  VSortLines copy(lines);
  EXPECT_TRUE(copy.IsSpentLine(2));
  EXPECT_EQ(copy.GetCompiledFormula(2), nullptr);
  EXPECT_TRUE(lines.SetLineFormula(2, database.Get(), Formula(2)));
  EXPECT_FALSE(lines.HasSpentLine());
}
