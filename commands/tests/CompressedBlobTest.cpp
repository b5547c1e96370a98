#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "commands/CompressedBlob.h"
#include "commands/tests/RandomBytes.h"
#include "forms/RotatingXorChecksum.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes TextLike(size_t count) {
  const char* text = "The customers of Paris and Berlin sent 42 invoices; ";
  Bytes bytes;
  for (size_t i = 0; bytes.size() < count; ++i) bytes.push_back(uint8_t(text[i % std::strlen(text)]) ^ uint8_t(i / 997));
  return bytes;
}

// A handle holding the bytes, released with the object.
struct TestHandle {
  explicit TestHandle(const Bytes& bytes) : h(NewHandleChecked(nexa::sLONG8(bytes.size()))) {
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  }
  ~TestHandle() { DisposeHandleChecked(h); }
  Bytes Get() const {
    nexa::sLONG8 size = GetHandleSizeOrZero(h);
    return Bytes(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + size);
  }
  Handle h;
};

nexa::uLONG Big32(const Bytes& b, size_t at) {
  return nexa::uLONG(b[at]) << 24 | nexa::uLONG(b[at + 1]) << 16 | nexa::uLONG(b[at + 2]) << 8 | b[at + 3];
}

TEST(CompressedBlob, HeaderAndChunkRecordsAreLaidOutBigEndian) {
  Bytes data = TextLike(1000);
  TestHandle handle(data);
  nexa::sLONG size = CompressBlobHandle(kBlobMethodLZ3A, handle.h);
  Bytes blob = handle.Get();
  ASSERT_EQ(size_t(size), blob.size());
  EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 8), (Bytes{0x4A, 0x69, 0x56, 0x61, 0x4C, 0x5A, 0x33, 0x61}));
  EXPECT_EQ(Big32(blob, 8), 1000u);
  nexa::uLONG payload = Big32(blob, 12);
  EXPECT_EQ(blob.size(), 12 + 16 + payload);
  EXPECT_EQ(Big32(blob, 16), ComputeRotatingXorChecksum(data.data(), 1000));
  EXPECT_EQ(Big32(blob, 20), ComputeRotatingXorChecksum(blob.data() + 28, payload));
  EXPECT_EQ(Big32(blob, 24), 1u);

  TestHandle ar(data);
  CompressBlobHandle(kBlobMethodAR, ar.h);
  Bytes arBlob = ar.Get();
  EXPECT_EQ(Bytes(arBlob.begin() + 4, arBlob.begin() + 8), (Bytes{0x4C, 0x5A, 0x53, 0x53}));
}

TEST(CompressedBlob, EachMethodExpandsBackToTheSameBytes) {
  for (nexa::sLONG method : {kBlobMethodAR, kBlobMethodLZ3A}) {
    for (size_t size : {255u, 1000u, 32000u, 32001u, 64000u, 100000u}) {
      Bytes data = size == 100000u ? RandomBytes(size, 5) : TextLike(size);
      TestHandle handle(data);
      ASSERT_GT(CompressBlobHandle(method, handle.h), 0) << method << " " << size;
      nexa::sLONG info = 0;
      nexa::sLONG8 current = 0, expanded = 0;
      GetBlobCompressionInfo(handle.h, &info, &current, &expanded);
      EXPECT_EQ(info, method);
      EXPECT_EQ(expanded, nexa::sLONG8(size));
      EXPECT_EQ(current, GetHandleSizeOrZero(handle.h));
      EXPECT_EQ(ExpandBlobHandle(handle.h), nexa::sLONG(size)) << method << " " << size;
      EXPECT_EQ(handle.Get(), data) << method << " " << size;
    }
  }
}

TEST(CompressedBlob, SmallAndCompressedBlobsAreRefused) {
  TestHandle small(TextLike(254));
  EXPECT_EQ(CompressBlobHandle(kBlobMethodAR, small.h), kBlobErrTooSmall);
  TestHandle enough(TextLike(255));
  EXPECT_GT(CompressBlobHandle(kBlobMethodAR, enough.h), 0);
  // A container shorter than 255 bytes is too small before it is compressed.
  EXPECT_EQ(CompressBlobHandle(kBlobMethodAR, enough.h), kBlobErrTooSmall);
  TestHandle random(RandomBytes(1000, 2));
  EXPECT_GT(CompressBlobHandle(kBlobMethodLZ3A, random.h), 0);
  EXPECT_EQ(CompressBlobHandle(kBlobMethodAR, random.h), kBlobErrAlreadyCompressed);
  EXPECT_EQ(CompressBlobHandle(kBlobMethodAR, nullptr), 0);
  EXPECT_EQ(ExpandBlobHandle(nullptr), 0);
}

TEST(CompressedBlob, ChunksOfThirtyTwoThousandBytes) {
  TestHandle exact(TextLike(32000));
  CompressBlobHandle(kBlobMethodLZ3A, exact.h);
  Bytes blob = exact.Get();
  EXPECT_EQ(blob.size(), 12 + 16 + Big32(blob, 12)) << "one record, no empty second one";

  // The single byte of the second chunk cannot save 16 bytes: it is stored.
  TestHandle more(TextLike(32001));
  CompressBlobHandle(kBlobMethodLZ3A, more.h);
  blob = more.Get();
  size_t second = 12 + 16 + Big32(blob, 12);
  ASSERT_EQ(blob.size(), second + 17);
  EXPECT_EQ(Big32(blob, second), 1u);
  EXPECT_EQ(Big32(blob, second + 8), 0u);
  EXPECT_EQ(Big32(blob, second + 12), 0u);
}

