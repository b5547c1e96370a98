#include "maintenance/conversion/VStructureUpgrade.h"

#include <algorithm>
#include <utility>

#include "database/VDatabaseServices.h"
#include "database/VParameterResource.h"
#include "database/VQzDatabase.h"
#include "database/VQzSettingsWriter.h"
#include "legacy/compat/ResourceSwapping.h"
#include "maintenance/conversion/VDatabaseSettingsConversion.h"
#include "platform/storex/CDBQzManager.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "runtime/QzAlerts.h"

using namespace nexa;

namespace {

constexpr OsType kObsoleteInfo = MakeOsType('I', 'N', 'Q', 'Z');

VStoredFormUpgrade& InstalledUpgrade() {
  static VStoredFormUpgrade upgrade;
  return upgrade;
}

// The parameter resource in the stored (big-endian) order the settings conversion reads, turned
// by the store's own rule for it.
std::vector<uBYTE> StoredOrderParameters(std::vector<uBYTE> main) {
  if (!main.empty()) SwapPseudoResourceByType(0, kResType_Parameters, sLONG(main.size()), main.data());
  return main;
}

}  // namespace

bool UpgradeStructureFormat(VQzDatabase& database, std::vector<uBYTE>& parameters, sLONG mode,
                            const VStoredFormUpgrade& upgrade) {
  VQzDatabase_application_impl* application = database.GetApplicationDatabase();
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  CPseudoResContainer* store = resources ? resources->GetMainContainer() : nullptr;
  if (!application || !application->IsStructureWritable() || !store || store->IsReadOnly()) return false;
  const sLONG version = GetParameterVersion(parameters);
  const sLONG writer = GetParameterLong(parameters, 8);
  if (version >= 21) {
    ShowIndexedAlert(QzWindowRef(), 400, 12);
    return false;
  }
  if (version >= kCurrentParameterVersion) return true;
  // Compiled code without its source cannot be brought forward.
  if (database.GetCompiledCodeState(nullptr) == 1) {
    ShowIndexedAlert(QzWindowRef(), 400, 14);
    return false;
  }
  if (mode == 0 && !AskIndexedConfirmation(QzWindowRef(), 1012, 2)) return false;

  // Every stored form and method list block is upgraded in memory first: a failure leaves the
  // structure as it was.
  std::vector<std::pair<std::pair<OsType, sLONG>, std::vector<uBYTE>>> upgraded, originals;
  if (version == 16) {
    const VStoredFormUpgrade& step = upgrade ? upgrade : InstalledUpgrade();
    for (OsType type : {kResType_FormList, kResType_MethodList}) {
      for (sLONG id : store->GetResourceIDs(type)) {
        if (id < 1) continue;
        std::vector<uBYTE> data;
        if (store->GetResource(type, id, data) != 0) return false;
        const std::vector<uBYTE> before = data;
        if (step && !step(type, id, version, writer, data)) return false;
        if (data != before) {
          upgraded.push_back({{type, id}, std::move(data)});
          originals.push_back({{type, id}, before});
        }
      }
    }
  }
  // The blocks are written one by one, the obsolete resource removed last: a write that fails
  // puts back the blocks written before it.
  auto restore = [&](size_t written) {
    for (size_t k = 0; k < written; ++k)
      store->WriteResource(originals[k].first.first, originals[k].first.second, originals[k].second.data(),
                           originals[k].second.size());
  };
  for (size_t k = 0; k < upgraded.size(); ++k) {
    const auto& [key, data] = upgraded[k];
    if (store->WriteResource(key.first, key.second, data.data(), data.size()) != 0) {
      restore(k);
      return false;
    }
  }
  if (store->HasResource(kObsoleteInfo, 0) && store->RemoveResource(kObsoleteInfo, 0) != 0) {
    restore(upgraded.size());
    return false;
  }

  // The settings the earlier release kept as small resources, read as they were stored.
  const std::vector<uBYTE> main = StoredOrderParameters(parameters);
  VLegacyResourceReader reader = [&](OsType type, sLONG id, std::vector<uBYTE>& out) {
    if (type == kResType_Parameters && id == 0) {
      out = main;
      return true;
    }
    if (store->GetResource(type, id, out) != 0) return false;
    if (!out.empty()) SwapPseudoResourceByType(0, type, sLONG(out.size()), out.data());
    return true;
  };
  {
    VQzSettingsWriter settings(&database);
    ConvertDatabaseSettings(reader, version, writer, settings.GetSettings(), CDBQzManager::kCacheShareFloor, store);
  }
  database.IncrementSourceCodeStamp();
  SetParameterLong(parameters, 4, kCurrentParameterVersion);
  return true;
}

void InstallStructureUpgrade(VStoredFormUpgrade upgrade) {
  InstalledUpgrade() = std::move(upgrade);
  GetDatabaseServices().convertDatabase = [](VQzDatabase& database, std::vector<uBYTE>& parameters, sLONG mode) {
    return UpgradeStructureFormat(database, parameters, mode);
  };
}
