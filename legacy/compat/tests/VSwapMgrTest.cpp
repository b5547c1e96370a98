#include "legacy/compat/VSwapMgr.h"
#include "legacy/compat/ResourceSwapping.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One line: a command call 0x0102, a longint constant 0x11223344, a field reference with one
// level, and a name token "ab" that has no numbers in it. Little-endian, as written here.
std::vector<uint8_t> LittleEndianBlob() {
  std::vector<uint8_t> tokens = {
      1,    0, 0x02, 0x01,                          // command 0x0102
      2,    0, 9,    0,    0x44, 0x33, 0x22, 0x11,  // longint constant
      3,    0, 5,    0,    7,    0,    1,    0,    9, 0,  // field 5 of table 7, one level: 9
      26,   0, 2,    'a',  'b',  0,                 // local variable "ab"
  };
  std::vector<uint8_t> blob = {0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 12, 0, 0xFF, 0xFF};  // markers, 12, -1
  uint16_t size = uint16_t(tokens.size() + 18);
  blob.push_back(uint8_t(size));
  blob.push_back(uint8_t(size >> 8));
  std::vector<uint8_t> header = {0, 0, uint8_t(tokens.size()), 0, 0, 0, 0, 0, 0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 12, 0};
  blob.insert(blob.end(), header.begin(), header.end());
  blob.insert(blob.end(), tokens.begin(), tokens.end());
  blob.push_back(8);
  blob.push_back(0);
  return blob;
}

}  // namespace

TEST(VSwapMgr, TokenBlobSwapsEveryNumberAndNoText) {
  std::vector<uint8_t> blob = LittleEndianBlob();
  std::vector<uint8_t> swapped = blob;
  ASSERT_TRUE(SwapByTemplate(kSwapTemplateTokens, nexa::sLONG(swapped.size()), swapped.data()));
  const std::vector<uint8_t> expected = {
      0x56, 0x45, 0x52, 0x53, 0x49, 0x4F, 0, 12, 0xFF, 0xFF,  // marker, version, count
      0, 46,                                                  // line size 28 + 18
      0, 0, 0, 28, 0, 0, 0, 0, 0x56, 0x45, 0x52, 0x53, 0x49, 0x4F, 0, 12,
      1, 0, 0x01, 0x02,
      2, 0, 9, 0, 0x11, 0x22, 0x33, 0x44,
      3, 0, 0, 5, 0, 7, 0, 1, 0, 9,
      26, 0, 2, 'a', 'b', 0,
      8, 0,
  };
  EXPECT_EQ(swapped, expected);
  // The swapped blob's marker tells the direction: swapping again restores it.
  ASSERT_TRUE(SwapByTemplate(kSwapTemplateTokens, nexa::sLONG(swapped.size()), swapped.data()));
  EXPECT_EQ(swapped, blob);
}

TEST(VSwapMgr, TruncatedBlobsAreRefused) {
  std::vector<uint8_t> blob = LittleEndianBlob();
  nexa::sLONG end = 0;
  EXPECT_EQ(SwapLegacyStructure(kSwapTemplateTokens, blob.data(), 0, &end, nexa::sLONG(blob.size()) - 3),
            kSwapTemplateOverrun);
  blob = LittleEndianBlob();
  EXPECT_EQ(SwapLegacyStructure(kSwapTemplateTokens, blob.data(), 0, &end, nexa::sLONG(blob.size())), 0);
  EXPECT_EQ(end, nexa::sLONG(blob.size()));
  EXPECT_EQ(SwapLegacyStructure(0, blob.data(), 0, &end, 4), 0);   // no template: nothing
  EXPECT_EQ(SwapLegacyStructure(kSwapTemplateTokens, blob.data(), -1, &end, 4), 0);
}

// --- the template engine -----------------------------------------------------------------------

namespace {

class SwapTemplates : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    auto manager = std::make_unique<VSwapMgr>();
    ASSERT_EQ(manager->ParseTemplates(text), 0);
    VSwapMgr::Set(std::move(manager));
  }
  void TearDown() override { VSwapMgr::Set(nullptr); }
};

// Big-endian words 1..n.
std::vector<uint8_t> Words(int n) {
  std::vector<uint8_t> out;
  for (int i = 1; i <= n; ++i) out.push_back(0), out.push_back(uint8_t(i));
  return out;
}

}  // namespace

