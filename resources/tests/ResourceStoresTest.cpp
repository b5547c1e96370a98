#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/HeapPeak.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResFile.h"
#include "resources/CPseudoResManager.h"
#include "resources/PseudoResourceFolder.h"
#include "resources/QzResourceTypes.h"
#include "resources/VResListeners.h"
#include "resources/VResourceChain.h"
#include "resources/VStyleSheetManager_resource.h"

namespace {

using namespace nexa;
using storex_test::TempDir;
namespace fs = std::filesystem;

constexpr OsType kText = MakeOsType('T', 'E', 'X', 'T');
constexpr OsType kData = MakeOsType('D', 'A', 'T', 'A');

std::vector<uBYTE> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uBYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uBYTE>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
}

bool IsLittleEndianMachine() {
  const uint16_t one = 1;
  return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

// Reads integers the way a file of a given order holds them.
uLONG Read32(const std::vector<uBYTE>& b, size_t at, bool bigEndian) {
  return bigEndian ? uLONG(b[at]) << 24 | uLONG(b[at + 1]) << 16 | uLONG(b[at + 2]) << 8 | b[at + 3]
                   : uLONG(b[at + 3]) << 24 | uLONG(b[at + 2]) << 16 | uLONG(b[at + 1]) << 8 | b[at];
}
uWORD Read16(const std::vector<uBYTE>& b, size_t at, bool bigEndian) {
  return bigEndian ? uWORD(b[at] << 8 | b[at + 1]) : uWORD(b[at + 1] << 8 | b[at]);
}

VRefPtr<CPseudoResFile> OpenFile(const std::string& path, bool readOnly, sWORD* outError = nullptr,
                                 CPseudoResManager* manager = nullptr) {
  auto file = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path, readOnly, manager));
  sWORD err = file->Open(false, false);
  if (outError) *outError = err;
  return err == 0 ? file : nullptr;
}

// A native-order file of one text resource, "abc" of id 1: its bytes, none when it could not be
// made.
std::vector<uBYTE> WriteOneTextFile(const std::string& path) {
  if (CPseudoResFile::CreateFile(path, true) != 0) return {};
  auto file = OpenFile(path, false);
  if (!file) return {};
  file->WriteResource(kText, 1, "abc", 3);
  file->Close(true);
  return ReadAll(path);
}

// --- the chain ---

TEST(PseudoResourceManager, EmptyChainAnswers) {
  CPseudoResManager manager;
  sWORD err = 0;
  EXPECT_EQ(manager.GetResource(kText, 1, &err), nullptr);
  EXPECT_EQ(err, -5);
  EXPECT_EQ(manager.GetResourceSize(kText, 1), -1);
  EXPECT_EQ(manager.RemoveResource(kText, 1), -5);
  sLONG8 stamp = 99;
  EXPECT_EQ(manager.GetResourceStamp(kText, 1, stamp), -3);
  EXPECT_EQ(stamp, 0);
  EXPECT_EQ(manager.WriteResource(nullptr, kText, 1, true), -4);
  EXPECT_EQ(manager.WriteResource(kText, 1, "x", 1), -4);
  // A handle no container owns.
  vuzorere::Handle stray = vuzorere::NewHandle(4);
  sLONG id = 0;
  OsType type = 0;
  EXPECT_FALSE(manager.GetResourceInfo(stray, id, type));
  EXPECT_EQ(id, -10000);
  EXPECT_EQ(type, kResType_Unknown);
  EXPECT_EQ(manager.ChangedResource(stray), -3);
  vuzorere::DisposeHandle(stray);
}

TEST(PseudoResourceManager, SearchStartsAtTheCurrentContainer) {
  TempDir dir;
  CPseudoResManager manager;
  for (const char* name : {"old.res", "new.res"}) ASSERT_EQ(CPseudoResFile::CreateFile(dir.File(name), true), 0);
  auto older = OpenFile(dir.File("old.res"), false, nullptr, &manager);
  auto newer = OpenFile(dir.File("new.res"), false, nullptr, &manager);
  ASSERT_TRUE(older && newer);
  older->WriteResource(kText, 1, "old", 3);
  newer->WriteResource(kText, 1, "newer", 5);
  older->WriteResource(kText, 2, "only old", 8);
  manager.PushContainer(older.Get());
  manager.PushContainer(newer.Get());
  EXPECT_EQ(manager.GetResourceSize(kText, 1), 5);  // the newer one, pushed last, comes first
  EXPECT_EQ(manager.GetResourceSize(kText, 2), 8);
  manager.SetCurrentContainer(older.Get());
  EXPECT_EQ(manager.GetResourceSize(kText, 1), 3);
  // The search starts at the current container: the newer one is skipped.
  manager.SetCurrentContainer(newer.Get());
  manager.RemoveContainer(newer.Get());
  EXPECT_EQ(manager.GetCurrentContainer(), older.Get());
  manager.RemoveContainer(older.Get());  // the last one: no current container is left
  EXPECT_EQ(manager.GetCurrentContainer(), nullptr);
  EXPECT_EQ(manager.GetResourceSize(kText, 1), -1);
}

TEST(PseudoResourceManager, PlacesAreReusedAndForgotten) {
  EXPECT_EQ(GetPseudoResContainerAt(0), nullptr);
  EXPECT_EQ(GetPseudoResContainerAt(-3), nullptr);
  sLONG first;
  {
    auto a = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile("/nonexistent", true));
    first = a->GetPlaceNumber();
    EXPECT_EQ(GetPseudoResContainerAt(first), a.Get());
  }
  EXPECT_EQ(GetPseudoResContainerAt(first), nullptr);
  auto b = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile("/nonexistent", true));
  EXPECT_LE(b->GetPlaceNumber(), first);
}

// --- the file store ---

