// Archives on disk: the header, segment files, every stacking of the layers, damage, stops, the
// names of backups and what a reader refuses to extract.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "maintenance/archive/ArchiveFormat.h"
#include "maintenance/archive/VArchiveNames.h"
#include "maintenance/archive/VArchiveStreamWrapper.h"
#include "fuzz/HeapPeak.h"
#include "platform/fundus/VPtrStream.h"

namespace {

using namespace nexa;
namespace fs = std::filesystem;
using Bytes = std::vector<uBYTE>;

class ArchiveFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fRoot = fs::temp_directory_path() / ("qz-archive-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(fRoot);
    fs::create_directories(fRoot / "src" / "Base.ExternalData" / "pics");
  }
  void TearDown() override { fs::remove_all(fRoot); }

  static void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }
  static Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static Bytes Random(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& c : b) c = uBYTE(gen());
    return b;
  }

  // A small database folder: a compressible data file, an incompressible picture, an empty file.
  void MakeSource() {
    Bytes data;
    for (int i = 0; i < 9000; ++i) {
      std::string row = "record " + std::to_string(i) + " customer name;";
      data.insert(data.end(), row.begin(), row.end());
    }
    Write(fRoot / "src" / "Base.data", data);
    Write(fRoot / "src" / "Base.ExternalData" / "pics" / "p1.jpg", Random(70000, 1));
    Write(fRoot / "src" / "Base.ExternalData" / "empty.bin", {});
  }

  VError WriteArchive(const fs::path& archive, sLONG compression, sLONG redundancy, sLONG interlacing,
                      sLONG8 segment, VArchiveProgressCallBack progress = nullptr) {
    VArchiveStreamWrapper writer;
    writer.fCompression = compression;
    writer.fRedundancy = redundancy;
    writer.fInterlacing = interlacing;
    writer.fSegmentSize = segment;
    writer.SetDestinationFile(archive.string());
    writer.SetRelativeFolderSource((fRoot / "src").string());
    if (progress) writer.SetProgressCallBack(progress);
    EXPECT_EQ(writer.AddFile((fRoot / "src" / "Base.data").string(), "DataFile"), VE_OK);
    EXPECT_EQ(writer.AddFolder((fRoot / "src" / "Base.ExternalData").string(), "ED"), VE_OK);
    return writer.Proceed();
  }

  VError Restore(const fs::path& archive, const fs::path& into) {
    VArchiveUnStreamWrapper reader;
    reader.SetSourceFile(archive.string());
    reader.SetDestinationFolder(into.string());
    return reader.Proceed();
  }

  void ExpectRestored(const fs::path& into) {
    for (const char* file : {"Base.data", "Base.ExternalData/pics/p1.jpg", "Base.ExternalData/empty.bin"})
      EXPECT_EQ(Read(into / file), Read(fRoot / "src" / file)) << file;
  }

  fs::path fRoot;
};

TEST_F(ArchiveFilesTest, HeaderNamesTheLayers) {
  MakeSource();
  ASSERT_EQ(WriteArchive(fRoot / "B[0001].QBK", 1, 8, 16, 0), VE_OK);
  Bytes bytes = Read(fRoot / "B[0001].QBK");
  ASSERT_GE(bytes.size(), 20u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 20),
            (Bytes{0x37, 0x30, 0x4B, 0x42, 1, 0, 0, 0, 8, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 24), (Bytes{0x52, 0x54, 0x4E, 0x49}));  // a matrix first
}

TEST_F(ArchiveFilesTest, WithoutLayersTheCatalogFollowsTheHeader) {
  MakeSource();
  ASSERT_EQ(WriteArchive(fRoot / "B[0001].QBK", 0, 0, 0, 0), VE_OK);
  Bytes bytes = Read(fRoot / "B[0001].QBK");
  EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 24), (Bytes{'Q', 'Z', 'A', 'C'}));
}

