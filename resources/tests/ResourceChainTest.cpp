#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

constexpr OsType kStrList = MakeOsType('S', 'T', 'R', '#');
constexpr OsType kChainText = MakeOsType('T', 'E', 'X', 'T');
constexpr OsType kPict = MakeOsType('P', 'I', 'C', 'T');

std::vector<uBYTE> StringList(std::initializer_list<std::string> strings) {
  std::vector<uBYTE> b = {0, uBYTE(strings.size())};
  for (const std::string& s : strings) {
    b.push_back(uBYTE(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  return b;
}

using Resource = std::tuple<OsType, sWORD, std::string, std::vector<uBYTE>>;

// A resource file written through the layer, then opened for a chain.
sWORD MakeFile(const std::string& path, const std::vector<Resource>& resources, bool readOnly = false) {
  EXPECT_EQ(CreateLegacyResourceFile(path), 0);
  VRefPtr<VLegacyResourceFile> file;
  EXPECT_EQ(VLegacyResourceFile::Open(path, file), 0);
  file->SetReadOnly(false);
  for (const auto& [type, id, name, data] : resources)
    EXPECT_EQ(file->AddResource(type, id, VString(name.c_str()), data.data(), data.size()), 0);
  EXPECT_EQ(file->Update(), 0);
  sWORD ref = -1;
  EXPECT_EQ(OpenResourceFileOfFile(path, readOnly, ref), 0);
  return ref;
}

std::string Text(const std::vector<uBYTE>& b) { return std::string(b.begin(), b.end()); }
std::vector<uBYTE> Bytes(const std::string& s) { return std::vector<uBYTE>(s.begin(), s.end()); }

struct TwoFiles {
  TempDir dir;
  sWORD a = -1, b = -1;
  VRefPtr<VResourceChain> chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
  TwoFiles() {
    a = MakeFile(dir.File("a.rsrc"), {{kStrList, 128, "", StringList({"a1", "a2"})},
                                      {kPict, 1, "", Bytes("p")},
                                      {kChainText, 1, "first", Bytes("a-1")},
                                      {kChainText, 2, "", Bytes("a-2")}});
    b = MakeFile(dir.File("b.rsrc"), {{kChainText, 5, "", Bytes("b-5")},
                                      {kChainText, 6, "sixth", Bytes("b-6")},
                                      {kStrList, 128, "", StringList({"b1"})}});
    chain->AddResourceFile(a, true);
    chain->AddResourceFile(b, true);
  }
};

TEST(ResourceChain, TheFileAddedLastWins) {
  TwoFiles files;
  std::vector<uBYTE> data;
  ASSERT_TRUE(files.chain->GetResource(kStrList, 128, data));
  EXPECT_EQ(data, StringList({"b1"}));
  VString s;
  files.chain->GetIndString(s, 128, 1);
  EXPECT_EQ(s.ToUTF8(), "b1");
  // The list found is the last file's: its count decides, not the earlier file's.
  for (sLONG index : {2, 0, -1}) {
    files.chain->GetIndString(s, 128, index);
    EXPECT_TRUE(s.IsEmpty()) << index;
  }
  files.chain->GetIndString(s, 129, 1);
  EXPECT_TRUE(s.IsEmpty());
  sWORD id = 0;
  ASSERT_TRUE(files.chain->GetNamedResource(kChainText, VString("FIRST"), data, &id));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(Text(data), "a-1");
}

// A procedure that knows one type of 32-bit numbers, and notes each call.
constexpr OsType kSwapped = MakeOsType('Q', 'z', 'S', 'w');
std::vector<std::pair<int32_t, uint32_t>> gSwapCalls;
bool SwapNumbers(int32_t direction, uint32_t type, int32_t size, void* data) {
  gSwapCalls.push_back({direction, type});
  if (type != kSwapped) return false;
  auto* bytes = static_cast<uBYTE*>(data);
  for (int32_t i = 0; i + 4 <= size; i += 4) {
    std::swap(bytes[i], bytes[i + 3]);
    std::swap(bytes[i + 1], bytes[i + 2]);
  }
  return true;
}

// The swap procedure a file's owner registers turns what is read from the file and what is added
// to it; the file keeps its own order, and other files and the procedure's unknown types are not
// turned.
TEST(ResourceChain, AFilesSwapProcedureTurnsItsResourcesBothWays) {
  TwoFiles files;
  const std::vector<uBYTE> stored = {0x00, 0x00, 0x01, 0x02};
  ASSERT_EQ(VLegacyResourceFile::FromRefNum(files.b)->IsReadOnly(), false);
  ASSERT_EQ(files.chain->AddResourceToFile(files.b, stored.data(), stored.size(), kSwapped, 7, VString()), 0);
  EXPECT_FALSE(VLegacyResourceFile::SetSwapProc(-5, SwapNumbers)) << "no such open file";
  ASSERT_TRUE(VLegacyResourceFile::SetSwapProc(files.b, SwapNumbers));
  gSwapCalls.clear();
  std::vector<uBYTE> data;
  ASSERT_TRUE(files.chain->GetResource(kSwapped, 7, data));
  EXPECT_EQ(data, (std::vector<uBYTE>{0x02, 0x01, 0x00, 0x00})) << "the machine's order";
  ASSERT_TRUE(files.chain->GetIndexedResource(kSwapped, 1, data));
  EXPECT_EQ(data, (std::vector<uBYTE>{0x02, 0x01, 0x00, 0x00}));
  ASSERT_TRUE(files.chain->GetResource(kChainText, 5, data));
  EXPECT_EQ(Text(data), "b-5") << "a type it does not know stays";
  ASSERT_TRUE(files.chain->GetResource(kChainText, 1, data));
  EXPECT_EQ(Text(data), "a-1");
  EXPECT_EQ(gSwapCalls, (std::vector<std::pair<int32_t, uint32_t>>{{1, kSwapped}, {1, kSwapped}, {1, kChainText}}))
      << "only the file it was registered on";
  // Added in the machine's order, kept in the file's.
  const std::vector<uBYTE> native = {0x04, 0x03, 0x00, 0x00};
  ASSERT_EQ(files.chain->AddResourceToFile(files.b, native.data(), native.size(), kSwapped, 8, VString()), 0);
  ASSERT_EQ(files.chain->UpdateResourceFile(files.b), 0);
  VRefPtr<VLegacyResourceFile> reread;
  ASSERT_EQ(VLegacyResourceFile::Open(files.dir.File("b.rsrc"), reread), 0);
  ASSERT_TRUE(reread->GetResource(kSwapped, 8, data));
  EXPECT_EQ(data, (std::vector<uBYTE>{0x00, 0x00, 0x03, 0x04}));
  // Its code going away, the procedure is called no more.
  VLegacyResourceFile::ForgetSwapProc(SwapNumbers);
  EXPECT_EQ(VLegacyResourceFile::FromRefNum(files.b)->GetSwapProc(), nullptr);
  ASSERT_TRUE(files.chain->GetResource(kSwapped, 7, data));
  EXPECT_EQ(data, stored);
}

TEST(ResourceChain, IndexesRunOverTheFiles) {
  TwoFiles files;
  EXPECT_EQ(files.chain->CountResources(kChainText), 4);
  std::vector<uBYTE> data;
  sWORD id = 0;
  // Resources: last added first; the count of the last file plus one is the earlier file's first.
  struct {
    sLONG index;
    bool found;
    sWORD id;
  } cases[] = {{1, true, 5}, {2, true, 6}, {3, true, 1}, {4, true, 2}, {0, false, 0}, {5, false, 0}};
  for (const auto& c : cases) {
    id = 0;
    EXPECT_EQ(files.chain->GetIndexedResource(kChainText, c.index, data, &id), c.found) << c.index;
    EXPECT_EQ(id, c.id) << c.index;
  }
  // Types: first added first.
  EXPECT_EQ(files.chain->CountTypes(), 5);
  OsType type = 0;
  files.chain->GetIndType(type, 1);
  EXPECT_EQ(type, kStrList);
  files.chain->GetIndType(type, 4);
  EXPECT_EQ(type, kChainText);  // the later file's first type
  type = 7;
  files.chain->GetIndType(type, 6);
  EXPECT_EQ(type, 7u);
}

TEST(ResourceChain, OneFileLookupsAndTheCurrentFile) {
  TwoFiles files;
  VLegacyResourceFile::UseResFile(files.a);
  std::vector<uBYTE> data;
  EXPECT_TRUE(files.chain->GetResourceInFile(files.a, kStrList, 128, data));
  EXPECT_EQ(data, StringList({"a1", "a2"}));
  // A file outside the chain: the whole chain answers, except for GetResourceOfFile.
  EXPECT_TRUE(files.chain->GetResourceInFile(999, kStrList, 128, data));
  EXPECT_EQ(data, StringList({"b1"}));
  EXPECT_FALSE(files.chain->GetResourceOfFile(999, kStrList, 128, data));
  EXPECT_FALSE(files.chain->GetResourceOfFile(files.a, kChainText, 5, data));
  EXPECT_TRUE(files.chain->GetResourceOfFile(-1, kChainText, 5, data));
  EXPECT_EQ(files.chain->CountResourcesInFile(files.a, kChainText), 2);
  EXPECT_EQ(files.chain->CountResourcesInFile(999, kChainText), 4);
  EXPECT_EQ(files.chain->CountTypesInFile(files.b), 2);
  sWORD id = 0;
  EXPECT_TRUE(files.chain->GetIndexedResourceInFile(files.a, kChainText, 2, data, &id));
  EXPECT_EQ(id, 2);
  OsType type = 0;
  files.chain->GetIndTypeInFile(files.b, type, 2);
  EXPECT_EQ(type, kStrList);
  files.chain->CountTypes();
  files.chain->GetResource(kPict, 1, data);
  EXPECT_EQ(VLegacyResourceFile::CurResFile(), files.a);
  VLegacyResourceFile::UseResFile(-1);
}

TEST(ResourceChain, MembershipChangesOnlyForNewReferences) {
  TwoFiles files;
  files.chain->AddResourceFile(-1, true);
  files.chain->AddResourceFile(files.a, false);
  EXPECT_EQ(files.chain->CountStores(), 2);
  bool closes = false;
  ASSERT_TRUE(files.chain->FindResourceFile(files.a, &closes));
  EXPECT_TRUE(closes);
  files.chain->RemoveResourceFile(files.a);
  EXPECT_FALSE(files.chain->FindResourceFile(files.a));
  EXPECT_EQ(VLegacyResourceFile::FromRefNum(files.a), nullptr);  // the chain owned it
  std::vector<uBYTE> data;
  EXPECT_FALSE(files.chain->GetResource(kPict, 1, data));
}

TEST(ResourceChain, ChangesAreWrittenWhenTheFileLeavesTheChain) {
  TempDir dir;
  const std::string path = dir.File("c.rsrc");
  {
    auto chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
    chain->AddResourceFile(MakeFile(path, {{kChainText, 1, "", Bytes("old")}, {kChainText, 2, "", Bytes("two")}}), true);
    EXPECT_EQ(chain->AddResourceToFile(-1, "new", 3, kChainText, 1, VString("renamed")), 0);
    EXPECT_EQ(chain->AddResourceToFile(-1, "pict", 4, kPict, -5, VString()), 0);
    EXPECT_EQ(chain->RemoveResourceFromFile(-1, kChainText, 2), 0);
    EXPECT_EQ(chain->RemoveResourceFromFile(-1, kChainText, 2), VLegacyResourceFile::kErrRemoveFailed);
    // A file that is not in the chain takes nothing, and says so.
    EXPECT_EQ(chain->AddResourceToFile(999, "x", 1, kChainText, 3, VString()), VLegacyResourceFile::kErrFileNotFound);
  }
  VRefPtr<VLegacyResourceFile> file;
  ASSERT_EQ(VLegacyResourceFile::Open(path, file), 0);
  std::vector<uBYTE> data;
  VString name;
  ASSERT_TRUE(file->GetResource(kChainText, 1, data, &name));
  EXPECT_EQ(Text(data), "new");
  EXPECT_EQ(name.ToUTF8(), "renamed");
  EXPECT_FALSE(file->GetResource(kChainText, 2, data));
  ASSERT_TRUE(file->GetResource(kPict, -5, data));
  EXPECT_EQ(Text(data), "pict");
  // What is read is what was written, byte for byte.
  std::ifstream in(path, std::ios::binary);
  const std::vector<uBYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file->Flatten(), bytes);
}

TEST(ResourceChain, ReadOnlyFilesRefuseChanges) {
  TempDir dir;
  auto chain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
  chain->AddResourceFile(MakeFile(dir.File("r.rsrc"), {{kChainText, 1, "", Bytes("x")}}, true), true);
  EXPECT_EQ(chain->AddResourceToFile(-1, "y", 1, kChainText, 1, VString()), VLegacyResourceFile::kErrWritePermission);
  EXPECT_EQ(chain->RemoveResourceFromFile(-1, kChainText, 1), VLegacyResourceFile::kErrWritePermission);
}

TEST(ResourceChain, OpeningFiles) {
  TempDir dir;
  const std::string path = dir.File("o.rsrc");
  const sWORD ref = MakeFile(path, {});
  sWORD again = -1;
  bool open = false;
  EXPECT_EQ(OpenResourceFileOfFile(path, true, again, &open), 0);
  EXPECT_EQ(again, ref);
  EXPECT_TRUE(open);
  VLegacyResourceFile::CloseRef(ref);
  std::ofstream(dir.File("plain.txt")) << "not a resource file at all";
  for (const std::string& p : {dir.File("plain.txt"), dir.File("missing.rsrc"), std::string()}) {
    sWORD none = 5;
    EXPECT_EQ(OpenResourceFileOfFile(p, true, none, &open), VLegacyResourceFile::kErrNoMap) << p;
    EXPECT_EQ(none, -1);
    EXPECT_FALSE(open);
  }
  EXPECT_EQ(CreateLegacyResourceFile(std::string()), 0);
  EXPECT_EQ(CreateLegacyResourceFile(dir.File("no/such/folder/x.rsrc")), -36);
}

}  // namespace
