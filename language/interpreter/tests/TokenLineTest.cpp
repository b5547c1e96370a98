#include "language/interpreter/TokenLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VQzTokenIterator.h"
#include "language/interpreter/VQzTokens.h"

#include "language/interpreter/tests/TestBytes.h"

using namespace nexa;

namespace {


// Kinds and positions met walking a line to its end.
std::vector<std::pair<int, int>> Walk(const std::vector<uint8_t>& line) {
  std::vector<std::pair<int, int>> out;
  sWORD position = 0;
  for (int guard = 0; guard < 100; ++guard) {
    const uint8_t* token = nullptr;
    NextToken(line.data(), line.size(), &token, &position);
    out.emplace_back(token[0], position);
    if (token[0] == kTokenEndOfLine) break;
  }
  return out;
}

const std::vector<uint8_t> kHeaderOf4 = Bytes({0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                                               0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0C, 0x00});

}  // namespace

TEST(TokenLine, EmptyLineIsTwentyFourBytesAndWalksToTheEnd) {
  Handle handle = NewEmptyTokenLine();
  ASSERT_TRUE(handle);
  const std::vector<uint8_t> line = BytesOf(handle);
  EXPECT_EQ(line, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0C, 0,
                         0, 0, 0, 0, 0, 0, 0, 0}));
  const uint8_t* token = nullptr;
  sWORD position = 0;
  NextToken(handle, &token, &position);
  EXPECT_EQ(token[0], kTokenEndOfLine);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(GetTokenLineVersion(line.data(), line.size()), 12);
  DisposeHandleChecked(handle);
}

