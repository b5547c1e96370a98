#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/streams/VChecksumMD5.h"
#include "legacy/toolbox/streams/VCompressStream.h"
#include "legacy/toolbox/streams/VFileFolderStream.h"
#include "legacy/toolbox/streams/VFileStreamCutter.h"
#include "legacy/toolbox/streams/VInterlacingStream.h"
#include "legacy/toolbox/streams/VRedundancyStream.h"
#include "platform/fundus/VChecksumMD5.h"

using namespace oldbox;

namespace {


std::string LayersPattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = char(i % 7 == 0 ? (x >> 16) : 'a' + (i / 13) % 5);  // partly compressible
  }
  return bytes;
}

// What a layer made over a handle stream writes there.
template <class Make>
std::string LayersWriteThrough(const std::string& data, Make make, size_t piece = 3000) {
  VHandle handle = VMemoryMgr::Get()->NewEmptyHandle();
  {
    VHandleStream inner(handle);
    auto layer = make(&inner);
    EXPECT_EQ(layer->OpenWriting(), kStreamOK);
    for (size_t at = 0; at < data.size(); at += piece)
      EXPECT_EQ(layer->PutData(data.data() + at, sLONG(std::min(piece, data.size() - at))), kStreamOK);
    EXPECT_EQ(layer->CloseWriting(true), kStreamOK);
  }
  std::string bytes(*handle, size_t(VMemoryMgr::Get()->GetHandleSize(handle)));
  VMemoryMgr::Get()->DisposeHandle(handle);
  return bytes;
}

// Everything a layer made over the bytes delivers; the status that ended the reading (0 at the
// end of the data).
template <class Make>
sWORD LayersReadThrough(const std::string& stored, Make make, std::string& out) {
  VPtrStream inner(stored.data(), sLONG(stored.size()));
  auto layer = make(&inner);
  sWORD status = layer->OpenReading();
  if (status != kStreamOK) return status;
  out.clear();
  char buffer[5000];
  for (;;) {
    sLONG count = sizeof buffer;
    status = layer->GetData(buffer, &count);
    out.append(buffer, size_t(count));
    if (status != kStreamOK) break;
  }
  layer->CloseReading();
  return status == kStreamEndOfData ? sWORD(kStreamOK) : status;
}

auto Redundancy(uLONG n) {
  return [n](VStream* inner) { return std::make_unique<VRedundancyStream>(inner, n); };
}
auto Interlacing(sLONG s) {
  return [s](VStream* inner) { return std::make_unique<VInterlacingStream>(inner, s); };
}
auto Compression(sLONG method, bool md5) {
  return [method, md5](VStream* inner) { return std::make_unique<VCompressStream>(inner, method, md5); };
}

uLONG LayersLE32(const std::string& bytes, size_t at) {
  uLONG value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}


class VArchiveStreamsTest : public ToolboxTest {
 private:
  StHostBlockCompression fHost;
};

}  // namespace

namespace {
// A compressor whose stored form is the raw bytes followed by padding: a stored block may then
// be as large as the layout lets it be.
int32_t PaddingBlockService(int16_t selector, QzHostCallBlock* block) {
  if (selector != -441 || block->flag != 0 || block->long1 < block->long2) return block->error = -1;
  std::memcpy(block->textHandle, block->handle, size_t(block->long2));
  block->longValue = block->long2;
  return block->error = 0;
}

std::string LayersDigest(const std::string& bytes) {
  nexa::VChecksumMD5::Digest digest;
  nexa::VChecksumMD5::GetChecksumFromBytes(bytes.data(), bytes.size(), digest);
  return std::string(digest.begin(), digest.end());
}

void LayersPutLE32(std::string& out, uLONG value) {
  for (int i = 0; i < 4; ++i) out += char(value >> (8 * i));
}
}  // namespace

