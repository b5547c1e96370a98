// The open sequence of the host database: the structure and its resources, the parameter resource,
// settings, security, table proxies, method and form lists, then the data file, and the work done
// once it is open. The close sequence is the object's destructor.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/base/QzApplicationFlags.h"
#include "app/base/taskuser.h"
#include "app/base/VQzLocalizationManager.h"

#include "database/DatabaseFileHelpers.h"
#include "database/OpenHostDatabase.h"
#include "database/QzEngineErrors.h"
#include "database/StructureProperties.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseHooks.h"
#include "database/VDatabaseServices.h"
#include "database/ClientServerEncryption.h"
#include "database/VQzDatabase.h"
#include "database/VBQzTriggerManager.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzPageChecksum.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzPictureManager.h"
#include "resources/VStyleSheetManager_resource.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/QzSchedulerSettings.h"
#include "runtime/StandardFolder.h"
#include "runtime/VErrorQz_generic.h"
#include "security/VSecurityManager.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

bool gDatabaseOpen = false;
sWORD gOpenResultCode = 0;
const VParameterData* gCurrentParameters = nullptr;
sWORD gEditorOffset = 0;

// The program's version, checked against the range a structure allows ('VEQZ' 128).
constexpr uWORD kProgramVersion = 1;

std::string PathOf(const VString& path) { return path.ToUTF8(); }

}  // namespace

VString FirstFreeName(const VString& base, const std::function<bool(const VString&)>& taken) {
  VString name = base;
  for (sLONG n = 1; taken(name); ++n) {
    name = base;
    name.AppendCString("_").AppendLong(n);
  }
  // Names are stored as length-prefixed strings of at most 31 characters.
  if (name.GetLength() > 31) name.Truncate(31);
  return name;
}

IDatabaseOpenLog::~IDatabaseOpenLog() = default;

bool IsDatabaseOpen() { return gDatabaseOpen; }
void SetDatabaseOpen(bool open) { gDatabaseOpen = open; }
sWORD GetOpenResultCode() { return gOpenResultCode; }
void SetOpenResultCode(sWORD code) { gOpenResultCode = code; }
const VParameterData* GetCurrentParameterResource() { return gCurrentParameters; }
void SetCurrentParameterResource(const VParameterData* resource) { gCurrentParameters = resource; }
sWORD GetEditorOffset() { return gEditorOffset; }
void SetEditorOffset(sWORD offset) { gEditorOffset = offset; }

// --- entry operations -----------------------------------------------------------------------------

VRefPtr<VQzDatabase_application_impl> OpenHostDatabase(VDatabaseStartupParameters* parameters, bool interpretedRequest) {
  RegisterEngineErrorLocalizer();
  bool remote = parameters && parameters->IsRemote();
  auto database = VRefPtr<VQzDatabase_application_impl>::Adopt(
      new VQzDatabase_application_impl(parameters, remote ? false : interpretedRequest, remote));
  database->SetOpenState(2);
  VQzDatabase::SetCurrentDatabase(database.Get());
  bool opened = database->RunOpenSequence();
  if (opened) {
    database->SetOpenState(0);
  } else {
    // The contexts the open gave the process go with the database's language root.
    if (taskuser* record = GetCurrentTaskUser()) {
      VDBLanguageContext* context = record->GetLanguageContext();
      if (context && context->FindContextForDatabase(database.Get())) ReleaseProcessLanguage(record);
    }
    VQzDatabase::SetCurrentDatabase(nullptr);
    SetCurrentParameterResource(nullptr);
    database = nullptr;
  }
  ShowRuntimeErrorDialog(nullptr);
  return database;
}

bool CheckStructureFile(const VDatabaseStartupParameters& parameters) {
  std::error_code ec;
  fs::path structure(PathOf(parameters.fStructureFile));
  if (structure.empty() || !fs::is_regular_file(structure, ec)) return false;
  if (parameters.fDataFile.IsEmpty() || parameters.fCreateDataFile || parameters.fCreateStructureFile) return true;
  return fs::is_regular_file(fs::path(PathOf(parameters.fDataFile)), ec);
}