TEST(TokenLine, TokenSizes) {
  struct Case {
    std::vector<uint8_t> token;
    sLONG size;
  } cases[] = {
      {Bytes({2, 0, 0, 0, 4, 'a', 'b', 'c', 'd', 0}), 10},       // four characters
      {Bytes({2, 0, 0, 0, 5, 'a', 'b', 'c', 'd', 'e'}), 10},     // five characters
      {Bytes({2, 0, 0, 0, 0, 0}), 6},                            // empty string
      {Bytes({2, 0, 1, 0}), 14},       {Bytes({2, 0, 4, 0}), 10},  {Bytes({2, 0, 9, 0}), 8},
      {Bytes({2, 0, 11, 0}), 8},       {Bytes({2, 0, 25, 0}), 12}, {Bytes({2, 0, 24, 0}), 0},
      {Bytes({3, 0, 1, 0, 2, 0, 3, 0}), 14},                     // three further levels
      {Bytes({9, 0, 3, 'a', 'b', 'c'}), 6},  {Bytes({26, 0, 0}), 4},
      {Bytes({23, 0, 0, 0, 1, 'x'}), 6},     {Bytes({0, 0, 6, 0}), 4},
      {Bytes({13, 0, 1, 0}), 4},             {Bytes({16, 0}), 2},
      {Bytes({10, 0}), 0},                   {Bytes({40, 0}), 0},   {Bytes({42, 0}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TokenSize(c.token.data()), c.size) << int(c.token[0]);
}

TEST(TokenLine, WalkingStopsAtTheEndAndAtBadTokens) {
  // A command, then a kind read as the end: it advances by 2, so a walk resumed after it
  // finds the separator.
  const std::vector<uint8_t> line = Line(Bytes({1, 0, 16, 0, 42, 0, 6, 0}));
  EXPECT_EQ(Walk(line), (std::vector<std::pair<int, int>>{{1, 4}, {8, 6}}));
  sWORD position = 6;
  const uint8_t* token = nullptr;
  NextToken(line.data(), line.size(), &token, &position);
  EXPECT_EQ(token[0], kTokenSeparator);
  EXPECT_EQ(position, 8);
  // A constant without a size rule ends the line instead of looping.
  EXPECT_EQ(Walk(Line(Bytes({2, 0, 24, 0, 5, 0, 0, 0, 6, 0}))),
            (std::vector<std::pair<int, int>>{{8, 10}}));
  // A name whose length runs past the data is not read.
  EXPECT_EQ(Walk(Line(Bytes({6, 0, 9, 0, 200, 'a'}))),
            (std::vector<std::pair<int, int>>{{6, 2}, {8, 6}}));
  // A header that claims more data than the line holds.
  std::vector<uint8_t> lying = Line(Bytes({1, 0, 16, 0}));
  lying[2] = 0xFF;
  lying[3] = 0x7F;
  EXPECT_EQ(Walk(lying), (std::vector<std::pair<int, int>>{{1, 4}, {0, 8}, {8, 8}}));
  // A negative length and a line shorter than its header.
  lying[3] = 0xFF;
  EXPECT_EQ(Walk(lying), (std::vector<std::pair<int, int>>{{8, 0}}));
  EXPECT_EQ(Walk(Bytes({0, 0, 4, 0})), (std::vector<std::pair<int, int>>{{8, 0}}));
}

TEST(TokenLine, RealConstantsComeFromTheRing) {
  VQzFormulaBuilder builder;
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(builder.AppendReal(1.5 + i));
  Handle handle = builder.NewTokenHandle();
  ASSERT_TRUE(handle);
  const std::vector<uint8_t> line = BytesOf(handle);
  DisposeHandleChecked(handle);
  // The stored form: kind, attribute, type, 0, then 1.5 as a big-endian extended real.
  EXPECT_EQ(std::vector<uint8_t>(line.begin() + 16, line.begin() + 30),
            Bytes({2, 0, 1, 0, 0x3F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}));
  sWORD position = 0;
  const uint8_t* first = nullptr;
  NextToken(line.data(), line.size(), &first, &position);
  double value;
  std::memcpy(&value, first + 4, sizeof value);
  EXPECT_EQ(value, 1.5);
  for (int i = 1; i < 16; ++i) {
    const uint8_t* token = nullptr;
    NextToken(line.data(), line.size(), &token, &position);
    std::memcpy(&value, token + 4, sizeof value);
    EXPECT_EQ(value, 1.5 + i);
  }
  std::memcpy(&value, first + 4, sizeof value);
  EXPECT_EQ(value, 1.5);  // fifteen reals later the first copy still holds
}

TEST(VQzFormulaBuilder, BuildsLinesAndRefusesTooLongOnes) {
  VQzFormulaBuilder builder;
  ASSERT_TRUE(builder.AppendCommand(16));
  Handle line = builder.NewTokenHandle();
  std::vector<uint8_t> expected = kHeaderOf4;
  for (int b : {1, 0, 16, 0, 0, 0, 0, 0}) expected.push_back(uint8_t(b));
  EXPECT_EQ(BytesOf(line), expected);
  DisposeHandleChecked(line);

  EXPECT_FALSE(builder.AppendSimpleToken(9));
  EXPECT_FALSE(builder.AppendSimpleToken(39));
  EXPECT_TRUE(builder.AppendSimpleToken(37));
  EXPECT_TRUE(builder.AppendToken(Bytes({42, 0}).data()));  // read as the end: nothing added
  EXPECT_FALSE(builder.AppendToken(Bytes({2, 0, 24, 0, 3, 0}).data()));
  EXPECT_EQ(builder.GetUsedLength(), 6);

  // 32767 bytes of tokens fit the line's length word; one token more does not.
  builder.Clear();
  for (int i = 0; i < 8191; ++i) ASSERT_TRUE(builder.AppendCommand(1));
  ASSERT_TRUE(builder.AppendSimpleToken(kTokenOpenParenthesis));
  ASSERT_TRUE(builder.AppendSimpleToken(kTokenCloseParenthesis));
  ASSERT_EQ(builder.GetUsedLength(), 32768);
  EXPECT_EQ(builder.NewTokenHandle(), nullptr);  // refused, not wrapped to a negative length
  builder.Clear();
  for (int i = 0; i < 8191; ++i) ASSERT_TRUE(builder.AppendCommand(1));
  ASSERT_TRUE(builder.AppendSimpleToken(kTokenOpenParenthesis));
  ASSERT_EQ(builder.GetUsedLength(), 32766);
  line = builder.NewTokenHandle();
  ASSERT_TRUE(line);
  EXPECT_EQ(GetTokenDataLength(reinterpret_cast<const uint8_t*>(*line), 32782), 32766);
  DisposeHandleChecked(line);
}

TEST(VQzTokens, SerialisedFormMatchesTheLayout) {
  VQzTokens* tokens = NewEmptyTokens();
  VQzFormulaBuilder builder;
  builder.AppendCommand(16);
  ASSERT_TRUE(tokens->AppendLine(builder.NewTokenHandle()));
  ASSERT_TRUE(tokens->AppendLine(NewEmptyTokenLine()));
  std::vector<uint8_t> blob;
  ASSERT_TRUE(tokens->Serialize(blob));
  std::vector<uint8_t> expected = Bytes({0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0C, 0x00,
                                         0xFE, 0xFF,    // two lines, negated
                                         0x16, 0x00});  // 4 + 18
  expected.insert(expected.end(), kHeaderOf4.begin(), kHeaderOf4.end());
  for (int b : {1, 0, 16, 0, 8, 0, 0x12, 0x00}) expected.push_back(uint8_t(b));
  for (int b : {0, 0, 0, 0, 0, 0, 0, 0, 0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0C, 0, 8, 0})
    expected.push_back(uint8_t(b));
  EXPECT_EQ(blob, expected);

  // Read back: the same headers and tokens, each line followed by its end token.
  sWORD result = 1;
  VQzTokens* back = NewTokensFromBlob(blob.data(), blob.size(), &result);
  ASSERT_TRUE(back);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(back->CountLines(), 2);
  EXPECT_EQ(back->GetVersion(), 12);
  EXPECT_EQ(BytesOf(back->GetLine(1)),
            std::vector<uint8_t>(expected.begin() + 12, expected.begin() + 12 + 22));
  EXPECT_EQ(GetHandleSizeOrZero(back->GetLine(2)), 18);
  EXPECT_EQ(Walk(BytesOf(back->GetLine(1))), (std::vector<std::pair<int, int>>{{1, 4}, {8, 4}}));
  // The other byte order, for a holder that swaps it back before reading.
  std::vector<uint8_t> swapped;
  ASSERT_TRUE(tokens->Serialize(swapped, true));
  EXPECT_EQ(std::vector<uint8_t>(swapped.begin(), swapped.begin() + 12),
            Bytes({0x56, 0x45, 0x52, 0x53, 0x49, 0x4F, 0x00, 0x0C, 0xFF, 0xFE, 0x00, 0x16}));
  back->Release();
  tokens->Release();
}

TEST(VQzTokens, ReadingBlobs) {
  struct Case {
    std::vector<uint8_t> blob;
    sWORD result;
    sLONG lines;
    sWORD version;
  } cases[] = {
      {Bytes({0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0C, 0x00, 0x00}), -1, 0, 12},  // 9 bytes
      {Bytes({0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0C, 0x00, 0x00, 0x00}), 0, 0, 12},
      // A positive count reads as a negative one.
      {Bytes({0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0C, 0x00, 0x01, 0x00, 0x02, 0x00, 8, 0}),
       0, 1, 12},
      // No marker: version 0.
      {Bytes({1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF, 0x02, 0x00, 8, 0}), 0, 1, 0},
      // A line that runs past the end, a line of size 0, a count larger than the lines.
      {Bytes({0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0C, 0x00, 0xFF, 0xFF, 0x09, 0x00, 8, 0}),
       -1, 0, 12},
      {Bytes({0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0C, 0x00, 0xFF, 0xFF, 0x00, 0x00}), -1, 0, 12},
      {Bytes({0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 0x0C, 0x00, 0xFD, 0xFF, 0x02, 0x00, 8, 0}),
       -1, 0, 12},
  };
  for (const Case& c : cases) {
    sWORD result = 99;
    VQzTokens* tokens = NewTokensFromBlob(c.blob.data(), c.blob.size(), &result);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(result, c.result) << c.blob.size();
    EXPECT_EQ(tokens->CountLines(), c.lines) << c.blob.size();
    if (c.result == 0) {
      EXPECT_EQ(tokens->GetVersion(), c.version);
    }
    tokens->Release();
  }
  sWORD result = 0;
  EXPECT_EQ(NewTokensFromBlob(nullptr, 12, &result), nullptr);
  EXPECT_EQ(result, -1);
}

TEST(VQzTokenIterator, WalksAndRepositions) {
  Handle line = HandleOf(Line(Bytes({16, 0, 1, 0, 12, 0, 5, 0})));  // If, command 12, ")"
  VQzTokenIterator it(line);
  std::vector<std::pair<int, int>> seen;
  for (; it.HasToken(); it.Next()) seen.emplace_back(it.GetToken()[0], it.GetPosition());
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{16, 0}, {1, 2}, {5, 6}}));
  it.SetPosition(2);
  ASSERT_TRUE(it.HasToken());
  EXPECT_EQ(it.GetToken()[0], kTokenCommand);
  EXPECT_EQ(it.GetNextPosition(), 6);
  VQzTokenIterator none(nullptr);
  EXPECT_FALSE(none.HasToken());
  DisposeHandleChecked(line);
}