TEST_F(VArchiveStreamsTest, AStoredBlockOfTheLargestSizeIsCheckedWhole) {
  const EngineCallbackEntryProc before = VEngine::GetCallbackEntry();
  VEngine::SetCallbackEntry(PaddingBlockService);
  const std::string raw = LayersPattern(100, 5);
  const std::string storedBytes = raw + std::string(65536 - raw.size(), '\x5A');
  const struct {
    const char* what;
    std::string storedDigest;
    sWORD status;
  } cases[] = {
      {"its digest right", LayersDigest(storedBytes), kStreamOK},
      {"the digest of no bytes", LayersDigest(""), kStreamBadFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string stream;
    LayersPutLE32(stream, VCompressStream::kTag);
    LayersPutLE32(stream, 1);
    LayersPutLE32(stream, 65536);
    LayersPutLE32(stream, uLONG(raw.size()));
    stream += LayersDigest(raw) + c.storedDigest + storedBytes;
    std::string back;
    EXPECT_EQ(LayersReadThrough(stream, Compression(1, true), back), c.status);
    if (c.status == kStreamOK) {
      EXPECT_EQ(back, raw);
    }
  }
  // One byte more is past the layout.
  std::string tooLarge;
  LayersPutLE32(tooLarge, VCompressStream::kTag);
  LayersPutLE32(tooLarge, 0x101);
  LayersPutLE32(tooLarge, 65537);
  LayersPutLE32(tooLarge, uLONG(raw.size()));
  tooLarge += storedBytes + "x";
  std::string back;
  EXPECT_EQ(LayersReadThrough(tooLarge, Compression(1, false), back), kStreamBadFormat);
  VEngine::SetCallbackEntry(before);
}

TEST_F(VArchiveStreamsTest, DigestsAreThoseOfRfc1321) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
               {"abc", "900150983cd24fb0d6963f7d28e17f72"},
               {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
               {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const Case& c : cases) {
    uBYTE digest[16];
    VChecksumMD5 md5;
    md5.Checksum(c.text, uWORD(std::strlen(c.text)), digest);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(hex, c.digest) << c.text;
  }
  const std::string big = LayersPattern(80000, 3);
  VChecksumMD5 pieces;
  pieces.Update(big.data(), 40000);
  pieces.Update(nullptr, 100);
  pieces.Update(big.data() + 40000, 40000);
  uBYTE twice[16];
  pieces.GetChecksum(twice);
  nexa::VChecksumMD5::Digest whole;
  nexa::VChecksumMD5::GetChecksumFromBytes(big.data(), big.size(), whole);
  EXPECT_TRUE(VChecksumMD5::IsEqual(twice, whole.data()));
}

TEST_F(VArchiveStreamsTest, SegmentsSplitTheBytesAndReadBackInOrder) {
  ToolboxTestFolder folder("qzlayers");
  const std::string data = LayersPattern(2500, 1);
  {
    VFile first(Utf8ToPathText(folder / "X.arc"));
    VFileStreamCutter cutter(&first, 1000);
    ASSERT_EQ(cutter.OpenWriting(), kStreamOK);
    EXPECT_EQ(cutter.PutData(data.data(), sLONG(data.size())), kStreamOK);  // one write over three segments
    EXPECT_EQ(cutter.CloseWriting(true), kStreamOK);
    EXPECT_EQ(PathTextToUtf8(cutter.GetFirstSegmentPath()), folder / "X.part001.arc");
  }
  const std::string one = ReadToolboxTestFile(folder / "X.part001.arc");
  EXPECT_EQ(one.size(), 1000u);
  EXPECT_EQ(ReadToolboxTestFile(folder / "X.part002.arc").size(), 1000u);
  EXPECT_EQ(ReadToolboxTestFile(folder / "X.part003.arc").size(), 536u);
  EXPECT_EQ(LayersLE32(one, 0), VFileStreamCutter::kTag);
  EXPECT_EQ(LayersLE32(one, 8), 1u);
  EXPECT_EQ(LayersLE32(ReadToolboxTestFile(folder / "X.part003.arc"), 8), 3u);
  EXPECT_EQ(access((folder / "X.arc").c_str(), F_OK), -1);

  for (const char* name : {"X.part001.arc", "X.PART001.arc"}) {
    if (std::string(name) != "X.part001.arc") rename((folder / "X.part001.arc").c_str(), (folder / name).c_str());
    VFile first(Utf8ToPathText(folder / name));
    VFileStreamCutter reader(&first, 0);
    ASSERT_EQ(reader.OpenReading(), kStreamOK);
    std::string back(2500, '\0');
    sLONG count = 2500;
    EXPECT_EQ(reader.GetData(back.data(), &count), kStreamOK) << name;
    EXPECT_EQ(back, data) << name;
    reader.CloseReading();
  }

  // A segment of another archive is refused; a missing one ends the bytes with 208.
  {
    VFile other(Utf8ToPathText(folder / "Y.arc"));
    VFileStreamCutter cutter(&other, 1000);
    ASSERT_EQ(cutter.OpenWriting(), kStreamOK);
    cutter.PutData(data.data(), 1500);
    cutter.CloseWriting(true);
  }
  const std::string mine = ReadToolboxTestFile(folder / "X.part002.arc");
  rename((folder / "Y.part002.arc").c_str(), (folder / "X.part002.arc").c_str());
  {
    VFile first(Utf8ToPathText(folder / "X.PART001.arc"));
    VFileStreamCutter reader(&first, 0);
    ASSERT_EQ(reader.OpenReading(), kStreamOK);
    std::string back(2500, '\0');
    sLONG count = 2500;
    EXPECT_EQ(reader.GetData(back.data(), &count), kStreamBadFormat);
    EXPECT_EQ(count, 988);
  }
  unlink((folder / "X.part002.arc").c_str());
  {
    VFile first(Utf8ToPathText(folder / "X.PART001.arc"));
    VFileStreamCutter reader(&first, 0);
    reader.SetNoSegmentDialog(true);
    ASSERT_EQ(reader.OpenReading(), kStreamOK);
    std::string back(2500, '\0');
    sLONG count = 2500;
    EXPECT_EQ(reader.GetData(back.data(), &count), kStreamNoMedium);
    EXPECT_EQ(count, 988);
    EXPECT_EQ(back.substr(0, 988), data.substr(0, 988));
  }
  // The last segment cut short: the data ended (200), no segment is missing, none is asked for.
  // The status of reading `wanted` bytes from the first segment, and how many came.
  auto readCut = [&](const char* name, sLONG wanted, sLONG* outCount) {
    VFile first(Utf8ToPathText(folder / name));
    VFileStreamCutter reader(&first, 0);
    if (reader.OpenReading() != kStreamOK) return sWORD(-1);
    std::string back(size_t(wanted), '\0');
    *outCount = wanted;
    return reader.GetData(back.data(), outCount);
  };
  WriteToolboxTestFile(folder / "X.part002.arc", mine);
  truncate((folder / "X.part003.arc").c_str(), 300);
  sLONG count = 0;
  EXPECT_EQ(readCut("X.PART001.arc", 2500, &count), kStreamEndOfData);
  EXPECT_EQ(count, 988 + 988 + 288);
  // So is an archive never split whose one segment is cut short.
  {
    VFile single(Utf8ToPathText(folder / "S.arc"));
    VFileStreamCutter cutter(&single, 1000);
    ASSERT_EQ(cutter.OpenWriting(), kStreamOK);
    cutter.PutData(data.data(), 500);
    cutter.CloseWriting(true);
  }
  truncate((folder / "S.arc").c_str(), 200);
  EXPECT_EQ(readCut("S.arc", 500, &count), kStreamEndOfData);
  EXPECT_EQ(count, 188);
}

TEST_F(VArchiveStreamsTest, ASegmentFilledExactlyAndAPassThatResumes) {
  ToolboxTestFolder folder("qzlayers");
  VFile first(Utf8ToPathText(folder / "Z.bin"));
  VFileStreamCutter cutter(&first, 1000);
  ASSERT_EQ(cutter.OpenWriting(), kStreamOK);
  const std::string data = LayersPattern(988, 2);
  cutter.PutData(data.data(), 500);
  EXPECT_EQ(cutter.CloseWriting(true), kStreamOK);
  ASSERT_EQ(cutter.OpenWriting(), kStreamOK);  // goes on in the same segment
  cutter.PutData(data.data() + 500, 488);
  EXPECT_EQ(cutter.CloseWriting(true), kStreamOK);
  EXPECT_EQ(ReadToolboxTestFile(folder / "Z.part001.bin").size(), 1000u);
  EXPECT_EQ(ReadToolboxTestFile(folder / "Z.part002.bin").size(), 0u);  // made, still empty
  VFile again(Utf8ToPathText(folder / "Z.part001.bin"));
  VFileStreamCutter reader(&again, 0);
  ASSERT_EQ(reader.OpenReading(), kStreamOK);
  std::string back(988, '\0');
  sLONG count = 988;
  EXPECT_EQ(reader.GetData(back.data(), &count), kStreamOK);
  EXPECT_EQ(back, data);
}

TEST_F(VArchiveStreamsTest, RedundancyGroupsRepairOneRecord) {
  const std::string hundred = LayersPattern(100, 4);
  const std::string stored = LayersWriteThrough(hundred, Redundancy(4));
  ASSERT_EQ(stored.size(), 4u + 5 * 2048);
  EXPECT_EQ(LayersLE32(stored, 0), VRedundancyStream::kGroupTag);
  EXPECT_EQ(LayersLE32(stored, 4), VSecuredBlock::kTag);
  EXPECT_EQ(LayersLE32(stored, 8), 100u);
  EXPECT_EQ(LayersLE32(stored, 4 + 2048 + 4), 0u);
  std::string back;
  EXPECT_EQ(LayersReadThrough(stored, Redundancy(4), back), kStreamOK);
  EXPECT_EQ(back, hundred);

  const std::string data = LayersPattern(4 * 2024 + 700, 5);
  std::string damaged = LayersWriteThrough(data, Redundancy(4));
  ASSERT_EQ(damaged.size(), 2u * (4 + 5 * 2048));
  damaged[4 + 2048 + 8 + 77] ^= 0x40;  // one payload byte of the second record
  EXPECT_EQ(LayersReadThrough(damaged, Redundancy(4), back), kStreamOK);
  EXPECT_EQ(back, data);
  damaged[4 + 3 * 2048 + 8 + 5] ^= 0x01;  // and one of the fourth, in the same group
  EXPECT_EQ(LayersReadThrough(damaged, Redundancy(4), back), kStreamBadFormat);

  // With an even group the XOR of the other records' tags is no tag: the record keeps its own.
  const std::string pair = LayersPattern(3000, 6);
  std::string two = LayersWriteThrough(pair, Redundancy(2));
  two[4 + 2048] ^= 0x11;  // the tag of the second record
  EXPECT_EQ(LayersReadThrough(two, Redundancy(2), back), kStreamOK);
  EXPECT_EQ(back, pair);
  std::string fill = LayersWriteThrough(pair, Redundancy(2));
  fill[4 + 4 + 1] ^= 0x40;  // a fill beyond a record: damage, not a record to skip
  EXPECT_EQ(LayersReadThrough(fill, Redundancy(2), back), kStreamOK);
  EXPECT_EQ(back, pair);
}

TEST_F(VArchiveStreamsTest, OlderRecordsAreRead) {
  // One group of N = 1 in the older record form, its parity record the same bytes.
  std::string group(4 + 2 * 2048, '\0');
  const uLONG groupTag = VRedundancyStream::kGroupTag;
  std::memcpy(group.data(), &groupTag, 4);
  std::string record(2048, '\0');
  const uLONG oldTag = VSecuredBlock::kOldTag;
  std::memcpy(record.data(), &oldTag, 4);
  const uWORD serial = 1, fill = 5;
  std::memcpy(record.data() + 4, &serial, 2);
  std::memcpy(record.data() + 6, &fill, 2);
  std::memcpy(record.data() + 8, "hello", 5);
  VSecuredBlock::ComputeDigest(reinterpret_cast<uBYTE*>(record.data()) + 2032, oldTag,
                               reinterpret_cast<const uBYTE*>(record.data()) + 8, 2024, fill, serial);
  group.replace(4, 2048, record);
  group.replace(4 + 2048, 2048, record);
  std::string back;
  EXPECT_EQ(LayersReadThrough(group, Redundancy(1), back), kStreamOK);
  EXPECT_EQ(back, "hello");
}

TEST_F(VArchiveStreamsTest, InterlacingPlacesBlocksApart) {
  std::string seven;
  for (int k = 0; k < 7; ++k) seven += std::string(2048, char('A' + k));
  const std::string stored = LayersWriteThrough(seven, Interlacing(2), 2048);
  ASSERT_GE(stored.size(), 12u + 7 * 2048);
  EXPECT_EQ(LayersLE32(stored, 0), VInterlacingStream::kTag);
  EXPECT_EQ(LayersLE32(stored, 4), 1u);
  EXPECT_EQ(LayersLE32(stored, 8), 7u * 2048);
  const int slots[7] = {0, 2, 4, 6, 1, 3, 5};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(stored[12 + size_t(slots[k]) * 2048], char('A' + k)) << k;
  std::string back;
  EXPECT_EQ(LayersReadThrough(stored, Interlacing(2), back), kStreamOK);
  EXPECT_EQ(back, seven);

  const std::string five = LayersPattern(4 * 2048 + 300, 7);
  const std::string two = LayersWriteThrough(five, Interlacing(1));
  ASSERT_EQ(two.size(), 2 * (12u + 4 * 2048));
  EXPECT_EQ(LayersLE32(two, 12 + 4 * 2048 + 8), 300u);
  EXPECT_EQ(LayersReadThrough(two, Interlacing(1), back), kStreamOK);
  EXPECT_EQ(back, five);
  const std::string empty = LayersWriteThrough("", Interlacing(1));
  ASSERT_EQ(empty.size(), 12u + 4 * 2048);
  EXPECT_EQ(LayersLE32(empty, 8), 0u);
}

TEST_F(VArchiveStreamsTest, CompressionStoresShrunkOrRawBlocks) {
  const std::string text = LayersPattern(70000, 8);
  for (sLONG method : {0, 1}) {
    const std::string stored = LayersWriteThrough(text, Compression(method, true));
    EXPECT_EQ(LayersLE32(stored, 0), VCompressStream::kTag);
    EXPECT_EQ(LayersLE32(stored, 4), uLONG(method));
    EXPECT_LT(LayersLE32(stored, 8), LayersLE32(stored, 12));
    EXPECT_EQ(LayersLE32(stored, 12), 32768u);
    std::string back;
    EXPECT_EQ(LayersReadThrough(stored, Compression(method, true), back), kStreamOK) << method;
    EXPECT_EQ(back, text) << method;
    std::string damaged = stored;
    damaged[48 + 100] ^= 0x20;
    EXPECT_EQ(LayersReadThrough(damaged, Compression(method, true), back), kStreamBadFormat) << method;
  }
  const std::string plain = LayersWriteThrough(text, Compression(1, false));
  EXPECT_EQ(LayersLE32(plain, 4), 0x101u);
  std::string noise(5000, '\0');
  uint64_t state = 88172645463325252ull;
  for (char& byte : noise) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = char(state >> 24);
  }
  const std::string raw = LayersWriteThrough(noise, Compression(1, true));
  EXPECT_EQ(LayersLE32(raw, 8), 5000u);
  EXPECT_EQ(LayersLE32(raw, 12), 5000u);
  EXPECT_EQ(raw.substr(48), noise);
  EXPECT_EQ(LayersWriteThrough("", Compression(1, true)).size(), 48u);
  EXPECT_EQ(LayersWriteThrough("", Compression(1, false)).size(), 16u);
}