VRefPtr<VQzDatabase_application_impl> OpenHostDatabaseChecked(VDatabaseStartupParameters* parameters) {
  if (!parameters || !CheckStructureFile(*parameters)) return nullptr;
  return OpenHostDatabase(parameters, false);
}

namespace {

// The named steps of the maintenance road, in order.
struct NamedStep {
  const char* name;
  bool (VQzDatabase_application_impl::*step)();
};

}  // namespace

VRefPtr<VQzDatabase_application_impl> OpenDatabaseApplication(VDatabaseStartupParameters* parameters,
                                                              IDatabaseOpenLog* log) {
  RegisterEngineErrorLocalizer();
  StErrorContextInstaller errors(false);
  auto database = VRefPtr<VQzDatabase_application_impl>::Adopt(new VQzDatabase_application_impl(parameters, false, false));
  database->SetOpenState(2);
  database->SetMaintenance(true);
  // The maintenance road takes the structure writable only when the tools allow it.
  database->SetStructureWriteAllowed(!log || log->MayOpenStructureWritable());
  static const NamedStep kSteps[] = {
      {"OpenDBQz", &VQzDatabase_application_impl::OpenEngineDatabase},
      {"Init_Param", &VQzDatabase_application_impl::InitParameterResource},
      {"Init_ResourceChain", &VQzDatabase_application_impl::InitResourceChain},
      {"Init_SecurityManager", &VQzDatabase_application_impl::InitSecurityManager},
      {"Init_Localization_Manager", &VQzDatabase_application_impl::InitLocalizationManager},
      {"Init_PictureManager", &VQzDatabase_application_impl::InitPictureManager},
      {"Init_CritHandles", &VQzDatabase_application_impl::InitTableProxies},
      {"Init_MethodList", &VQzDatabase_application_impl::InitMethodList},
      {"Init_FormLists", &VQzDatabase_application_impl::InitFormLists},
      {"Init_StyleSheetManager", nullptr},
      {"Init_Filters", nullptr},
      {"Init_DatabaseMethods", &VQzDatabase_application_impl::InitDatabaseMethods},
      {"Init_LanguageRuntime", nullptr},
      {"Init_Menus", nullptr},
      {"Init_Lists", nullptr},
  };
  const VDatabaseServices& services = GetDatabaseServices();
  for (const NamedStep& s : kSteps) {
    bool ok = true;
    std::string name = s.name;
    if (s.step) {
      if (name == "Init_ResourceChain" && !database->CreatePreferences()) ok = false;
      if (ok) ok = ((*database).*(s.step))();
    } else if (name == "Init_Filters" && services.newFilterManager) {
      VFilterManager_resource* filters = services.newFilterManager(*database);
      ok = filters != nullptr;
      if (filters && services.deleteFilterManager) services.deleteFilterManager(filters);
    }
    if (!ok) {
      if (log) log->WriteLogMessage(8011, 11, VString(s.name), VString());
      return nullptr;
    }
  }
  if (database->GetSecurityManager()) database->GetSecurityManager()->Refresh();
  database->SetOpenState(0);
  return database;
}

// --- the main road --------------------------------------------------------------------------------

