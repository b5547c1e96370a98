#include "plugins/host/PluginHostMenuBar.h"
#include "plugins/host/VQzPluginList.h"

#include <dlfcn.h>

#include <cstring>
#include <iostream>

#include "app/base/VQzLocalizationManager.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "legacy/compat/MacCharset.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VSmartConstants.h"
#include "plugins/host/PluginBundles.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginFileExtensions.h"
#include "plugins/host/PluginHostWindows.h"
#include "plugins/host/PluginResourceDescription.h"
#include "plugins/host/VQzPluginHost.h"
#include "runtime/QzErrorReporting.h"

namespace fs = std::filesystem;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

nexa::VRefPtr<VQzPluginList> gHostList;
bool gEnabled = false;

bool SameMacName(const VString& a, const VString& b) {
  uint8_t pa[256], pb[256];
  VStringToMacString(a, pa, 256);
  VStringToMacString(b, pb, 256);
  return pa[0] == pb[0] && std::memcmp(pa + 1, pb + 1, pa[0]) == 0;
}

// A plug-in found again in a folder of a higher kind is skipped silently.
bool IsPluginAlreadyLoaded(const VQzPluginList& list, sLONG id, int kind) {
  if (id >= 15000) return false;
  for (sLONG i = 1; i <= list.CountPlugins(); ++i) {
    const VQzPlugin* p = list.GetPlugin(i);
    if (p->fID < 15000 && p->fID == id) return p->fFolderKind < kind;
  }
  return false;
}

const VQzPlugin* FindDuplicate(const VQzPluginList& list, sLONG id, const VString& name) {
  for (sLONG i = 1; i <= list.CountPlugins(); ++i) {
    const VQzPlugin* p = list.GetPlugin(i);
    if (id < 15000 ? p->fID == id : SameMacName(p->fName, name)) return p;
  }
  return nullptr;
}

// dlopen of a vetted file; its entry (QuazPackex first). False when the library does not load
// or exports neither entry (the library stays with the plug-in then), with the reason, naming
// the file, in `problem`.
bool LoadPluginLibrary(VQzPlugin& plugin, const fs::path& pluginPath, const fs::path& root, std::string& problem) {
  const fs::path library = GetPluginLibraryPath(pluginPath);
  if (library.empty()) {
    problem = pluginPath.string() + " holds no library in Contents/Linux64";
    return false;
  }
  std::string why;
  if (!IsTrustedPluginFile(library, root, &why)) {
    problem = library.string() + " " + why;
    return false;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(library, ec);
  if (ec) {
    problem = library.string() + " cannot be resolved";
    return false;
  }
  // RTLD_LOCAL: a plug-in's symbols never resolve another's; RTLD_NOW: a missing symbol fails
  // here and not in the middle of a call.
  void* handle = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    problem = error ? std::string(error) : real.string() + " cannot be loaded";
    return false;
  }
  plugin.fLibrary = handle;
  if (void* extended = ::dlsym(handle, QZ_ENTRY_EXTENDED)) {
    plugin.fEntry = reinterpret_cast<QzPluginEntryProc>(extended);
    plugin.fExtended = true;
  } else if (void* legacy = ::dlsym(handle, QZ_ENTRY_LEGACY)) {
    plugin.fEntry = reinterpret_cast<QzPluginEntryProc>(legacy);
    plugin.fExtended = false;
  }
  if (!plugin.fEntry) problem = library.string() + " exports neither " QZ_ENTRY_EXTENDED " nor " QZ_ENTRY_LEGACY;
  return plugin.fEntry != nullptr;
}

// A library that byte-swaps its own resource types has its procedure called on its most recently
// opened resource file (the one searched first) whenever the program reads or adds a resource
// there.
void RegisterPluginSwapProc(VQzPlugin& plugin, sWORD resourceFile) {
  void* proc = plugin.fLibrary ? ::dlsym(plugin.fLibrary, "SwapRsrcProc") : nullptr;
  if (!proc || resourceFile == -1) return;
  plugin.fSwapProc = reinterpret_cast<VLegacyResourceFile::SwapProc>(proc);
  if (!VLegacyResourceFile::SetSwapProc(resourceFile, plugin.fSwapProc)) plugin.fSwapProc = nullptr;
}