TEST_F(ArchiveFilesTest, SegmentsCutAtTheirSize) {
  Write(fRoot / "src" / "Base.data", Random(5000, 2));
  fs::remove_all(fRoot / "src" / "Base.ExternalData");
  fs::create_directories(fRoot / "src" / "Base.ExternalData");
  ASSERT_EQ(WriteArchive(fRoot / "whole.QBK", 0, 0, 0, 0), VE_OK);
  sLONG8 total = sLONG8(fs::file_size(fRoot / "whole.QBK"));
  if (total % 2 == 0) {  // an odd total: 2S + 1
    Write(fRoot / "src" / "Base.data", Random(5001, 2));
    fs::remove(fRoot / "whole.QBK");
    ASSERT_EQ(WriteArchive(fRoot / "whole.QBK", 0, 0, 0, 0), VE_OK);
    total = sLONG8(fs::file_size(fRoot / "whole.QBK"));
  }
  const sLONG8 s = (total - 1) / 2;
  ASSERT_EQ(WriteArchive(fRoot / "cut.QBK", 0, 0, 0, s), VE_OK);
  EXPECT_EQ(sLONG8(fs::file_size(fRoot / "cut.QBK")), s);
  EXPECT_EQ(sLONG8(fs::file_size(fRoot / "cut.QBK.1")), s);
  EXPECT_EQ(fs::file_size(fRoot / "cut.QBK.2"), 1u);
  EXPECT_FALSE(fs::exists(fRoot / "cut.QBK.3"));
  ASSERT_EQ(Restore(fRoot / "cut.QBK", fRoot / "out"), VE_OK);
  EXPECT_EQ(Read(fRoot / "out" / "Base.data"), Read(fRoot / "src" / "Base.data"));
  fs::remove(fRoot / "cut.QBK.1");  // a missing segment fails the restore
  EXPECT_NE(Restore(fRoot / "cut.QBK", fRoot / "out2"), VE_OK);
}

// A segment file cut in half (a copy stopped midway, a full disk): with every stacking the
// restore ends with "damaged" (the reader goes on into the next segment out of step), leaves no file of the cut part under its name, and
// reserves no more than its buffers.
TEST_F(ArchiveFilesTest, ASegmentCutInHalfEndsWithAClearErrorAndBoundedMemory) {
  MakeSource();
  struct Stack {
    sLONG compression, redundancy, interlacing;
  };
  int n = 0;
  for (const Stack& s : {Stack{0, 0, 0}, Stack{1, 0, 0}, Stack{2, 8, 0}, Stack{1, 8, 16}}) {
    SCOPED_TRACE(::testing::Message() << s.compression << "/" << s.redundancy << "/" << s.interlacing);
    const fs::path archive = fRoot / ("S" + std::to_string(++n) + ".QBK");
    ASSERT_EQ(WriteArchive(archive, s.compression, s.redundancy, s.interlacing, 30000), VE_OK);
    const fs::path middle = archive.string() + ".1";
    ASSERT_TRUE(fs::exists(middle));
    fs::resize_file(middle, fs::file_size(middle) / 2);
    const fs::path into = fRoot / ("cut" + std::to_string(n));
    VError err = VE_OK;
    const size_t peak = QzPeakHeapGrowth([&] { err = Restore(archive, into); });
    EXPECT_EQ(err, archive::kErrDamaged);
    EXPECT_LT(peak, size_t(8) << 20);
    EXPECT_FALSE(fs::exists(into / "Base.ExternalData" / "pics" / "p1.jpg"));
    EXPECT_FALSE(fs::exists(into / "Base.ExternalData" / "pics" / "p1.jpg.partial"));
  }
}

TEST_F(ArchiveFilesTest, EveryStackingReadsBack) {
  MakeSource();
  int n = 0;
  for (sLONG compression : {0, 1, 2})
    for (sLONG redundancy : {0, 8})
      for (sLONG interlacing : {0, 16})
        for (sLONG8 segment : {sLONG8(0), sLONG8(50000)}) {
          SCOPED_TRACE(::testing::Message() << compression << "/" << redundancy << "/" << interlacing << "/" << segment);
          fs::path archive = fRoot / ("A" + std::to_string(++n) + ".QBK");
          ASSERT_EQ(WriteArchive(archive, compression, redundancy, interlacing, segment), VE_OK);
          EXPECT_EQ(fs::exists(archive.string() + ".1"), segment != 0);
          ASSERT_EQ(Restore(archive, fRoot / ("out" + std::to_string(n))), VE_OK);
          ExpectRestored(fRoot / ("out" + std::to_string(n)));
        }
}

