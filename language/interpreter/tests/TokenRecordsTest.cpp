#include "language/interpreter/TokenRecords.h"

#include <gtest/gtest.h>

#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/tests/TestBytes.h"
#include "platform/vuzorere/MacMemory.h"

using namespace nexa;

namespace {

std::string Text(const uint8_t* pstring) {
  VString text;
  TokenStringToText(pstring, text);
  return text.ToUTF8();
}

// A serialised method of one line of format 13 holding the given tokens.
std::vector<uint8_t> Version13Blob(const std::vector<uint8_t>& tokens) {
  std::vector<uint8_t> line = Line(tokens);
  line.resize(16 + tokens.size());
  line[14] = 13;
  std::vector<uint8_t> blob = Bytes({0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 13, 0, 0xFF, 0xFF});
  const uint16_t size = uint16_t(line.size() + 2);
  blob.push_back(uint8_t(size & 0xFF));
  blob.push_back(uint8_t(size >> 8));
  blob.insert(blob.end(), line.begin(), line.end());
  blob.push_back(8);
  blob.push_back(0);
  return blob;
}

}  // namespace

TEST(ReadFormulaToken, DecodesEveryKindOfOperand) {
  VQzFormulaBuilder builder;
  builder.AppendCommand(12);
  builder.AppendOperator(6);
  builder.AppendReal(2.5);
  builder.AppendString(VString("caf\xC3\xA9"));
  builder.AppendToken(Bytes({3, 0, 4, 0, 2, 0, 1, 0, 7, 0}).data());
  builder.AppendToken(Bytes({26, 0, 3, 'a', 'b', 'c'}).data());
  builder.AppendToken(Bytes({35, 0, 1, 'g', 0, 0}).data());
  builder.AppendComment(VString("note"));
  builder.AppendToken(Bytes({2, 0, 4, 0, 31, 0, 12, 0, 0xD0, 0x07}).data());   // 31.12.2000
  builder.AppendToken(Bytes({2, 0, 25, 0, 1, 0, 0, 0, 2, 0, 0, 0}).data());   // 2^33 + 1
  builder.AppendToken(Bytes({13, 0, 0xFF, 0xFF}).data());
  builder.AppendSimpleToken(kTokenIf);
  Handle line = builder.NewTokenHandle();
  ASSERT_TRUE(line);

  FormulaToken t;
  sWORD position = 0;
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.kind, kTokenCommand);
  EXPECT_EQ(t.number, 12);
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.operatorCode, 6);
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.constant.type, VT_REAL);
  EXPECT_EQ(t.constant.u.real, 2.5);
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.constant.type, VT_STRING);
  EXPECT_EQ(Text(t.constant.u.string), "caf\xC3\xA9");
  EXPECT_EQ(t.constant.u.string[0], 4);  // one legacy byte for the accented letter
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.kind, kTokenField);
  EXPECT_EQ(t.field, 4);
  EXPECT_EQ(t.table, 2);
  ASSERT_EQ(t.levelCount, 1);
  EXPECT_EQ(t.levels[0], 7);
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.scope, 0);
  EXPECT_EQ(t.elementIndex, -1);
  EXPECT_EQ(Text(t.name), "abc");
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.scope, 2);
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.kind, kTokenComment);
  EXPECT_EQ(Text(t.text), "note");
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.constant.type, VT_DATE);
  EXPECT_EQ(t.constant.u.date.day, 31);
  EXPECT_EQ(t.constant.u.date.year, 2000);
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.constant.type, VT_LONG8);
  EXPECT_EQ(t.constant.u.long8, (sLONG8(2) << 32) + 1);
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.number, -1);
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.kind, kTokenIf);
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.kind, kTokenEndOfLine);
  DisposeHandleChecked(line);
}

TEST(ReadPluginToken, CutsCopiesButNeverTheWalk) {
  // A process variable of 20 characters, a field with 7 levels, a named constant, a command.
  std::vector<uint8_t> tokens = {9, 0, 20};
  for (int i = 0; i < 20; ++i) tokens.push_back(uint8_t('a' + i));
  tokens.push_back(0);
  for (int b : {3, 0, 1, 0, 2, 0, 7, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0}) tokens.push_back(uint8_t(b));
  for (int b : {36, 0, 3, 80, 105, 0, 1, 0, 16, 0}) tokens.push_back(uint8_t(b));
  Handle line = HandleOf(Line(tokens));

  PluginTokenRecord r;
  sWORD position = 0;
  ReadPluginToken(line, &r, &position);
  EXPECT_EQ(r.bytes[0], kTokenProcessVariable);
  EXPECT_EQ(r.bytes[2], 11);  // the copy of 14 bytes holds 11 characters
  EXPECT_EQ(position, 24);    // but the walk moves past all 20
  ReadPluginToken(line, &r, &position);
  EXPECT_EQ(r.bytes[0], kTokenField);
  EXPECT_EQ(r.bytes[6], 5);  // the level count is capped at 5
  EXPECT_EQ(r.bytes[8 + 2 * 5], 0);
  EXPECT_EQ(position, 24 + 22);
  ReadPluginToken(line, &r, &position);
  EXPECT_EQ(r.bytes[0], kTokenEndOfLine);  // a named constant reads as the end
  EXPECT_EQ(position, 24 + 22 + 6);
  ReadPluginToken(line, &r, &position);
  EXPECT_EQ(r.bytes[0], kTokenCommand);
  EXPECT_EQ(r.bytes[2], 16);
  ReadPluginToken(line, &r, &position);
  EXPECT_EQ(r.bytes[0], kTokenEndOfLine);
  DisposeHandleChecked(line);
}