// A plug-in whose code will not run is told once, when it is loaded; its calls repeat it.
void LogPluginProblem(const VQzPlugin& plugin) {
  std::cerr << "qzdeskrun: plug-in " << plugin.fName.ToUTF8() << ": " << plugin.fLoadProblem.ToUTF8()
            << "; its commands report an error\n";
}

// A bundle's texts in Contents/Resources, in the application's language (else English); null
// when it has none.
nexa::VRefPtr<VQzLocalizationManager> LoadPluginLocalization(const fs::path& path, VResourceChain* resources) {
  std::error_code ec;
  const fs::path folder = path / "Contents" / "Resources";
  if (!IsPluginBundle(path) || !fs::is_directory(folder, ec)) return {};
  std::string language = "en";
  if (VQzLocalizationManager* application = VQzLocalizationManager::GetApplicationManager())
    if (!application->GetLanguage().empty()) language = application->GetLanguage();
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
  if (manager->LoadLocalizationFolder(folder.string(), language) != nexa::VE_OK &&
      (language == "en" || manager->LoadLocalizationFolder(folder.string(), "en") != nexa::VE_OK))
    return {};
  if (resources) manager->SetResourceChain(resources);
  return manager;
}

void RegisterCommands(VQzPlugin& plugin) {
  plugin.fFirstCommand = sWORD(VQzPluginHost::Get().CountCommands());
  const VQzPluginManifest& m = *plugin.fManifest;
  plugin.fThemeLists.assign(size_t(m.CountThemes()), {});
  for (sLONG n = 1; n <= m.CountCommands(); ++n) {
    VString syntax;
    sLONG theme = 0;
    m.GetCommand(n, syntax, theme);
    const sLONG before = VQzPluginHost::Get().CountCommands();
    VQzPluginHost::Get().RegisterPluginCommand(syntax, plugin, plugin.fResourceListID, sWORD(n));
    if (VQzPluginHost::Get().CountCommands() == before) {
      // An unused number keeps its place, so that the commands after it keep theirs.
      VQzPluginHost::Get().RegisterUnusedCommandNumber(plugin, plugin.fResourceListID, sWORD(n));
      continue;
    }
    if (theme >= 1 && theme <= sLONG(plugin.fThemeLists.size()))
      plugin.fThemeLists[size_t(theme - 1)].push_back(sWORD(plugin.fFirstCommand + n));
  }
  // A full table keeps what it took.
  plugin.fCommandCount = VQzPluginHost::Get().CountCommands() - plugin.fFirstCommand;
}

}  // namespace

VQzPlugin::VQzPlugin() = default;

VQzPlugin::~VQzPlugin() {
  // Its forms go before its code.
  fDialogs = nullptr;
  VLegacyResourceFile::ForgetSwapProc(fSwapProc);
  // What its calls left the toolbox goes with it.
  if (fLibrary) DropPluginPictureContainers(fIndex);
  if (fLibrary) ::dlclose(fLibrary);
}

VQzDatabase* VQzPlugin::GetDialogDatabase(bool create) {
  if (!fDialogs && create && !fDialogsTried && IsPluginBundle(fPath)) {
    // Tried once: a bundle without forms is not searched again at each dialog.
    fDialogsTried = true;
    const std::filesystem::path file = fPath / "Contents" / "Resources" / "dialQz.QZB";
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) fDialogs = CreateDialogDatabase(file.string());
  }
  return fDialogs.Get();
}

void VQzPlugin::GetPluginErrorText(VString& out) const {
  out.Clear();
  if (fLoaded || fStatus == 0) return;
  VString key("ERR_PLUG_");
  key.AppendLong(fStatus);
  GetLocalizedStringByKeyString(key, out);
}

VString VQzPlugin::GetThemeName(sLONG n) const {
  VString name, translation;
  if (!fManifest || !fManifest->GetThemeName(n, name)) return VString();
  if (fLocalization && fLocalization->LocalizeKey(name, translation) && !translation.IsEmpty()) return translation;
  return name;
}

