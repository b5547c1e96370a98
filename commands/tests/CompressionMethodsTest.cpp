#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "maintenance/archive/ARCompression.h"
#include "maintenance/archive/LZ3ACompression.h"
#include "commands/tests/RandomBytes.h"
#include "forms/RotatingXorChecksum.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Prose-like data with repeats near and far, and a long run.
Bytes MixedBytes(size_t count) {
  static const char* words[] = {"invoice ", "customer ", "total ", "Paris ", "Berlin ", "the ", "and ", "of "};
  std::mt19937 generator(7);
  Bytes bytes;
  while (bytes.size() < count) {
    if (generator() % 50 == 0) bytes.insert(bytes.end(), 300, uint8_t('-'));
    const char* word = words[generator() % 8];
    bytes.insert(bytes.end(), word, word + std::strlen(word));
    if (generator() % 7 == 0) bytes.push_back(uint8_t(generator()));
  }
  bytes.resize(count);
  return bytes;
}

Bytes LZ3ACompress(const Bytes& source) {
  Bytes out(source.size() + kLZ3AOutputSlack);
  nexa::sLONG length = LZ3ACompressBlock(source.data(), nexa::sLONG(source.size()), out.data());
  EXPECT_GE(length, kLZ3AFlagBytes);
  out.resize(size_t(std::max(length, 0)));
  return out;
}

Bytes LZ3AExpand(const Bytes& stream, size_t capacity) {
  Bytes out(capacity);
  nexa::sLONG length = LZ3AExpandBlock(stream.data(), nexa::sLONG(stream.size()), out.data(), nexa::sLONG(capacity));
  if (length < 0) return Bytes{0xEE};  // a marker no test expects
  out.resize(size_t(length));
  return out;
}

Bytes ARCompress(const Bytes& source) {
  Bytes out(source.size() * 2);
  nexa::sLONG length = ARCompressBlock(source.data(), nexa::sLONG(source.size()), out.data());
  EXPECT_GT(length, 0);
  out.resize(size_t(std::max(length, 0)));
  return out;
}

Bytes ARExpand(const Bytes& stream, size_t expected) {
  Bytes out(expected);
  nexa::sLONG length = ARExpandBlock(stream.data(), nexa::sLONG(stream.size()), out.data(), nexa::sLONG(expected));
  out.resize(size_t(std::max(length, 0)));
  return out;
}

struct Sample {
  const char* name;
  Bytes bytes;
};

std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  samples.push_back({"one byte", Bytes{42}});
  samples.push_back({"seventeen", TextBytes("abcabcabcabcabcab")});
  samples.push_back({"eighteen", TextBytes("abcabcabcabcabcabc")});
  samples.push_back({"fixed string first", TextBytes("123456789012345678123456789012345678 and more text after it")});
  samples.push_back({"zeros 287", Bytes(287, 0)});
  samples.push_back({"zeros 288", Bytes(288, 0)});
  samples.push_back({"zeros 289", Bytes(289, 0)});
  samples.push_back({"run of 300", Bytes(300, 'a')});
  samples.push_back({"mixed 1000", MixedBytes(1000)});
  samples.push_back({"mixed 32000", MixedBytes(32000)});
  samples.push_back({"mixed 32768", MixedBytes(32768)});
  samples.push_back({"random 5000", RandomBytes(5000, 3)});
  Bytes half = MixedBytes(20000);
  Bytes noise = RandomBytes(12000, 9);
  half.insert(half.end(), noise.begin(), noise.end());
  samples.push_back({"text then noise", half});
  return samples;
}

TEST(CompressionMethods, BothMethodsExpandWhatTheyCompressed) {
  for (const Sample& sample : Samples()) {
    Bytes lz = LZ3ACompress(sample.bytes);
    EXPECT_EQ(LZ3AExpand(lz, sample.bytes.size()), sample.bytes) << "LZ3A " << sample.name;
    EXPECT_LE(lz.size(), sample.bytes.size() + kLZ3AFlagBytes) << "LZ3A " << sample.name;
    if (sample.bytes.size() >= 16) {
      Bytes ar = ARCompress(sample.bytes);
      EXPECT_EQ(ARExpand(ar, sample.bytes.size()), sample.bytes) << "AR " << sample.name;
    }
  }
}

TEST(CompressionMethods, RepetitiveDataShrinks) {
  Bytes text = MixedBytes(32000);
  EXPECT_LT(LZ3ACompress(text).size(), text.size() / 2);
  EXPECT_LT(ARCompress(text).size(), text.size() / 3);
  // Runs use matches at distance value 0: a run of 30000 bytes is a handful of codes.
  EXPECT_LT(ARCompress(Bytes(30000, 'x')).size(), 100u);
}

TEST(CompressionMethods, LZ3AOfNothingIsItsFlagBytes) {
  Bytes out(kLZ3AOutputSlack);
  ASSERT_EQ(LZ3ACompressBlock(nullptr, 0, out.data()), 4);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(LZ3AExpand(Bytes{0, 0, 0, 0}, 10), Bytes{});
}

TEST(CompressionMethods, LZ3AOfRandomDataIsCopiedVerbatim) {
  for (size_t size : {5u, 100u, 1000u, 32000u}) {
    Bytes data = RandomBytes(size, unsigned(size));
    Bytes lz = LZ3ACompress(data);
    ASSERT_EQ(lz.size(), size + 4) << size;
    EXPECT_EQ(lz[0], 1);
    EXPECT_EQ(Bytes(lz.begin() + 4, lz.end()), data);
    EXPECT_EQ(LZ3AExpand(lz, size), data);
  }
}

