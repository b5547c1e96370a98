#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/win32/PEResources.h"
#include "platform/win32/ResourceUpdate.h"
#include "platform/win32/tests/PEFixtures.h"

using namespace win32;
namespace fs = std::filesystem;

namespace {

struct PEFolder {
  fs::path path;
  PEFolder() {
    std::string pattern = (fs::temp_directory_path() / "qz_pe_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~PEFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string Copy(const char* fixture) const {
    fs::copy_file(PEFixture(fixture), path / fixture);
    return (path / fixture).string();
  }
};

uint32_t PEField(const std::vector<uint8_t>& file, size_t at) {
  return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
}


void PEPut16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void PEPut32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A PE32 image whose one section holds only resources: type 10 with `names` names (all the same
// text when one is given, else numbers), each with `languages` languages, and every leaf the one
// data entry of `dataSize` bytes.
std::vector<uint8_t> PECraftedImage(uint32_t names, uint32_t languages, uint32_t dataSize, const std::u16string& name = {}) {
  const uint32_t typeDirectory = 24, firstLanguages = typeDirectory + 16 + 8 * names;
  const uint32_t languageDirectory = 16 + 8 * languages;
  const uint32_t text = firstLanguages + names * languageDirectory;
  const uint32_t entry = (text + 2 + 2 * uint32_t(name.size()) + 7) & ~7u, data = entry + 16;
  const uint32_t sectionSize = data + dataSize, rawSize = (sectionSize + 0x1FF) & ~0x1FFu;
  std::vector<uint8_t> file(0x200 + rawSize, 0);
  file[0] = 'M';
  file[1] = 'Z';
  PEPut32(file, 0x3C, 0x40);
  std::memcpy(&file[0x40], "PE\0\0", 4);
  PEPut16(file, 0x44, 0x14C);
  PEPut16(file, 0x46, 1);
  PEPut16(file, 0x54, 224);
  const size_t optional = 0x58;
  PEPut16(file, optional, 0x10B);
  PEPut32(file, optional + 32, 0x1000);
  PEPut32(file, optional + 36, 0x200);
  PEPut32(file, optional + 56, 0x1000 + ((sectionSize + 0xFFF) & ~0xFFFu));
  PEPut32(file, optional + 92, 16);
  PEPut32(file, optional + 96 + 16, 0x1000);
  PEPut32(file, optional + 96 + 20, sectionSize);
  const size_t header = optional + 224;
  std::memcpy(&file[header], ".rsrc", 5);
  PEPut32(file, header + 8, sectionSize);
  PEPut32(file, header + 12, 0x1000);
  PEPut32(file, header + 16, rawSize);
  PEPut32(file, header + 20, 0x200);
  const size_t r = 0x200;
  PEPut16(file, r + 14, 1);
  PEPut32(file, r + 16, 10);
  PEPut32(file, r + 20, 0x80000000u | typeDirectory);
  PEPut16(file, r + typeDirectory + (name.empty() ? 14 : 12), names);
  for (uint32_t n = 0; n < names; ++n) {
    const uint32_t languagesAt = firstLanguages + n * languageDirectory;
    PEPut32(file, r + typeDirectory + 16 + 8 * n, name.empty() ? n + 1 : 0x80000000u | text);
    PEPut32(file, r + typeDirectory + 20 + 8 * n, 0x80000000u | languagesAt);
    PEPut16(file, r + languagesAt + 14, languages);
    for (uint32_t l = 0; l < languages; ++l) {
      PEPut32(file, r + languagesAt + 16 + 8 * l, 1000 + l);
      PEPut32(file, r + languagesAt + 20 + 8 * l, entry);
    }
  }
  PEPut16(file, r + text, uint32_t(name.size()));
  for (size_t i = 0; i < name.size(); ++i) PEPut16(file, r + text + 2 + 2 * i, name[i]);
  PEPut32(file, r + entry, 0x1000 + data);
  PEPut32(file, r + entry + 4, dataSize);
  return file;
}

}  // namespace

TEST(PEResources, ReadsTheTreeOfBothFormats) {
  for (const char* name : {"engine32.exe", "engine64.exe"}) {
    PEResourceTable table;
    std::string problem;
    PEImageFacts facts;
    ASSERT_TRUE(ReadPEResources(PEFileBytes(PEFixture(name)), table, problem, &facts)) << name << ": " << problem;
    EXPECT_EQ(facts.pe32Plus, std::strcmp(name, "engine64.exe") == 0);
    ASSERT_EQ(table.types.size(), 3u) << name;
    EXPECT_EQ(table.types[PEResourceKey::Number(3)].size(), 5u);
    const std::vector<uint8_t>* group = table.Find(PEResourceKey::Number(14), PEResourceKey::Number(205), 1033);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->size(), 6u + 14u * 4u);
    EXPECT_TRUE(table.Find(PEResourceKey::Number(16), PEResourceKey::Number(1), 1036));
  }
}

TEST(PEResources, RefusesMalformedFilesUnchanged) {
  const std::vector<uint8_t> good = PEFileBytes(PEFixture("engine64.exe"));
  PEResourceTable table;
  std::string problem;
  ASSERT_TRUE(ReadPEResources(good, table, problem));
  // Every way of pointing outside: a short file, a bad signature, a resource entry past the end.
  std::vector<std::vector<uint8_t>> bad;
  bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 100));
  bad.push_back(good);
  bad.back()[PEField(good, 0x3C)] = 'X';
  bad.push_back(good);
  bad.back()[0] = 'Z';
  bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 0x900));
  for (std::vector<uint8_t> file : bad) {
    const std::vector<uint8_t> before = file;
    EXPECT_FALSE(ReadPEResources(file, table, problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_FALSE(WritePEResources(file, table, problem));
    EXPECT_EQ(file, before);
  }
  // A directory that points at itself is met twice, not followed for ever.
  std::vector<uint8_t> loop = good;
  const size_t rsrc = 0x800;  // the raw data of .rsrc in the fixture
  loop[rsrc + 16 + 4] = 0x00;
  loop[rsrc + 16 + 5] = 0x00;
  loop[rsrc + 16 + 6] = 0x00;
  loop[rsrc + 16 + 7] = 0x80;
  EXPECT_FALSE(ReadPEResources(loop, table, problem));
  // Leaves sharing one large data entry, or entries sharing one long name, would be copied each
  // time: a small file could ask for many times its size. The same images with few leaves read.
  const std::u16string longName(600, u'N');
  struct Crafted {
    uint32_t names, languages, dataSize;
    const std::u16string* name;
    bool reads;
  };
  for (const Crafted& c : {Crafted{1, 1, 16384, nullptr, true}, Crafted{1, 64, 16384, nullptr, false},
                           Crafted{3, 1, 16, &longName, true}, Crafted{2000, 1, 16, &longName, false}}) {
    std::vector<uint8_t> file = PECraftedImage(c.names, c.languages, c.dataSize, c.name ? *c.name : std::u16string());
    const std::vector<uint8_t> before = file;
    problem.clear();
    EXPECT_EQ(ReadPEResources(file, table, problem), c.reads) << c.names << " x " << c.languages << ": " << problem;
    if (c.reads) continue;
    EXPECT_NE(problem.find(c.name ? "names too large" : "data larger than the file"), std::string::npos) << problem;
    EXPECT_FALSE(WritePEResources(file, table, problem));
    EXPECT_EQ(file, before);
  }
}

// The file alignment sizes a grown section: one no loader takes is refused before anything is made.
TEST(PEResources, AGrowingWriteRefusesAWildFileAlignment) {
  for (uint32_t alignment : {0x80000000u, 0x300u}) {
    std::vector<uint8_t> file = PECraftedImage(1, 1, 16);
    PEPut32(file, PEField(file, 0x3C) + 24 + 36, alignment);
    PEResourceTable table;
    std::string problem;
    ASSERT_TRUE(ReadPEResources(file, table, problem)) << problem;
    table.types[PEResourceKey::Number(10)][PEResourceKey::Text(u"BIG")][0] = std::vector<uint8_t>(5000, 1);
    const std::vector<uint8_t> before = file;
    EXPECT_FALSE(WritePEResources(file, table, problem)) << alignment;
    EXPECT_NE(problem.find("file alignment"), std::string::npos) << problem;
    EXPECT_EQ(file, before);
  }
}

// A section table reaching into the resource section: the section's own header (moved to the
// ninth entry, in its section's unused bytes) would be written into the new resources. The write
// is refused and the file kept as it was.
TEST(PEResources, AWriteIsRefusedWhenTheSectionTableReachesIntoTheResources) {
  std::vector<uint8_t> file = PECraftedImage(1, 1, 16);
  const size_t table = 0x58 + 224, moved = table + 8 * 40;
  ASSERT_LT(moved + 40, file.size());
  std::copy_n(file.begin() + long(table), 40, file.begin() + long(moved));
  std::fill_n(file.begin() + long(table), 40, uint8_t(0));
  PEPut16(file, 0x46, 9);
  PEResourceTable read;
  std::string problem;
  ASSERT_TRUE(ReadPEResources(file, read, problem)) << problem;
  read.types[PEResourceKey::Number(10)][PEResourceKey::Number(1)][1000] = std::vector<uint8_t>(200, 0x5A);
  const std::vector<uint8_t> before = file;
  EXPECT_FALSE(WritePEResources(file, read, problem));
  EXPECT_NE(problem.find("section table"), std::string::npos) << problem;
  EXPECT_EQ(file, before);
}

// The section alignment rounds the image's size on every write: one that is zero, no power of two
// or below the file alignment (0x200 here) is refused and the file left as it was; one equal to
// the file alignment is a loader's low-alignment image and is written.
TEST(PEResources, AWriteRefusesASectionAlignmentNoLoaderMaps) {
  const struct {
    uint32_t alignment;
    bool written;
  } cases[] = {{0, false}, {0x3000, false}, {0x100, false}, {0x200, true}, {0x1000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    std::vector<uint8_t> file = PECraftedImage(1, 1, 16);
    PEPut32(file, PEField(file, 0x3C) + 24 + 32, c.alignment);
    PEResourceTable table;
    std::string problem;
    ReadPEResources(file, table, problem);
    const std::vector<uint8_t> before = file;
    EXPECT_EQ(WritePEResources(file, table, problem), c.written) << problem;
    if (!c.written) {
      EXPECT_EQ(file, before);
    }
    if (c.alignment == 0x3000 || c.alignment == 0x100) {
      EXPECT_NE(problem.find("section alignment"), std::string::npos) << problem;
    }
  }
}

TEST(PEResources, GrowsTheSectionAndFixesTheHeaders) {
  for (const char* name : {"engine32.exe", "engine64.exe"}) {
    std::vector<uint8_t> file = PEFileBytes(PEFixture(name));
    PEResourceTable table;
    std::string problem;
    PEImageFacts before;
    ASSERT_TRUE(ReadPEResources(file, table, problem, &before));
    table.types[PEResourceKey::Number(10)][PEResourceKey::Text(u"BIG")][0] = std::vector<uint8_t>(70000, 0x5A);
    ASSERT_TRUE(WritePEResources(file, table, problem)) << problem;
    PEResourceTable read;
    PEImageFacts after;
    ASSERT_TRUE(ReadPEResources(file, read, problem, &after)) << problem;
    EXPECT_EQ(read.types.size(), 4u);
    EXPECT_EQ(read.Find(PEResourceKey::Number(10), PEResourceKey::Text(u"BIG"), 0)->size(), 70000u);
    EXPECT_EQ(*read.Find(PEResourceKey::Number(14), PEResourceKey::Number(205), 1033),
              *table.Find(PEResourceKey::Number(14), PEResourceKey::Number(205), 1033));
    EXPECT_GT(after.sizeOfImage, before.sizeOfImage + 65536);
    EXPECT_EQ(after.sizeOfImage % after.sectionAlignment, 0u);
    EXPECT_EQ(file.size() % after.fileAlignment, 0u);
    const size_t checksumAt = PEField(file, 0x3C) + 24 + 64;
    EXPECT_EQ(after.checksum, ComputePEChecksum(file, checksumAt));
  }
}

// The checksum by hand: 16-bit little-endian words summed with their carries folded back, the
// checksum's own 4 bytes left out, an odd last byte added alone, then the file's length.
TEST(PEResources, TheChecksumIsTheFoldedSumOfTheWordsPlusTheLength) {
  struct Case {
    std::vector<uint8_t> bytes;
    size_t checksumAt;
    uint32_t expected;
  } cases[] = {
      {{0x01, 0x00, 0x02, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x03}, 4, 0x0001 + 0x0002 + 0x03 + 9},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78}, 4, 0xFFFF + 8},
      {{0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x78, 0x56}, 2, 0x1234 + 0x5678 + 8},
      {{}, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ComputePEChecksum(c.bytes, c.checksumAt), c.expected) << c.bytes.size();
}

TEST(ResourceUpdate, TheWin32CallsReadAndWriteTheFile) {
  PEFolder f;
  const std::string exe = f.Copy("engine64.exe");
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  std::vector<std::string> groups;
  EnumResourceNamesA(
      module, RT_GROUP_ICON,
      [](HMODULE, LPCSTR, LPSTR name, LONG_PTR parameter) -> BOOL {
        reinterpret_cast<std::vector<std::string>*>(parameter)->push_back(
            IS_INTRESOURCE(name) ? "#" + std::to_string(uintptr_t(name)) : std::string(name));
        return 1;
      },
      reinterpret_cast<LONG_PTR>(&groups));
  EXPECT_EQ(groups, (std::vector<std::string>{"#205", "#300"}));
  HRSRC version = FindResourceExA(module, RT_VERSION, MAKEINTRESOURCEA(1), 1036);
  ASSERT_TRUE(version);
  EXPECT_EQ(SizeofResource(module, version), 204u);
  EXPECT_TRUE(LockResource(LoadResource(module, version)));
  EXPECT_TRUE(FindResourceA(module, "#205", RT_GROUP_ICON));
  EXPECT_FALSE(FindResourceA(module, "#206", RT_GROUP_ICON));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_FALSE(LoadLibraryExA((f.path / "none.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));

  HANDLE update = BeginUpdateResourceA(exe.c_str(), 0);
  ASSERT_TRUE(update);
  const char text[] = "hello";
  ASSERT_TRUE(UpdateResourceA(update, MAKEINTRESOURCEA(10), "NOTE", 0, text, sizeof text));
  ASSERT_TRUE(UpdateResourceA(update, RT_GROUP_ICON, MAKEINTRESOURCEA(300), 1033, nullptr, 0));
  // Discarded: the file is as it was.
  HANDLE discarded = BeginUpdateResourceA(exe.c_str(), 1);
  ASSERT_TRUE(EndUpdateResourceA(discarded, 1));
  ASSERT_TRUE(EndUpdateResourceA(update, 0));
  module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  HRSRC note = FindResourceA(module, "NOTE", MAKEINTRESOURCEA(10));
  ASSERT_TRUE(note);
  EXPECT_STREQ(static_cast<const char*>(LockResource(LoadResource(module, note))), "hello");
  EXPECT_FALSE(FindResourceA(module, MAKEINTRESOURCEA(300), RT_GROUP_ICON));
  FreeLibrary(module);
  // An update of a file that is not an executable is refused at once.
  std::ofstream(f.path / "text.exe") << "not a program";
  EXPECT_FALSE(BeginUpdateResourceA((f.path / "text.exe").c_str(), 0));
  OSVERSIONINFOA os{};
  os.dwOSVersionInfoSize = sizeof os;
  ASSERT_TRUE(GetVersionExA(&os));
  EXPECT_EQ(os.dwPlatformId, VER_PLATFORM_WIN32_NT);
}

TEST(ResourceUpdate, AHandleOfAnotherKindIsRefused) {
  PEFolder f;
  const std::string exe = f.Copy("engine64.exe");
  const std::vector<uint8_t> before = PEFileBytes(exe);
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  HRSRC leaf = FindResourceExA(module, RT_VERSION, MAKEINTRESOURCEA(1), 1036);
  ASSERT_TRUE(leaf);
  HANDLE update = BeginUpdateResourceA(exe.c_str(), 0);
  ASSERT_TRUE(update);
  const char text[] = "x";
  // Each call given a live handle of another kind.
  EXPECT_FALSE(FreeLibrary(update));
  EXPECT_FALSE(FreeLibrary(leaf));
  EXPECT_FALSE(EndUpdateResourceA(module, 0));
  EXPECT_FALSE(UpdateResourceA(module, MAKEINTRESOURCEA(10), "NOTE", 0, text, sizeof text));
  EXPECT_FALSE(LockResource(module));
  EXPECT_FALSE(LockResource(update));
  EXPECT_FALSE(FindResourceExA(update, RT_VERSION, MAKEINTRESOURCEA(1), 1036));
  EXPECT_FALSE(FindResourceExA(leaf, RT_VERSION, MAKEINTRESOURCEA(1), 1036));
  // The right calls still work on them afterwards.
  EXPECT_TRUE(LockResource(LoadResource(module, leaf)));
  EXPECT_TRUE(EndUpdateResourceA(update, 1));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(PEFileBytes(exe), before);
}