TEST_F(ArchiveFilesTest, DamageSurvivesRedundancyAndIsCaughtWithout) {
  MakeSource();
  // Without redundancy, a byte of a block stored as it is (the picture) passes the compression
  // layer; the file's digest refuses it and nothing is left under its name.
  ASSERT_EQ(WriteArchive(fRoot / "plain.QBK", 1, 0, 0, 0), VE_OK);
  Bytes bytes = Read(fRoot / "plain.QBK");
  bytes[bytes.size() - 5000] ^= 0x20;
  Write(fRoot / "plain.QBK", bytes);
  EXPECT_EQ(Restore(fRoot / "plain.QBK", fRoot / "out1"), archive::kErrDamaged);
  EXPECT_FALSE(fs::exists(fRoot / "out1" / "Base.ExternalData" / "pics" / "p1.jpg"));
  EXPECT_FALSE(fs::exists(fRoot / "out1" / "Base.ExternalData" / "pics" / "p1.jpg.partial"));

  // With redundancy, damage on disk within one block of a group is rebuilt: slot 19 of the first
  // matrix holds slice 41 (41 x 16 = 19 mod 49), which lies in block 5 of group 4; slot 0 holds
  // slice 0, in block 0 of group 0.
  ASSERT_EQ(WriteArchive(fRoot / "safe.QBK", 1, 8, 16, 0), VE_OK);
  bytes = Read(fRoot / "safe.QBK");
  for (size_t i = 0; i < 200; ++i) {
    bytes[20 + 12 + 19 * 2048 + 500 + i] ^= 0xFF;
    bytes[20 + 12 + 1000 + i] ^= 0x0F;
  }
  Write(fRoot / "safe.QBK", bytes);
  ASSERT_EQ(Restore(fRoot / "safe.QBK", fRoot / "out2"), VE_OK);
  ExpectRestored(fRoot / "out2");
}

TEST_F(ArchiveFilesTest, AStopLeavesNoArchive) {
  MakeSource();
  int calls = 0;
  VError err = WriteArchive(fRoot / "B[0002].QBK", 2, 8, 0, 30000, [&](sLONG action, sLONG8, sLONG8, bool& stop) {
    if (action == 2 && ++calls == 2) stop = true;
  });
  EXPECT_EQ(err, VE_ARCHIVE_STOPPED);
  EXPECT_TRUE(fs::is_empty(fRoot) || std::none_of(fs::directory_iterator(fRoot), fs::directory_iterator(),
                                                   [](const fs::directory_entry& e) { return e.is_regular_file(); }));
}

TEST_F(ArchiveFilesTest, AnArchiveOfThatNameIsNeverReplaced) {
  MakeSource();
  Write(fRoot / "B[0003].QBK", {1, 2, 3});
  EXPECT_EQ(WriteArchive(fRoot / "B[0003].QBK", 1, 0, 0, 0), VE_FILE_ALREADY_EXISTS);
  EXPECT_EQ(Read(fRoot / "B[0003].QBK"), (Bytes{1, 2, 3}));
}

TEST_F(ArchiveFilesTest, ReaderChoosesEntriesByTheirExtraText) {
  MakeSource();
  ASSERT_EQ(WriteArchive(fRoot / "B.QBK", 2, 0, 0, 0), VE_OK);
  VArchiveUnStreamWrapper reader;
  reader.SetSourceFile((fRoot / "B.QBK").string());
  reader.SetDestinationFolder((fRoot / "out").string());
  ASSERT_EQ(reader.ProceedCatalog(), VE_OK);
  std::vector<std::string> seen;
  for (VArchiveEntry& entry : reader.GetCatalog()) {
    seen.push_back(entry.GetExtra() + ":" + entry.GetStoredPath());
    entry.SetExtractFlag(entry.GetExtra() != "ED");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"DataFile:Base.data", "ED:Base.ExternalData", "ED:Base.ExternalData/empty.bin",
                                            "ED:Base.ExternalData/pics", "ED:Base.ExternalData/pics/p1.jpg"}));
  ASSERT_EQ(reader.ProceedFile(), VE_OK);
  EXPECT_TRUE(fs::exists(fRoot / "out" / "Base.data"));
  EXPECT_FALSE(fs::exists(fRoot / "out" / "Base.ExternalData"));
}

TEST_F(ArchiveFilesTest, ANonArchiveIsRefused) {
  Write(fRoot / "x.QBK", {0x42, 0x4B, 0x30, 0x37, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'Q', 'Z'});
  EXPECT_NE(Restore(fRoot / "x.QBK", fRoot / "out"), VE_OK);
}

// A catalog of one file written by hand.
Bytes Catalog(const std::string& path, uLONG count = 1, uLONG pathLength = 0) {
  Bytes b = {'Q', 'Z', 'A', 'C', 1, 0, 0, 0, uBYTE(count), uBYTE(count >> 8), uBYTE(count >> 16), uBYTE(count >> 24), 1};
  uLONG n = pathLength ? pathLength : uLONG(path.size());
  b.insert(b.end(), {uBYTE(n), uBYTE(n >> 8), uBYTE(n >> 16), uBYTE(n >> 24)});
  b.insert(b.end(), path.begin(), path.end());
  b.insert(b.end(), {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'x'});
  b.resize(b.size() + 32);
  return b;
}