void VQzPlugin::SetCapabilitiesFromVersion(sLONG word) {
  const sLONG v = word & 0xFFFF;
  fCapabilities &= uint8_t(~(kCapA | kCapB | kCapC));
  if (v >= 0x600) fCapabilities |= kCapA;
  if (v >= 0x650) fCapabilities |= kCapB;
  if (v >= 0x660) fCapabilities |= kCapC;
  if (v >= 0x1180) {
    fCapabilities |= kCapD;
  } else if (v >= 0x1170) {
    if (word & 0xF0000) fCapabilities |= kCapD;
    else fCapabilities &= uint8_t(~kCapD);
  }
  if (v >= 0x1400 && fExtended) fCapabilities |= kCapE;
}

VQzPluginList::~VQzPluginList() {
  while (!fPlugins.empty()) fPlugins.pop_back();  // the last first
}

VQzPlugin* VQzPluginList::GetPlugin(sLONG index) const {
  return index >= 1 && index <= CountPlugins() ? fPlugins[size_t(index - 1)].get() : nullptr;
}

VQzPlugin* VQzPluginList::FindByName(const VString& name) const {
  for (const auto& p : fPlugins)
    if (p->fName.CompareToString(name, false) == nexa::CR_EQUAL) return p.get();
  return nullptr;
}

VQzPlugin* VQzPluginList::FindById(sLONG id) const {
  for (const auto& p : fPlugins)
    if (p->fID == id) return p.get();
  return nullptr;
}

VQzPlugin* VQzPluginList::Append(std::unique_ptr<VQzPlugin> plugin) {
  plugin->fIndex = sWORD(fPlugins.size() + 1);
  fPlugins.push_back(std::move(plugin));
  return fPlugins.back().get();
}

VQzPluginList* GetHostPluginList() { return gHostList.Get(); }
void SetHostPluginList(VQzPluginList* list) { gHostList = nexa::VRefPtr<VQzPluginList>(list); }
bool ArePluginsEnabled() { return gEnabled; }
void SetPluginsEnabled(bool enabled) { gEnabled = enabled; }

std::vector<PluginHelpFile> ListPluginHelpFiles() {
  std::vector<PluginHelpFile> files;
  VQzPluginList* list = GetHostPluginList();
  for (sLONG i = 1; list && i <= list->CountPlugins(); ++i) {
    const std::filesystem::path page = FindPluginHelpFile(list->GetPlugin(i)->fPath);
    if (!page.empty()) files.push_back({nexa::VString(page.stem().string().c_str()), page});
  }
  return files;
}

sWORD FindPluginById(sLONG id) {
  VQzPluginList* list = GetHostPluginList();
  sWORD found = 0;
  for (sLONG i = 1; list && i <= list->CountPlugins(); ++i)
    if (list->GetPlugin(i)->fID == id) found = sWORD(i);
  return found;
}

