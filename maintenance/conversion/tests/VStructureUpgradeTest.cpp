#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "database/VDatabaseServices.h"
#include "database/VParameterResource.h"
#include "database/tests/OpenTestSupport.h"
#include "legacy/compat/VSwapMgr.h"
#include "maintenance/conversion/VStructureUpgrade.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/QzResourceTypes.h"

namespace {

using namespace nexa;
using Bytes = std::vector<uBYTE>;

constexpr OsType kInfo = MakeOsType('I', 'N', 'Q', 'Z'), kCache = MakeOsType('m', 'e', 'm', '!');

// A structure of the current family as an earlier release left it: the given format version, an
// obsolete information resource, a stored form and a cache limit of 200 MiB kept as a resource.
std::string MakeEarlierStructure(const open_test::TempDir& dir, sLONG version) {
  const std::string path = dir.File("Old.QZB");
  open_test::MakeStructure(path, 1);
  { open_test::StHostDatabase made(open_test::Parameters(path, dir.File("Old.QZD"), true).Get()); }
  Bytes parameters = open_test::ReadResource(path, kResType_Parameters, 0);
  SetParameterLong(parameters, 4, version);
  SetParameterLong(parameters, 8, 15);
  SetParameterLong(parameters, 44, 2700);  // the flush period in ticks: 45 seconds
  open_test::WriteResource(path, kResType_Parameters, 0, parameters);
  open_test::WriteResource(path, kInfo, 0, {1, 2, 3});
  open_test::WriteResource(path, kResType_FormList, 1, {9, 8, 7, 6});
  const uLONG limit = 200 * 1048576;
  Bytes cache(4);
  std::memcpy(cache.data(), &limit, 4);
  open_test::WriteResource(path, kCache, -2, cache);
  return path;
}

std::map<std::pair<OsType, sLONG>, Bytes> Resources(const std::string& path) {
  std::map<std::pair<OsType, sLONG>, Bytes> out;
  for (const auto& key : {std::pair{kResType_Parameters, sLONG(0)}, std::pair{kInfo, sLONG(0)},
                          std::pair{kResType_FormList, sLONG(1)}, std::pair{kCache, sLONG(-2)},
                          std::pair{kResType_Settings, sLONG(0)}})
    out[key] = open_test::ReadResource(path, key.first, key.second);
  return out;
}

struct StUpgradeInstalled {
  explicit StUpgradeInstalled(VStoredFormUpgrade upgrade) { InstallStructureUpgrade(std::move(upgrade)); }
  ~StUpgradeInstalled() {
    InstallStructureUpgrade();
    GetDatabaseServices().convertDatabase = nullptr;
  }
};

TEST(StructureUpgrade, EarlierFormatVersionsOpenUpgradedTo20) {
  ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
  for (sLONG version : {16, 17, 19}) {
    open_test::TempDir dir;
    const std::string path = MakeEarlierStructure(dir, version);
    std::vector<std::pair<OsType, sLONG>> upgraded;
    StUpgradeInstalled install([&](OsType type, sLONG id, sLONG format, sLONG writer, Bytes& data) {
      EXPECT_EQ(format, 16);
      EXPECT_EQ(writer, 15);
      upgraded.emplace_back(type, id);
      if (type == kResType_FormList) data.push_back(5);
      return true;
    });
    auto parameters = open_test::Parameters(path, dir.File("Old.QZD"), false);
    parameters->fStructureConversionMode = 2;  // nobody asked
    {
      open_test::StHostDatabase host(parameters.Get());
      ASSERT_TRUE(host.database) << version;
      // The cache resources were read by releases before format 18 only.
      EXPECT_EQ(host->GetPreferences()->GetLongPref("database/cache", "size_maximum", 0), version < 18 ? 200 : 0) << version;
      // Releases before 18 kept their settings in the parameter record too, read in its stored order.
      VString delay;
      host->GetPreferences()->GetStringPref("database/cache", "flush_buffer_delay", delay);
      EXPECT_EQ(delay.ToUTF8(), version < 18 ? "45s" : "") << version;
    }
    EXPECT_EQ(GetParameterVersion(open_test::ReadResource(path, kResType_Parameters, 0)), 20) << version;
    EXPECT_TRUE(open_test::ReadResource(path, kInfo, 0).empty()) << version;
    // Only version 16 stored its forms and method lists in the older layout.
    if (version == 16) {
      EXPECT_EQ(open_test::ReadResource(path, kResType_FormList, 1), (Bytes{9, 8, 7, 6, 5}));
      EXPECT_FALSE(upgraded.empty());
    } else {
      EXPECT_TRUE(upgraded.empty()) << version;
    }
  }
}

TEST(StructureUpgrade, AFailingFormUpgradeLeavesTheStructureAsItWas) {
  open_test::TempDir dir;
  const std::string path = MakeEarlierStructure(dir, 16);
  const auto before = Resources(path);
  StUpgradeInstalled install([](OsType type, sLONG, sLONG, sLONG, Bytes& data) {
    data.assign(3, 0);  // changed, then refused
    return type != kResType_FormList;
  });
  auto parameters = open_test::Parameters(path, dir.File("Old.QZD"), false);
  parameters->fStructureConversionMode = 2;
  {
    open_test::StHostDatabase host(parameters.Get());
    EXPECT_FALSE(host.database);
  }
  EXPECT_EQ(Resources(path), before);
}

TEST(StructureUpgrade, ALaterFormatIsRefused) {
  open_test::TempDir dir;
  const std::string path = MakeEarlierStructure(dir, 21);
  const auto before = Resources(path);
  StUpgradeInstalled install(nullptr);
  auto parameters = open_test::Parameters(path, dir.File("Old.QZD"), false);
  parameters->fStructureConversionMode = 2;
  {
    open_test::StHostDatabase host(parameters.Get());
    EXPECT_FALSE(host.database);
  }
  EXPECT_EQ(Resources(path), before);
}

}  // namespace