TEST(PseudoResourceFile, VersionCodes) {
  TempDir dir;
  ASSERT_EQ(CPseudoResFile::CreateFile(dir.File("base.res"), true), 0);
  const std::vector<uBYTE> base = ReadAll(dir.File("base.res"));
  ASSERT_GE(base.size(), 36u);
  auto withCode = [&](const char* name, const char code[4], bool swapped) {
    std::vector<uBYTE> bytes = base;
    uLONG v = MakeOsType(code[0], code[1], code[2], code[3]);
    if (swapped) v = __builtin_bswap32(v);
    std::memcpy(bytes.data(), &v, 4);
    WriteAll(dir.File(name), bytes);
    return dir.File(name);
  };
  struct Case {
    const char* code;
    sWORD expected;
  } cases[] = {{"DDUV", 0}, {"DDUX", 0}, {"DDUY", 0}, {"DDUW", 0}, {"DDUU", 4}, {"ABCD", -1}};
  for (const Case& c : cases) {
    sWORD err = 1;
    OpenFile(withCode("v.res", c.code, false), true, &err);
    EXPECT_EQ(err, c.expected) << c.code;
  }
  // 'DDUW' opened writable is rewritten 'DDUX'; read-only it stays as it was.
  const std::string w = withCode("w.res", "DDUW", false);
  ASSERT_TRUE(OpenFile(w, true));
  uLONG code;
  std::memcpy(&code, ReadAll(w).data(), 4);
  EXPECT_EQ(code, MakeOsType('D', 'D', 'U', 'W'));
  auto writable = OpenFile(w, false);
  ASSERT_TRUE(writable);
  EXPECT_EQ(writable->GetVersion(), MakeOsType('D', 'D', 'U', 'X'));
  std::memcpy(&code, ReadAll(w).data(), 4);
  EXPECT_EQ(code, MakeOsType('D', 'D', 'U', 'X'));

  // A file of the other byte order shows its code swapped ('YUDD' for 'DDUY') and is read swapped.
  ASSERT_EQ(CPseudoResFile::CreateFile(dir.File("other.res"), false), 0);
  std::vector<uBYTE> other = ReadAll(dir.File("other.res"));
  const uLONG swapped = __builtin_bswap32(MakeOsType('D', 'D', 'U', 'Y'));
  std::memcpy(other.data(), &swapped, 4);
  WriteAll(dir.File("other.res"), other);
  sWORD otherErr = 1;
  auto swappedFile = OpenFile(dir.File("other.res"), true, &otherErr);
  EXPECT_EQ(otherErr, 0);
  ASSERT_TRUE(swappedFile);
  EXPECT_FALSE(swappedFile->IsNativeOrder());
  EXPECT_EQ(swappedFile->GetVersion(), MakeOsType('D', 'D', 'U', 'Y'));

  WriteAll(dir.File("short.res"), std::vector<uBYTE>(base.begin(), base.begin() + 35));
  sWORD err = 0;
  OpenFile(dir.File("short.res"), true, &err);
  EXPECT_EQ(err, -36);
  OpenFile(dir.File("missing.res"), true, &err);
  EXPECT_EQ(err, -1);
}

// The bytes of a written file, read back from the layout alone, in both byte orders.
TEST(PseudoResourceFile, BytesFollowTheLayoutInEitherOrder) {
  for (bool native : {true, false}) {
    SCOPED_TRACE(native ? "native" : "other order");
    TempDir dir;
    const std::string path = dir.File("f.res");
    ASSERT_EQ(CPseudoResFile::CreateFile(path, native), 0);
    auto file = OpenFile(path, false);
    ASSERT_TRUE(file);
    VResourceInfo info(VString(), SecondsToTime(0x01020304, false));
    ASSERT_EQ(file->WriteResourceData("hello", 5, kText, 7, &info, nullptr, true), 0);
    ASSERT_EQ(file->WriteResourceData("ab", 2, kText, -2, &info, nullptr, true), 0);
    ASSERT_EQ(file->WriteResourceData("", 0, kData, 300, &info, nullptr, true), 0);
    const sLONG dataAt = file->GetDataPosition(kText, 7);
    file->Close(true);

    const std::vector<uBYTE> b = ReadAll(path);
    const bool big = native ? !IsLittleEndianMachine() : IsLittleEndianMachine();
    EXPECT_EQ(Read32(b, 0, big), MakeOsType('D', 'D', 'U', 'X'));
    const uLONG logicalEnd = Read32(b, 4, big), mapAt = Read32(b, 8, big), dirAt = Read32(b, 12, big),
                mapLength = Read32(b, 16, big);
    EXPECT_EQ(logicalEnd % 64, 0u);
    EXPECT_EQ(std::vector<uBYTE>(b.begin() + 20, b.begin() + 36), std::vector<uBYTE>(16, 0));
    // Two types: 2 + (6 + 20 x 2) + (6 + 20 x 1).
    EXPECT_EQ(mapLength, 2u + 46u + 26u);
    EXPECT_EQ(mapAt % 64, 0u);
    ASSERT_LE(mapAt + mapLength, b.size());
    EXPECT_EQ(Read16(b, mapAt, big), 2);
    EXPECT_EQ(Read16(b, mapAt + 2, big), 2);
    EXPECT_EQ(Read32(b, mapAt + 4, big), kText);
    const size_t entry = mapAt + 8;
    EXPECT_EQ(Read32(b, entry + 4, big), uLONG(dataAt));
    EXPECT_EQ(Read32(b, entry + 8, big), 5u + 8u);
    EXPECT_EQ(Read16(b, entry + 14, big), 7);
    EXPECT_EQ(Read32(b, entry + 16, big), 0x01020304u);
    EXPECT_EQ(Read16(b, entry + 20 + 14, big), uWORD(-2));
    EXPECT_EQ(Read16(b, mapAt + 48, big), 1);
    EXPECT_EQ(Read32(b, mapAt + 50, big), kData);
    // The data block: 'DF', type, id, then the bytes as given.
    EXPECT_EQ(Read16(b, size_t(dataAt), big), 0x4446);
    EXPECT_EQ(Read32(b, size_t(dataAt) + 2, big), kText);
    EXPECT_EQ(Read16(b, size_t(dataAt) + 6, big), 7);
    EXPECT_EQ(std::string(b.begin() + dataAt + 8, b.begin() + dataAt + 13), "hello");
    // The first bitmap page marks the header block, the directory, the page and the map in use.
    const uLONG page = Read32(b, dirAt, big);
    ASSERT_LE(page + 512, b.size());
    EXPECT_EQ(b[page] & 1, 1);                              // block 0: the header
    EXPECT_EQ((b[page + (mapAt / 64) / 8] >> ((mapAt / 64) % 8)) & 1, 1);
    EXPECT_EQ((b[page + (dataAt / 64) / 8] >> ((dataAt / 64) % 8)) & 1, 1);

    // Read back in the machine's order: the same resources.
    auto again = OpenFile(path, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->IsNativeOrder(), native);
    std::vector<uBYTE> data;
    ASSERT_EQ(again->GetResource(kText, 7, data), 0);
    EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
    EXPECT_EQ(again->GetResourceSize(kData, 300), 0);
    EXPECT_EQ(again->GetResourceIDs(kText), (std::vector<sLONG>{7, -2}));
    sLONG8 stamp = 0;
    EXPECT_EQ(again->GetResourceStamp(kText, -2, stamp), 0);
    EXPECT_EQ(stamp, 0x01020304);
  }
}

