// The archive layers byte for byte as laid out on disk, and what a reader makes of damage.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "maintenance/archive/ArchiveFormat.h"
#include "maintenance/archive/VCompressStream.h"
#include "maintenance/archive/VInterlacingStream.h"
#include "maintenance/archive/VRedundancyStream.h"
#include "platform/fundus/VChecksumMD5.h"
#include "platform/fundus/VPtrStream.h"

namespace {

using namespace nexa;
using Bytes = std::vector<uBYTE>;

Bytes Random(size_t n, unsigned seed = 7) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& c : b) c = uBYTE(gen());
  return b;
}

Bytes Text(size_t n) {
  static const char kWords[] = "the quick brown fox jumps over the lazy dog; ";
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uBYTE(kWords[i % (sizeof kWords - 1)]);
  return b;
}

Bytes Contents(const VPtrStream& s) {
  const uBYTE* p = static_cast<const uBYTE*>(s.GetDataPtr());
  return Bytes(p, p + s.GetDataSize());
}

Bytes LE(uLONG v) { return {uBYTE(v), uBYTE(v >> 8), uBYTE(v >> 16), uBYTE(v >> 24)}; }

Bytes MD5(const uBYTE* p, size_t n) {
  VChecksumMD5::Digest d{};
  VChecksumMD5::GetChecksumFromBytes(p, n, d);
  return Bytes(d.begin(), d.end());
}

void Append(Bytes& to, const Bytes& what) { to.insert(to.end(), what.begin(), what.end()); }

// Writes `data` through a layer made on a memory stream; answers what reached the memory.
template <class Make>
Bytes WriteThrough(const Bytes& data, Make make, std::vector<size_t> pieces = {}) {
  VPtrStream lower;
  auto layer = make(&lower);
  EXPECT_EQ(layer->OpenWriting(), VE_OK);
  size_t at = 0;
  for (size_t piece : pieces) {
    EXPECT_EQ(layer->PutData(data.data() + at, piece), VE_OK);
    at += piece;
  }
  if (at < data.size()) {
    EXPECT_EQ(layer->PutData(data.data() + at, data.size() - at), VE_OK);
  }
  EXPECT_EQ(layer->CloseWriting(), VE_OK);
  return Contents(lower);
}

// Reads everything a layer made on `stored` delivers; the error of the read.
template <class Make>
VError ReadThrough(const Bytes& stored, Make make, Bytes& out, size_t chunk = 5000) {
  VPtrStream lower;
  void* copy = VMemory::Malloc(stored.size() ? stored.size() : 1);
  if (!stored.empty()) std::memcpy(copy, stored.data(), stored.size());
  lower.SetDataPtr(copy, stored.size());
  auto layer = make(&lower);
  if (VError err = layer->OpenReading(); err != VE_OK) return err;
  out.clear();
  Bytes buffer(chunk);
  for (;;) {
    VSize got = 0;
    VError err = layer->GetData(buffer.data(), chunk, &got);
    out.insert(out.end(), buffer.begin(), buffer.begin() + long(got));
    if (err == VE_STREAM_EOF) return VE_OK;
    if (err != VE_OK) return err;
  }
}

auto Compress(sLONG method) {
  return [method](VStream* lower) { return std::make_unique<VCompressStream>(lower, method, true); };
}
auto Redundancy(sLONG n) {
  return [n](VStream* lower) { return std::make_unique<VRedundancyStream>(lower, n); };
}
auto Interlacing(sLONG k) {
  return [k](VStream* lower) { return std::make_unique<VInterlacingStream>(lower, k); };
}

// --- compression -------------------------------------------------------------------------------

TEST(CompressStreamTest, IncompressibleBlockIsStoredWithBothDigestsOfItsBytes) {
  Bytes data = Random(100);
  Bytes expected = {0x70, 0x6D, 0x6F, 0x43, 0x01, 0x00, 0x00, 0x00};
  Append(expected, LE(100));
  Append(expected, LE(100));
  Append(expected, MD5(data.data(), 100));
  Append(expected, MD5(data.data(), 100));
  Append(expected, data);
  EXPECT_EQ(WriteThrough(data, Compress(1)), expected);
}