namespace {

struct ArchiveTestEntry {
  std::string name;
  std::string bytes;
};

// An archive written by hand: a header of the given version and entries, then the 'File' tags
// and bytes, with no layer but the header's compression; each tag reversed when asked.
void ArchiveWriteByHand(const std::string& path, sLONG version, const std::vector<ArchiveTestEntry>& entries,
                        bool reversed) {
  VFile file(Utf8ToPathText(path));
  VFileStreamCutter segments(&file, 0);
  if (reversed) segments.SetPlatforms(2, 1);
  {
    VCompressStream header(&segments, 0, true);
    ASSERT_EQ(header.OpenWriting(), kStreamOK);
    if (reversed) header.SetPlatforms(2, 1);
    header.PutLong(sLONG(VFileFolderStream::kHeaderTag));
    header.PutLong(version);
    header.PutByte(0);
    header.PutLong(0);
    header.PutLong(0);
    header.PutLong(sLONG(entries.size()));
    for (const ArchiveTestEntry& entry : entries) {
      // A NUL in the name is written as one, between the units of the parts around it.
      std::vector<sWORD> units;
      for (size_t from = 0;;) {
        const size_t nul = entry.name.find('\0', from);
        VText part = Utf8ToPathText(entry.name.substr(from, nul == std::string::npos ? std::string::npos : nul - from));
        std::vector<sWORD> partUnits(size_t(part.GetLength()) + 1, 0);
        part.ToUniCString(reinterpret_cast<UniChar*>(partUnits.data()), part.GetLength() + 1);
        units.insert(units.end(), partUnits.begin(), partUnits.end() - 1);
        if (nul == std::string::npos) break;
        units.push_back(0);
        from = nul + 1;
      }
      const sLONG length = sLONG(units.size());
      units.push_back(0);
      header.PutLong(length);
      header.PutLong(kCharSetUTF16);
      header.PutWords(units.data(), length + 1);
      header.PutLong(0);
      header.PutLong(0);
      header.PutLong(sLONG(entry.bytes.size()));
      header.PutLong(0);
    }
    ASSERT_EQ(header.CloseWriting(true), kStreamOK);
  }
  ASSERT_EQ(segments.OpenWriting(), kStreamOK);
  for (const ArchiveTestEntry& entry : entries) {
    segments.PutLong(sLONG(VFileFolderStream::kFileTag));
    segments.PutData(entry.bytes.data(), sLONG(entry.bytes.size()));
  }
  ASSERT_EQ(segments.CloseWriting(true), kStreamOK);
}

sWORD ArchiveExtract(const std::string& archive, const std::string& destination, VFileFolderUnStream& reader) {
  reader.SetArchivePath(Utf8ToPathText(archive), true);
  EXPECT_EQ(reader.SetDestinationFolder(Utf8ToPathText(destination)), kStreamOK);
  return reader.Extract(false);
}

}  // namespace