TEST(CompressionMethods, LZ3ANamesTheFixedStringBeforeAnythingWasSeen) {
  Bytes data = TextBytes("1234567890123456781234567890123456781234567890");
  Bytes lz = LZ3ACompress(data);
  ASSERT_EQ(lz[0], 0);
  // The first item is a copy (control bit 0 set) of 18 bytes (length nibble 15).
  EXPECT_EQ(lz[4] & 1, 1);
  EXPECT_EQ(lz[6] & 15, 15);
  EXPECT_EQ(LZ3AExpand(lz, data.size()), data);
}

TEST(CompressionMethods, LZ3AExpanderReadsGroupsUpToTheEndOfItsInput) {
  // A full group of 16 literals and no further control word.
  Bytes full = {0, 0, 0, 0, 0x00, 0x00};
  for (uint8_t c = 'a'; c < 'a' + 16; ++c) full.push_back(c);
  EXPECT_EQ(LZ3AExpand(full, 100), TextBytes("abcdefghijklmnop"));
  // Three literals; the padding bits of the control word say "copy" but the input ends.
  EXPECT_EQ(LZ3AExpand(Bytes{0, 0, 0, 0, 0xF8, 0xFF, 'x', 'y', 'z'}, 100), TextBytes("xyz"));
}

TEST(CompressionMethods, LZ3AExpanderRefusesToWritePastItsDestination) {
  Bytes data = MixedBytes(2000);
  Bytes lz = LZ3ACompress(data);
  Bytes out(1000);
  EXPECT_LT(LZ3AExpandBlock(lz.data(), nexa::sLONG(lz.size()), out.data(), 1000), 0);
  Bytes copied = {1, 0, 0, 0, 'a', 'b', 'c'};
  EXPECT_LT(LZ3AExpandBlock(copied.data(), 7, out.data(), 2), 0);
  EXPECT_LT(LZ3AExpandBlock(copied.data(), 3, out.data(), 10), 0);
}

TEST(CompressionMethods, ARStopsAtTheExpectedLength) {
  Bytes data = MixedBytes(5000);
  Bytes ar = ARCompress(data);
  EXPECT_EQ(ARExpand(ar, 1234), Bytes(data.begin(), data.begin() + 1234));
}

TEST(CompressionMethods, ARNeedsRoomForTwiceTheSource) {
  // Four bytes cannot be coded in eight: the compressor says so instead of overrunning.
  Bytes out(8);
  EXPECT_EQ(ARCompressBlock("abcd", 4, out.data()), -108);
}

// A hand-made stream: one block of three symbols with single-symbol codes: the literal 'q'
// three times (no bits per symbol).
TEST(CompressionMethods, ARReadsSingleSymbolHeaders) {
  // 16 bits 3; 5 bits 0, 5 bits 0; 9 bits 0, 9 bits 'q' (113); 4 bits 0, 4 bits 0; 7 zero bits.
  std::string bits = "0000000000000011" "00000" "00000" "000000000" "001110001" "0000" "0000" "0000000";
  while (bits.size() % 8) bits += '0';
  Bytes stream;
  for (size_t i = 0; i < bits.size(); i += 8) stream.push_back(uint8_t(std::stoi(bits.substr(i, 8), nullptr, 2)));
  EXPECT_EQ(ARExpand(stream, 3), TextBytes("qqq"));
}

TEST(CompressionMethods, DamagedStreamsNeverReadOrWriteOutsideTheirBuffers) {
  Bytes data = MixedBytes(8000);
  Bytes ar = ARCompress(data);
  Bytes lz = LZ3ACompress(data);
  std::mt19937 generator(11);
  for (int round = 0; round < 200; ++round) {
    Bytes damagedAR = ar, damagedLZ = lz;
    damagedAR[generator() % damagedAR.size()] ^= uint8_t(1 + generator() % 255);
    damagedLZ[4 + generator() % (damagedLZ.size() - 4)] ^= uint8_t(1 + generator() % 255);
    Bytes cut(damagedAR.begin(), damagedAR.begin() + long(generator() % damagedAR.size()));
    EXPECT_LE(ARExpand(damagedAR, data.size()).size(), data.size());
    EXPECT_LE(ARExpand(cut, data.size()).size(), data.size());
    Bytes out = LZ3AExpand(damagedLZ, data.size());
    EXPECT_LE(out.size(), data.size());
  }
}

TEST(CompressionMethods, RotatingXorChecksum) {
  const uint8_t one[] = {0, 0, 0, 1};
  EXPECT_EQ(ComputeRotatingXorChecksum(one, 4), 2u);
  const uint8_t five[] = {1, 2, 3, 4, 5};
  // 0x01020304 rotated gives 0x02040608; XOR 5 and rotate: 0x04080C1A.
  EXPECT_EQ(ComputeRotatingXorChecksum(five, 5), 0x04080C1Au);
  EXPECT_EQ(ComputeRotatingXorChecksum(five, 0), 0u);
  const uint8_t high[] = {0x80, 0, 0, 0};
  EXPECT_EQ(ComputeRotatingXorChecksum(high, 4), 1u);
}

}  // namespace