TEST(PseudoResourceFile, BlocksGrowPageByPage) {
  TempDir dir;
  const std::string path = dir.File("big.res");
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  auto file = OpenFile(path, false);
  ASSERT_TRUE(file);
  const sLONG endBefore = file->GetLogicalEnd();
  EXPECT_LT(endBefore, 262144);
  // A resource that runs the file past 256 KB: a second bitmap page, on its own 512 bytes at the
  // next boundary, the logical end 512 bytes further.
  std::vector<uBYTE> big(300000, 0x5A);
  ASSERT_EQ(file->WriteResource(kData, 1, big.data(), big.size()), 0);
  const sLONG position = file->GetDataPosition(kData, 1);
  EXPECT_EQ(position % 64, 0);
  const sLONG dataEnd = (position + sLONG(big.size()) + 8 + 63) / 64 * 64;
  EXPECT_EQ(file->GetLogicalEnd(), (dataEnd + 511) / 512 * 512 + 512);
  // A small resource then takes the first free run, before the big one.
  ASSERT_EQ(file->WriteResource(kData, 2, "x", 1), 0);
  EXPECT_LT(file->GetDataPosition(kData, 2), position);
  EXPECT_TRUE(file->CheckIntegrity(nullptr, nullptr));
  file->Close(true);
  auto again = OpenFile(path, true);
  ASSERT_TRUE(again);
  std::vector<uBYTE> data;
  ASSERT_EQ(again->GetResource(kData, 1, data), 0);
  EXPECT_EQ(data, big);
  EXPECT_TRUE(again->CheckIntegrity(nullptr, nullptr));
}

// The map keeps its run while its length needs the same number of kilobytes.
TEST(PseudoResourceFile, TheMapMovesOnlyWhenItOutgrowsItsKilobytes) {
  TempDir dir;
  const std::string path = dir.File("map.res");
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  auto write = [&](sLONG firstID, sLONG lastID) {
    auto file = OpenFile(path, false);
    for (sLONG id = firstID; id <= lastID; ++id) EXPECT_EQ(file->WriteResource(kText, id, "x", 1), 0);
    file->Close(true);
    auto again = OpenFile(path, true);
    EXPECT_TRUE(again->CheckIntegrity(nullptr, nullptr));
    return std::pair(again->GetMapPosition(), again->GetMapLength());
  };
  const auto [first, firstLength] = write(1, 1);
  EXPECT_EQ(firstLength, 2 + 6 + 20);
  const auto [full, fullLength] = write(2, 50);
  EXPECT_EQ(fullLength, 2 + 6 + 20 * 50);  // 1008: still one kilobyte
  EXPECT_EQ(full, first);
  const auto [moved, movedLength] = write(51, 51);
  EXPECT_EQ(movedLength, 2 + 6 + 20 * 51);
  EXPECT_NE(moved, first);
}

TEST(PseudoResourceFile, MapCountsAreCheckedAgainstTheBytes) {
  TempDir dir;
  const std::string path = dir.File("m.res");
  const std::vector<uBYTE> good = WriteOneTextFile(path);
  ASSERT_FALSE(good.empty());
  uLONG mapAt;
  std::memcpy(&mapAt, &good[8], 4);
  struct Case {
    const char* what;
    size_t at;
    uWORD value;
  } cases[] = {{"type count", mapAt, 40}, {"entry count", mapAt + 2, 2000}, {"negative count", mapAt + 2, 0x8000}};
  for (const Case& c : cases) {
    std::vector<uBYTE> bad = good;
    std::memcpy(&bad[c.at], &c.value, 2);
    WriteAll(path, bad);
    sWORD err = 0;
    EXPECT_FALSE(OpenFile(path, true, &err)) << c.what;
    EXPECT_EQ(err, -2) << c.what;
  }
  // A map length that runs past the file.
  std::vector<uBYTE> bad = good;
  const uLONG huge = 0x7FFFFF00;
  std::memcpy(&bad[16], &huge, 4);
  WriteAll(path, bad);
  sWORD err = 0;
  EXPECT_FALSE(OpenFile(path, true, &err));
  EXPECT_EQ(err, -2);
}

