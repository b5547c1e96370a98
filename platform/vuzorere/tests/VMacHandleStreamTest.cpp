#include "platform/vuzorere/VMacHandleStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

using namespace nexa;

namespace {

std::string Bytes(vuzorere::Handle h) { return std::string(*h, size_t(vuzorere::GetHandleSize(h))); }

vuzorere::Handle HandleOf(const std::string& bytes) {
  vuzorere::Handle h = vuzorere::NewHandle(vuzorere::Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

}  // namespace

TEST(VMacHandleStream, WritesANewHandleInEitherByteOrderAndHandsItOver) {
  const bool little = std::endian::native == std::endian::little;
  struct Case {
    bool swap;
    std::string expected;
  } cases[] = {
      {false, little ? std::string("\x02\x00\x78\x56\x34\x12", 6) : std::string("\x00\x02\x12\x34\x56\x78", 6)},
      {true, little ? std::string("\x00\x02\x12\x34\x56\x78", 6) : std::string("\x02\x00\x78\x56\x34\x12", 6)},
  };
  for (const Case& c : cases) {
    vuzorere::Handle h = nullptr;
    {
      VMacHandleStream stream;
      stream.SetNeedSwap(c.swap);
      ASSERT_EQ(stream.OpenWriting(), VE_OK);
      stream.PutWord(2);
      stream.PutLong(0x12345678);
      ASSERT_EQ(stream.CloseWriting(true), VE_OK);
      h = stream.StealHandle();
      EXPECT_EQ(stream.GetHandle(), nullptr);
    }  // the stream no longer owns the handle: it survives the stream
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h), c.expected) << c.swap;
    vuzorere::DisposeHandle(h);
  }
}

TEST(VMacHandleStream, ReadsAGivenHandleThatTheCallerKeeps) {
  vuzorere::Handle h = HandleOf(std::string("\x00\x02\xAB", 3));
  {
    VMacHandleStream stream(h);
    stream.SetBigEndian();
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    EXPECT_EQ(stream.GetWord(), 2);
    sLONG rest = 0;
    EXPECT_EQ(stream.GetLong(rest), VE_STREAM_EOF);  // one byte left: no leftover in the value
    EXPECT_EQ(rest, 0);
  }
  EXPECT_EQ(vuzorere::GetHandleSize(h), 3);
  vuzorere::DisposeHandle(h);
  EXPECT_EQ(vuzorere::MemError(), vuzorere::noErr);
}

TEST(VMacHandleStream, GrowsBeyondItsFirstBlockAndZeroFillsGaps) {
  VMacHandleStream stream;
  ASSERT_EQ(stream.OpenWriting(), VE_OK);
  std::string big(5000, 'x');
  ASSERT_EQ(stream.PutData(big.data(), big.size()), VE_OK);
  ASSERT_EQ(stream.SetPos(5010), VE_OK);
  ASSERT_EQ(stream.PutByte(7), VE_OK);
  ASSERT_EQ(stream.CloseWriting(true), VE_OK);
  vuzorere::Handle h = stream.StealHandle();
  std::string bytes = Bytes(h);
  ASSERT_EQ(bytes.size(), 5011u);
  EXPECT_EQ(bytes.substr(0, 5000), big);
  EXPECT_EQ(bytes.substr(5000, 10), std::string(10, '\0'));
  EXPECT_EQ(bytes[5010], 7);
  vuzorere::DisposeHandle(h);
}

TEST(VMacHandleStream, AFullZoneIsAWriteErrorNotACrash) {
  VMacHandleStream stream;
  ASSERT_EQ(stream.OpenWriting(), VE_OK);
  vuzorere::StZoneLimit limit(1024);
  std::string big(8192, 'y');
  EXPECT_EQ(stream.PutData(big.data(), big.size()), VE_MEMORY_FULL);
  EXPECT_EQ(stream.PutWord(1), VE_MEMORY_FULL);  // the error sticks
}