VError ReadCatalog(const Bytes& bytes) {
  VConstPtrStream stream(bytes.data(), bytes.size());
  VArchiveUnStream reader;
  reader.SetStreamer(&stream);
  reader.SetDestinationFolder("/nonexistent-qz");
  return reader.ProceedCatalog();
}

TEST(ArchiveCatalogTest, StoredPathsThatLeaveTheFolderAreRefused) {
  struct Case {
    const char* path;
    bool safe;
  };
  for (Case c : {Case{"a/b.txt", true}, Case{"Base.data", true}, Case{"../evil", false}, Case{"/etc/passwd", false},
                 Case{"a/../../b", false}, Case{"a//b", false}, Case{"./a", false}, Case{"a/", false}, Case{"", false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(VArchiveUnStream::IsSafeStoredPath(c.path), c.safe);
    EXPECT_EQ(ReadCatalog(Catalog(c.path)) == VE_OK, c.safe);
  }
}

TEST(ArchiveCatalogTest, CountsAndLengthsAreChecked) {
  EXPECT_EQ(ReadCatalog(Catalog("a", 0xFFFFFFFF)), VE_ARCHIVE_DAMAGED);
  EXPECT_EQ(ReadCatalog(Catalog("a", 1, 0xFFFFFF00)), VE_ARCHIVE_DAMAGED);
  EXPECT_NE(ReadCatalog(Catalog("a", 2)), VE_OK);  // the second entry is missing
}

TEST_F(ArchiveFilesTest, ExtractionDoesNotFollowLinks) {
  MakeSource();
  ASSERT_EQ(WriteArchive(fRoot / "B.QBK", 0, 0, 0, 0), VE_OK);
  fs::create_directories(fRoot / "out");
  fs::create_directories(fRoot / "elsewhere");
  fs::create_directory_symlink(fRoot / "elsewhere", fRoot / "out" / "Base.ExternalData");
  EXPECT_EQ(Restore(fRoot / "B.QBK", fRoot / "out"), VE_FILE_BAD_NAME);
  EXPECT_TRUE(fs::is_empty(fRoot / "elsewhere"));
}

TEST_F(ArchiveFilesTest, NamesOfBackupsAndJournalArchives) {
  EXPECT_EQ(MakeArchiveName("/b", "/d/Invoices.data", 6), "/b/Invoices[0007].QBK");
  EXPECT_EQ(MakeLogArchiveName("/b", "/d/Invoices.data", 6, 0), "/b/Invoices[0006].QBL");
  EXPECT_EQ(MakeLogArchiveName("/b", "/d/Invoices.data", 6, 3), "/b/Invoices[0006-0003].QBL");
  EXPECT_EQ(MakeArchiveName("/b", "/d/Invoices.data", 9999), "/b/Invoices[10000].QBK");
}

TEST_F(ArchiveFilesTest, KeepingThreeDeletesTheOneNumberThatFallsOut) {
  for (const char* name : {"Inv[0003].QBK", "Inv[0003].QBK.1", "Inv[0003].QBK.12", "Inv[0002].QBL", "Inv[0002].QBL.1",
                           "Inv[0003].qbk.bak", "Inv[0003].QBKx", "Inv[0002-0002].QBL", "Inv[0004].QBK",
                           "Inv[0003].QBL", "Inv[0002].QBK", "Other[0003].QBK"})
    Write(fRoot / name, {1});
  std::vector<std::string> archives, journals;
  DeleteOldestBackup(fRoot.string(), "/x/Inv.data", 5, 3, &archives, &journals);
  auto names = [](std::vector<std::string> paths) {
    for (auto& p : paths) p = fs::path(p).filename().string();
    return paths;
  };
  EXPECT_EQ(names(archives), (std::vector<std::string>{"Inv[0003].QBK", "Inv[0003].QBK.1", "Inv[0003].QBK.12"}));
  EXPECT_EQ(names(journals), (std::vector<std::string>{"Inv[0002].QBL", "Inv[0002].QBL.1"}));
  for (const char* kept : {"Inv[0003].qbk.bak", "Inv[0003].QBKx", "Inv[0002-0002].QBL", "Inv[0004].QBK", "Inv[0003].QBL",
                           "Inv[0002].QBK", "Other[0003].QBK"})
    EXPECT_TRUE(fs::exists(fRoot / kept)) << kept;
  archives.clear();
  DeleteArchivesOfNumber(fRoot.string(), "/x/Inv.data", 4, &archives, nullptr);  // journals not asked for
  EXPECT_EQ(names(archives), (std::vector<std::string>{"Inv[0004].QBK"}));
  EXPECT_TRUE(fs::exists(fRoot / "Inv[0003].QBL"));
}

}  // namespace
