#include <gtest/gtest.h>
#include <stdlib.h>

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
