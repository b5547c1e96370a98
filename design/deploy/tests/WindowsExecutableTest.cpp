#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "design/deploy/InfoBuild.h"
#include "design/deploy/WindowsExecutable.h"
#include "design/deploy/tests/DeployTestFolder.h"
#include "fuzz/HeapPeak.h"
#include "platform/win32/PEResources.h"
#include "platform/win32/tests/PEFixtures.h"

using nexa::VString;
using namespace win32;
namespace fs = std::filesystem;

namespace {

uint16_t WinExeWord(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

PEResourceTable WinExeTable(const fs::path& file) {
  PEResourceTable table;
  std::string problem;
  EXPECT_TRUE(ReadPEResources(PEFileBytes(file), table, problem)) << problem;
  return table;
}

std::vector<uint8_t> WinExeVersion(const fs::path& exe, uint16_t language = 1033) {
  std::vector<uint8_t> block;
  EXPECT_TRUE(ReadVersionResource(VString(exe.string().c_str()), 1, language, block));
  return block;
}

}  // namespace

TEST(WindowsExecutable, IconFilesThatAreNotIconsAreRefused) {
  DeployTestFolder f;
  fs::copy_file(PEFixture("engine64.exe"), f.path / "app.exe");
  const std::vector<uint8_t> before = PEFileBytes(f.path / "app.exe");
  std::vector<uint8_t> six = PEFileBytes(PEFixture("six.ico"));
  std::vector<uint8_t> cursor = six, reserved = six, truncated(six.begin(), six.begin() + 200);
  cursor[2] = 2;
  reserved[0] = 1;
  for (const auto& bytes : {cursor, reserved, truncated}) {
    std::ofstream(f.path / "bad.ico", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(ReplaceExecutableIcons((f.path / "app.exe").string(), (f.path / "bad.ico").string()), 1);
    EXPECT_EQ(PEFileBytes(f.path / "app.exe"), before);
  }
  // A group that is not there; an executable that is not one.
  EXPECT_EQ(ReplaceExecutableIcons((f.path / "app.exe").string(), PEFixture("six.ico").string(),
                                   [](HMODULE, LPCSTR, LPSTR, LONG_PTR) -> BOOL { return 1; }),
            2);
  std::ofstream(f.path / "text.exe") << "text";
  EXPECT_EQ(ReplaceExecutableIcons((f.path / "text.exe").string(), PEFixture("six.ico").string()), 1);
}

TEST(WindowsExecutable, ABitmapHeaderOfAnyPlanesAndBitsReads) {
  // One image: a bitmap header claiming 65535 planes of 65535 bits, whose product leaves an int.
  std::vector<uint8_t> icon = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 22, 0, 0, 0};
  std::vector<uint8_t> header(40, 0);
  header[0] = 40;
  header[4] = 16;
  header[8] = 32;
  header[12] = header[13] = header[14] = header[15] = 0xFF;
  icon.insert(icon.end(), header.begin(), header.end());
  DeployTestFolder f;
  std::ofstream(f.path / "odd.ico", std::ios::binary).write(reinterpret_cast<const char*>(icon.data()), std::streamsize(icon.size()));
  IconFileImages read;
  ASSERT_EQ(ReadIconFile((f.path / "odd.ico").string(), read), 1);
  ASSERT_EQ(read.group.size(), 20u);
  EXPECT_EQ(read.group[6 + 2], uint8_t(65535u * 65535u));
  EXPECT_EQ(read.group[6 + 1], 16) << "half the bitmap's height";
}

// Entries that each claim the whole file are refused before anything is copied: the images
// together can hold no more than the file, whatever their sizes and count say.
TEST(WindowsExecutable, AnIconFileWhoseImagesClaimMoreThanItHoldsIsRefused) {
  const uint16_t count = 4096;
  std::vector<uint8_t> icon = {0, 0, 1, 0, uint8_t(count), uint8_t(count >> 8)};
  const size_t fileSize = 6 + 16 * size_t(count) + 4096;
  for (uint16_t i = 0; i < count; ++i) {
    const uint32_t size = uint32_t(fileSize), offset = 0;
    const uint8_t entry[16] = {16, 16, 0, 0, 1, 0, 32, 0,
                               uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24),
                               uint8_t(offset), 0, 0, 0};
    icon.insert(icon.end(), entry, entry + 16);
  }
  icon.resize(fileSize, 0x55);
  DeployTestFolder f;
  const fs::path path = f.path / "claims.ico";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(icon.data()), std::streamsize(icon.size()));
  IconFileImages read;
  int result = -1;
  const size_t peak = QzPeakHeapGrowth([&] { result = ReadIconFile(path.string(), read); });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(read.images.empty());
  EXPECT_LT(peak, 8 * fileSize) << "the images were copied before the sizes were checked";
  // The same images laid end to end, each its own share of the file, read.
  // Sized at once, then copied into: GCC 12 optimising takes inserts and a growing resize here
  // for copies past the old end (-Warray-bounds, -Wstringop-overflow), which cannot happen.
  std::vector<uint8_t> fair(6 + 2 * 16 + 16, 0x89);
  const uint8_t head[6] = {0, 0, 1, 0, 2, 0};
  std::copy(std::begin(head), std::end(head), fair.begin());
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t offset = 6 + 32 + 8 * i;
    const uint8_t entry[16] = {16, 16, 0, 0, 1, 0, 32, 0, 8, 0, 0, 0, uint8_t(offset), 0, 0, 0};
    std::copy(std::begin(entry), std::end(entry), fair.begin() + 6 + 16 * i);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(fair.data()), std::streamsize(fair.size()));
  ASSERT_EQ(ReadIconFile(path.string(), read), 1);
  ASSERT_EQ(read.images.size(), 2u);
  EXPECT_EQ(read.images[1], std::vector<uint8_t>(8, 0x89));
  // Overlapping by one byte, each inside the file: together one byte more than it holds.
  fair[6 + 8] = 9;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(fair.data()), std::streamsize(fair.size()));
  EXPECT_EQ(ReadIconFile(path.string(), read), 0);
}