TEST(CompressStreamTest, CompressedBlockCarriesSizesAndDigestsAndReadsBack) {
  for (sLONG method : {1, 2}) {
    SCOPED_TRACE(method);
    Bytes data = Text(32768);
    Bytes stored = WriteThrough(data, Compress(method));
    ASSERT_GT(stored.size(), 48u);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 8), (Bytes{0x70, 0x6D, 0x6F, 0x43, uBYTE(method), 0, 0, 0}));
    uLONG s = archive::GetLE32(&stored[8]);
    EXPECT_EQ(archive::GetLE32(&stored[12]), 32768u);
    EXPECT_LT(s, 32768u);
    EXPECT_EQ(stored.size(), 48 + s);
    EXPECT_EQ(Bytes(stored.begin() + 16, stored.begin() + 32), MD5(data.data(), data.size()));
    EXPECT_EQ(Bytes(stored.begin() + 32, stored.begin() + 48), MD5(&stored[48], s));
    Bytes back;
    EXPECT_EQ(ReadThrough(stored, Compress(method), back), VE_OK);
    EXPECT_EQ(back, data);
  }
}

TEST(CompressStreamTest, BlocksEndAtFullSizeWithoutAnEmptyOne) {
  // Writes in odd pieces: the block boundaries depend only on the byte count.
  Bytes data = Text(2 * 32768);
  Bytes stored = WriteThrough(data, Compress(1), {1, 40000, 3});
  size_t first = 48 + archive::GetLE32(&stored[8]);
  size_t second = 48 + archive::GetLE32(&stored[first + 8]);
  EXPECT_EQ(first + second, stored.size());
  EXPECT_TRUE(WriteThrough(Bytes(), Compress(2)).empty());
}

TEST(CompressStreamTest, ReadsAcrossBlocksAndAcceptsTheSwappedTag) {
  Bytes data = Text(80000);
  Append(data, Random(3000));
  Bytes stored = WriteThrough(data, Compress(1));
  std::swap(stored[0], stored[3]);  // 43 6F 6D 70
  std::swap(stored[1], stored[2]);
  for (size_t chunk : {size_t(7), size_t(70000)}) {
    Bytes back;
    EXPECT_EQ(ReadThrough(stored, Compress(1), back, chunk), VE_OK);
    EXPECT_EQ(back, data);
  }
}

TEST(CompressStreamTest, DamageToACompressedBlockIsFound) {
  Bytes data = Text(30000);
  Bytes stored = WriteThrough(data, Compress(2));
  struct Case {
    const char* what;
    size_t offset;
  };
  for (Case c : {Case{"tag", 1}, Case{"first digest", 20}, Case{"second digest", 40}, Case{"stored byte", 60},
                 Case{"last stored byte", stored.size() - 1}, Case{"uncompressed size", 13}}) {
    SCOPED_TRACE(c.what);
    Bytes bad = stored;
    bad[c.offset] ^= 0x10;
    Bytes back;
    EXPECT_EQ(ReadThrough(bad, Compress(2), back), archive::kErrDamaged);
  }
}

TEST(CompressStreamTest, DamageToAStoredBlockIsFound) {
  Bytes data = Random(3000);
  Bytes stored = WriteThrough(data, Compress(1));
  ASSERT_EQ(archive::GetLE32(&stored[8]), archive::GetLE32(&stored[12]));  // kept as it was: S = U
  for (size_t offset : {size_t(48), size_t(1000), stored.size() - 1, size_t(20), size_t(40)}) {
    Bytes bad = stored;
    bad[offset] ^= 0x01;
    Bytes back;
    EXPECT_EQ(ReadThrough(bad, Compress(1), back), archive::kErrDamaged) << offset;
  }
}

TEST(CompressStreamTest, SizesBeyondTheBuffersAreRefused) {
  Bytes stored = WriteThrough(Text(1000), Compress(1));
  for (uLONG8 field : {8, 12}) {
    Bytes bad = stored;
    std::memcpy(&bad[field], LE(70000).data(), 4);
    Bytes back;
    EXPECT_EQ(ReadThrough(bad, Compress(1), back), archive::kErrDamaged);
  }
}