bool VQzDatabase_application_impl::RunOpenSequence() {
  const VDatabaseServices& services = GetDatabaseServices();
  const uLONG8 refusedForRoom = DBQzWritesRefusedForRoom();
  bool ok = [&] {
    if (IsRemote()) return false;  // the client/server layer opens remote databases
    if (!OpenEngineDatabase()) return false;
    if (!InitResourceChain()) return false;
    if (!InitParameterResource()) return false;
    if (!CreatePreferences() || !CreateUserPreferences()) return false;
    LoadClientServerEncryptionSetting(*this);
    if (!InitSecurityManager()) return false;
    if (!InitLocalizationManager()) return false;
    if (!InitPictureManager()) return false;
    if (!CheckVersionAndConvert()) return false;
    if (!Login()) return false;
    // What the open writes of the structure from here (parameters, default forms, groups...) goes
    // in one transaction: a first open of a new structure would otherwise commit each write
    // alone. It begins after the login, which may wait on the user.
    if (fStructureWritable && fEngine->BeginStructureBatch() != VE_OK) return false;
    if (!InitTableProxies()) return false;
    if (!InitMethodList()) return false;
    if (!InitFormLists()) return false;
    if (services.newGroupManager) {
      const bool created = fStartupParameters && fStartupParameters->fCreateStructureFile;
      SetGroupManager(VRefPtr<VRefCountable>::Adopt(services.newGroupManager(*this, created)).Get());
    }
    fStyleSheets = std::make_unique<VStyleSheetManager_resource>(fResourceManager.get());
    if (!fStyleSheets->Load()) return false;
    fTips = std::make_unique<VTipsManager_resource>(fResourceManager.get(), this);
    if (services.newFilterManager) {
      fFilters = Owned<VFilterManager_resource>(services.newFilterManager(*this), services.deleteFilterManager);
      if (!fFilters) return false;
    }
    if (!InitDatabaseMethods()) return false;
    DetectCompiledCode();
    SizeDatabaseCache();
    if (fEngine->EndStructureBatch(true) != VE_OK) return false;
    SetOpenResultCode(OpenDataFile(fStartupParameters.Get()));
    if (GetOpenResultCode() != 0) return false;
    if (!AfterDatabaseOpened()) return false;
    if (fSecurity) fSecurity->Refresh();
    // Forms written in the older layout are converted by the form editor; the list of them is
    // not needed once the form lists are in the current format.
    if (GetParameterByte(fParameters, kParameterFormListFormatByte) != 2) {
      if (fStructureWritable && fEngine->BeginStructureBatch() != VE_OK) return false;
      bool upgraded = true;
      if (services.upgradeFormListFormat) {
        if (fProjectFormList) upgraded = services.upgradeFormListFormat(*fProjectFormList);
        for (auto& proxy : fProxies)
          if (upgraded && proxy && proxy->GetFormList()) upgraded = services.upgradeFormListFormat(*proxy->GetFormList());
      }
      if (upgraded && fStructureWritable) {
        SetParameterByte(fParameters, kParameterFormListFormatByte, 2);
        upgraded = SaveParameterResource();
      }
      if (fEngine->EndStructureBatch(upgraded) != VE_OK || !upgraded) SetDatabaseOpen(false);
    }
    return IsDatabaseOpen();
  }();
  if (!ok) {
    if (fEngine) fEngine->EndStructureBatch(false);
    SetDatabaseOpen(false);
    DiscardCreatedDataFiles();
    VErrorContext* pending = VTask::GetCurrent()->GetErrorContext(false);
    bool errorsPending = pending && !pending->IsEmpty();
    // A write the volume refused stopped the open, though the step that failed did not say so.
    if (!errorsPending && GetOpenResultCode() != -128 && !ApplicationQuitFlag && DBQzWritesRefusedForRoom() != refusedForRoom) {
      std::vector<VString> legacyFiles;
      if (fStartupParameters) fStartupParameters->CopyLegacyDataFiles(legacyFiles);
      const VString& file = fDataFile.IsEmpty() ? fStructureFile : fDataFile;
      if (!legacyFiles.empty())
        PushPreviousDataVolumeFull(file.ToUTF8());
      else
        PushEngineError(MakeDBError(kDBErr_DiskFull), file);
      errorsPending = true;
    }
    if (!errorsPending && GetOpenResultCode() != -128 && !ApplicationQuitFlag) {
      VString name;
      GetName(name, false);
      auto* error = new VErrorQz_generic(-10509);
      error->SetParameter("database_name", name);
      ReportError(nullptr, error, false);
    }
    return false;
  }
  fCreatedDataFiles.clear();  // the new data file is the database's now
  VTime::Now(fOpeningTime);
  fOpeningTimeSet = true;
  return true;
}