TEST_F(SwapTemplates, LimitStopsTheWalkBeforeAFieldThatDoesNotFit) {
  Load("Twelve 5\nWORD [6]\n.\nTail 6\nWORD [4]\nSTRFIX 4\n.\nOdd 7\nCHAR\nWORD [5]\n.\nEnd of File\n");
  struct Case {
    nexa::sLONG id, limit, size, result;
    std::vector<uint8_t> expected;  // of the first 12 bytes
  } cases[] = {
      // five words fit below 10: swapped; the sixth starts at the limit and stays
      {5, 10, 10, 0, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 6}},
      {5, 12, 12, 0, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}},
      // a 4-byte string starting at 8 ends at 12, beyond 10
      {6, 10, 12, kSwapTemplateOverrun, {1, 0, 2, 0, 3, 0, 4, 0, 0, 5, 0, 6}},
      // after one byte the words sit at 1, 3, 5, 7, 9: the one at 9 (limit - 1) is not written
      {7, 10, 11, kSwapTemplateOverrun, {0, 0, 1, 0, 2, 0, 3, 0, 4, 5, 0, 6}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = c.id == 7 ? std::vector<uint8_t>{0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6} : Words(6);
    nexa::sLONG size = -1;
    EXPECT_EQ(SwapLegacyStructure(c.id, data.data(), 1, &size, c.limit), c.result) << c.id;
    EXPECT_EQ(size, c.size) << c.id;
    EXPECT_EQ(data, c.expected) << c.id;
    EXPECT_EQ(GetSwapOverrunFlag(), c.result != 0);
  }
}

TEST_F(SwapTemplates, CountsAndSelectorsAreReadInTheDirectionOfTheWalk) {
  Load("Pair 3\nWORD\nWORD\n.\n"
       "List 8\nWORD [3] count\nTABVAR count Pair\n.\n"
       "Variant 9\nWORD kind\nSWITCH kind\nCASE 1\nLONG\nENDCASE\nCASE 2\nWORD [2]\nENDCASE\nENDSWITCH\nWORD\n.\n"
       "End of File\n");
  // reading: the third word 00 02 is 2 after swapping: two pairs follow
  std::vector<uint8_t> list = {0, 9, 0, 9, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5};
  nexa::sLONG size = 0;
  ASSERT_EQ(SwapLegacyStructure(8, list.data(), 1, &size, nexa::sLONG(list.size())), 0);
  EXPECT_EQ(size, 14);
  EXPECT_EQ(list, (std::vector<uint8_t>{9, 0, 9, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 5}));
  // writing: the same count in native order is read before swapping
  std::vector<uint8_t> native = {9, 0, 9, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0};
  ASSERT_EQ(SwapLegacyStructureToBigEndian(8, native.data(), 0, &size, nexa::sLONG(native.size())), 0);
  EXPECT_EQ(size, 14);
  EXPECT_EQ(native, (std::vector<uint8_t>{0, 9, 0, 9, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 5, 0}));

  struct Case {
    std::vector<uint8_t> data, expected;
    nexa::sLONG size;
  } variants[] = {
      {{0, 1, 1, 2, 3, 4, 0, 7}, {1, 0, 4, 3, 2, 1, 7, 0}, 8},
      {{0, 2, 1, 2, 3, 4, 0, 7}, {2, 0, 2, 1, 4, 3, 7, 0}, 8},
      // no case matches: the variant consumes nothing and the last word follows the selector
      {{0, 5, 1, 2, 3, 4, 0, 7}, {5, 0, 2, 1, 3, 4, 0, 7}, 4},
  };
  for (Case& c : variants) {
    ASSERT_EQ(SwapLegacyStructure(9, c.data.data(), 1, &size, 8), 0);
    EXPECT_EQ(c.data, c.expected);
    EXPECT_EQ(size, c.size);
  }
}