// An entry the map places outside the file (a negative position, a length of 2 GB, a block past
// the end): it reads as not found with nothing reserved for it, and removing it frees no block
// of the file. A native-order file of one resource.
TEST(PseudoResourceFile, EntriesOutsideTheFileAreNeitherReadNorFreed) {
  TempDir dir;
  const std::string path = dir.File("e.res");
  const std::vector<uBYTE> good = WriteOneTextFile(path);
  ASSERT_FALSE(good.empty());
  uLONG mapAt;
  std::memcpy(&mapAt, &good[8], 4);
  const size_t entry = mapAt + 8;  // after the type count, the entry count and the type
  struct Case {
    const char* what;
    uLONG position, length;
  } cases[] = {{"a negative position", 0xFFFFFFC0, 11}, {"a length of 2 GB", 64, 0x7FFFFFF0},
               {"a block past the end", 0x7FFFFFC0, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uBYTE> bad = good;
    std::memcpy(&bad[entry + 4], &c.position, 4);
    std::memcpy(&bad[entry + 8], &c.length, 4);
    WriteAll(path, bad);
    auto file = OpenFile(path, false);
    ASSERT_TRUE(file);
    sWORD err = 0;
    const size_t peak = QzPeakHeapGrowth([&] { EXPECT_EQ(file->GetResource(kText, 1, &err), nullptr); });
    EXPECT_EQ(err, kResErr_NotFound);
    EXPECT_LT(peak, size_t(1) << 20);
    EXPECT_EQ(file->RemoveResource(kText, 1), 0);
    EXPECT_EQ(file->WriteResourceData("next", 4, kText, 2, nullptr, nullptr, false), 0);
    file->Close(true);
    auto again = OpenFile(path, true);
    ASSERT_TRUE(again);
    std::vector<uBYTE> data;
    ASSERT_EQ(again->GetResource(kText, 2, data), 0);
    EXPECT_EQ(std::string(data.begin(), data.end()), "next");
  }
}

TEST(PseudoResourceFile, NamesLiveInTheirOwnResource) {
  TempDir dir;
  const std::string path = dir.File("n.res");
  ASSERT_EQ(CPseudoResFile::CreateFile(path, false), 0);
  auto file = OpenFile(path, false);
  file->WriteResource(kText, 5, "five", 4);
  file->WriteResource(kText, 6, "six", 3);
  file->WriteResource(kData, 1, "d", 1);
  VString name;
  EXPECT_EQ(file->SetResourceName(kText, 9, VString("none")), -5);
  ASSERT_EQ(file->SetResourceName(kText, 5, VString("Five")), 0);
  EXPECT_EQ(file->GetResourceSize(kResType_Names, 128), 46);
  ASSERT_EQ(file->SetResourceName(kText, 6, VString("Six")), 0);
  ASSERT_EQ(file->SetResourceName(kData, 1, VString("Data")), 0);
  EXPECT_EQ(file->GetResourceSize(kResType_Names, 128), 46 + 34 + 42);
  EXPECT_EQ(file->GetResourceIDByName(kText, VString("six")), 6);
  ASSERT_EQ(file->RemoveResource(kText, 6), 0);
  EXPECT_EQ(file->GetResourceIDByName(kText, VString("Six")), 0);
  file->Close(true);
  // Read back in the other byte order: the names resource was swapped on the way out and in.
  auto again = OpenFile(path, true);
  ASSERT_EQ(again->GetResourceName(kText, 5, name), 0);
  EXPECT_EQ(name.ToUTF8(), "Five");
  ASSERT_EQ(again->GetResourceName(kData, 1, name), 0);
  EXPECT_EQ(name.ToUTF8(), "Data");
}

// The name written with the data is the resource's, in memory and once read back; a write
// without one keeps it, one with another renames.
TEST(PseudoResourceFile, TheNameWrittenWithTheDataIsKept) {
  TempDir dir;
  const std::string path = dir.File("w.res");
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  auto file = OpenFile(path, false);
  const VString invoices("Invoices");
  ASSERT_EQ(file->WriteResource(kText, 3, "abc", 3, &invoices), 0);
  VString name;
  ASSERT_EQ(file->GetResourceName(kText, 3, name), 0);
  EXPECT_EQ(name.ToUTF8(), "Invoices");
  EXPECT_EQ(file->GetResourceIDByName(kText, invoices), 3);
  ASSERT_EQ(file->WriteResource(kText, 3, "abcd", 4), 0);
  ASSERT_EQ(file->GetResourceName(kText, 3, name), 0);
  EXPECT_EQ(name.ToUTF8(), "Invoices") << "an unnamed write keeps the name";
  const VString clients("Clients");
  ASSERT_EQ(file->WriteResource(kText, 4, "x", 1, &clients), 0);
  file->Close(true);
  auto again = OpenFile(path, true);
  ASSERT_EQ(again->GetResourceName(kText, 3, name), 0);
  EXPECT_EQ(name.ToUTF8(), "Invoices");
  EXPECT_EQ(again->GetResourceIDByName(kText, clients), 4);
}

// A write that brings a name renames the resource in both stores. Without one, each store
// keeps to its own layout: the file's names live apart (in 'NAM#') and stay, the database's
// record takes the write's name, none clearing it; an added handle names only the database's.
TEST(PseudoResourceStores, AWriteThatBringsANameRenamesTheResource) {
  TempDir dir;
  const std::string path = dir.File("r.res");
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  struct Case {
    const char* what;
    VRefPtr<CPseudoResContainer> store;
    const char* afterUnnamedWrite;
    const char* afterNamedAdd;
  } cases[] = {{"file", OpenFile(path, false), "Clients", ""},
               {"database", VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false)), "", "Orders"}};
  const VTime now = SecondsToTime(0x01020304, false);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.store);
    auto nameOf = [&c](sLONG id) {
      VString name;
      c.store->GetResourceName(kText, id, name);
      return name.ToUTF8();
    };
    VResourceInfo invoices(VString("Invoices"), now);
    ASSERT_EQ(c.store->WriteResourceData("abc", 3, kText, 3, &invoices, nullptr, true), 0);
    EXPECT_EQ(nameOf(3), "Invoices");
    VResourceInfo clients(VString("Clients"), now);
    ASSERT_EQ(c.store->WriteResourceData("x", 1, kText, 3, &clients, nullptr, true), 0);
    EXPECT_EQ(nameOf(3), "Clients") << "renamed through the write";
    EXPECT_EQ(c.store->GetResourceIDByName(kText, VString("Clients")), 3);
    EXPECT_EQ(c.store->GetResourceIDByName(kText, VString("Invoices")), 0);
    ASSERT_EQ(c.store->WriteResourceData("abcde", 5, kText, 3, nullptr, nullptr, true), 0);
    EXPECT_EQ(nameOf(3), c.afterUnnamedWrite);
    vuzorere::Handle h = vuzorere::NewHandle(2);
    std::memcpy(*h, "hi", 2);
    VResourceInfo orders(VString("Orders"), now);
    ASSERT_EQ(c.store->AddResource(h, kText, 4, &orders, true), 0);
    EXPECT_EQ(nameOf(4), c.afterNamedAdd);
  }
  cases[0].store->Close(true);
  auto again = OpenFile(path, true);
  ASSERT_TRUE(again);
  VString name;
  ASSERT_EQ(again->GetResourceName(kText, 3, name), 0);
  EXPECT_EQ(name.ToUTF8(), "Clients");
}

// A names resource that is there but cannot be read is left alone by a named write, which
// fails before storing anything: a names resource made in its place would drop every name.
TEST(PseudoResourceFile, ANamesResourceThatCannotBeReadIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.File("u.res");
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  {
    auto file = OpenFile(path, false);
    for (sLONG id : {1, 2, 3}) {
      const VString name(("Name " + std::to_string(id)).c_str());
      ASSERT_EQ(file->WriteResource(kText, id, "t", 1, &name), 0);
    }
    file->Close(true);
  }
  auto file = OpenFile(path, false);
  ASSERT_EQ(file->GetResourceSize(kResType_Names, 128), 4 + 8 + 3 * 34);
  {
    // Room for a new names resource of one name (46 bytes), not to read the three.
    vuzorere::StZoneLimit limit(80);
    VResourceInfo info(VString("Name 9"), SecondsToTime(1, false));
    EXPECT_NE(file->WriteResourceData("n", 1, kText, 9, &info, nullptr, true), 0);
  }
  EXPECT_FALSE(file->HasResource(kText, 9));
  file->Close(true);
  auto again = OpenFile(path, true);
  ASSERT_TRUE(again);
  for (sLONG id : {1, 2, 3}) {
    VString name;
    ASSERT_EQ(again->GetResourceName(kText, id, name), 0);
    EXPECT_EQ(name.ToUTF8(), "Name " + std::to_string(id));
  }
}