// --- structure and resources ----------------------------------------------------------------------

bool VQzDatabase_application_impl::OpenEngineDatabase() {
  VRefPtr<CDBQzManager> manager = CDBQzManager::RetainManager();
  const std::string path = PathOf(fStructureFile);
  VError err = VE_OK;
  VRefPtr<CDBQzBase> engine;
  if (fStructureWriteAllowed) engine = manager->OpenBase(path, true, err);
  fStructureWritable = engine != nullptr;
  // A structure that cannot be written is opened read-only: the refusal itself is not reported.
  if (!engine) {
    engine = manager->OpenBase(path, false, err);
    if (!engine) {
      PushEngineError(err, fStructureFile,
                      IsDBError(err, kDBErr_DamagedDataFile) ? VString("The file is not a structure file, or it is damaged.")
                                                             : VString());
      return false;
    }
  }
  fResourceManager = std::make_unique<CPseudoResManager>();
  VRefPtr<CPseudoResContainer> container = CPseudoResManager::OpenDBQz(fStructureFile, engine.Get(), !fStructureWritable);
  if (!container) {
    engine->Close();
    return false;
  }
  container->SetTypeAndCreator(kStructureResourceFileType, kStructureResourceFileCreator);
  fResourceManager->SetMainContainer(container.Get());
  fEngine = engine;
  fOwnsEngine = true;
  if (fMaintenance) {
    if (!CheckCriticalResources()) return false;
  } else if (!container->IsReadOnly() && container->CountResources() <= 1) {
    CreateNewStructureResources();
  }
  if (!fStructureWritable && !fMaintenance) {
    std::vector<uBYTE> data;
    auto settings = VRefPtr<VPreferences>::Adopt(new VPreferences);
    bool read = container->GetResource(kResType_Settings, 0, data) == 0 &&
                settings->LoadFromXML(VString(std::string(data.begin(), data.end()).c_str())) == VE_OK;
    if (!read || !settings->GetBooleanPref("interface/developper", "allow_read_only_structure", true)) {
      if (!AskIndexedConfirmation(0, 1017, 39)) {
        container->Close(true);
        fResourceManager->CloseAll(true);
        fEngine = nullptr;
        engine->Close();
        return false;
      }
    }
  }
  return true;
}

bool VQzDatabase_application_impl::CreateNewStructureResources() {
  return WriteDefaultStructureResources(*fResourceManager->GetMainContainer());
}

bool VQzDatabase_application_impl::CheckCriticalResources() {
  CPseudoResContainer* container = fResourceManager->GetMainContainer();
  std::vector<std::pair<OsType, sLONG>> damaged;
  container->ListDamagedResources(damaged);
  return damaged.empty() || !container->IsReadOnly();
}

bool VQzDatabase_application_impl::InitResourceChain() {
  std::error_code ec;
  fs::path resources = GetStandardFolder(40, false, this);
  fResourceChain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
  if (!resources.empty() && fs::exists(resources / "use_qz_resources", ec)) {
    fUsesHostResources = true;  // the program's own resources serve this database
    return true;
  }
  // The compatibility resources of the program's localization folders.
  fs::path builtIn = GetStandardFolder(35, false, this);
  if (!builtIn.empty()) {
    sWORD ref = -1;
    bool open = false;
    if (OpenResourceFileOfFile((builtIn / "en.lproj" / "Compatibility.rsrc").string(), true, ref, &open) == 0)
      fResourceChain->AddResourceFile(ref, !open);
  }
  // Added last, the structure's own resource file overrides the program's.
  fs::path rsr = fs::path(PathOf(fStructureFile)).replace_extension(".RSR");
  if (fs::exists(rsr, ec)) {
    sWORD ref = -1;
    bool open = false;
    if (sWORD err = OpenResourceFileOfFile(rsr.string(), false, ref, &open); err != 0) {
      ReportErrorWithPath(nullptr, err, VString(rsr.string().c_str()));
      return false;
    }
    fResourceChain->AddResourceFile(ref, !open);
  }
  return true;
}