TEST_F(VArchiveStreamsTest, AnArchiveNamesItsEntriesAndUnpacksThem) {
  ToolboxTestFolder folder("qzlayers");
  mkdir((folder / "A").c_str(), 0777);
  mkdir((folder / "A/Folder").c_str(), 0777);
  mkdir((folder / "A/Folder/sub").c_str(), 0777);
  mkdir((folder / "B").c_str(), 0777);
  const std::string x = LayersPattern(150000, 10);
  WriteToolboxTestFile(folder / "A/Folder/sub/x.txt", x);
  WriteToolboxTestFile(folder / "A/Folder/.DS_Store", "finder");
  WriteToolboxTestFile(folder / "A/Folder/empty", "");
  WriteToolboxTestFile(folder / "B/y.txt", "why");
  bool written = false;
  VFile::WriteTypeAndCreator(folder / "B/y.txt", MakeFourCharCode('T', 'E', 'X', 'T'),
                             MakeFourCharCode('t', 't', 'x', 't'), &written);

  VFileFolderStream writer;
  ASSERT_EQ(writer.SetDestination(Utf8ToPathText(folder / "out/pack.arc")), kStreamOK);
  EXPECT_EQ(writer.AddFolder(Utf8ToPathText(folder / "A/Folder")), kStreamOK);
  EXPECT_EQ(writer.AddFile(Utf8ToPathText(folder / "B/y.txt")), kStreamOK);
  EXPECT_EQ(writer.AddFile(Utf8ToPathText(folder / "B/missing")), kStreamNoMedium);
  writer.SetCompression(1, true);
  writer.SetRedundancy(4);
  writer.SetInterlacing(2);
  writer.SetSegmentSize(40000);
  ASSERT_EQ(writer.Write(), kStreamOK);
  VText path;
  writer.GetArchivePath(path);
  const std::string archive = PathTextToUtf8(path);
  EXPECT_EQ(archive, folder / "out/pack.part001.arc");

  // One flipped byte in the second segment is repaired.
  std::string second = ReadToolboxTestFile(folder / "out/pack.part002.arc");
  ASSERT_GT(second.size(), 5000u);
  second[4000] ^= 0x08;
  WriteToolboxTestFile(folder / "out/pack.part002.arc", second);

  VFileFolderUnStream reader;
  EXPECT_EQ(ArchiveExtract(archive, folder / "dest", reader), kStreamOK);
  std::vector<std::string> names = reader.GetEntryNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"./Folder/empty", "./Folder/sub/x.txt", "./y.txt"}));
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/Folder/sub/x.txt"), x);
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/y.txt"), "why");
  EXPECT_EQ(access((folder / "dest/Folder/empty").c_str(), F_OK), 0);
  EXPECT_EQ(access((folder / "dest/Folder/.DS_Store").c_str(), F_OK), -1);
  uLONG type = 0;
  if (written) {
    EXPECT_TRUE(VFile::ReadTypeAndCreator(folder / "dest/y.txt", &type, nullptr));
    EXPECT_EQ(type, MakeFourCharCode('T', 'E', 'X', 'T'));
  }

  // An empty destination checks everything and writes nothing.
  VFileFolderUnStream checker;
  checker.SetArchivePath(Utf8ToPathText(archive), true);
  checker.SetDestinationFolder(Utf8ToPathText(""));
  EXPECT_EQ(checker.Extract(false), kStreamOK);
  EXPECT_EQ(checker.GetDataSizes().size(), 3u);
}