// A name is compared as the names resource keeps it (cut to 31 characters): writing the same
// long name again leaves the names resource alone.
TEST(PseudoResourceFile, AnUnchangedLongNameIsNotWrittenAgain) {
  TempDir dir;
  const std::string path = dir.File("l.res");
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  auto file = OpenFile(path, false);
  const VString longName("A name much longer than thirty-one characters");
  ASSERT_EQ(file->WriteResource(kText, 1, "a", 1, &longName), 0);
  ASSERT_TRUE(file->Flush());
  auto namesChanged = [&] {
    sLONG id = 0;
    for (sLONG i = 1; i <= file->CountResourcesOfType(kResType_Names); ++i)
      if (file->GetResourceAttributesAt(kResType_Names, i, id) & CPseudoResFile::kAttrChanged) return true;
    return false;
  };
  EXPECT_FALSE(namesChanged());
  ASSERT_EQ(file->WriteResource(kText, 1, "b", 1, &longName), 0);
  EXPECT_FALSE(namesChanged()) << "the same name, once cut";
  const VString other("Another name");
  ASSERT_EQ(file->WriteResource(kText, 1, "c", 1, &other), 0);
  EXPECT_TRUE(namesChanged());
}

// A name that cannot be kept (no memory for its record) fails the write before anything is
// stored: the error answered is not one for data that is there after all.
TEST(PseudoResourceFile, ANameThatCannotBeKeptStoresNothing) {
  TempDir dir;
  const std::string path = dir.File("m.res");
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  auto file = OpenFile(path, false);
  const VString first("First");
  ASSERT_EQ(file->WriteResource(kText, 1, "a", 1, &first), 0);
  ASSERT_TRUE(file->Flush());
  const VString second("Second");
  {
    vuzorere::StZoneLimit limit(0);
    VResourceInfo info(second, SecondsToTime(1, false));
    EXPECT_EQ(file->WriteResourceData("b", 1, kText, 2, &info, nullptr, true), kResErr_MemFull);
  }
  EXPECT_FALSE(file->HasResource(kText, 2));
  ASSERT_EQ(file->WriteResource(kText, 2, "b", 1, &second), 0);
  VString name;
  ASSERT_EQ(file->GetResourceName(kText, 2, name), 0);
  EXPECT_EQ(name.ToUTF8(), "Second");
}

// A new entry whose write fails goes again from its own type, wherever that type stands.
TEST(PseudoResourceFile, AFailedWriteTakesBackOnlyItsOwnEntry) {
  TempDir dir;
  const std::string path = dir.File("f.res");
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  auto file = OpenFile(path, false);
  const VString oneName("One");
  ASSERT_EQ(file->WriteResource(kText, 1, "t", 1, &oneName), 0);
  ASSERT_EQ(file->WriteResource(kData, 1, "d", 1), 0);
  ASSERT_TRUE(file->Flush());
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = saved;
  tight.rlim_cur = rlim_t(fs::file_size(path));
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  const std::vector<char> big(100000, 'x');
  // Named, in a group of names that has one already: the room made for its record goes again.
  const sLONG namesBefore = file->GetResourceSize(kResType_Names, 128);
  VResourceInfo info(VString("Two"), SecondsToTime(1, false));
  const sWORD err = file->WriteResourceData(big.data(), sLONG(big.size()), kText, 2, &info, nullptr, true);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_NE(err, 0);
  EXPECT_FALSE(file->HasResource(kText, 2));
  EXPECT_EQ(file->GetResourceSize(kResType_Names, 128), namesBefore);
  VString one;
  ASSERT_EQ(file->GetResourceName(kText, 1, one), 0);
  EXPECT_EQ(one.ToUTF8(), "One");
  EXPECT_EQ(file->GetResourceIDByName(kText, VString("Two")), 0);
  EXPECT_TRUE(file->HasResource(kText, 1));
  EXPECT_TRUE(file->HasResource(kData, 1)) << "the last type's entry stays";
  EXPECT_EQ(file->CountResourcesOfType(kData), 1);
}

TEST(PseudoResourceFile, ProtectedDataIsScrambledOnDisk) {
  std::vector<uBYTE> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<uBYTE> copy = data;
  CPseudoResFile::ScrambleData(1234, true, copy.data(), copy.size());
  EXPECT_NE(copy, data);
  EXPECT_EQ(copy[8], 9);  // trailing bytes of a part word stay
  CPseudoResFile::ScrambleData(1234, true, copy.data(), copy.size());
  EXPECT_EQ(copy, data);

  TempDir dir;
  const std::string path = dir.File("p.res");
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  auto file = OpenFile(path, false);
  file->WriteResource(kText, 1, "secret text!", 12);
  vuzorere::Handle h = file->GetResource(kText, 1, nullptr);
  ASSERT_TRUE(file->SetResourceState(h, 6));
  const sLONG at = file->GetDataPosition(kText, 1);
  file->Close(true);
  const std::vector<uBYTE> bytes = ReadAll(path);
  EXPECT_NE(std::string(bytes.begin() + at + 8, bytes.begin() + at + 20), "secret text!");
  auto again = OpenFile(path, true);
  std::vector<uBYTE> back;
  ASSERT_EQ(again->GetResource(kText, 1, back), 0);
  EXPECT_EQ(std::string(back.begin(), back.end()), "secret text!");
}

TEST(PseudoResourceFile, IntegrityFindsOverlappingEntries) {
  TempDir dir;
  const std::string path = dir.File("i.res");
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  {
    auto file = OpenFile(path, false);
    file->WriteResource(kText, 1, "one", 3);
    file->WriteResource(kText, 2, "two", 3);
    file->Close(true);
  }
  std::vector<uBYTE> b = ReadAll(path);
  uLONG mapAt, first;
  std::memcpy(&mapAt, &b[8], 4);
  std::memcpy(&first, &b[mapAt + 8 + 4], 4);
  std::memcpy(&b[mapAt + 28 + 4], &first, 4);  // the second entry claims the first one's block
  WriteAll(path, b);
  auto file = OpenFile(path, true);
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->CheckIntegrity(nullptr, nullptr));
  EXPECT_EQ(file->GetLastError(), -7);
}

