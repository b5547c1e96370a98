// Library databases: a structure file of design objects opened without data file or user.
#include "database/VQzDatabase_Library.h"

#include <filesystem>

#include "app/base/VQzLocalizationManager.h"
#include "database/OpenHostDatabase.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "platform/storex/CDBQzManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzPictureManager.h"
#include "resources/VStyleSheetManager_resource.h"

using namespace nexa;
namespace fs = std::filesystem;

VQzDatabase_Library::VQzDatabase_Library(const VString& structureFile)
    : VQzDatabase(false), fStructureFile(structureFile) {
  fResourceManager = std::make_unique<CPseudoResManager>();
}

VQzDatabase_Library::~VQzDatabase_Library() {
  // What reads the structure's resources goes before the resources do.
  fMethodList.reset();
  fProjectFormList.reset();
  fFilters.reset();
  fEnumManager.reset();
  fTips.reset();
  fStyleSheets.reset();
  fPictures = nullptr;
  fLocalization = nullptr;
  fLanguageRoot = nullptr;
  fResourceManager->CloseAll(true);
  fResourceManager.reset();
  fProxies.clear();
  if (fEngine) {
    fEngine->Flush();
    fEngine->Close();
  }
}

void VQzDatabase_Library::GetName(VString& out, bool withoutExtension) const {
  fs::path path(fStructureFile.ToUTF8());
  out = VString((withoutExtension ? path.stem() : path.filename()).string().c_str());
}

void VQzDatabase_Library::GetReferenceName(VString& out) const { GetName(out, false); }

bool VQzDatabase_Library::CreatePreferences() {
  if (fPreferences) return true;
  fPreferences = VRefPtr<VPreferences>::Adopt(new VPreferences);
  fUnicodeMode = true;
  return true;
}

VDBQzTableProxy* VQzDatabase_Library::GetTableProxy(sLONG number) const {
  if (number < 1 || number > sLONG(fProxies.size())) return nullptr;
  return fProxies[size_t(number - 1)].get();
}

bool VQzDatabase_Library::Open(bool readOnly) {
  const std::string path = fStructureFile.ToUTF8();
  VRefPtr<CDBQzManager> manager = CDBQzManager::RetainManager();
  VError err = VE_OK;
  // A file that cannot be written (locked, read-only) is read: the refusal is not an error.
  if (!readOnly) fEngine = manager->OpenBase(path, true, err);
  fStructureWritable = fEngine != nullptr;
  if (!fEngine) fEngine = manager->OpenBase(path, false, err);
  if (!fEngine) return false;

  VRefPtr<CPseudoResContainer> container = CPseudoResManager::OpenDBQz(fStructureFile, fEngine.Get(), !fStructureWritable);
  if (!container) return false;
  fResourceManager->SetMainContainer(container.Get());

  fResourceChain = VRefPtr<VResourceChain>::Adopt(new VResourceChain);
  std::error_code ec;
  fs::path companion = fs::path(path).replace_extension(".RSR");
  if (fs::exists(companion, ec)) {
    sWORD ref = -1;
    bool alreadyOpen = false;
    if (OpenResourceFileOfFile(companion.string(), !fStructureWritable, ref, &alreadyOpen) == 0)
      fResourceChain->AddResourceFile(ref, !alreadyOpen);
  }

  fResourceManager->GetResource(kResType_Parameters, 0, fParameters);
  if (!CheckParameterResource(fParameters)) return false;
  const sLONG version = GetParameterVersion(fParameters);
  if (version < 17 || version > kCurrentParameterVersion) return false;

  if (!CreatePreferences()) return false;
  fStyleSheets = std::make_unique<VStyleSheetManager_resource>(fResourceManager.get());
  if (!fStyleSheets->Load()) return false;
  if (!InitTableProxies()) return false;

  const VDatabaseServices& services = GetDatabaseServices();
  if (services.openMethodList) {
    VMethodList* list = services.openMethodList(*this);
    if (!list) return false;
    SetMethodList(list);
  }
  if (!InitFormLists()) return false;
  if (services.newEnumManager && services.deleteEnumManager) {
    fEnumManager = Owned<VEnumManager_resource>(services.newEnumManager(*this), services.deleteEnumManager);
    if (!fEnumManager) return false;
  }
  if (services.newFilterManager) {
    fFilters = Owned<VFilterManager_resource>(services.newFilterManager(*this), services.deleteFilterManager);
    if (!fFilters) return false;
  }

  // The texts of the library's own Resources folder in the program's default dialect, the
  // resource chain answering what they lack.
  const std::string resources = GetResourcesFolder();
  fLocalization = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
  fLocalization->SetResourceChain(fResourceChain.Get());
  fLocalization->SetResourcesFolder(resources);
  DialectCode dialect = DC_NONE;
  if (ChooseDialectForFolder(resources, DC_NONE, dialect)) fLocalization->SetCurrentDialect(dialect);
  fPictures = VRefPtr<VQzPictureManager>::Adopt(
      new VQzPictureManager(resources, GetLanguage() == -2 ? -1 : GetLanguage(), fResourceManager.get()));
  fPictures->SetLockDatabase(this);
  fPictures->SetResourceChain(fResourceChain.Get());
  fTips = std::make_unique<VTipsManager_resource>(fResourceManager.get(), this);
  return true;
}

bool VQzDatabase_Library::InitTableProxies() {
  const sLONG count = fEngine->CountTables();
  fProxies.clear();
  fProxies.resize(size_t(count));
  for (sLONG n = 1; n <= count; ++n)
    if (VRefPtr<CDBQzTable> table = fEngine->RetainTable(n)) fProxies[size_t(n - 1)].reset(new VDBQzTableProxy(table.Get()));
  for (auto& proxy : fProxies)
    if (proxy && !proxy->LinkSubtableProxies(this)) return false;
  // The parameter resource describes every slot. One describing tables the engine does not
  // have belongs to another structure: the library is refused rather than repaired.
  if (GetParameterTableCount(fParameters) > count) return false;
  GrowParameterResource(fParameters, count);
  if (fParameters.size() < GetParameterSizeFor(count)) return false;
  if (GetParameterTableCount(fParameters) == count) return true;
  SetParameterTableCount(fParameters, count);
  // A library that is only read keeps the grown resource in memory.
  return !fStructureWritable || SaveParameterResource();
}

bool VQzDatabase_Library::InitFormLists() {
  const VDatabaseServices& services = GetDatabaseServices();
  if (!services.newFormList || !services.loadFormList) return true;
  bool written = false;
  VFormList* project = OpenFormListOf(nullptr, written);
  SetProjectFormList(project);
  const bool ok = project && OpenTableFormLists(fProxies, written);
  if (written && fStructureWritable && !SaveParameterResource()) return false;
  return ok;
}

VRefPtr<VQzDatabase_Library> OpenLibrary(const VString& structureFile, bool readOnly) {
  auto library = VRefPtr<VQzDatabase_Library>::Adopt(new VQzDatabase_Library(structureFile));
  return library->Open(readOnly) ? library : nullptr;
}

VRefPtr<VQzDatabase_Library> OpenLibraryIfValid(const VString& structureFile) {
  VDatabaseStartupParameters parameters;
  parameters.fStructureFile = structureFile;
  return CheckStructureFile(parameters) ? OpenLibrary(structureFile, false) : nullptr;
}
