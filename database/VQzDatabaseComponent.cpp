// Components: structures of the host's Components folder, opened read-only beside the host.
#include <filesystem>

#include "app/base/VQzLocalizationManager.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "platform/storex/CDBQzManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzPictureManager.h"
#include "resources/VStyleSheetManager_resource.h"
#include "security/VSecurityManager.h"

using namespace nexa;
namespace fs = std::filesystem;

VQzDatabase_component::VQzDatabase_component(VQzDatabase* host, sLONG kind, const std::string& structurePath, sLONG index)
    : VQzDatabase(false), fHost(host), fKind(kind), fStructurePath(structurePath), fIndex(index) {
  fResourceManager = std::make_unique<CPseudoResManager>();
}

VQzDatabase_component::~VQzDatabase_component() {
  fMethodList.reset();
  nexa::CDBQzBase::NoteResourceChange();
  fProjectFormList.reset();
  fFilters.reset();
  fSecurity = nullptr;
  fLanguageRoot = nullptr;
  fResourceManager->CloseAll(true);
  if (fEngine) fEngine->Close();
}

VQzDatabase_application_impl* VQzDatabase_component::GetApplicationDatabase() {
  return fHost ? fHost->GetApplicationDatabase() : nullptr;
}

void VQzDatabase_component::GetName(VString& out, bool) const { out = VString(fs::path(fStructurePath).stem().string().c_str()); }

sLONG VQzDatabase_component::FindProjectMethod(const VString& name, VQzDatabase** outDatabase) const {
  sLONG id = GetMethodNumber(name);
  if (id > 0) {
    if (outDatabase) *outDatabase = const_cast<VQzDatabase_component*>(this);
    return id;
  }
  if (!fHost) return 0;
  if ((id = fHost->FindSharedMethod(name)) > 0) {
    if (outDatabase) *outDatabase = fHost;
    return id;
  }
  for (sLONG i = 1; i <= fHost->CountSubDatabases(); ++i) {
    VQzDatabase* sub = fHost->GetSubDatabase(i);
    if (sub == this) continue;
    if ((id = sub->FindSharedMethod(name)) > 0) {
      if (outDatabase) *outDatabase = sub;
      return id;
    }
  }
  return 0;
}

bool VQzDatabase_component::CreatePreferences() {
  if (fPreferences) return true;
  auto preferences = VRefPtr<VPreferences>::Adopt(new VPreferences);
  std::vector<uBYTE> data;
  if (fResourceManager->GetResource(kResType_Settings, 0, data) && !data.empty())
    preferences->LoadFromXML(VString(std::string(data.begin(), data.end()).c_str()));
  fPreferences = preferences;
  fUnicodeMode = preferences->GetBooleanPref("database/misc", "unicode_mode", true);
  if (fHost)
    for (int i = 0; i < 3; ++i) fPreferenceValues[i] = fHost->GetPreferenceValues()[i];
  return true;
}

bool VQzDatabase_component::OpenComponent() {
  const VDatabaseServices& services = GetDatabaseServices();
  VError err = VE_OK;
  fEngine = CDBQzManager::RetainManager()->OpenBase(fStructurePath, false, err);
  if (!fEngine) return false;
  fStructureWritable = false;
  VRefPtr<CPseudoResContainer> container = CPseudoResManager::OpenDBQz(GetStructureFile(), fEngine.Get(), true);
  if (!container) return false;
  fResourceManager->SetMainContainer(container.Get());
  fResourceChain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
  fResourceManager->GetResource(kResType_Parameters, 0, fParameters);
  if (!CheckParameterResource(fParameters)) return false;
  sLONG version = GetParameterVersion(fParameters);
  if (version < 17 || version > 20) return false;
  if (!CreatePreferences() || !CreateUserPreferences()) return false;
  fSecurity = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(container.Get()));
  if (fSecurity->LoadAll() != 0) return false;
  fLocalization = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
  fPictures = VRefPtr<VQzPictureManager>::Adopt(
      new VQzPictureManager(fs::path(fStructurePath).parent_path() / "Resources", -1));
  fStyleSheets = std::make_unique<VStyleSheetManager_resource>(fResourceManager.get());
  if (!fStyleSheets->Load()) return false;
  if (fHost) SetPluginList(fHost->GetPluginList());
  if (services.openMethodList) {
    VMethodList* list = services.openMethodList(*this);
    if (!list) return false;
    SetMethodList(list);
  }
  if (!Init_LanguageRuntime()) return false;
  sLONG formList = GetParameterLong(fParameters, kParameterProjectFormListOffset);
  if (formList != 0 && services.loadFormList) SetProjectFormList(services.loadFormList(*this, nullptr, formList));
  if (services.newFilterManager) {
    fFilters = Owned<VFilterManager_resource>(services.newFilterManager(*this), services.deleteFilterManager);
    if (!fFilters) return false;
  }
  fTips = std::make_unique<VTipsManager_resource>(fResourceManager.get(), this);
  if (!LoadDatabaseMethodIds()) return false;
  fSecurity->Refresh();
  return true;
}

VRefPtr<VQzDatabase_component> CreateComponent(VQzDatabase* host, sLONG kind, const std::string& path, sLONG index) {
  auto component = VRefPtr<VQzDatabase_component>::Adopt(new VQzDatabase_component(host, kind, path, index));
  return component->OpenComponent() ? component : nullptr;
}