bool VQzDatabase_application_impl::InitParameterResource() {
  VParameterData data;
  fResourceManager->GetResource(kResType_Parameters, 0, data);
  if (!CheckParameterResource(data) || !HasParameterSignature(data)) return false;
  fParameters = data;
  SetCurrentParameterResource(&fParameters);
  return true;
}

bool VQzDatabase_application_impl::InitSecurityManager() {
  if (!fSecurity) {
    fSecurity = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(fResourceManager->GetMainContainer(), IsRemote()));
    // The verifiers beside the structure are the server's and a single-user run's: a client's
    // users are checked by its server.
    std::string problem;
    if (!IsRemote() && !fSecurity->AttachPasswordStore(VPasswordStore::PathBeside(GetStructureFile().ToUTF8()), &problem))
      std::cerr << "qzdeskrun: " << problem << ": the users with a password cannot log in\n";
    // The HTTP Digest hashes log in as their users: kept (server-side) only while the web server
    // takes Digest logins, for its realm, the database's name.
    const sLONG webPasswords = fPreferences ? fPreferences->GetLongPref("web/standalone_server/options/web_passwords", "kind", 0) : 0;
    VString realm;
    if (webPasswords == 2 || webPasswords == 3) GetName(realm, true);
    if (!IsRemote()) fSecurity->SetDigestRealm(realm.ToUTF8());
  }
  if (fSecurity->LoadAll() != 0) return false;
  if (const sLONG older = IsRemote() ? 0 : fSecurity->CountUsersWithOlderDigests())
    std::cerr << "qzdeskrun: " << older << " user(s) of " << GetStructureFile().ToUTF8()
              << " keep the password digest of an older structure, which logs in as the password: rebuild it with "
                 "qzbuild, or have each log in here once (the password then gets its verifier)\n";
  if (fPreferences) fSecurity->ReadSettings(fPreferences->GetSettings()->GetElementByPath(VString("security")));
  // A part 0 written before the current layout is brought up to it once.
  fSecurity->UpgradeToVersion2(nullptr);
  return true;
}

bool VQzDatabase_application_impl::InitLocalizationManager() {
  if (fUsesHostResources) {
    fLocalization.Set(VQzLocalizationManager::GetApplicationManager());
    if (fLocalization) return true;
  }
  fLocalization = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
  // The string lists of the database's resource files answer what its texts lack.
  fLocalization->SetResourceChain(fResourceChain.Get());
  // The texts of the database's own resources, in the dialect its ".lproj" folders offer for the
  // system's language.
  const std::string resources = GetResourcesFolder();
  fLocalization->SetResourcesFolder(resources);
  nexa::DialectCode dialect = nexa::DC_NONE;
  if (!resources.empty() && ChooseDialectForFolder(resources, nexa::DC_NONE, dialect))
    fLocalization->SetCurrentDialect(dialect);
  return true;
}

bool VQzDatabase_application_impl::InitPictureManager() {
  // The pictures folder is made by whoever first stores a picture: opening leaves no empty
  // folder beside the structure.
  fs::path folder = GetResourcesFolder();
  if (fUsesHostResources) folder = GetStandardFolder(35, false, this);
  fPictures = VRefPtr<VQzPictureManager>::Adopt(
      new VQzPictureManager(folder, GetLanguage() == -2 ? -1 : GetLanguage(), fResourceManager.get()));
  fPictures->SetLockDatabase(this);
  fPictures->SetResourceChain(fResourceChain.Get());
  // The library's changes reach the pages and windows that show it.
  CreateNamedSignal(VString("PictureLibrary"));
  fPictures->SetLibraryListener([this] {
    auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    bag->SetString(VString("kind"), VString("PictureLibrary"));
    PostNamedSignal(bag.Get());
  });
  return true;
}