// A folder named through "./", ".." or a link keeps its own name in front of every entry: files
// of two subfolders with one name must not come out as one entry each named "./x.txt".
TEST_F(VArchiveStreamsTest, AFolderGivenByAnyPathKeepsItsEntriesApart) {
  ToolboxTestFolder folder("qzlayers");
  mkdir((folder / "tree").c_str(), 0777);
  mkdir((folder / "tree/sub").c_str(), 0777);
  WriteToolboxTestFile(folder / "tree/x.txt", "top");
  WriteToolboxTestFile(folder / "tree/sub/x.txt", "below");
  ASSERT_EQ(symlink("tree", (folder / "link").c_str()), 0);
  for (const std::string& given : {folder / "tree/./", folder / "tree/sub/../", folder / "link"}) {
    SCOPED_TRACE(given);
    VFileFolderStream writer;
    ASSERT_EQ(writer.SetDestination(Utf8ToPathText(folder / "given.arc")), kStreamOK);
    EXPECT_EQ(writer.AddFolder(Utf8ToPathText(given)), kStreamOK);
    ASSERT_EQ(writer.Write(), kStreamOK);
    VFileFolderUnStream reader;
    std::system(("rm -rf '" + (folder / "dest") + "'").c_str());
    EXPECT_EQ(ArchiveExtract(folder / "given.arc", folder / "dest", reader), kStreamOK);
    std::vector<std::string> names = reader.GetEntryNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"./tree/sub/x.txt", "./tree/x.txt"}));
    EXPECT_EQ(ReadToolboxTestFile(folder / "dest/tree/x.txt"), "top");
    EXPECT_EQ(ReadToolboxTestFile(folder / "dest/tree/sub/x.txt"), "below");
  }
}