TEST(CompressStreamTest, OtherMethodsAndPositionsAreRefused) {
  VPtrStream lower;
  VCompressStream bad(&lower, 3, true);
  EXPECT_EQ(bad.OpenWriting(), archive::kErrUnsupported);
  VCompressStream good(&lower, 1, true);
  ASSERT_EQ(good.OpenWriting(), VE_OK);
  EXPECT_EQ(good.SetPos(4), archive::kErrUnsupported);
}

// --- redundancy --------------------------------------------------------------------------------

TEST(RedundancyStreamTest, OneByteWithOneBlockPerGroup) {
  Bytes stored = WriteThrough(Bytes{0xAB}, Redundancy(1));
  ASSERT_EQ(stored.size(), 4100u);
  Bytes block = {0x32, 0x42, 0x43, 0x53, 0x01, 0x00, 0x00, 0x00, 0xAB};
  block.resize(8 + 2024, 0);
  Bytes tail = block;  // payload then the fill count
  tail.erase(tail.begin(), tail.begin() + 8);
  Append(tail, LE(1));
  Append(block, MD5(tail.data(), tail.size()));
  Bytes expected = {0x59, 0x43, 0x44, 0x52};
  Append(expected, block);
  Append(expected, block);  // the parity of one block is the block
  EXPECT_EQ(stored, expected);
}

TEST(RedundancyStreamTest, GroupsArePaddedAndReadBack) {
  struct Case {
    size_t bytes;
    sLONG n;
    size_t groups;
  };
  for (Case c : {Case{1, 8, 1}, Case{2024 * 8, 8, 1}, Case{2024 * 9, 8, 2}, Case{2024 * 3 + 17, 2, 2}, Case{0, 4, 0}}) {
    SCOPED_TRACE(c.bytes);
    Bytes data = Random(c.bytes);
    Bytes stored = WriteThrough(data, Redundancy(c.n));
    EXPECT_EQ(stored.size(), c.groups * size_t(VRedundancyStream::GroupSize(c.n)));
    Bytes back;
    EXPECT_EQ(ReadThrough(stored, Redundancy(c.n), back), VE_OK);
    EXPECT_EQ(back, data);
  }
}

TEST(RedundancyStreamTest, AnyByteOfOneDataBlockPerGroupIsRebuilt) {
  constexpr sLONG kN = 4;
  Bytes data = Random(2024 * 10 + 99);  // three groups
  Bytes stored = WriteThrough(data, Redundancy(kN));
  const size_t group = size_t(VRedundancyStream::GroupSize(kN));
  for (size_t offset = 0; offset < 2048; offset += (offset < 40 || offset > 2000) ? 1 : 37) {
    Bytes bad = stored;
    bad[4 + 2048 * 1 + offset] ^= 0x5A;              // block 1 of group 0
    bad[group + 4 + 2048 * 3 + offset] ^= 0xFF;      // block 3 of group 1
    bad[2 * group + 4 + 2048 * kN + offset] ^= 0x01; // the parity of group 2
    Bytes back;
    ASSERT_EQ(ReadThrough(bad, Redundancy(kN), back), VE_OK) << offset;
    ASSERT_EQ(back, data) << offset;
  }
}

TEST(RedundancyStreamTest, TwoDamagedBlocksOfOneGroupFail) {
  Bytes data = Random(2024 * 8);
  Bytes stored = WriteThrough(data, Redundancy(8));
  stored[4 + 100] ^= 1;
  stored[4 + 2048 * 5 + 100] ^= 1;
  Bytes back;
  EXPECT_EQ(ReadThrough(stored, Redundancy(8), back), archive::kErrDamaged);
}

