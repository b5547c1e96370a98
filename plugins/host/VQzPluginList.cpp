#include "plugins/host/VQzPluginList.h"

#include <algorithm>
#include <filesystem>

#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "runtime/StandardFolder.h"

namespace fs = std::filesystem;

const VQzPluginList::Entry* VQzPluginList::GetEntry(nexa::sLONG index) const {
  return index >= 1 && index <= CountEntries() ? &fEntries[size_t(index - 1)] : nullptr;
}

const VQzPluginList::Entry* VQzPluginList::FindByName(const std::string& name) const {
  for (const Entry& e : fEntries)
    if (e.name == name) return &e;
  return nullptr;
}

bool LoadPlugins(VQzPluginList& list, VQzDatabase& database) {
  // The structure's Plugins folder, then the program's.
  for (fs::path folder : {GetStandardFolder(20, false, &database), GetStandardFolder(34, false, nullptr) / "Plugins"}) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) continue;
    std::vector<fs::path> bundles;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.is_directory() && entry.path().extension() == ".bundle") bundles.push_back(entry.path());
    std::sort(bundles.begin(), bundles.end());
    for (const fs::path& bundle : bundles) {
      std::string name = bundle.stem().string();
      if (!list.FindByName(name)) list.Add({name, bundle.string(), false});
    }
  }
  list.SetLoaded();
  return true;
}

void BroadcastToPlugins(nexa::sLONG) {}

void UnloadPlugins() {
  if (VQzDatabase* host = VQzDatabase::GetCurrentDatabase()) host->ReleasePluginLists();
}

void InstallPluginServices() {
  VDatabaseServices& s = GetDatabaseServices();
  s.newPluginList = []() -> nexa::VRefCountable* { return new VQzPluginList; };
  s.loadPlugins = [](nexa::VRefCountable* list, VQzDatabase& database) {
    auto* plugins = dynamic_cast<VQzPluginList*>(list);
    return plugins && LoadPlugins(*plugins, database);
  };
  s.broadcastToPlugins = BroadcastToPlugins;
}