// A file whose map lists the given ids of one type (written in the machine's order).
void WriteMapWithIDs(const std::string& path, OsType type, const std::vector<sWORD>& ids) {
  ASSERT_EQ(CPseudoResFile::CreateFile(path, true), 0);
  std::vector<uBYTE> b = ReadAll(path);
  const uLONG mapAt = uLONG((b.size() + 63) / 64 * 64);
  std::vector<uBYTE> map(2 + 6 + 20 * ids.size(), 0);
  const uWORD one = 1, count = uWORD(ids.size());
  std::memcpy(&map[0], &one, 2);
  std::memcpy(&map[2], &count, 2);
  std::memcpy(&map[4], &type, 4);
  for (size_t i = 0; i < ids.size(); ++i) std::memcpy(&map[8 + 20 * i + 14], &ids[i], 2);
  b.resize(mapAt);
  b.insert(b.end(), map.begin(), map.end());
  const uLONG length = uLONG(map.size()), end = uLONG((b.size() + 63) / 64 * 64);
  std::memcpy(&b[4], &end, 4);
  std::memcpy(&b[8], &mapAt, 4);
  std::memcpy(&b[16], &length, 4);
  WriteAll(path, b);
}

TEST(PseudoResourceFile, UniqueIDNeverLoopsWhenEveryIDIsTaken) {
  TempDir dir;
  std::vector<sWORD> ids;
  for (sLONG id = 1; id <= 32767; ++id)
    if (id != 40) ids.push_back(sWORD(id));
  WriteMapWithIDs(dir.File("u.res"), kText, ids);
  auto file = OpenFile(dir.File("u.res"), true);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->CountResourcesOfType(kText), 32766);
  sWORD err = 1;
  EXPECT_EQ(file->UniqueID(kText, &err), 40);
  EXPECT_EQ(err, 0);
  ids.push_back(40);
  WriteMapWithIDs(dir.File("full.res"), kText, ids);
  auto full = OpenFile(dir.File("full.res"), true);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->UniqueID(kText, &err), 0);
  EXPECT_EQ(err, -9);
  const sLONG fresh = full->UniqueID(kData, &err);
  EXPECT_GE(fresh, 1);
  EXPECT_LE(fresh, 32767);
}

TEST(PseudoResourceFile, RemovingTheLastEntryRemovesItsType) {
  TempDir dir;
  ASSERT_EQ(CPseudoResFile::CreateFile(dir.File("t.res"), true), 0);
  auto file = OpenFile(dir.File("t.res"), false);
  file->WriteResource(kText, 1, "a", 1);
  file->WriteResource(kData, 1, "b", 1);
  EXPECT_EQ(file->CountTypes(), 2);
  EXPECT_EQ(file->RemoveResource(kText, 1), 0);
  EXPECT_EQ(file->RemoveResource(kText, 1), -3);
  EXPECT_EQ(file->CountTypes(), 1);
  EXPECT_EQ(file->GetTypeAt(1), kData);
  EXPECT_EQ(file->GetTypeAt(2), kResType_NoType);
  EXPECT_EQ(file->GetTypeAt(0), kResType_NoType);
}

// --- the database-table store ---

TEST(PseudoResourceDatabase, UniqueIDs) {
  struct Case {
    std::vector<sLONG> ids;
    sLONG expected;
  } cases[] = {{{1, 2, 3}, 4}, {{2, 3}, 1}, {{-4, 0}, 3}, {{}, 1}, {{1, 3}, 2}};
  for (const Case& c : cases) EXPECT_EQ(UniqueIDOfSortedIDs(c.ids), c.expected);
  std::vector<sLONG> all(65535);
  for (sLONG i = 0; i < 65535; ++i) all[size_t(i)] = i + 1;
  EXPECT_EQ(UniqueIDOfSortedIDs(all), 0);  // no 16-bit id left

  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  auto store = VRefPtr<CPseudoResDBQz>::Adopt(new CPseudoResDBQz(base.Get(), false));
  for (sLONG id : {2, 3}) store->WriteResource(kText, id, "x", 1);
  sWORD err = 1;
  EXPECT_EQ(store->UniqueID(kText, &err), 1);
  EXPECT_EQ(err, 0);
  store->WriteResource(kText, 1, "x", 1);
  EXPECT_EQ(store->UniqueID(kText), 4);
  // Reserved ids are held back until written.
  EXPECT_EQ(store->ReserveUniqueID(kData), 1);
  EXPECT_EQ(store->ReserveUniqueID(kData), 2);
  store->WriteResource(kData, 1, "x", 1);
  EXPECT_EQ(store->ReserveUniqueID(kData), 3);
  base->Close();
}

TEST(PseudoResourceDatabase, RemovalLogKeepsTheNewest2000) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  auto store = VRefPtr<CPseudoResDBQz>::Adopt(new CPseudoResDBQz(base.Get(), false));
  store->WriteResource(kText, 1, "x", 1);
  for (sLONG i = 0; i < 2001; ++i) {
    store->AppendRemoval({kText, i, store->GetStamp() + i + 1});
  }
  EXPECT_EQ(store->GetRemovals().size(), 2000u);
  EXPECT_EQ(store->GetRemovals().front().second, 1);
  EXPECT_EQ(store->GetLowWaterStamp(), store->GetStamp() + 1);
  // A real removal is logged with a stamp above every write.
  const sLONG8 written = store->GetResourceStamp(kText, 1);
  ASSERT_EQ(store->RemoveResource(kText, 1), 0);
  EXPECT_EQ(store->GetRemovals().back().first, kText);
  EXPECT_EQ(store->GetRemovals().back().second, 1);
  EXPECT_GT(store->GetRemovals().back().stamp, written);
  EXPECT_EQ(store->RemoveResource(kText, 1), -5);
  base->Close();
}

TEST(PseudoResourceDatabase, HandlesStayValidAcrossWrites) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  auto store = VRefPtr<CPseudoResDBQz>::Adopt(new CPseudoResDBQz(base.Get(), false));
  store->WriteResource(kText, 1, "first", 5);
  vuzorere::Handle h = store->GetResource(kText, 1, nullptr);
  ASSERT_TRUE(h);
  EXPECT_TRUE(store->OwnsHandle(h));
  store->WriteResource(kText, 1, "second!", 7);
  EXPECT_EQ(store->GetLoadedResource(kText, 1), h);
  EXPECT_EQ(std::string(*h, size_t(vuzorere::GetHandleSize(h))), "second!");
  sLONG id = 0;
  OsType type = 0;
  EXPECT_TRUE(store->GetResourceInfo(h, id, type));
  EXPECT_EQ(type, kText);
  std::memcpy(*h, "SECOND!", 7);
  ASSERT_EQ(store->ChangedResource(h), 0);
  std::vector<uBYTE> back;
  base->GetResource(kText, 1, back);
  EXPECT_EQ(std::string(back.begin(), back.end()), "SECOND!");
  ASSERT_EQ(store->RemoveType(kText), 0);
  EXPECT_EQ(store->GetLoadedResource(kText, 1), nullptr);
  EXPECT_EQ(store->GetTypeAt(0), kResType_NoType);
  auto readOnly = VRefPtr<CPseudoResDBQz>::Adopt(new CPseudoResDBQz(base.Get(), true));
  EXPECT_EQ(readOnly->WriteResource(kText, 3, "x", 1), -8);
  base->Close();
}