TEST(RedundancyStreamTest, OlderBlocksReadWithTheirDigestRule) {
  // One group of N = 1 in the older kind: counter and fill count in 16 bits each.
  Bytes payload = Random(2024, 3);
  Bytes block = {0x4B, 0x42, 0x43, 0x53, 0x01, 0x00, 0x0A, 0x00};
  Append(block, payload);
  Bytes tail = payload;
  Append(tail, Bytes{0x01, 0x00, 0x0A, 0x00});
  Append(block, MD5(tail.data(), tail.size()));
  Bytes stored = {0x59, 0x43, 0x44, 0x52};
  Append(stored, block);
  Append(stored, block);
  Bytes back;
  EXPECT_EQ(ReadThrough(stored, Redundancy(1), back), VE_OK);
  EXPECT_EQ(back, Bytes(payload.begin(), payload.begin() + 10));
}

TEST(RedundancyStreamTest, TruncatedArchiveEndsWithAnError) {
  Bytes stored = WriteThrough(Random(5000), Redundancy(2));
  ASSERT_GT(stored.size(), 10u);
  stored.erase(stored.end() - 10, stored.end());
  Bytes back;
  EXPECT_NE(ReadThrough(stored, Redundancy(2), back), VE_OK);
}

// --- interlacing -------------------------------------------------------------------------------

TEST(InterlacingStreamTest, SlicesGoToSpreadSlots) {
  struct Case {
    sLONG k;
    std::vector<int> slots;  // slot of slice n
  };
  for (const Case& c : {Case{1, {0, 1, 2, 3}}, Case{2, {0, 2, 4, 6, 1, 3, 5}}}) {
    SCOPED_TRACE(c.k);
    const sLONG m = 3 * c.k + 1;
    Bytes data;
    for (sLONG n = 0; n < m; ++n) Append(data, Bytes(2048, uBYTE(n + 1)));
    Bytes stored = WriteThrough(data, Interlacing(c.k));
    ASSERT_EQ(stored.size(), 12 + size_t(m) * 2048);  // one full matrix, nothing more
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 12),
              (Bytes{0x52, 0x54, 0x4E, 0x49, 1, 0, 0, 0, 0, uBYTE(m * 8), 0, 0}));
    for (sLONG n = 0; n < m; ++n) EXPECT_EQ(stored[12 + size_t(c.slots[size_t(n)]) * 2048], n + 1) << n;
    Bytes back;
    EXPECT_EQ(ReadThrough(stored, Interlacing(c.k), back), VE_OK);
    EXPECT_EQ(back, data);
  }
}

TEST(InterlacingStreamTest, PartialMatricesKeepTheirFullSize) {
  Bytes five = {1, 2, 3, 4, 5};
  Bytes stored = WriteThrough(five, Interlacing(3));
  ASSERT_EQ(stored.size(), 12 + 10 * 2048u);
  EXPECT_EQ(archive::GetLE32(&stored[8]), 5u);
  EXPECT_EQ(Bytes(stored.begin() + 12, stored.begin() + 17), five);
  EXPECT_TRUE(std::all_of(stored.begin() + 17, stored.end(), [](uBYTE b) { return b == 0; }));

  Bytes data = Random(2048 * 9 + 300);  // K = 2: a full matrix, then 2 slices and a part
  stored = WriteThrough(data, Interlacing(2));
  ASSERT_EQ(stored.size(), 2 * (12 + 7 * 2048u));
  EXPECT_EQ(archive::GetLE32(&stored[12 + 7 * 2048 + 4]), 2u);
  EXPECT_EQ(archive::GetLE32(&stored[12 + 7 * 2048 + 8]), 2048u * 2 + 300);
  Bytes back;
  EXPECT_EQ(ReadThrough(stored, Interlacing(2), back, 3000), VE_OK);
  EXPECT_EQ(back, data);
}

TEST(InterlacingStreamTest, MatrixThatIsNotOneIsRefused) {
  Bytes stored = WriteThrough(Random(100), Interlacing(1));
  for (size_t offset : {size_t(0), size_t(10)}) {  // the tag; a length beyond the matrix
    Bytes bad = stored;
    bad[offset] ^= 0x40;
    Bytes back;
    EXPECT_EQ(ReadThrough(bad, Interlacing(1), back), archive::kErrDamaged);
    EXPECT_TRUE(back.empty());
  }
}

}  // namespace