TEST(WindowsExecutable, AGroupKeepsItsSizeAndItsImageIds) {
  for (const char* name : {"engine32.exe", "engine64.exe"}) {
    DeployTestFolder f;
    const fs::path exe = f.path / name;
    fs::copy_file(PEFixture(name), exe);
    IconFileImages icon;
    ASSERT_EQ(ReadIconFile(PEFixture("six.ico").string(), icon), 1);
    ASSERT_EQ(icon.images.size(), 6u);
    ASSERT_EQ(ReplaceExecutableIcon205(VString(PEFixture("six.ico").string().c_str()), VString(exe.string().c_str())), 0);
    PEResourceTable table = WinExeTable(exe);
    const std::vector<uint8_t>* group = table.Find(PEResourceKey::Number(14), PEResourceKey::Number(205), 1033);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->size(), 6u + 14u * 4u);
    EXPECT_EQ(WinExeWord(*group, 4), 4);
    for (uint16_t i = 0; i < 4; ++i) {
      EXPECT_EQ(WinExeWord(*group, 6 + 14 * i + 12), i + 1) << name;
      // Width from the image's own header, the first 4 images of the file.
      EXPECT_EQ((*group)[6 + 14 * i], uint8_t(std::vector<int>{16, 20, 24, 32}[i])) << name;
      const std::vector<uint8_t>* image = table.Find(PEResourceKey::Number(3), PEResourceKey::Number(i + 1), 1033);
      ASSERT_TRUE(image);
      EXPECT_EQ(*image, icon.images[i]);
    }
    // The other group, its image, the version: as they were; no image in another language.
    EXPECT_TRUE(table.Find(PEResourceKey::Number(14), PEResourceKey::Number(300), 1033));
    EXPECT_EQ(table.types[PEResourceKey::Number(3)].size(), 5u);
    EXPECT_FALSE(table.Find(PEResourceKey::Number(3), PEResourceKey::Number(1), 0));
    // Another reader of executables lists the group (icoutils comes with scripts/install-deps).
    ASSERT_EQ(std::system("command -v wrestool >/dev/null 2>&1"), 0) << "wrestool (icoutils) is missing";
    const std::string command = "wrestool -l '" + exe.string() + "' > '" + (f.path / "list.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << f.Read("list.txt");
    EXPECT_NE(f.Read("list.txt").find("--type=14 --name=205 --language=1033 [type=group_icon"), std::string::npos)
        << f.Read("list.txt");
  }
}