TEST_F(VArchiveStreamsTest, HeadersOfOtherVersionsAndReversedTags) {
  ToolboxTestFolder folder("qzlayers");
  ArchiveWriteByHand(folder / "v3.arc", 3, {{"./a.txt", "a"}}, false);
  VFileFolderUnStream v3;
  EXPECT_EQ(ArchiveExtract(folder / "v3.arc", folder / "d3", v3), kStreamBadFormat);
  EXPECT_TRUE(v3.GetEntryNames().empty());
  EXPECT_EQ(access((folder / "d3/a.txt").c_str(), F_OK), -1);

  ArchiveWriteByHand(folder / "big.arc", 2, {{"./a.txt", "alpha"}, {"./b/c.txt", "gamma"}}, true);
  VFileFolderUnStream big;
  EXPECT_EQ(ArchiveExtract(folder / "big.arc", folder / "db", big), kStreamOK);
  EXPECT_EQ(ReadToolboxTestFile(folder / "db/a.txt"), "alpha");
  EXPECT_EQ(ReadToolboxTestFile(folder / "db/b/c.txt"), "gamma");
}

TEST_F(VArchiveStreamsTest, NamesLeadingOutOfTheDestinationAreRefused) {
  ToolboxTestFolder folder("qzlayers");
  mkdir((folder / "outside").c_str(), 0777);
  mkdir((folder / "dest").c_str(), 0777);
  ASSERT_EQ(symlink((folder / "outside").c_str(), (folder / "dest/link").c_str()), 0);
  ArchiveWriteByHand(folder / "evil.arc", 2,
                     {{"./ok.txt", "ok"},
                      {"./../x", "escape"},
                      {folder / "abs.txt", "absolute"},
                      {"./link/through.txt", "through"},
                      {"./link/new/deeper.txt", "deeper"},
                      {"./after.txt", "after"}},
                     false);
  VFileFolderUnStream reader;
  EXPECT_EQ(ArchiveExtract(folder / "evil.arc", folder / "dest", reader), kStreamBadFormat);
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/ok.txt"), "ok");
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/after.txt"), "after");
  EXPECT_EQ(access((folder / "x").c_str(), F_OK), -1);
  EXPECT_EQ(access((folder / "abs.txt").c_str(), F_OK), -1);
  EXPECT_EQ(access((folder / "outside/through.txt").c_str(), F_OK), -1);
  EXPECT_EQ(access((folder / "outside/new").c_str(), F_OK), -1);  // no folder made through the link
}

