#include "runtime/ResourceValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "runtime/ObjectExtension.h"

using nexa::MakeOsType;
using nexa::OsType;
using nexa::sLONG;
using nexa::sWORD;

namespace {

// Resources in memory; the container owns its handles.
class MemoryContainer : public IResourceContainer {
 public:
  ~MemoryContainer() override {
    for (auto& [key, h] : fResources) DisposeHandleChecked(h);
  }
  Handle GetResource(OsType type, sWORD id) override {
    auto it = fResources.find({type, id});
    if (it == fResources.end()) return nullptr;
    ++fOut;
    return it->second;
  }
  bool AddResource(Handle data, OsType type, sWORD id) override {
    if (fRefuse) return false;
    Handle& slot = fResources[{type, id}];
    if (slot) DisposeHandleChecked(slot);
    slot = data;
    return true;
  }
  void ReleaseResource(Handle) override { --fOut; }
  bool Owns(Handle h) const {
    for (auto& [key, owned] : fResources)
      if (owned == h) return true;
    return false;
  }

  int fOut = 0;
  bool fRefuse = false;

 private:
  std::map<std::pair<OsType, sWORD>, Handle> fResources;
};

class MemoryManager : public IPseudoResourceManager {
 public:
  Handle GetResource(OsType type, sWORD id) override {
    Handle h = fContainer.GetResource(type, id);
    if (h) fContainer.ReleaseResource(h);
    return h;
  }
  IResourceContainer* GetFirstContainer() override { return fHasContainer ? &fContainer : nullptr; }
  bool SetHandleEntryFlag(Handle resource) override {
    if (!fContainer.Owns(resource)) return false;
    fFlagged.insert(resource);
    return true;
  }

  MemoryContainer fContainer;
  bool fHasContainer = true;
  std::set<Handle> fFlagged;
};

constexpr OsType kType = MakeOsType('T', 'E', 'S', 'T');

class ResourceValues : public ::testing::Test {
 protected:
  void SetUp() override { SetPseudoResourceManager(&fManager); }
  void TearDown() override {
    SetPseudoResourceManager(nullptr);
    SetDatabaseReadOnlyQuery(nullptr);
  }
  MemoryManager fManager;
};

}  // namespace

TEST_F(ResourceValues, BytesInAContainer) {
  MemoryContainer container;
  char buffer[8] = {};
  EXPECT_EQ(ReadResourceBytes(nullptr, kType, 1, buffer, 4), -1);
  EXPECT_EQ(ReadResourceBytes(&container, kType, 1, buffer, 4), -2);
  EXPECT_EQ(WriteResourceBytes(nullptr, kType, 1, "abcd", 4), -1);
  EXPECT_EQ(WriteResourceBytes(&container, kType, 1, "abcd", 4), 0);
  EXPECT_EQ(ReadResourceBytes(&container, kType, 1, buffer, 4), 0);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(ReadResourceBytes(&container, kType, 1, buffer, 5), -3);
  EXPECT_EQ(container.fOut, 0);  // every resource read was released
  container.fRefuse = true;
  EXPECT_EQ(WriteResourceBytes(&container, kType, 2, "x", 1), -2);
}

TEST_F(ResourceValues, PseudoResourcesAreMarkedWhenWrittenAndRead) {
  EXPECT_EQ(ReadPseudoResourceLong(kType, 7, -42), -42);
  EXPECT_EQ(WritePseudoResourceLong(kType, 7, 123456), 0);
  EXPECT_EQ(ReadPseudoResourceLong(kType, 7, -42), 123456);
  EXPECT_EQ(fManager.fFlagged.size(), 1u);

  char buffer[8];
  EXPECT_EQ(ReadPseudoResourceBytes(kType, 7, buffer, 8), -3);
  EXPECT_EQ(ReadPseudoResourceBytes(kType, 8, buffer, 1), -2);

  const uint8_t text[] = "\x05hello";
  EXPECT_EQ(WritePseudoResourceBytes(kType, 9, text, 6), 0);
  uint8_t out[256];
  ReadPseudoResourcePString(kType, 9, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "hello");
  const uint8_t cut[] = "\x09" "abc";  // claims more than it holds
  EXPECT_EQ(WritePseudoResourceBytes(kType, 10, cut, 4), 0);
  out[0] = 3;
  ReadPseudoResourcePString(kType, 10, out);
  EXPECT_EQ(out[0], 0);
}

TEST_F(ResourceValues, NoManagerNoContainerOrReadOnlyDatabase) {
  fManager.fHasContainer = false;
  char buffer[4];
  EXPECT_EQ(ReadPseudoResourceBytes(kType, 1, buffer, 4), -1);
  EXPECT_EQ(WritePseudoResourceBytes(kType, 1, "abcd", 4), -1);
  fManager.fHasContainer = true;
  SetDatabaseReadOnlyQuery([] { return true; });
  EXPECT_EQ(WritePseudoResourceBytes(kType, 1, "abcd", 4), -1);
  SetDatabaseReadOnlyQuery(nullptr);
  SetPseudoResourceManager(nullptr);
  EXPECT_EQ(ReadPseudoResourceLong(kType, 1, 5), 5);
  EXPECT_EQ(WritePseudoResourceLong(kType, 1, 5), -1);
}

TEST(ObjectExtension, DefaultsAndDisposalOfUnchangedRecords) {
  Handle record = NewObjectExtension();
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(GetHandleSizeOrZero(record), 48);
  // Little-endian fields at their offsets: -1 at 0, 4, 8; 5 at 10 and 22; 1 at 34 and 38.
  uint8_t expected[48] = {};
  for (int offset : {0, 4, 8}) expected[offset] = expected[offset + 1] = 0xFF;
  expected[10] = 5;
  expected[22] = 5;
  expected[34] = 1;
  expected[38] = 1;
  EXPECT_EQ(std::memcmp(*record, expected, 48), 0);

  DisposeObjectExtensionIfDefault(record);
  EXPECT_EQ(record, nullptr);

  for (int offset : {0, 2, 6, 7, 10, 22, 34, 36}) {
    Handle changed = NewObjectExtension();
    (*changed)[offset] ^= 0x01;
    DisposeObjectExtensionIfDefault(changed);
    EXPECT_NE(changed, nullptr) << offset;
    DisposeHandleChecked(changed);
  }
  Handle filled = NewObjectExtension();
  (*filled)[12] = 9;  // inside a group the form layer fills: not a default test
  DisposeObjectExtensionIfDefault(filled);
  EXPECT_EQ(filled, nullptr);
  Handle none = nullptr;
  DisposeObjectExtensionIfDefault(none);
}