TEST(CompressedBlob, DataThatDoesNotCompressIsStoredInRecords) {
  for (nexa::sLONG method : {kBlobMethodAR, kBlobMethodLZ3A}) {
    Bytes data = RandomBytes(70000, 1);
    TestHandle handle(data);
    EXPECT_EQ(CompressBlobHandle(method, handle.h), 12 + 70000 + 3 * 16);
    Bytes blob = handle.Get();
    EXPECT_EQ(Big32(blob, 12 + 12), 0u);
    EXPECT_EQ(Bytes(blob.begin() + 28, blob.begin() + 28 + 32000), Bytes(data.begin(), data.begin() + 32000));
    EXPECT_EQ(ExpandBlobHandle(handle.h), 70000);
    EXPECT_EQ(handle.Get(), data);
  }
}

TEST(CompressedBlob, DamageIsFoundAndTheHandleKept) {
  Bytes data = TextLike(5000);
  TestHandle handle(data);
  CompressBlobHandle(kBlobMethodAR, handle.h);
  const Bytes good = handle.Get();
  struct Case {
    const char* what;
    size_t offset;
    uint8_t mask;
    nexa::sLONG expected;
  } cases[] = {
      {"a payload bit", 40, 0x10, kBlobErrBadPayload},
      {"the chunk checksum", 16, 0x01, kBlobErrBadChunk},
      {"the tag", 7, 0x01, kBlobErrUnknownMethod},
      {"the magic", 0, 0x01, kBlobErrNotCompressed},
      {"a payload length past the data", 13, 0x40, kBlobErrBadPayload},
      {"the expanded size", 10, 0x01, kBlobErrBadChunk},
  };
  for (const Case& c : cases) {
    Bytes damaged = good;
    damaged[c.offset] ^= c.mask;
    TestHandle broken(damaged);
    EXPECT_EQ(ExpandBlobHandle(broken.h), c.expected) << c.what;
    EXPECT_EQ(broken.Get(), damaged) << c.what;
  }
  TestHandle plain(data);
  EXPECT_EQ(ExpandBlobHandle(plain.h), kBlobErrNotCompressed);
  EXPECT_EQ(plain.Get(), data);
}

TEST(CompressedBlob, AHeaderClaimingMoreThanTheDataCanHoldIsNeverAllocated) {
  // 1 KB that says it expands to 4 GB: far more chunk records than the bytes hold.
  Bytes bomb(1024, 0);
  const uint8_t header[] = {0x4A, 0x69, 0x56, 0x61, 0x4C, 0x5A, 0x53, 0x53, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(bomb.data(), header, sizeof header);
  TestHandle handle(bomb);
  vuzorere::StZoneLimit limit(1 << 20);
  EXPECT_EQ(ExpandBlobHandle(handle.h), kBlobErrBadPayload);
  EXPECT_EQ(handle.Get(), bomb);

  // Within what the records allow, but past the expansion limit.
  Bytes data = Bytes(200000, 'z');
  TestHandle runs(data);
  CompressBlobHandle(kBlobMethodAR, runs.h);
  nexa::sLONG8 saved = GetBlobExpansionLimit();
  SetBlobExpansionLimit(100000);
  EXPECT_EQ(ExpandBlobHandle(runs.h), kBlobErrMemory);
  SetBlobExpansionLimit(saved);
  EXPECT_EQ(ExpandBlobHandle(runs.h), 200000);
}

TEST(CompressedBlob, InspectingAnUnknownTagGivesMethodZeroAndTheHeaderSize) {
  Bytes blob(40, 0);
  const uint8_t header[] = {0x4A, 0x69, 0x56, 0x61, 'A', 'B', 'C', 'D', 0, 0, 0x10, 0};
  std::memcpy(blob.data(), header, sizeof header);
  nexa::sLONG method = -1;
  nexa::sLONG8 expanded = 0;
  GetBlobCompressionInfo(blob.data(), 40, &method, &expanded);
  EXPECT_EQ(method, 0);
  EXPECT_EQ(expanded, 4096);
  // 28 bytes or fewer are not compressed, whatever they begin with.
  GetBlobCompressionInfo(blob.data(), 28, &method, &expanded);
  EXPECT_EQ(expanded, 28);
}

}  // namespace

// BLOBs stored by earlier versions: each method's container, kept as it was written, must expand
// to the same bytes; and compressing those bytes today must give a container no larger.
TEST(CompressedBlob, StoredBlobsOfEachMethodStillExpandByteForByte) {
  Bytes data = TextLike(70000);
  Bytes random = RandomBytes(5000, 11);
  data.insert(data.end(), random.begin(), random.end());
  for (auto [method, name] : {std::pair{kBlobMethodAR, "blob_lzss.bin"}, std::pair{kBlobMethodLZ3A, "blob_lz3a.bin"}}) {
    std::ifstream in(std::string(QZ_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(stored.size(), 28u) << name;
    TestHandle old(stored);
    ASSERT_EQ(ExpandBlobHandle(old.h), nexa::sLONG(data.size())) << name;
    EXPECT_EQ(old.Get(), data) << name;

    TestHandle today(data);
    nexa::sLONG size = CompressBlobHandle(method, today.h);
    ASSERT_GT(size, 0) << name;
    EXPECT_LE(size_t(size), stored.size()) << name;
    Bytes made = today.Get();
    EXPECT_EQ(Bytes(made.begin(), made.begin() + 12), Bytes(stored.begin(), stored.begin() + 12)) << name;
  }
}