bool VQzDatabase_application_impl::CheckVersionAndConvert() {
  if (IsRemote()) return true;
  std::vector<uBYTE> range;
  if (fResourceChain && fResourceChain->GetResource(kResType_VersionRange, 128, range) && range.size() >= 4) {
    uWORD lowest = uWORD(range[0] << 8 | range[1]), highest = uWORD(range[2] << 8 | range[3]);
    if (kProgramVersion < lowest || kProgramVersion > highest) {
      ShowIndexedAlert(0, 400, 10);
      return false;
    }
  }
  if (GetParameterVersion(fParameters) == kCurrentParameterVersion) return true;
  if (!LockParameterResource(1)) return true;
  const VDatabaseServices& services = GetDatabaseServices();
  sLONG mode = fStartupParameters ? fStartupParameters->fStructureConversionMode : 0;
  bool converted = services.convertDatabase && services.convertDatabase(*this, fParameters, mode);
  UnlockParameterResource(converted);
  return converted;
}

bool VQzDatabase_application_impl::Login() {
  if (!fSecurity->IsPasswordSystemOff()) {
    const VDatabaseServices& services = GetDatabaseServices();
    return services.runLoginDialog && services.runLoginDialog(*this, fStartupParameters.Get()) == 0;
  }
  sLONG user = fSecurity->FindUserID(1, VString());
  return user != 0 && fSecurity->SetProcessUser(user);
}

// --- table proxies --------------------------------------------------------------------------------

bool VQzDatabase_application_impl::InitTableProxies() {
  fProxies.clear();
  const sLONG count = fEngine->CountTables();
  for (sLONG n = 1; n <= count; ++n) {
    VRefPtr<CDBQzTable> table = fEngine->RetainTable(n);
    fProxies.emplace_back(table ? new VDBQzTableProxy(table.Get()) : nullptr);
  }
  for (auto& proxy : fProxies)
    if (proxy && !proxy->LinkSubtableProxies(this)) return false;
  GrowParameterResource(fParameters, count);
  // The entries of deleted tables: their form list and trigger become orphans.
  const sLONG described = GetParameterTableCount(fParameters);
  for (sLONG n = 1; n <= described; ++n) {
    if (GetTableProxy(n)) continue;
    sLONG trigger = GetParameterEntryLong(fParameters, n, kEntryTriggerMethod);
    sLONG formList = GetParameterEntryLong(fParameters, n, kEntryFormList);
    if (trigger == 0 && formList == 0) continue;
    if (!LockParameterResource(1)) return false;
    if (formList != 0) fOrphanedFormLists.push_back(formList);
    if (trigger != 0) fOrphanedTriggers.push_back(trigger);
    SetParameterEntryLong(fParameters, n, kEntryFormList, 0);
    SetParameterEntryLong(fParameters, n, kEntryTriggerMethod, 0);
    UnlockParameterResource(false);
  }
  fStructureStamp = fEngine->GetStructureStamp();
  SetParameterTableCount(fParameters, count);
  // A read-only structure keeps the resource in memory.
  return !fStructureWritable || SaveParameterResource();
}

// --- method and form lists ------------------------------------------------------------------------

bool VQzDatabase_application_impl::InitMethodList() {
  const VDatabaseServices& services = GetDatabaseServices();
  if (!services.openMethodList) return true;
  VMethodList* list = services.openMethodList(*this);
  if (!list) return false;
  SetMethodList(list);
  // Triggers whose table is gone are kept as project methods, so that their code can be found.
  for (sLONG id : fOrphanedTriggers) {
    VString name = FirstFreeName(VString("___Orphan___Trigger"),
                                 [&](const VString& n) { return services.findMethodID(*list, n) != 0; });
    services.addMethod(*list, id, name);
  }
  fOrphanedTriggers.clear();
  return true;
}

