#include "language/values/HandleBufferIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "language/values/ByteSwap.h"
#include "platform/fundus/VString.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

std::vector<uint8_t> Data(const HandleBuffer& b) {
  return std::vector<uint8_t>(*b.handle, *b.handle + b.length);
}

}  // namespace

TEST(HandleBufferIO, IntegersFollowTheBufferByteOrder) {
  for (uint8_t swap : {0, 1}) {
    CBufferTemp temp(swap, 1);
    HandleBuffer* b = temp.GetBuffer();
    HandleBufferAppendWord(b, 0x0102);
    HandleBufferAppendLong(b, 0x03040506);
    HandleBufferAppendLongLong(b, 0x0D0E0F10, 0x090A0B0C);
    const uint8_t pstring[] = {2, 'o', 'k'};
    HandleBufferAppendPString(b, pstring);
    HandleBufferAppendCString(b, "");
    HandleBufferAppendUTF8(b, nexa::VString(u"\u00E9"));
    std::vector<uint8_t> expected =
        swap ? std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 2, 'o', 'k', 0xC3, 0xA9}
             : std::vector<uint8_t>{2, 1, 6, 5, 4, 3, 16, 15, 14, 13, 12, 11, 10, 9, 2, 'o', 'k', 0xC3, 0xA9};
    EXPECT_EQ(Data(*b), expected);

    Handle h = temp.Detach();
    EXPECT_EQ(GetHandleSizeOrZero(h), nexa::sLONG8(expected.size()));
    CReadBufferHandle reader(h, swap);
    HandleBuffer* r = reader.GetBuffer();
    sWORD err = 0;
    EXPECT_EQ(reader.ReadWord(), 0x0102);
    EXPECT_EQ(reader.ReadLong(), 0x03040506);
    EXPECT_EQ(HandleBufferReadLongLong(r, &err), 0x090A0B0C0D0E0F10LL);
    uint8_t p[256];
    EXPECT_EQ(HandleBufferReadPString(r, p), 0);
    EXPECT_EQ(std::memcmp(p, pstring, 3), 0);
    EXPECT_FALSE(reader.IsAtEnd());
    EXPECT_EQ(reader.Read(p, 2), 2);
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_EQ(reader.Read(p, 1), 0);
    EXPECT_EQ(r->error, -1);
    EXPECT_EQ(HandleBufferReadByte(r, &err), 0);
    EXPECT_EQ(err, -1);
    DisposeHandleChecked(h);
  }
}

TEST(HandleBufferIO, GrowsIn4096ByteStepsAndFailsForGood) {
  HandleBuffer b;
  InitHandleBuffer(&b, 0, 0);
  ASSERT_EQ(b.capacity, 4096);
  std::vector<uint8_t> chunk(5000, 7);
  EXPECT_EQ(HandleBufferAppend(&b, chunk.data(), 5000), 0);
  EXPECT_EQ(b.capacity, 12288);  // (4096 + 5000) rounded up
  EXPECT_EQ(HandleBufferGetLength(&b), 5000);
  {
    vuzorere::StZoneLimit limit(0);
    std::vector<uint8_t> more(20000, 8);
    EXPECT_EQ(HandleBufferAppend(&b, more.data(), 20000), vuzorere::memFullErr);
  }
  EXPECT_EQ(b.capacity, 12288);
  EXPECT_EQ(b.length, 5000);
  EXPECT_EQ(HandleBufferAppendByte(&b, 1), vuzorere::memFullErr);  // sticky
  EXPECT_EQ(b.length, 5000);
  EXPECT_FALSE(HandleBufferReserve(&b, 1));
  Handle h = FinishHandleBuffer(&b);
  EXPECT_EQ(GetHandleSizeOrZero(h), 5000);
  DisposeHandleBuffer(&b);
  EXPECT_EQ(b.handle, nullptr);
}

TEST(HandleBufferIO, ByteHelpers) {
  uint8_t hex[3];
  ByteToHexPString(10, hex);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(hex), 3), "\x02" "0A");
  uint8_t words[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ByteSwapWordsCount(words, 2);
  EXPECT_EQ(std::vector<uint8_t>(words, words + 8), (std::vector<uint8_t>{2, 1, 4, 3, 5, 6, 7, 8}));
  ByteSwapLongs(words, words + 8);
  EXPECT_EQ(std::vector<uint8_t>(words, words + 8), (std::vector<uint8_t>{3, 4, 1, 2, 8, 7, 6, 5}));
  EXPECT_EQ(SwapLongValue(words), 0x03040102u);
  EXPECT_EQ(words[0], 3);  // memory untouched
}