TEST(WindowsExecutable, ALongerStringGrowsEveryEnclosingLength) {
  const std::vector<uint8_t> original = WinExeVersion(PEFixture("engine64.exe"));
  ASSERT_GT(original.size(), 100u);
  std::vector<uint8_t> block = original;
  const size_t f = (size_t(WinExeWord(block, 2)) + 43) & ~size_t(3);
  const size_t s = FindVersionString(block, VString("CompanyName"));
  ASSERT_NE(s, 0u);
  const uint16_t root = WinExeWord(block, 0), info = WinExeWord(block, f), table = WinExeWord(block, f + 36),
                 string = WinExeWord(block, s);
  ASSERT_TRUE(SetVersionString(block, VString("CompanyName"), VString("The Corner Shop of Paris")));
  const long delta = long(WinExeWord(block, 0)) - root;
  EXPECT_GT(delta, 0);
  EXPECT_EQ(delta % 4, 0);
  EXPECT_EQ(long(WinExeWord(block, f)) - info, delta);
  EXPECT_EQ(long(WinExeWord(block, f + 36)) - table, delta);
  EXPECT_EQ(long(WinExeWord(block, s)) - string, delta);
  EXPECT_EQ(long(block.size()) - long(original.size()), delta);
  EXPECT_EQ(FindVersionString(block, VString("FileDescription")) - FindVersionString(original, VString("FileDescription")),
            size_t(delta));
  ASSERT_TRUE(SetVersionString(block, VString("CompanyName"), VString("Qz")));
  EXPECT_EQ(block, original);
}

namespace {

// One version record: its header, its key, and its value when there is one, each at a 4-byte
// boundary; the length covers what follows unpadded, as the format stores it.
std::vector<uint8_t> WinExeRecord(const std::u16string& key, const std::vector<uint8_t>& children,
                                  const std::u16string* text = nullptr) {
  std::vector<uint8_t> r(6, 0);
  for (char16_t c : key + u'\0') r.insert(r.end(), {uint8_t(c), uint8_t(c >> 8)});
  while (r.size() % 4) r.push_back(0);
  if (text) {
    for (char16_t c : *text + u'\0') r.insert(r.end(), {uint8_t(c), uint8_t(c >> 8)});
    r[2] = uint8_t(text->size() + 1);
    r[4] = 1;
  }
  if (!children.empty()) {
    while (r.size() % 4) r.push_back(0);
    r.insert(r.end(), children.begin(), children.end());
  }
  r[0] = uint8_t(r.size());
  r[1] = uint8_t(r.size() >> 8);
  return r;
}

}  // namespace

TEST(WindowsExecutable, AStringWithNoValueLeavesTheNextStringWhole) {
  // "Comments" stores no value: its length ends at its key.
  const std::u16string shop = u"Shop";
  std::vector<uint8_t> strings = WinExeRecord(u"Comments", {});
  ASSERT_EQ(strings.size(), 24u);
  const std::vector<uint8_t> company = WinExeRecord(u"CompanyName", {}, &shop);
  std::vector<uint8_t> padded = company;
  while (padded.size() % 4) padded.push_back(0);
  strings.insert(strings.end(), padded.begin(), padded.end());
  const std::vector<uint8_t> block =
      WinExeRecord(u"VS_VERSION_INFO", WinExeRecord(u"StringFileInfo", WinExeRecord(u"040904b0", strings)));
  ASSERT_EQ((size_t(WinExeWord(block, 2)) + 43) & ~size_t(3), 40u);
  for (const char* value : {"A comment", ""}) {
    std::vector<uint8_t> edited = block;
    ASSERT_TRUE(SetVersionString(edited, VString("Comments"), VString(value))) << value;
    const size_t at = FindVersionString(edited, VString("CompanyName"));
    ASSERT_NE(at, 0u) << value;
    EXPECT_EQ(std::vector<uint8_t>(edited.begin() + long(at), edited.begin() + long(at + company.size())), company)
        << value;
    EXPECT_EQ(WinExeWord(edited, 0), WinExeWord(block, 0) + (at - 124)) << value;
  }
}

