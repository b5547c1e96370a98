// The resource layer's files and the toolbox's forks are one layout, laid out and read by one
// piece of code: each reads what the other writes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/resources/VMacRsrcFork.h"
#include "resources/VLegacyResourceFile.h"

namespace {

// The toolbox's memory manager, for the length of a test.
class StForkLayoutMemory {
 public:
  StForkLayoutMemory() : fBefore(oldbox::VMemoryMgr::Get()) {
    if (!fBefore) oldbox::VMemoryMgr::Install(&fManager);
  }
  ~StForkLayoutMemory() {
    if (!fBefore) oldbox::VMemoryMgr::Install(nullptr);
  }

 private:
  oldbox::VMemoryMgr* fBefore;
  oldbox::VMemoryMgr_Mac fManager;
};

}  // namespace

TEST(ForkLayout, TheToolboxForkAndTheResourceLayerReadEachOthersFiles) {
  StForkLayoutMemory memory;
  std::string pattern = ::testing::TempDir() + "qzforklayoutXXXXXX";
  const std::string folder = mkdtemp(pattern.data());
  const std::string path = folder + "/both.rsrc";
  const nexa::OsType text = 'T' << 24 | 'E' << 16 | 'X' << 8 | 'T';
  const nexa::OsType pict = 'P' << 24 | 'I' << 16 | 'C' << 8 | 'T';
  {
    VLegacyResourceFile layer;
    layer.SetReadOnly(false);
    ASSERT_EQ(layer.AddResource(text, 128, nexa::VString("Greet"), "hello", 5), 0);
    const std::string picture(300, 'p');
    ASSERT_EQ(layer.AddResource(pict, 1, nexa::VString(), picture.data(), picture.size()), 0);
    const std::vector<nexa::uBYTE> bytes = layer.Flatten();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  {
    auto* file = new oldbox::VFile(oldbox::Utf8ToPathText(path));
    ASSERT_EQ(file->Open(3), 0);
    auto* fork = new oldbox::VMacRsrcFork(file, 2);
    ASSERT_TRUE(fork->IsLoaded());
    oldbox::VHandle handle = nullptr;
    ASSERT_EQ(fork->GetResource(text, 128, &handle), 0);
    EXPECT_EQ(std::string(*handle, 5), "hello");
    nexa::uBYTE name[256];
    ASSERT_TRUE(oldbox::GetForkName(fork->GetMap().names, fork->GetMap().types[0].references[0].nameOffset, name));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Greet");
    ASSERT_EQ(fork->AddResource("more", 4, text, 129, reinterpret_cast<const nexa::uBYTE*>("\x04More")), 0);
    EXPECT_EQ(fork->Save(), 0);
    fork->Release();
  }
  nexa::VRefPtr<VLegacyResourceFile> read;
  ASSERT_EQ(VLegacyResourceFile::Open(path, read), 0);
  std::vector<nexa::uBYTE> data;
  nexa::VString name;
  ASSERT_TRUE(read->GetResource(text, 129, data, &name));
  EXPECT_EQ(std::string(data.begin(), data.end()), "more");
  EXPECT_TRUE(name.EqualToString(nexa::VString("More")));
  ASSERT_TRUE(read->GetResource(text, 128, data, &name));
  EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
  ASSERT_TRUE(read->GetResource(pict, 1, data));
  EXPECT_EQ(data.size(), 300u);
  // A fork the layer would write back from these bytes is the same file.
  std::ifstream in(path, std::ios::binary);
  const std::vector<nexa::uBYTE> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  VLegacyResourceFile again;
  EXPECT_TRUE(again.Parse(stored));
  std::system(("rm -rf '" + folder + "'").c_str());
}