TEST_F(SwapTemplates, UnknownTemplatesAndTheNoSwapFlagDoNothing) {
  Load("One 4\nWORD\n.\nEnd of File\n");
  std::vector<uint8_t> data = {1, 2, 3, 4};
  for (nexa::sLONG id : {0, 3, 99}) EXPECT_EQ(SwapLegacyStructure(id, data.data(), 1, nullptr, 4), 0);
  EXPECT_EQ(SwapLegacyStructure(4, data.data(), -1, nullptr, 4), 0);
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4}));
  // without a limit the data is not walked at all
  EXPECT_EQ(SwapLegacyStructure(4, data.data(), 1, nullptr, -1), kSwapTemplateOverrun);
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(SwapTemplates, StringsArraysAndPaddingAdvanceByTheirWidths) {
  Load("Elem 2\nWORD\n.\n"
       "Mixed 3\nSTRVAR\nTABFIX 2 Elem\nREAL\nLONG\n.\n"
       "Pad 4\nCHAR\nPADLONG\nWORD\n.\nEnd of File\n");
  std::vector<uint8_t> data = {2, 'a', 'b', 0, 1, 0, 2};
  data.resize(17, 0xEE);
  data.insert(data.end(), {1, 2, 3, 4});
  nexa::sLONG size = 0;
  ASSERT_EQ(SwapLegacyStructure(3, data.data(), 1, &size, nexa::sLONG(data.size())), 0);
  EXPECT_EQ(size, 21);
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 7), (std::vector<uint8_t>{2, 'a', 'b', 1, 0, 2, 0}));
  EXPECT_EQ(std::vector<uint8_t>(data.end() - 4, data.end()), (std::vector<uint8_t>{4, 3, 2, 1}));

  alignas(8) uint8_t buffer[16] = {};
  for (int start = 0; start < 4; ++start) {
    // CHAR takes one byte; PADLONG then skips as many bytes as the address is past a multiple
    // of 4 (1 at 1 mod 4, 3 at 3 mod 4: the stored layouts were written that way)
    ASSERT_EQ(SwapLegacyStructure(4, buffer + start, 1, &size, 12), 0);
    const int after = start + 1;
    EXPECT_EQ(size, 1 + after % 4 + 2) << start;
  }
}

TEST_F(SwapTemplates, TheAuthoredFileLoadsItsTemplates) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  ASSERT_NE(VSwapMgr::Get(), nullptr);
  const VSwapTemplateNode* header = VSwapMgr::Get()->GetTemplate(31);
  ASSERT_NE(header, nullptr);
  std::vector<uint8_t> record = {0, 1, 0, 2, 0, 3, 'x', 'y', 0, 4, 0, 5, 0, 6, 0, 7};
  nexa::sLONG size = 0;
  ASSERT_EQ(SwapLegacyStructure(31, record.data(), 1, &size, 16), 0);
  EXPECT_EQ(size, 16);
  EXPECT_EQ(record, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 'x', 'y', 4, 0, 5, 0, 6, 0, 7, 0}));
  EXPECT_EQ(LoadByteSwapTemplates("/no/such/ByteSwap.txt"), -43);
}

TEST_F(SwapTemplates, TheAuthoredBundleTemplateWalksAsTheBundleSwapper) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  const std::vector<uint8_t> stored = {0, 2, 0, 0, 0, 1, 0, 2, 0x3A, 0xB2, 0, 0, 0, 4, 0, 5, 0, 6};
  std::vector<uint8_t> byTemplate = stored, byHand = stored;
  SwapTemplateResource(1, FourCharCode("QBNX"), nexa::sLONG(byTemplate.size()), byTemplate.data());
  SwapBundleResource(byHand.data(), nexa::sLONG(byHand.size()), true);
  EXPECT_EQ(byTemplate, byHand);
  EXPECT_EQ(byTemplate[8], 0xB2);  // the command list's id in native order
  SwapTemplateResource(0, FourCharCode("QBNX"), nexa::sLONG(byTemplate.size()), byTemplate.data());
  EXPECT_EQ(byTemplate, stored);
  // A count beyond the bytes: the walk ends at the resource's end and nothing past it is read.
  std::vector<uint8_t> truncated = {0, 9, 0, 0, 0, 1, 0, 2, 0, 3, 0xEE};
  nexa::sLONG size = 0;
  EXPECT_EQ(SwapLegacyStructure(53, truncated.data(), 1, &size, 10), 0);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(truncated, (std::vector<uint8_t>{9, 0, 1, 0, 0, 0, 2, 0, 3, 0, 0xEE}));
}