bool VQzDatabase_application_impl::InitFormLists() {
  const VDatabaseServices& services = GetDatabaseServices();
  if (!services.newFormList || !services.loadFormList) return true;
  bool written = false;
  VFormList* project = OpenFormListOf(nullptr, written);
  SetProjectFormList(project);
  bool ok = project != nullptr;
  // The forms of deleted tables become project forms named "___Orphan___" + their name.
  if (ok) {
    for (sLONG listID : fOrphanedFormLists) {
      VFormList* orphan = services.loadFormList(*this, nullptr, listID);
      if (!orphan) continue;
      for (sLONG i = 1, n = services.countForms(*orphan); i <= n; ++i) {
        sLONG formID = 0;
        VString formName;
        if (!services.getFormAt(*orphan, i, &formID, &formName)) continue;
        VString base("___Orphan___");
        base.AppendString(formName);
        VString name = FirstFreeName(base, [&](const VString& n) { return services.hasFormNamed(*project, n); });
        services.addForm(*project, formID, name);
      }
      fResourceManager->RemoveResource(kResType_FormList, listID);
      if (services.deleteFormList) services.deleteFormList(orphan);
    }
    fOrphanedFormLists.clear();
  }
  ok = ok && OpenTableFormLists(fProxies, written);
  // Entries whose definition was lost get a new empty one, the project list first.
  if (ok && services.recoverForms) {
    bool claimed = services.recoverForms(*project, false);
    for (auto& proxy : fProxies)
      if (proxy && proxy->GetFormList()) claimed = services.recoverForms(*proxy->GetFormList(), claimed);
  }
  if (written && fStructureWritable) SaveParameterResource();
  return ok;
}

void VQzDatabase_application_impl::DetectCompiledCode() {
  sLONG mode = 0;
  sLONG state = GetCompiledCodeState(&mode);
  sLONG asked = fStartupParameters ? fStartupParameters->fStructureOpeningMode : 0;
  fCompiledCodeAvailable = state == 1 || (state == 2 && (asked == 2 || (asked == 0 && mode == 1)));
}

// --- after the data file --------------------------------------------------------------------------

bool VQzDatabase_application_impl::AfterDatabaseOpened() {
  const VDatabaseServices& services = GetDatabaseServices();
  SetOpenResultCode(0);
  SetEditorOffset(GetParameterByte(fParameters, kParameterEditorOffsetByte) != 0 ? 50 : 0);
  // The scheduler's timings that the structure stores (a preset or packed values).
  if (fPreferences && fPreferences->HasPref("database/cpu_priority", "for_mono")) {
    sWORD ticksBetween = 0, minTime = 0, maxTime = 0;
    UnpackSchedulerSettings(fPreferences->GetLongPref("database/cpu_priority", "for_mono", -2), ticksBetween, minTime,
                            maxTime);
    SetSchedulerSettings(ticksBetween, minTime, maxTime);
  }
  SetDatabaseOpen(true);
  // The legacy toolbox follows the open database's names, flags and design resources.
  if (oldbox::VEngine* bridge = oldbox::VEngine::Get()) bridge->ReadHostSettings();
  auto fail = [] {
    SetDatabaseOpen(false);
    return false;
  };
  // The language runtime: compiled code when it is there, current and wanted.
  bool pkAssistant = fStartupParameters && fStartupParameters->fOpenPrimaryKeyAssistant;
  bool compiled = fCompiledCodeAvailable && !fInterpretedRequest && !pkAssistant;
  if (compiled) {
    sLONG state = GetCompiledCodeState(nullptr);
    std::vector<uBYTE> code;
    if ((state == 1 || state == 2) && !fResourceManager->GetResource(kResType_CompiledCode, 0, code)) {
      ShowIndexedAlert(0, 164, 7);
      SetOpenResultCode(-128);
      return fail();
    }
  }
  SetCompiledMode(compiled);
  if (!Init_LanguageRuntime()) return fail();
  if (services.newMenuList) {
    fMenuList = Owned<VMenuList>(services.newMenuList(*this), services.deleteMenuList);
    if (!fMenuList) return fail();
  }
  if (!LoadDatabasePlugins()) return fail();
  LoadComponentsOfFolder(30);
  // The process that opens the database gets its contexts of it.
  if (taskuser* record = GetCurrentTaskUser(); record && !record->GetLanguageContext() && !InitProcessLanguage(record))
    return fail();
  if (!StartDatabaseServices(fStartupParameters && fStartupParameters->fCreateStructureFile)) return fail();
  if (services.loadBackupSettings) services.loadBackupSettings(*this, fStructureFile, fDataFile, false);
  OnPreferencesChanged(fPreferences.Get());
  return true;
}

