#pragma once
// The toolbox as its start-up leaves it, for the tests: the memory manager singleton and the
// international settings (English, tables from ICU) installed, a host resource file that tests
// fill, and a check that a test leaves no block of the compatibility layer alive.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/streams/VStream.h"
#include "platform/vuzorere/MacMemory.h"

// Resources held in memory, each in a handle of the memory manager that the file owns.
class FakeResourceFile : public oldbox::VResourceFile {
 public:
  FakeResourceFile() = default;
  ~FakeResourceFile() override;
  void Put(oldbox::uLONG type, oldbox::sWORD number, const std::vector<oldbox::uBYTE>& data);
  void Put(oldbox::uLONG type, oldbox::sWORD number, const std::string& data);

  oldbox::VHandle GetResource(oldbox::uLONG type, oldbox::sWORD number, bool* outFound) override;
  char* LockResource(oldbox::VHandle resource) override;
  void UnlockResource(oldbox::VHandle resource) override;
  void ReleaseResource(oldbox::VHandle) override {}
  void GetIndString(oldbox::VString& out, oldbox::sWORD number, oldbox::sWORD index) override;
  oldbox::sWORD GetResourceNumber(oldbox::uLONG, const oldbox::VString&) override { return -1; }
  oldbox::sWORD AddResource(oldbox::uLONG type, oldbox::sWORD number, const oldbox::VString* name, const void* data,
                            oldbox::sLONG size) override;
  void ChangedResource(oldbox::VHandle) override {}
  oldbox::sLONG GetResourceSize(oldbox::VHandle resource) override;
  bool SetResourceSize(oldbox::VHandle resource, oldbox::sLONG size) override;
  bool ResourceExists(oldbox::uLONG type, oldbox::sWORD number) override;
  bool RemoveResource(oldbox::uLONG type, oldbox::sWORD number) override;

 private:
  std::map<std::pair<oldbox::uLONG, oldbox::sWORD>, oldbox::VHandle> fResources;
};

class ToolboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  oldbox::VMemoryMgr* Memory() const { return oldbox::VMemoryMgr::Get(); }

 private:
  vuzorere::Size fLiveBefore = 0;
};

// A host resource file of the test's own with the case and set tables of the international
// settings, for the length of a test: the settings are made again over it, and over the
// standard one afterwards.
class StHostTables {
 public:
  explicit StHostTables(oldbox::sLONG language = 1033, bool withCaseTables = true);
  ~StHostTables();
  FakeResourceFile& File() { return fFile; }

 private:
  FakeResourceFile fFile;
};

// The bytes of a file of tests/data.
std::string ReadToolboxFixture(const char* name);
// What the writer puts through a handle stream with the given platforms.
std::string WriteThroughHandleStream(oldbox::sWORD from, oldbox::sWORD to,
                                     const std::function<void(oldbox::VStream&)>& write);
