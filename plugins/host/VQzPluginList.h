#pragma once
// The plug-ins of the open application: one list that the host database, the internal dialog
// database and the components share, in load order (a plug-in's index is its position, from 1).
// A plug-in is loaded (its library bound, status 0), not loadable (status 1: its library did not
// load or has no entry) or described only (status 6: its commands are known, its code never
// runs).
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "plugins/host/VQzPluginManifest.h"
#include "plugins/sdk/QzPluginInterface.h"
#include "resources/VResourceChain.h"

class VQzDatabase;

class VSmartConstants;

class VQzPlugin {
 public:
  enum Capability : uint8_t { kCapA = 1, kCapB = 2, kCapC = 4, kCapD = 8, kCapE = 16 };
  enum Status : nexa::sLONG { kStatusLoaded = 0, kStatusNoLibrary = 1, kStatusDescribed = 6 };

  ~VQzPlugin();
  VQzPlugin();
  VQzPlugin(const VQzPlugin&) = delete;
  VQzPlugin& operator=(const VQzPlugin&) = delete;

  nexa::sWORD fID = 0;
  nexa::sWORD fResourceListID = 0;
  nexa::sWORD fFirstCommand = 0;  // global command number of command 0
  nexa::sLONG fCommandCount = 0;
  nexa::sLONG fAccessGroup = 0;
  bool fLoaded = false;
  bool fInitialised = false;
  std::vector<std::vector<nexa::sWORD>> fThemeLists;
  QzPluginEntryProc fEntry = nullptr;
  QzHandle fData = nullptr;
  nexa::sWORD fFolderKind = 0;
  uint8_t fCapabilities = 0;
  nexa::VString fName;
  std::filesystem::path fPath;
  nexa::sWORD fIndex = 0;
  nexa::VString fVersion, fBundleName, fCopyright;
  bool fExtended = false;
  nexa::sLONG fStatus = kStatusLoaded;
  // Why a plug-in is not loaded, naming its file: given with every refused call of it.
  nexa::VString fLoadProblem;
  nexa::sLONG fOrigin = 2;
  void* fLibrary = nullptr;
  // The library's own swap procedure for its resource types, registered on its resource file.
  VLegacyResourceFile::SwapProc fSwapProc = nullptr;
  std::unique_ptr<VQzPluginManifest> fManifest;  // or the description read from its resources
  nexa::VRefPtr<VResourceChain> fResources;       // its resource files; null when it has none
  nexa::sWORD fResourceFile = -1;  // the one of them current while the plug-in is called
  std::unique_ptr<VSmartConstants> fSmartConstants;  // what its "smart constants.xml" offers; or null
  nexa::VRefPtr<VQzLocalizationManager> fLocalization;  // a bundle's Contents/Resources; or null

  // Its own forms: the dialog database "dialQz.QZB" in a bundle's Contents/Resources, opened at
  // the first request that may create it; null when it has none or it does not open.
  VQzDatabase* GetDialogDatabase(bool create);

  bool Has(Capability c) const { return (fCapabilities & c) != 0; }
  // The error text of a plug-in that is not loaded ("ERR_PLUG_<status>"); empty otherwise.
  void GetPluginErrorText(nexa::VString& out) const;
  // Theme n (from 1) of its description, translated by its texts when they have it; empty
  // beyond the count.
  nexa::VString GetThemeName(nexa::sLONG n) const;
  // The capability flags from the version word the plug-in wrote at initialisation.
  void SetCapabilitiesFromVersion(nexa::sLONG word);

 private:
  nexa::VRefPtr<VQzDatabase> fDialogs;
  bool fDialogsTried = false;
};

class VQzPluginList : public nexa::VRefCountable {
 public:
  ~VQzPluginList() override;

  nexa::sLONG CountPlugins() const { return nexa::sLONG(fPlugins.size()); }
  VQzPlugin* GetPlugin(nexa::sLONG index) const;  // from 1; null outside
  VQzPlugin* FindByName(const nexa::VString& name) const;
  VQzPlugin* FindById(nexa::sLONG id) const;
  VQzPlugin* Append(std::unique_ptr<VQzPlugin> plugin);
  bool IsLoadingFinished() const { return fFinished; }
  void SetLoadingFinished(bool finished) { fFinished = finished; }

 private:
  std::vector<std::unique_ptr<VQzPlugin>> fPlugins;
  bool fFinished = false;
};

// The list every lookup uses (the host database's), retained; null before a load.
VQzPluginList* GetHostPluginList();
void SetHostPluginList(VQzPluginList* list);
// The help pages of the host list's bundles (FindPluginHelpFile), in load order, each titled
// with its file name without extension: the Help menu offers them.
struct PluginHelpFile {
  nexa::VString title;
  std::filesystem::path path;
};
std::vector<PluginHelpFile> ListPluginHelpFiles();
// Broadcasts and the deinitialisation happen only while plug-ins are enabled.
bool ArePluginsEnabled();
void SetPluginsEnabled(bool enabled);

// A plug-in the program carries, its entry inside the program: every load registers it first,
// before the plug-in folders' (whose plug-ins of its id are then duplicates).
void AddBuiltInPlugin(QzPluginEntryProc entry, bool extended, std::unique_ptr<VQzPluginManifest> (*describe)());
// Their descriptions, in registration order (for tools that compile methods without loading).
std::vector<std::unique_ptr<VQzPluginManifest>> DescribeBuiltInPlugins();

// The whole load from the plug-in folders of the structure file. False when it must stop the
// opening of the database (a duplicate plug-in, error -9983).
bool LoadAllPlugins(VQzPluginList& list, const std::filesystem::path& structureFile);
// One plug-in; fatal tells a duplicate. runsCode false registers its description only.
bool LoadPlugin(VQzPluginList& list, const std::filesystem::path& path, int kind, const std::filesystem::path& root,
                bool runsCode, bool& fatal);
// The index of the last plug-in with that id in the host list; 0 when none.
nexa::sWORD FindPluginById(nexa::sLONG id);

// Tells every loaded plug-in an event (-1 a database was opened, -2 it is unloaded, -3 / -4 a
// process starts / ends).
void BroadcastToPlugins(nexa::sLONG event);
// The quit of the application: every plug-in, from the last to the first, gets -2, then the
// list and the command table are released.
void UnloadPlugins();

// The database's use of plug-in lists (see VDatabaseServices).
void InstallPluginServices();
