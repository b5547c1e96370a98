// The legacy toolbox's one resource file over the application's resource chain (its lookups by
// name, which need the toolbox's texts, are tested with the toolbox: app/tests).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "platform/vuzorere/MacMemory.h"
#include "resources/VQzResourceFile.h"
#include "resources/VResourceChain.h"

namespace host_resource_file_test {

using nexa::MakeOsType;
using nexa::sWORD;
using nexa::VRefPtr;
using nexa::VString;

const nexa::OsType kData = MakeOsType('d', 'a', 't', 'a');

class HostResourceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fPrevious = oldbox::VMemoryMgr::Install(&fMemory);
    fChain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
    fFirst = AddFile({{1, "", "one"}, {128, "", "by number"}, {5, "", "five"}});
    fLast = AddFile({{7, "Arrow", "arrow"}, {9, "", "nine"}});
    fFile = std::make_unique<VQzResourceFile>(fChain.Get());
  }
  void TearDown() override {
    fFile.reset();
    fChain = nullptr;
    oldbox::VMemoryMgr::Install(fPrevious);
  }
  struct Resource {
    sWORD id;
    const char* name;
    std::string data;
  };
  // A file of the chain, added after the others: searched first.
  VRefPtr<VLegacyResourceFile> AddFile(std::initializer_list<Resource> resources) {
    auto file = VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
    file->SetReadOnly(false);
    for (const Resource& r : resources)
      EXPECT_EQ(file->AddResource(kData, r.id, VString(r.name), r.data.data(), r.data.size()), 0);
    fChain->AddResourceFile(file.Get());
    return file;
  }
  static std::string Bytes(oldbox::VHandle h) {
    return h ? std::string(*h, size_t(vuzorere::GetHandleSize(h))) : std::string("(null)");
  }

  oldbox::VMemoryMgr_Mac fMemory;
  oldbox::VMemoryMgr* fPrevious = nullptr;
  VRefPtr<VResourceChain> fChain;
  VRefPtr<VLegacyResourceFile> fFirst, fLast;
  std::unique_ptr<VQzResourceFile> fFile;
};

TEST_F(HostResourceFile, IdsOfATypeComeFromEveryFileInChainOrder) {
  std::unique_ptr<oldbox::VArrayWord> ids(fFile->GetResourceIDs(kData));
  ASSERT_NE(ids, nullptr);
  ASSERT_EQ(ids->GetCount(), 5);
  // The file added last first.
  const sWORD expected[] = {7, 9, 1, 128, 5};
  for (sWORD i = 1; i <= 5; ++i) EXPECT_EQ(ids->GetWord(i), expected[i - 1]) << i;
  EXPECT_EQ(fFile->GetIndResourceID(kData, 3), 1);
  EXPECT_EQ(fFile->GetIndResourceID(kData, 6), -1);
  // The file is read-only and says nothing of what it holds by count.
  EXPECT_EQ(fFile->CountResources(kData), 0);
  EXPECT_FALSE(fFile->ResourceExists(kData, 7));
  EXPECT_FALSE(fFile->IsOpen());
}

TEST_F(HostResourceFile, AHandleMarkedToStayLoadedOutlivesItsRelease) {
  oldbox::VHandle h = fFile->GetResource(kData, 9, nullptr);
  ASSERT_NE(h, nullptr);
  vuzorere::HSetState(h, int8_t(vuzorere::HGetState(h) | 0x02));
  fFile->ReleaseResource(h);
  // Still the file's, still loaded: the same handle comes back.
  EXPECT_EQ(fFile->GetResourceID(h), 9);
  EXPECT_EQ(fFile->GetResource(kData, 9, nullptr), h);
  EXPECT_EQ(Bytes(h), "nine");
  vuzorere::HSetState(h, int8_t(vuzorere::HGetState(h) & ~0x02));
  fFile->ReleaseResource(h);
  fFile->ReleaseResource(h);
  EXPECT_EQ(fFile->GetResourceID(h), 0);  // given back
}

TEST_F(HostResourceFile, ADetachedCopyIsTheCallersAndTheResourceIsReleased) {
  oldbox::VHandle h = fFile->GetResource(kData, 1, nullptr);
  ASSERT_NE(h, nullptr);
  oldbox::VHandle copy = fFile->DetachResource(h);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, h);
  EXPECT_EQ(Bytes(copy), "one");
  EXPECT_EQ(fFile->GetResourceID(copy), 0);
  vuzorere::DisposeHandle(copy);
  // Without a chain nothing is found.
  VQzResourceFile none(nullptr);
  EXPECT_EQ(none.GetResource(kData, 1, nullptr), nullptr);
  EXPECT_EQ(none.GetResourceIDs(kData), nullptr);
  EXPECT_EQ(none.GetIndResourceID(kData, 1), 0);
}

TEST_F(HostResourceFile, ReleasingAHandleItNoLongerHoldsDoesNothing) {
  oldbox::VHandle h = fFile->GetResource(kData, 5, nullptr);
  ASSERT_NE(h, nullptr);
  fFile->ReleaseResource(h);
  fFile->ReleaseResource(h);  // already given back (and freed): never read
  oldbox::VHandle d = fFile->GetResource(kData, 1, nullptr);
  ASSERT_NE(d, nullptr);
  oldbox::VHandle copy = fFile->DetachResource(d);
  fFile->ReleaseResource(d);  // released by the detach
  EXPECT_EQ(Bytes(copy), "one");
  vuzorere::DisposeHandle(copy);
  EXPECT_EQ(Bytes(fFile->GetResource(kData, 5, nullptr)), "five");
}

}  // namespace host_resource_file_test