TEST_F(VArchiveStreamsTest, NamesWithControlCharactersAreRefused) {
  ToolboxTestFolder folder("qzlayers");
  mkdir((folder / "dest").c_str(), 0777);
  WriteToolboxTestFile(folder / "dest/victim.txt", "kept");
  ArchiveWriteByHand(folder / "controls.arc", 2,
                     {{"./ok.txt", "ok"},
                      {std::string("./victim.txt\0.evil", 19), "overwritten"},
                      {"./line\nbreak.txt", "line"},
                      {"./bell\x07.txt", "bell"},
                      {"./del\x7F.txt", "delete"},
                      {"./caf\xC3\xA9.txt", "accent"},
                      {"./after.txt", "after"}},
                     false);
  VFileFolderUnStream reader;
  EXPECT_EQ(ArchiveExtract(folder / "controls.arc", folder / "dest", reader), kStreamBadFormat);
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/victim.txt"), "kept");  // not reached through the NUL
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/ok.txt"), "ok");
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/caf\xC3\xA9.txt"), "accent");  // letters of any script stay
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/after.txt"), "after");
  EXPECT_EQ(access((folder / "dest/line\nbreak.txt").c_str(), F_OK), -1);
  EXPECT_EQ(access((folder / "dest/bell\x07.txt").c_str(), F_OK), -1);
  EXPECT_EQ(access((folder / "dest/del\x7F.txt").c_str(), F_OK), -1);
}

// What the unpacking would refuse is refused when packing, so that no archive of ours fails
// to unpack.
TEST_F(VArchiveStreamsTest, PackingRefusesNamesWithControlCharacters) {
  for (const char* name : {"Icon\r", "tab\tname.txt", "bell\x07", "del\x7F"}) {
    SCOPED_TRACE(name);
    ToolboxTestFolder folder("qzlayers");
    mkdir((folder / "tree").c_str(), 0777);
    WriteToolboxTestFile(folder / "tree/ok.txt", "ok");
    WriteToolboxTestFile(folder / "tree" + "/" + name, "named");
    VFileFolderStream writer;
    ASSERT_EQ(writer.SetDestination(Utf8ToPathText(folder / "out.arc")), kStreamOK);
    ASSERT_EQ(writer.AddFolder(Utf8ToPathText(folder / "tree")), kStreamOK);
    EXPECT_EQ(writer.Write(), kStreamBadFormat);
    ASSERT_GE(writer.GetErrors().GetCount(), 1);
  }
  ToolboxTestFolder plain("qzlayers");
  WriteToolboxTestFile(plain / "caf\xC3\xA9.txt", "accent");  // letters of any script are names
  VFileFolderStream writer;
  ASSERT_EQ(writer.SetDestination(Utf8ToPathText(plain / "out.arc")), kStreamOK);
  ASSERT_EQ(writer.AddFile(Utf8ToPathText(plain / "caf\xC3\xA9.txt")), kStreamOK);
  EXPECT_EQ(writer.Write(), kStreamOK);
}