bool LoadPlugin(VQzPluginList& list, const fs::path& path, int kind, const fs::path& root, bool runsCode, bool& fatal) {
  fatal = false;
  std::string manifestProblem;
  std::unique_ptr<VQzPluginManifest> manifest = ReadPluginManifest(path, &manifestProblem);
  if (!manifestProblem.empty())
    std::cerr << "qzdeskrun: plug-in manifest " << manifestProblem << "; the plug-in is not loaded by it\n";
  sWORD resourceFile = -1;
  nexa::VRefPtr<VResourceChain> resources = OpenPluginResourceChain(path, &resourceFile);
  sWORD resourceListID = 0;
  const bool describedByManifest = manifest != nullptr;
  if (manifest) {
    resourceListID = sWORD(manifest->GetID());
  } else if (resources) {
    // Without a manifest the plug-in describes itself by its legacy resources.
    manifest = ReadPluginResourceDescription(*resources, resourceListID);
  }
  // A plug-in known by its id has its localized resources searched first, and its localized
  // copyright.
  std::string localizedCopyright;
  if (manifest && !describedByManifest && resources && manifest->GetID() < 15000) {
    const fs::path localized = PluginLocalizedFolder(path);
    if (!localized.empty()) {
      localizedCopyright = ReadStringsFileCopyright(localized / "InfoPList.strings");
      const sWORD ref = AddLocalizedPluginResources(*resources, localized);
      if (ref != -1) resourceFile = ref;
    }
  }
  if (!manifest) return false;
  const sLONG id = manifest->GetID();
  if (id < -32768 || id > 32767) return false;
  if (IsPluginAlreadyLoaded(list, id, kind)) return false;
  if (FindDuplicate(list, id, manifest->GetName())) {
    if (!runsCode) return false;  // a description is skipped silently
    fatal = true;
    QzPluginErrorFacts facts;
    facts.name = manifest->GetName();
    ReportPluginError(nullptr, 1, -9983, facts);
    return false;
  }
  auto plugin = std::make_unique<VQzPlugin>();
  plugin->fID = sWORD(id);
  plugin->fResourceListID = resourceListID;
  plugin->fName = manifest->GetName();
  plugin->fBundleName = plugin->fName;
  plugin->fPath = path;
  plugin->fFolderKind = sWORD(kind);
  const PluginBundleInfo info = ReadPluginBundleInfo(path);
  if (!info.bundleName.empty()) plugin->fBundleName.FromUTF8(info.bundleName);
  plugin->fVersion.FromUTF8(info.version);
  plugin->fCopyright.FromUTF8(localizedCopyright.empty() ? info.copyright : localizedCopyright);
  VString version, copyright;
  if (resources && (plugin->fVersion.IsEmpty() || plugin->fCopyright.IsEmpty()) &&
      ReadPluginVersionResource(*resources, version, copyright)) {
    if (plugin->fVersion.IsEmpty()) plugin->fVersion = version;
    if (plugin->fCopyright.IsEmpty()) plugin->fCopyright = copyright;
  }
  if (runsCode) {
    std::string problem;
    const bool bound = LoadPluginLibrary(*plugin, path, root, problem);
    if (!bound) plugin->fLoadProblem.FromUTF8(problem);
    else if (resources) RegisterPluginSwapProc(*plugin, resourceFile);
    // The constants the method editor offers for its commands' parameters: a bundle's in its
    // resources, a loose library's beside it.
    const fs::path constants = IsPluginBundle(path) ? path / "Contents" / "Resources" / VLegacyLanguage::kSmartConstantsFileName
                                                    : path.parent_path() / VLegacyLanguage::kSmartConstantsFileName;
    plugin->fSmartConstants = NewSmartConstantsFromFile(constants.string());
    plugin->fLoaded = bound;
    plugin->fStatus = bound ? VQzPlugin::kStatusLoaded : VQzPlugin::kStatusNoLibrary;
    plugin->fOrigin = 2;
  } else {
    plugin->fLoaded = false;
    plugin->fStatus = VQzPlugin::kStatusDescribed;
    plugin->fOrigin = 0;
    plugin->fLoadProblem.FromUTF8(path.string() + " lies in " + root.string() + ", whose plug-ins are only described");
  }
  plugin->fLocalization = LoadPluginLocalization(path, resources.Get());
  // Plug-ins known by their id have their command names translated.
  if (plugin->fLocalization && describedByManifest && id <= 15000) manifest->LocalizeCommands(*plugin->fLocalization);
  plugin->fManifest = std::move(manifest);
  plugin->fResourceFile = resources ? resourceFile : -1;
  plugin->fResources = std::move(resources);
  VQzPlugin* added = list.Append(std::move(plugin));
  if (!added->fLoaded && runsCode) LogPluginProblem(*added);
  RegisterCommands(*added);
  if (runsCode && added->fResources) {
    constexpr nexa::OsType kExtensions = nexa::MakeOsType('E', 'x', 't', 'W');
    for (sLONG i = added->fResources->CountResources(kExtensions); i >= 1; --i) {
      std::vector<nexa::uBYTE> records;
      if (added->fResources->GetIndexedResource(kExtensions, i, records)) AddFileExtensionEntries(records);
    }
  }
  return true;
}