TEST(WindowsExecutable, AVarFileInfoBeforeTheStringsIsLeftWhole) {
  const std::u16string shop = u"Shop", translation = u"\x0409\x04b0";
  std::vector<uint8_t> var = WinExeRecord(u"VarFileInfo", WinExeRecord(u"Translation", {}, &translation));
  while (var.size() % 4) var.push_back(0);
  std::vector<uint8_t> children = var;
  const std::vector<uint8_t> strings =
      WinExeRecord(u"StringFileInfo", WinExeRecord(u"040904b0", WinExeRecord(u"CompanyName", {}, &shop)));
  children.insert(children.end(), strings.begin(), strings.end());
  const std::vector<uint8_t> block = WinExeRecord(u"VS_VERSION_INFO", children);
  const size_t f = 40 + var.size();
  ASSERT_EQ(FindVersionString(block, VString("CompanyName")), f + 60);
  std::vector<uint8_t> edited = block;
  ASSERT_TRUE(SetVersionString(edited, VString("CompanyName"), VString("The Corner Shop of Paris")));
  ASSERT_TRUE(SetVersionString(edited, VString("Comments"), VString("Fresh")));
  // The VarFileInfo keeps its bytes; only the StringFileInfo and the root grew.
  EXPECT_EQ(std::vector<uint8_t>(edited.begin() + 40, edited.begin() + long(f)), var);
  const long delta = long(edited.size()) - long(block.size());
  EXPECT_GT(delta, 0);
  EXPECT_EQ(long(WinExeWord(edited, 0)) - WinExeWord(block, 0), delta);
  EXPECT_EQ(long(WinExeWord(edited, f)) - WinExeWord(block, f), delta);
  EXPECT_NE(FindVersionString(edited, VString("Comments")), 0u);
  EXPECT_NE(FindVersionString(edited, VString("CompanyName")), 0u);
  // A root whose only child is a VarFileInfo, or a table whose key is not a code page, has no
  // strings to change: refused, unchanged.
  for (const std::vector<uint8_t>& other :
       {WinExeRecord(u"VS_VERSION_INFO", var),
        WinExeRecord(u"VS_VERSION_INFO", WinExeRecord(u"StringFileInfo", WinExeRecord(u"English!", {})))}) {
    std::vector<uint8_t> copy = other;
    EXPECT_FALSE(SetVersionString(copy, VString("CompanyName"), VString("x")));
    EXPECT_EQ(copy, other);
    EXPECT_EQ(FindVersionString(copy, VString("CompanyName")), 0u);
  }
}

TEST(WindowsExecutable, AbsentStringsAreAddedFromTheNameTable) {
  std::vector<uint8_t> block = WinExeVersion(PEFixture("engine64.exe"));
  const std::vector<uint8_t> original = block;
  const size_t f = (size_t(WinExeWord(block, 2)) + 43) & ~size_t(3);
  EXPECT_FALSE(SetVersionString(block, VString("Weather"), VString("sunny")));
  EXPECT_TRUE(SetVersionString(block, VString("originalfilename"), VString()));
  EXPECT_EQ(block, original);
  ASSERT_TRUE(SetVersionString(block, VString("originalfilename"), VString("Shop.exe")));
  // The first String of the table, the key as the table spells it.
  EXPECT_EQ(FindVersionString(block, VString("OriginalFilename")), f + 60);
  std::u16string key;
  for (size_t at = f + 66; WinExeWord(block, at) != 0; at += 2) key.push_back(char16_t(WinExeWord(block, at)));
  EXPECT_EQ(key, u"OriginalFilename");
  // A key kept in lower case is found and keeps its letters.
  const size_t product = FindVersionString(block, VString("ProductName"));
  ASSERT_NE(product, 0u);
  ASSERT_TRUE(SetVersionString(block, VString("ProductName"), VString("Shop")));
  EXPECT_EQ(WinExeWord(block, product + 6), uint16_t(u'p'));
  // A block too short for its layout does not read.
  std::vector<uint8_t> shortBlock(block.begin(), block.begin() + 40);
  EXPECT_FALSE(SetVersionString(shortBlock, VString("CompanyName"), VString("x")));
}