// An entry whose file or folder cannot be made fails the run; the entries around it still
// come out.
TEST_F(VArchiveStreamsTest, EntriesThatCannotBeMadeFailTheUnpack) {
  ToolboxTestFolder folder("qzlayers");
  const std::string tooLong(300, 'n');  // longer than any name the file system takes
  struct Case {
    const char* what;
    std::string name;
  };
  for (const Case& test : {Case{"file", "./" + tooLong}, Case{"folder", "./" + tooLong + "/b.txt"}}) {
    SCOPED_TRACE(test.what);
    std::system(("rm -rf '" + (folder / "dest") + "'").c_str());
    ArchiveWriteByHand(folder / "some.arc", 2, {{"./a.txt", "alpha"}, {test.name, "beta"}, {"./c.txt", "gamma"}},
                       false);
    VFileFolderUnStream reader;
    EXPECT_EQ(ArchiveExtract(folder / "some.arc", folder / "dest", reader), kStreamCannotOpenFile);
    EXPECT_EQ(ReadToolboxTestFile(folder / "dest/a.txt"), "alpha");
    EXPECT_EQ(ReadToolboxTestFile(folder / "dest/c.txt"), "gamma");
    EXPECT_GE(reader.GetErrors().GetCount(), 1);
  }
}

// A file that grows between the entries and the data gives only the bytes its entry holds, so
// the entries after it still unpack.
TEST_F(VArchiveStreamsTest, AFileGrownWhilePackingKeepsItsEntrysSize) {
  ToolboxTestFolder folder("qzlayers");
  mkdir((folder / "tree").c_str(), 0777);
  const std::string first = LayersPattern(3 * 65536 + 100, 12);
  WriteToolboxTestFile(folder / "tree/1-first.bin", first);
  WriteToolboxTestFile(folder / "tree/2-growing.txt", "grows");
  WriteToolboxTestFile(folder / "tree/3-last.txt", "last");
  VFileFolderStream writer;
  ASSERT_EQ(writer.SetDestination(Utf8ToPathText(folder / "grown.arc")), kStreamOK);
  for (const char* name : {"tree/1-first.bin", "tree/2-growing.txt", "tree/3-last.txt"})
    writer.AddFile(Utf8ToPathText(folder / name));
  struct Grow {
    std::string path;
    bool done = false;
  } grow{folder / "tree/2-growing.txt"};
  // The first chunk of data comes after every entry was written.
  writer.SetProgressCallback(
      [](void* data, sLONG phase, uLONG, uLONG, uLONG, uLONG, uBYTE*) {
        auto* g = static_cast<Grow*>(data);
        if (phase != 1 || g->done) return;
        g->done = true;
        std::ofstream(g->path, std::ios::binary | std::ios::app) << std::string(5000, '+');
      },
      &grow);
  ASSERT_EQ(writer.Write(), kStreamOK);
  ASSERT_TRUE(grow.done);
  VFileFolderUnStream reader;
  EXPECT_EQ(ArchiveExtract(folder / "grown.arc", folder / "dest", reader), kStreamOK);
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/1-first.bin"), first);
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/2-growing.txt"), "grows");
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/3-last.txt"), "last");
}

TEST_F(VArchiveStreamsTest, ACutArchiveKeepsWhatCameBeforeAndNoHalfFile) {
  ToolboxTestFolder folder("qzlayers");
  mkdir((folder / "tree").c_str(), 0777);
  WriteToolboxTestFile(folder / "tree/1-small.txt", "small");
  WriteToolboxTestFile(folder / "tree/2-large.bin", LayersPattern(60000, 11));
  VFileFolderStream writer;
  ASSERT_EQ(writer.SetDestination(Utf8ToPathText(folder / "cut.arc")), kStreamOK);
  writer.AddFile(Utf8ToPathText(folder / "tree/1-small.txt"));
  writer.AddFile(Utf8ToPathText(folder / "tree/2-large.bin"));
  writer.SetCompression(0, false);
  writer.SetSegmentSize(20000);
  ASSERT_EQ(writer.Write(), kStreamOK);
  // The last segment goes missing and the one before it is cut short: the data ended.
  unlink((folder / "cut.part004.arc").c_str());
  truncate((folder / "cut.part003.arc").c_str(), 5000);
  VFileFolderUnStream reader;
  const sWORD status = ArchiveExtract(folder / "cut.part001.arc", folder / "dest", reader);
  EXPECT_EQ(status, kStreamEndOfData);
  EXPECT_EQ(ReadToolboxTestFile(folder / "dest/1-small.txt"), "small");
  EXPECT_EQ(access((folder / "dest/2-large.bin").c_str(), F_OK), -1);
}