namespace {

struct BuiltInPlugin {
  QzPluginEntryProc entry;
  bool extended;
  std::unique_ptr<VQzPluginManifest> (*describe)();
};

std::vector<BuiltInPlugin>& BuiltInPlugins() {
  static std::vector<BuiltInPlugin> plugins;
  return plugins;
}

void RegisterBuiltInPlugins(VQzPluginList& list) {
  for (const BuiltInPlugin& builtIn : BuiltInPlugins()) {
    std::unique_ptr<VQzPluginManifest> manifest = builtIn.describe ? builtIn.describe() : nullptr;
    if (!builtIn.entry || !manifest || !manifest->IsValid() || list.FindById(manifest->GetID())) continue;
    auto plugin = std::make_unique<VQzPlugin>();
    plugin->fID = sWORD(manifest->GetID());
    plugin->fResourceListID = plugin->fID;
    plugin->fName = plugin->fBundleName = manifest->GetName();
    plugin->fEntry = builtIn.entry;
    plugin->fExtended = builtIn.extended;
    plugin->fLoaded = true;
    plugin->fStatus = VQzPlugin::kStatusLoaded;
    plugin->fOrigin = 1;
    plugin->fManifest = std::move(manifest);
    RegisterCommands(*list.Append(std::move(plugin)));
  }
}

}  // namespace

void AddBuiltInPlugin(QzPluginEntryProc entry, bool extended, std::unique_ptr<VQzPluginManifest> (*describe)()) {
  for (const BuiltInPlugin& known : BuiltInPlugins())
    if (known.entry == entry) return;
  BuiltInPlugins().push_back({entry, extended, describe});
}

std::vector<std::unique_ptr<VQzPluginManifest>> DescribeBuiltInPlugins() {
  std::vector<std::unique_ptr<VQzPluginManifest>> out;
  for (const BuiltInPlugin& builtIn : BuiltInPlugins())
    if (auto manifest = builtIn.describe ? builtIn.describe() : nullptr; manifest && manifest->IsValid())
      out.push_back(std::move(manifest));
  return out;
}

bool LoadAllPlugins(VQzPluginList& list, const fs::path& structureFile) {
  VQzPluginList* previous = GetHostPluginList();
  if (previous != &list) {
    // One application's list at a time: a list loaded before is let go with its commands.
    VQzPluginHost::Get().Clear();
    SetHostPluginList(&list);
  }
  list.SetLoadingFinished(false);
  RegisterBuiltInPlugins(list);
  bool ok = true;
  for (const PluginFolder& folder : GetPluginFolders(structureFile)) {
    for (const fs::path& path : ListPluginsOfFolder(folder.path)) {
      bool fatal = false;
      LoadPlugin(list, path, folder.kind, folder.path, folder.runsCode && !folder.macLayout, fatal);
      if (fatal) {
        ok = false;
        break;
      }
    }
    if (!ok) break;
  }
  if (ok) VQzPluginHost::Get().BuildPluginCommandLists(list);
  list.SetLoadingFinished(true);
  return ok;
}

void BroadcastToPlugins(sLONG event) { BroadcastToPlugins(event, 0, 0); }

void UnloadPlugins() {
  if (GetHostPluginList() && ArePluginsEnabled()) BroadcastToPlugins(-2, 0, 0);
  SetPluginsEnabled(false);
  // Bars a plug-in left installed would call into its library once it is closed.
  ClearPluginMenuBars();
  VQzPluginHost::Get().Clear();
  SetHostPluginList(nullptr);
  DropPluginPictureContainers(kEveryPlugin);
  if (VQzDatabase* host = VQzDatabase::GetCurrentDatabase()) host->ReleasePluginLists();
}

void InstallPluginServices() {
  VDatabaseServices& s = GetDatabaseServices();
  s.newPluginList = []() -> nexa::VRefCountable* { return new VQzPluginList; };
  s.loadPlugins = [](nexa::VRefCountable* list, VQzDatabase& database) {
    auto* plugins = dynamic_cast<VQzPluginList*>(list);
    if (!plugins) return false;
    SetPluginsEnabled(true);
    const std::string structure = database.GetStructureFile().ToUTF8();
    return LoadAllPlugins(*plugins, structure);
  };
  s.broadcastToPlugins = [](sLONG event) { BroadcastToPlugins(event, 0, 0); };
}