TEST(WindowsExecutable, AChangeThatWouldWrapAnEnclosingLengthIsRefusedAndLeavesTheBlock) {
  const std::u16string shop = u"Shop";
  const std::vector<uint8_t> strings =
      WinExeRecord(u"StringFileInfo", WinExeRecord(u"040904b0", WinExeRecord(u"CompanyName", {}, &shop)));
  const std::vector<uint8_t> block = WinExeRecord(u"VS_VERSION_INFO", strings);
  const size_t f = 40;
  // The StringFileInfo, then the table, claims nearly 64 KB: growing them by a string would wrap
  // their 16-bit lengths and cut the block where it is read again.
  for (const size_t at : {f, f + 36}) {
    std::vector<uint8_t> claimed = block;
    claimed[at] = 0xF0;
    claimed[at + 1] = 0xFF;
    const std::vector<uint8_t> before = claimed;
    for (const char* key : {"CompanyName", "Comments"}) {
      EXPECT_FALSE(SetVersionString(claimed, VString(key), VString("The Corner Shop of Paris"))) << at << " " << key;
      EXPECT_EQ(claimed, before) << at << " " << key;
    }
  }
}

TEST(WindowsExecutable, AStringClaimingMoreThanItsTableTakesNothingAfterTheTable) {
  const std::u16string shop = u"Shop", translation = u"\x0409\x04b0";
  const std::vector<uint8_t> strings =
      WinExeRecord(u"StringFileInfo", WinExeRecord(u"040904b0", WinExeRecord(u"CompanyName", {}, &shop)));
  std::vector<uint8_t> children = strings;
  while (children.size() % 4) children.push_back(0);
  const std::vector<uint8_t> var = WinExeRecord(u"VarFileInfo", WinExeRecord(u"Translation", {}, &translation));
  children.insert(children.end(), var.begin(), var.end());
  std::vector<uint8_t> block = WinExeRecord(u"VS_VERSION_INFO", children);
  const size_t s = FindVersionString(block, VString("CompanyName"));
  ASSERT_EQ(s, 100u);
  // The String's length reaches into the VarFileInfo after its table, and its value has lost its
  // end: read on, it would run into the VarFileInfo's header.
  block[s] = 0x00;
  block[s + 1] = 0x2C;
  const size_t end = s + 32 + 8;
  ASSERT_EQ(block[end], 0);
  for (size_t at = end; at < end + 4; at += 2) block[at] = 'X';
  ASSERT_TRUE(SetVersionString(block, VString("CompanyName"), VString("Qz")));
  EXPECT_EQ(FindVersionString(block, VString("CompanyName")), s);
  const std::vector<uint8_t> tail(block.end() - long(var.size()), block.end());
  EXPECT_EQ(tail, var) << "the VarFileInfo after the table is left whole";
}

TEST(WindowsExecutable, TheProfileTextsReachEachLanguage) {
  DeployTestFolder f;
  const fs::path exe = f.path / "app.exe";
  fs::copy_file(PEFixture("engine32.exe"), exe);
  InfoBuild settings;
  settings.fApplicationName = VString("Shop");
  settings.GetProfile(2)->companyName = VString("The Corner Shop");
  settings.GetProfile(2)->version = VString("2.0");
  for (uint16_t language : {1033, 1036, 1031}) WriteVersionStrings(VString(exe.string().c_str()), language, settings, 2);
  for (uint16_t language : {1033, 1036}) {
    std::vector<uint8_t> block = WinExeVersion(exe, language);
    for (const char* key : {"CompanyName", "ProductName", "ProductVersion", "FileVersion"})
      EXPECT_NE(FindVersionString(block, VString(key)), 0u) << key << " " << language;
  }
  // A language the executable has no version resource in is left alone.
  std::vector<uint8_t> none;
  EXPECT_FALSE(ReadVersionResource(VString(exe.string().c_str()), 1, 1031, none));
  EXPECT_STREQ(GetVersionStringName(1), "CompanyName");
  EXPECT_EQ(GetVersionStringName(12), nullptr);
}