TEST(NewTokensFromBlob, Version13StringsBecomeLegacyBytes) {
  // A local variable named "né" (3 UTF-8 bytes) and a string constant "été" (5 bytes).
  const std::vector<uint8_t> blob = Version13Blob(
      Bytes({26, 0, 3, 'n', 0xC3, 0xA9, 2, 0, 0, 0, 5, 0xC3, 0xA9, 't', 0xC3, 0xA9, 6, 0}));
  sWORD result = 1;
  VQzTokens* tokens = NewTokensFromBlob(blob.data(), blob.size(), &result);
  ASSERT_TRUE(tokens);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(tokens->GetVersion(), 13);
  Handle line = tokens->GetLine(1);
  // Both strings shrink: the name from 3 to 2 bytes (same padded size), the text from 5 to 3.
  EXPECT_EQ(GetTokenDataLength(reinterpret_cast<const uint8_t*>(*line), 100), 16);
  FormulaToken t;
  sWORD position = 0;
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(Text(t.name), "n\xC3\xA9");
  EXPECT_EQ(t.name[0], 2);
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(Text(t.constant.u.string), "\xC3\xA9t\xC3\xA9");
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.kind, kTokenSeparator);
  ReadFormulaToken(line, &t, &position);
  EXPECT_EQ(t.kind, kTokenEndOfLine);
  tokens->Release();

  // Bytes that are not UTF-8 are left as they are.
  const std::vector<uint8_t> raw = Version13Blob(Bytes({26, 0, 2, 0xE9, 0xE9, 0}));
  tokens = NewTokensFromBlob(raw.data(), raw.size(), &result);
  ASSERT_TRUE(tokens);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(*tokens->GetLine(1))[19], 0xE9);
  tokens->Release();
}

TEST(NewTokensFromBlob, OutOfMemory) {
  VQzTokens* source = NewEmptyTokens();
  VQzFormulaBuilder builder;
  for (int i = 0; i < 200; ++i) builder.AppendCommand(1);
  for (int i = 0; i < 50; ++i) source->AppendLine(builder.NewTokenHandle());
  std::vector<uint8_t> blob;
  ASSERT_TRUE(source->Serialize(blob));
  source->Release();
  sWORD result = 0;
  {
    vuzorere::StZoneLimit limit(4000);
    VQzTokens* tokens = NewTokensFromBlob(blob.data(), blob.size(), &result);
    EXPECT_EQ(result, -108);
    EXPECT_EQ(GetLastMemoryError(), -108);
    if (tokens) {
      EXPECT_EQ(tokens->CountLines(), 0);
      tokens->Release();
    }
  }
  VQzTokens* tokens = NewTokensFromBlob(blob.data(), blob.size(), &result);
  ASSERT_TRUE(tokens);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(tokens->CountLines(), 50);
  tokens->Release();
}

TEST(VQzTokens, LinesAreOwnedAndReplaced) {
  VQzTokens* tokens = NewEmptyTokens();
  for (int i = 0; i < 250; ++i) ASSERT_TRUE(tokens->AppendLine(NewEmptyTokenLine()));
  EXPECT_EQ(tokens->CountLines(), 250);
  Handle line = tokens->GetLine(3);
  EXPECT_TRUE(tokens->ReplaceLine(3, line));  // the same handle stays
  EXPECT_EQ(tokens->GetLine(3), line);
  EXPECT_TRUE(tokens->ReplaceLine(3, NewEmptyTokenLine()));
  Handle extra = NewEmptyTokenLine();
  EXPECT_FALSE(tokens->ReplaceLine(0, extra));  // not taken
  DisposeHandleChecked(extra);
  EXPECT_FALSE(tokens->ReplaceLine(251, nullptr));
  EXPECT_EQ(tokens->GetLine(251), nullptr);
  tokens->Release();
}