TEST(PseudoResourceDatabase, AlternateFileIsMadeByItsFirstWrite) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  auto store = VRefPtr<CPseudoResDBQz>::Adopt(new CPseudoResDBQz(base.Get(), false));
  CPseudoResContainer* alternate = store->GetAlternateContainer();
  ASSERT_TRUE(alternate);
  EXPECT_EQ(store->GetAlternateContainer(), alternate);
  EXPECT_EQ(alternate->GetKind(), MakeOsType('A', 'l', 'D', 'B'));
  EXPECT_FALSE(alternate->HasResource(kText, 1));
  EXPECT_EQ(alternate->CountResources(), 0);
  sWORD err = 0;
  EXPECT_EQ(alternate->UniqueID(kText, &err), 1);
  EXPECT_EQ(err, -9);
  EXPECT_FALSE(fs::exists(dir.File("s.QZA")));  // reading made nothing
  ASSERT_EQ(alternate->WriteResource(kText, 1, "alt", 3), 0);
  EXPECT_TRUE(fs::exists(dir.File("s.QZA")));
  std::vector<uBYTE> data;
  ASSERT_EQ(alternate->GetResource(kText, 1, data), 0);
  EXPECT_EQ(std::string(data.begin(), data.end()), "alt");
  EXPECT_FALSE(store->HasResource(kText, 1));
  store->Close(true);

  // A read-only structure never creates the file.
  VRefPtr<CDBQzBase> other = storex_test::CreateBase(dir.File("r.QZB"));
  auto readOnly = VRefPtr<CPseudoResDBQz>::Adopt(new CPseudoResDBQz(other.Get(), true));
  ASSERT_TRUE(readOnly->GetAlternateContainer());
  EXPECT_EQ(readOnly->GetAlternateContainer()->WriteResource(kText, 1, "x", 1), -1);
  EXPECT_FALSE(fs::exists(dir.File("r.QZA")));
  // A damaged alternate file: no alternate container.
  std::ofstream(dir.File("d.QZA")) << "not a database at all, not even close";
  VRefPtr<CDBQzBase> damaged = storex_test::CreateBase(dir.File("d.QZB"));
  auto third = VRefPtr<CPseudoResDBQz>::Adopt(new CPseudoResDBQz(damaged.Get(), false));
  EXPECT_EQ(third->GetAlternateContainer(), nullptr);
  base->Close();
  other->Close();
  damaged->Close();
}

// --- listeners ---

std::vector<std::tuple<OsType, sLONG, sWORD>> gHeard;
void Heard(OsType type, sLONG id, sWORD kind) { gHeard.emplace_back(type, id, kind); }

TEST(ResourceListeners, ChangesAreDeliveredInOrder) {
  gHeard.clear();
  AddResourceListener(kText, Heard);
  AddResourceListener(kText, Heard);  // one record
  NotifyResourceChange(kData, 1, kResChange_Added);
  EXPECT_EQ(CountResourceMessages(0), 0u);
  TempDir dir;
  ASSERT_EQ(CPseudoResFile::CreateFile(dir.File("l.res"), true), 0);
  auto file = OpenFile(dir.File("l.res"), false);
  file->WriteResource(kText, 1, "a", 1);
  file->RemoveResource(kText, 1);
  EXPECT_EQ(CountResourceMessages(0), 2u);
  DispatchResourceMessages();
  ASSERT_EQ(gHeard.size(), 2u);
  EXPECT_EQ(gHeard[0], std::make_tuple(kText, sLONG(1), sWORD(kResChange_Added)));
  EXPECT_EQ(gHeard[1], std::make_tuple(kText, sLONG(1), sWORD(kResChange_Removed)));
  RemoveProcessListeners(0);
  NotifyResourceChange(kText, 2, kResChange_Data);
  EXPECT_EQ(CountResourceMessages(0), 0u);
}

// --- string lists ---

TEST(StringListResource, CountsAndLengthsStayWithinTheBytes) {
  const std::vector<uBYTE> list = {0, 2, 3, 'o', 'n', 'e', 3, 't', 'w', 'o'};
  VString out;
  EXPECT_TRUE(GetIndexedStringFromList(list, 2, out));
  EXPECT_EQ(out.ToUTF8(), "two");
  EXPECT_FALSE(GetIndexedStringFromList(list, 3, out));
  std::vector<uBYTE> lying = {0, 9, 3, 'o', 'n', 'e', 200, 't'};
  EXPECT_TRUE(GetIndexedStringFromList(lying, 1, out));
  EXPECT_FALSE(GetIndexedStringFromList(lying, 2, out));
  EXPECT_FALSE(GetIndexedStringFromList(lying, 5, out));
  EXPECT_FALSE(GetIndexedStringFromList({0}, 1, out));
}

// --- style sheets ---

// A legacy style resource of the current form: count, record size, then 376-byte records.
std::vector<uBYTE> LegacyStyles(uWORD count, uWORD partCount) {
  std::vector<uBYTE> b = {uBYTE(count >> 8), uBYTE(count), 376 >> 8, 376 & 0xFF};
  for (uWORD r = 0; r < count; ++r) {
    std::vector<uBYTE> record(376, 0);
    const char* name = r == 0 ? "Title" : "Body";
    record[0] = uBYTE(std::strlen(name));
    std::memcpy(&record[1], name, std::strlen(name));
    record[33] = uBYTE(r + 1);  // id
    record[35] = uBYTE(partCount);
    uBYTE* vista = &record[36 + 4 * 68];
    vista[0] = 5;
    std::memcpy(vista + 1, "Arial", 5);
    vista[66] = uBYTE(14 + r);
    vista[67] = 1;
    b.insert(b.end(), record.begin(), record.end());
  }
  return b;
}

