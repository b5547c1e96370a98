#include "platform/components/VZipComponent.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/fundus/ILocalizer.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VPtrStream.h"

using namespace nexa;

namespace {

using Bytes = std::vector<uint8_t>;

class ZipComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterZipComponent();
    fZip = VRefPtr<CZipComponent>::Adopt(static_cast<CZipComponent*>(VComponentManager::RetainComponent(kZipComponentType)));
    ASSERT_TRUE(fZip);
  }

  VError Compress(const Bytes& data, sLONG level, Bytes& out) {
    VPtrStream stream;
    stream.OpenWriting();
    VError err = fZip->CompressMemory(data.data(), sLONG8(data.size()), level, &stream);
    stream.CloseWriting();
    const auto* p = static_cast<const uint8_t*>(stream.GetDataPtr());
    out.assign(p, p + stream.GetDataSize());
    return err;
  }

  VError Expand(const Bytes& data, Bytes& out, sLONG8 limit = -1) {
    VPtrStream stream;
    stream.OpenWriting();
    VError err = fZip->ExpandMemory(data.data(), sLONG8(data.size()), &stream, limit);
    stream.CloseWriting();
    const auto* p = static_cast<const uint8_t*>(stream.GetDataPtr());
    out.assign(p, p + stream.GetDataSize());
    return err;
  }

  VRefPtr<CZipComponent> fZip;
};

Bytes Text(size_t count) {
  Bytes bytes;
  const std::string line = "gzip member of a BLOB, compressed by the zip component\n";
  while (bytes.size() < count) bytes.insert(bytes.end(), line.begin(), line.end());
  bytes.resize(count);
  return bytes;
}

TEST_F(ZipComponent, LevelsWriteGzipThatExpandsBack) {
  Bytes data = Text(200000);
  size_t sizes[3] = {};
  int at = 0;
  for (sLONG level : {kZipLevelBest, kZipLevelDefault, kZipLevelFastest}) {
    Bytes gz, back;
    ASSERT_EQ(Compress(data, level, gz), VE_OK);
    ASSERT_GE(gz.size(), 18u);
    EXPECT_EQ(gz[0], 0x1F);
    EXPECT_EQ(gz[1], 0x8B);
    EXPECT_EQ(gz[2], 0x08);
    // The default level is marked as the best: gzip has no mark for a middle level.
    EXPECT_EQ(gz[8], level == kZipLevelFastest ? 4 : 2) << "XFL of " << level;
    ASSERT_EQ(Expand(gz, back), VE_OK) << level;
    EXPECT_EQ(back, data) << level;
    sizes[at++] = gz.size();
  }
  EXPECT_LE(sizes[0], sizes[1]);
  EXPECT_LE(sizes[1], sizes[2]);
}

// The default level against zlib's own level 6 (as the gzip program's default compresses) on
// text of words in no order, where matches are short and the search decides the size.
TEST_F(ZipComponent, TheDefaultLevelIsNoLargerThanZlibsLevelSix) {
  const char* const words[] = {"invoice", "Zürich", "amount", "customer", "東京", "paid", "due", "note", "x"};
  Bytes data;
  uint32_t seed = 7;
  while (data.size() < 400000) {
    seed = seed * 1103515245u + 12345u;
    const std::string word = std::string(words[(seed >> 16) % 9]) + ((seed >> 8) % 7 == 0 ? "\n" : " ");
    data.insert(data.end(), word.begin(), word.end());
  }
  z_stream stream{};
  ASSERT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes plain(deflateBound(&stream, uLong(data.size())));
  stream.next_in = data.data();
  stream.avail_in = uInt(data.size());
  stream.next_out = plain.data();
  stream.avail_out = uInt(plain.size());
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  const size_t plainSize = stream.total_out;
  deflateEnd(&stream);
  Bytes gz, back;
  ASSERT_EQ(Compress(data, kZipLevelDefault, gz), VE_OK);
  EXPECT_LE(gz.size(), plainSize);
  ASSERT_EQ(Expand(gz, back), VE_OK);
  EXPECT_EQ(back, data);
}

TEST_F(ZipComponent, OtherLevelsAreRefused) {
  Bytes gz;
  EXPECT_EQ(Compress(Text(10), -3, gz), VE_ZIP_BAD_LEVEL);
  EXPECT_EQ(Compress(Text(10), 9, gz), VE_ZIP_BAD_LEVEL);
}

TEST_F(ZipComponent, DamagedOrTruncatedStreamsAreBadData) {
  Bytes gz, back;
  ASSERT_EQ(Compress(Text(5000), kZipLevelBest, gz), VE_OK);
  Bytes cut(gz.begin(), gz.end() - 10);
  EXPECT_EQ(Expand(cut, back), VE_ZIP_BAD_DATA);
  Bytes flipped = gz;
  flipped[flipped.size() - 6] ^= 1;  // the CRC
  EXPECT_EQ(Expand(flipped, back), VE_ZIP_BAD_DATA);
  EXPECT_EQ(Expand(Bytes{0x1F, 0x8B, 0x08}, back), VE_ZIP_BAD_DATA);
  Bytes trailing = gz;
  trailing.push_back('x');
  EXPECT_EQ(Expand(trailing, back), VE_ZIP_BAD_DATA);
}

TEST_F(ZipComponent, ConcatenatedMembersExpandOneAfterTheOther) {
  Bytes a, b, back;
  ASSERT_EQ(Compress(Text(100), kZipLevelBest, a), VE_OK);
  ASSERT_EQ(Compress(Text(70), kZipLevelFastest, b), VE_OK);
  a.insert(a.end(), b.begin(), b.end());
  ASSERT_EQ(Expand(a, back), VE_OK);
  Bytes expected = Text(100), tail = Text(70);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(back, expected);
}

TEST_F(ZipComponent, ExpansionStopsAtItsLimitWhateverTheTrailerSays) {
  // About a kilobyte of gzip that expands to a megabyte.
  Bytes gz, back;
  ASSERT_EQ(Compress(Bytes(1 << 20, 0), kZipLevelBest, gz), VE_OK);
  ASSERT_LT(gz.size(), 1100u);
  EXPECT_EQ(Expand(gz, back, 100000), VE_ZIP_TOO_LARGE);
  EXPECT_LE(back.size(), 100000u);
  // A trailer that claims 10 GB (modulo 2^32) is not believed either.
  gz[gz.size() - 1] = 0x80;
  EXPECT_EQ(Expand(gz, back, 100000), VE_ZIP_TOO_LARGE);
  EXPECT_EQ(Expand(gz, back), VE_ZIP_BAD_DATA);
}

TEST_F(ZipComponent, ErrorsHaveTexts) {
  VRefPtr<ILocalizer> localizer = VRefPtr<ILocalizer>::Adopt(VErrorBase::RetainLocalizer(kZipComponentType));
  ASSERT_TRUE(localizer);
  VString text;
  EXPECT_TRUE(localizer->LocalizeErrorCode(VE_ZIP_TOO_LARGE, text));
  EXPECT_FALSE(text.IsEmpty());
}

TEST(ComponentManager, UnknownTypesGiveNothing) {
  EXPECT_EQ(VComponentManager::RetainComponent(MakeOsType('n', 'o', 'n', 'e')), nullptr);
}

}  // namespace