bool VQzDatabase_application_impl::LoadDatabasePlugins() {
  const VDatabaseServices& services = GetDatabaseServices();
  if (!services.newPluginList) return true;
  VRefPtr<VRefCountable> list = VRefPtr<VRefCountable>::Adopt(services.newPluginList());
  SetPluginList(list.Get());
  return !services.loadPlugins || services.loadPlugins(list.Get(), *this);
}

bool VQzDatabase_application_impl::StartDatabaseServices(bool create) {
  const VDatabaseServices& services = GetDatabaseServices();
  if (services.broadcastToPlugins) services.broadcastToPlugins(-1);
  if (fPreferences) {
    fPreventForeignDrops = fPreferences->GetBooleanPref("interface/misc", "prevent_drop_not_coming_from_qz", false);
    fPeriodAndCommas = fPreferences->GetBooleanPref("database/misc", "period_and_commas_in_numerics", true);
    fFieldsEnterableInDialogs = fPreferences->GetBooleanPref("interface/misc", "fields_enterable_in_dialogs", true);
    fRadioButtonGroups = !fPreferences->GetBooleanPref("interface/misc", "radio_buttons_grouped_by_name", false);
  }
  if (services.loadBackupSettings) services.loadBackupSettings(*this, fStructureFile, fDataFile, create);
  InstallTriggerManager(*this);
  if (services.enableQuickTimeSupport) {
    // Asked for by the host database or any of its components.
    const auto asks = [](const VPreferences* preferences) {
      return preferences && preferences->GetBooleanPref("database/misc", "quicktime_support", false);
    };
    bool quickTime = asks(fPreferences.Get());
    for (const auto& sub : fSubDatabases) quickTime = quickTime || asks(sub->GetPreferences());
    if (quickTime) services.enableQuickTimeSupport();
  }
  return true;
}

// --- components -----------------------------------------------------------------------------------

void VQzDatabase_application_impl::LoadComponentsOfFolder(sLONG kind) {
  for (const fs::path& p : ListComponentFiles(GetStandardFolder(kind, false, this), IsCompiledMode()))
    AddComponentFile(kind, p.string());
}

bool VQzDatabase_application_impl::AddComponentFile(sLONG kind, const std::string& path) {
  VString name(fs::path(path).stem().string().c_str());
  bool open = fs::path(path) == fs::path(PathOf(fStructureFile));
  bool clash = false, sameKindClash = false;
  for (const auto& sub : fSubDatabases) {
    VString subName;
    sub->GetName(subName, false);
    auto* component = dynamic_cast<VQzDatabase_component*>(sub.Get());
    if (subName.EqualToString(name)) {
      clash = true;
      if (component && component->GetKind() == kind) sameKindClash = true;
    }
    if (fs::path(PathOf(sub->GetStructureFile())) == fs::path(path)) open = true;
  }
  if (sameKindClash) {
    auto* error = new VErrorBase(MakeVError(MakeOsType('q', 'z', 'c', 'm'), 11));
    error->SetParameter("db_name", name);
    ReportError(nullptr, error, false);
    return false;
  }
  if (clash) return false;
  if (open) return true;
  VRefPtr<VQzDatabase_component> component = CreateComponent(this, kind, path, CountSubDatabases() + 1);
  if (!component) {
    auto* error = new VErrorQz_generic(-10510);
    error->SetParameter("component_name", VString(fs::path(path).filename().string().c_str()));
    ReportError(nullptr, error, false);
    return false;
  }
  fSubDatabases.emplace_back(component.Get());
  return true;
}