TEST(StyleSheets, LegacyFormIsReadWithinItsBytes) {
  VStyleSheetManager_resource sheets(nullptr);
  ASSERT_TRUE(sheets.ImportLegacyStyleSheets(LegacyStyles(2, 5)));
  VString font;
  sWORD size = 0, face = 0;
  ASSERT_TRUE(sheets.GetFontOfStyleSheet(2, font, size, face));
  EXPECT_EQ(font.ToUTF8(), "Arial");
  EXPECT_EQ(size, 15);
  EXPECT_EQ(face, 1);
  sLONG id = 0;
  EXPECT_TRUE(sheets.FindStyleSheet(VString("title"), id));
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(sheets.GetFontOfStyleSheet(9, font, size, face));
  EXPECT_EQ(size, 12);
  // A count that does not fill the bytes present, or a cut record: nothing is read.
  std::vector<uBYTE> lying = LegacyStyles(2, 5);
  lying[1] = 200;
  VStyleSheetManager_resource other(nullptr);
  EXPECT_FALSE(other.ImportLegacyStyleSheets(lying));
  std::vector<uBYTE> cut = LegacyStyles(1, 5);
  cut.resize(cut.size() - 10);
  EXPECT_FALSE(other.ImportLegacyStyleSheets(cut));
  EXPECT_FALSE(other.ImportLegacyStyleSheets({0, 1, 1}));
  EXPECT_FALSE(other.HasStyleSheets());
}

TEST(StyleSheets, SavedAndReadBack) {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  CPseudoResManager resources;
  auto store = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  resources.SetMainContainer(store.Get());
  {
    VStyleSheetManager_resource sheets(&resources);
    ASSERT_TRUE(sheets.Load());
    EXPECT_EQ(sheets.CountStyleSheets(), 1u);  // the default one, in memory only
    EXPECT_FALSE(store->HasResource(MakeOsType('S', 't', 'l', 'N'), 128));
    sheets.SetStyleSheet(sheets.NewStyleSheetId(), VString("Notes"), VString("DejaVu Sans"), 10, 2);
    ASSERT_TRUE(sheets.Save());
  }
  VStyleSheetManager_resource again(&resources);
  ASSERT_TRUE(again.Load());
  sLONG id = 0;
  ASSERT_TRUE(again.FindStyleSheet(VString("Notes"), id));
  VString font;
  sWORD size = 0, face = 0;
  ASSERT_TRUE(again.GetFontOfStyleSheet(id, font, size, face));
  EXPECT_EQ(font.ToUTF8(), "DejaVu Sans");
  EXPECT_EQ(size, 10);
  // A damaged list still opens, with the default style sheet.
  store->WriteResource(MakeOsType('S', 't', 'l', 'N'), 128, "VBAGgarbage", 11);
  VStyleSheetManager_resource damaged(&resources);
  EXPECT_TRUE(damaged.Load());
  EXPECT_EQ(damaged.CountStyleSheets(), 1u);
  resources.CloseAll(false);
  base->Close();
}

// --- export and import ---

TEST(PseudoResourceFolder, EveryTypeComesBackIdentical) {
  TempDir dir;
  VRefPtr<CDBQzBase> from = storex_test::CreateBase(dir.File("a.QZB"));
  auto source = VRefPtr<CPseudoResDBQz>::Adopt(new CPseudoResDBQz(from.Get(), false));
  const OsType types[] = {kText, MakeOsType('a', 'b', ' ', 'c'), MakeOsType('S', 't', 'l', '#'), MakeOsType(1, 2, 3, 4),
                          kResType_Names};
  for (OsType type : types)
    for (sLONG id : {-1, 0, 128}) {
      std::string bytes = std::to_string(type) + "/" + std::to_string(id);
      VString name(id == 0 ? "" : "n\xC3\xA9 <&>");
      source->WriteResource(type, id, bytes.data(), bytes.size(), &name);
    }
  // An unrelated file in the export folder survives; an earlier export does not.
  fs::create_directories(dir.File("export/keep"));
  std::ofstream(dir.File("export/keep/mine.txt")) << "mine";
  ASSERT_TRUE(ExportAllResources(dir.File("export"), *source));
  EXPECT_TRUE(fs::is_directory(dir.File("export/TEXT_0x54584554")));
  std::ofstream(dir.File("export/TEXT_0x54584554/stale.blob")) << "stale";
  ASSERT_TRUE(ExportAllResources(dir.File("export"), *source));
  EXPECT_FALSE(fs::exists(dir.File("export/TEXT_0x54584554/stale.blob")));
  EXPECT_TRUE(fs::exists(dir.File("export/keep/mine.txt")));

  VRefPtr<CDBQzBase> to = storex_test::CreateBase(dir.File("b.QZB"));
  auto target = VRefPtr<CPseudoResDBQz>::Adopt(new CPseudoResDBQz(to.Get(), false));
  const sLONG before = target->CountResources();
  std::string problems;
  ASSERT_TRUE(ImportAllResources(dir.File("export/AllResources.xml"), *target, &problems)) << problems;
  EXPECT_EQ(target->CountResources() - before, sLONG(std::size(types) * 3));
  for (OsType type : source->GetResourceTypes())
    for (sLONG id : source->GetResourceIDs(type)) {
      std::vector<uBYTE> a, b;
      VString na, nb;
      ASSERT_EQ(source->GetResource(type, id, a, &na), 0);
      ASSERT_EQ(target->GetResource(type, id, b, &nb), 0) << type << " " << id;
      EXPECT_EQ(a, b);
      EXPECT_EQ(na.ToUTF8(), nb.ToUTF8());
    }
  from->Close();
  to->Close();
}

TEST(PseudoResourceFolder, LargeTypesGoInGroupFolders) {
  TempDir dir;
  ASSERT_EQ(CPseudoResFile::CreateFile(dir.File("big.res"), true), 0);
  auto source = OpenFile(dir.File("big.res"), false);
  for (sLONG id = 1; id <= 1500; ++id) source->WriteResource(kData, id, &id, 4);
  ASSERT_TRUE(ExportAllResources(dir.File("export"), *source));
  EXPECT_TRUE(fs::exists(dir.File("export/DATA_0x41544144/Group0/999.blob")));
  EXPECT_TRUE(fs::exists(dir.File("export/DATA_0x41544144/Group1/1000.blob")));
  EXPECT_TRUE(fs::exists(dir.File("export/DATA_0x41544144/Group1/1500.blob")));
  ASSERT_EQ(CPseudoResFile::CreateFile(dir.File("copy.res"), false), 0);
  auto target = OpenFile(dir.File("copy.res"), false);
  ASSERT_TRUE(ImportAllResources(dir.File("export/AllResources.xml"), *target));
  EXPECT_EQ(target->CountResourcesOfType(kData), 1500);
  std::vector<uBYTE> data;
  ASSERT_EQ(target->GetResource(kData, 1234, data), 0);
  sLONG value;
  std::memcpy(&value, data.data(), 4);
  EXPECT_EQ(value, 1234);
}

}  // namespace
