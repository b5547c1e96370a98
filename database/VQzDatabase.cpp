#include "database/VQzDatabase.h"
#include "design/debugger/VDebugger.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/fundus/VFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/base/VQzLocalizationManager.h"
#include "database/NativeMethodRegistry.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "design/VCodeDescriptor.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzTokens.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzUserLockManager.h"
#include "resources/VStyleSheetManager_resource.h"
#include "resources/VTipsManager.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_generic.h"
#include "security/VSecurityManager.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

VQzDatabase* gCurrentDatabase = nullptr;
VQzDatabase::MethodStoredObserver gMethodStoredObserver = nullptr;

constexpr const char* kDatabaseMethodNames[kDatabaseMethod_Count] = {
    "onStartup",        "onServerStartup",    "onExit",         "onServerShutdown",
    "onServerOpenConnection", "onWebConnection", "onServerCloseConnection", "onWebAuthentication",
    "onBackupStartup",  "onBackupShutdown",   "onDrop",         "onSqlAuthentication",
    "onWebSessionSuspend", "onSystemEvent",   "onHostDatabaseEvent", "onRESTAuthentication"};

std::u16string Key(const VString& name) { return name.ToU16(); }

std::string Utf8Path(const VString& path) { return path.ToUTF8(); }

// The last component of a path, without its extension when asked.
VString FileName(const VString& path, bool withoutExtension) {
  fs::path p(Utf8Path(path));
  return VString((withoutExtension ? p.stem() : p.filename()).string().c_str());
}

}  // namespace

const char* GetDatabaseMethodName(sLONG kind) {
  return kind >= 1 && kind <= kDatabaseMethod_Count ? kDatabaseMethodNames[kind - 1] : "";
}

sLONG FindDatabaseMethodKind(const std::string& name) {
  for (sLONG kind = 1; kind <= kDatabaseMethod_Count; ++kind)
    if (name == kDatabaseMethodNames[kind - 1]) return kind;
  return 0;
}


bool VQzDatabase::IsClientOfServer() const {
  const nexa::CDBQzBase* engine = GetEngineDatabase();
  return IsRemote() || (engine && engine->IsRemote());
}

VQzDatabase::VQzDatabase(bool remote) : fRemote(remote) {
  // Method code is stored as resources: any change to one moves the count.
  fCodeEpoch = &CDBQzBase::ResourceEpoch();
}

VTipsManager_resource* VQzDatabase::GetTipsManager() const { return dynamic_cast<VTipsManager_resource*>(fTips.get()); }

VQzDatabase::~VQzDatabase() {
  if (gCurrentDatabase == this) gCurrentDatabase = nullptr;
  // A picture manager kept by someone else no longer tells this database of its library.
  if (fPictures) fPictures->SetLibraryListener(nullptr);
}

void VQzDatabase::GetName(VString& out, bool) const { out = "unknown"; }

// --- files ----------------------------------------------------------------------------------------

void VQzDatabase::GetStructureFileName(VString& out) const {
  VString path = GetStructureFile();
  out = path.IsEmpty() ? VString() : FileName(path, false);
}

void VQzDatabase::GetDataFileName(VString& out, bool withoutExtension) const {
  VString path = GetDataFile();
  out = path.IsEmpty() ? VString() : FileName(path, withoutExtension);
}

std::string VQzDatabase::GetResourcesFolder() const {
  VString path = GetStructureFile();
  if (path.IsEmpty()) return std::string();
  return (fs::path(Utf8Path(path)).parent_path() / "Resources").string();
}

VError VQzDatabase::EngineCommand(sLONG, sLONG, sLONG) {
  CDBQzBase* engine = GetEngineDatabase();
  return engine ? engine->Flush() : VE_OK;
}

void VQzDatabase::FlushStructure(bool) {
  if (CDBQzBase* engine = GetEngineDatabase()) engine->Flush();
}

// --- settings -------------------------------------------------------------------------------------

bool VQzDatabase::CreatePreferences() {
  fPreferences = VRefPtr<VPreferences>::Adopt(new VPreferences);
  return true;
}

bool VQzDatabase::CreateUserPreferences() {
  auto preferences = VRefPtr<VPreferences>::Adopt(new VPreferences);
  fs::path folder = GetStandardFolder(5, false, this);
  if (!folder.empty()) {
    std::ifstream in(folder / "preferences.QzPreferences", std::ios::binary);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      preferences->LoadFromXML(VString(text.str().c_str()));
    }
  }
  fUserPreferences = preferences;
  return true;
}

std::string VQzDatabase::GetProgramSettingsPath(bool createFolder) {
  fs::path folder = GetStandardFolder(4, createFolder, nullptr);
  if (folder.empty()) return {};
  std::error_code ec;
  if (createFolder) fs::create_directories(folder, ec);
  return (folder / "Qz.QzPreferences").string();
}

bool VQzDatabase::SaveUserPreferences() const {
  if (!fUserPreferences) return false;
  fs::path folder = GetStandardFolder(5, true, this);
  if (folder.empty()) return false;
  VString xml;
  if (fUserPreferences->SaveToXML(xml) != VE_OK) return false;
  const std::string text = xml.ToUTF8();
  const VFilePath path(VString((folder / "preferences.QzPreferences").string().c_str()));
  return ReplaceFileContent(path, text.data(), VSize(text.size())) == VE_OK;
}

bool VQzDatabase::AllowsNestedTransactions() const {
  const VQzDatabase* owner = const_cast<VQzDatabase*>(this)->GetHostDatabase();
  const VPreferences* preferences = owner ? owner->GetPreferences() : GetPreferences();
  return !preferences || preferences->GetBooleanPref("database/misc", "allow_nested_transactions", true);
}

bool VQzDatabase::IsUnicodeMode() {
  if (IsComponent() && GetHostDatabase() && GetHostDatabase() != this) return GetHostDatabase()->IsUnicodeMode();
  return !fPreferences || fPreferences->GetBooleanPref("database/misc", "unicode_mode", true);
}

sLONG VQzDatabase::GetObjectInversionMode() const { return fObjectInversion; }

void VQzDatabase::OnPreferencesChanged(VPreferences* preferences) {
  VPreferences* settings = preferences ? preferences : fPreferences.Get();
  if (!settings) return;
  fPreferenceValues[0] = settings->GetLongPref("interface/user", "preference_value_1", 0);
  if (fSecurity) fSecurity->ReadSettings(settings->GetSettings()->GetElementByPath(VString("security")));
  fPreventForeignDrops = settings->GetBooleanPref("interface/misc", "prevent_drop_not_coming_from_qz", false);
  fPeriodAndCommas = settings->GetBooleanPref("database/misc", "period_and_commas_in_numerics", true);
  fObjectInversion = settings->GetLongPref("database/intl", "object_inversion", 0);
  bool unicode = settings->GetBooleanPref("database/misc", "unicode_mode", true);
  // The code was tokenised in the other mode: it must be compiled again.
  if (unicode != fUnicodeMode) {
    fUnicodeMode = unicode;
    IncrementSourceCodeStamp();
  }
}

// --- structure information ------------------------------------------------------------------------

VRefPtr<DBQzBag> VQzDatabase::RetainStructureInfoBag() const {
  CDBQzBase* engine = GetEngineDatabase();
  VRefPtr<DBQzBag> bag = engine ? engine->RetainStructureInfo() : nullptr;
  return bag ? bag : DBQzBag::New();
}

bool VQzDatabase::StoreStructureInfoBag(const DBQzBag& bag) {
  CDBQzBase* engine = GetEngineDatabase();
  return engine && engine->SetStructureInfo(bag) == VE_OK;
}

VRefPtr<DBQzBag> VQzDatabase::RetainDataInfoBag() const {
  CDBQzBase* engine = GetEngineDatabase();
  VRefPtr<DBQzBag> bag = engine ? engine->RetainDataInfo() : nullptr;
  return bag ? bag : DBQzBag::New();
}

bool VQzDatabase::StoreDataInfoBag(const DBQzBag& bag) {
  CDBQzBase* engine = GetEngineDatabase();
  return engine && engine->SetDataInfo(bag) == VE_OK;
}

void VQzDatabase::SetCodeStamps(sLONG stamp, bool intel, bool intel64) {
  VRefPtr<DBQzBag> bag = RetainStructureInfoBag();
  if (intel) bag->SetLong("intel_code_stamp", stamp);
  if (intel64) bag->SetLong("intel64_code_stamp", stamp);
  StoreStructureInfoBag(*bag);
}

namespace {

bool InfoBool(const DBQzBag& bag, const char* key, bool defaultValue) {
  bool value = defaultValue;
  bag.GetBool(key, value);
  return value;
}

sLONG InfoLong(const DBQzBag& bag, const char* key, sLONG defaultValue) {
  sLONG value = defaultValue;
  bag.GetLong(key, value);
  return value;
}

}  // namespace

bool VQzDatabase::IsStructureOpener() const { return InfoBool(*RetainStructureInfoBag(), "structure_opener", false); }
bool VQzDatabase::IsSourceCodeAvailable() const {
  return InfoBool(*RetainStructureInfoBag(), "source_code_available", true);
}
sLONG VQzDatabase::GetSourceCodeStamp() const { return InfoLong(*RetainStructureInfoBag(), "source_code_stamp", 0); }
sLONG VQzDatabase::GetLastOpeningMode() const { return InfoLong(*RetainStructureInfoBag(), "last_opening_mode", 0); }

void VQzDatabase::SetLastOpeningMode(sLONG mode) {
  VRefPtr<DBQzBag> bag = RetainStructureInfoBag();
  if (InfoLong(*bag, "last_opening_mode", 0) == mode) return;
  bag->SetLong("last_opening_mode", mode);
  StoreStructureInfoBag(*bag);
}

bool VQzDatabase::IsCompiledCodeCurrent() const {
  VRefPtr<DBQzBag> bag = RetainStructureInfoBag();
  sLONG compiled = InfoLong(*bag, "intel_code_stamp", 0);
  return compiled != 0 && compiled == InfoLong(*bag, "source_code_stamp", 0);
}

sLONG VQzDatabase::GetCompiledCodeState(sLONG* outMode) const {
  VRefPtr<DBQzBag> bag = RetainStructureInfoBag();
  sLONG mode = 0, state = 0;
  if (!InfoBool(*bag, "source_code_available", true)) {
    mode = 1;
    state = 1;
  } else if (IsCompiledCodeCurrent()) {
    mode = InfoLong(*bag, "last_opening_mode", 0);
    state = 2;
  }
  if (outMode) *outMode = mode;
  return state;
}

void VQzDatabase::IncrementSourceCodeStamp() {
  if (!GetEngineDatabase()) return;
  VRefPtr<DBQzBag> bag = RetainStructureInfoBag();
  sLONG stamp = InfoLong(*bag, "source_code_stamp", 0);
  bag->SetLong("source_code_stamp", stamp == -1 ? 1 : stamp + 1);
  StoreStructureInfoBag(*bag);
}

bool VQzDatabase::IsJournalEnabled() const {
  if (!GetEngineDatabase()) return false;
  VRefPtr<DBQzBag> bag = RetainStructureInfoBag();
  DBQzBag* element = bag->FindElement("journal_file");
  return element && InfoBool(*element, "journal_file_enabled", false);
}

void VQzDatabase::SetJournalEnabled(bool enabled) {
  VRefPtr<DBQzBag> bag = RetainStructureInfoBag();
  DBQzBag* element = bag->FindElement("journal_file");
  if (!element) element = bag->AddElement("journal_file");
  element->SetBool("journal_file_enabled", enabled);
  StoreStructureInfoBag(*bag);
}

// --- resources and managers -----------------------------------------------------------------------

VQzLocalizationManager* VQzDatabase::GetLocalizationManager() const { return fLocalization.Get(); }
void VQzDatabase::SetLocalizationManager(VQzLocalizationManager* manager) { fLocalization.Set(manager); }
VQzPictureManager* VQzDatabase::GetPictureLibrary() const { return fPictures.Get(); }
void VQzDatabase::SetPictureManager(VQzPictureManager* manager) { fPictures.Set(manager); }
sLONG VQzDatabase::GetLanguage() const { return fLocalization ? -1 : -2; }
VSecurityManager* VQzDatabase::GetSecurityManager() const { return fSecurity.Get(); }

void VQzDatabase::ReleasePluginLists() {
  for (auto it = fSubDatabases.rbegin(); it != fSubDatabases.rend(); ++it) (*it)->ReleasePluginLists();
  fPluginList = nullptr;
}

VQzDatabase* VQzDatabase::GetSubDatabase(sLONG index) {
  return index >= 1 && index <= CountSubDatabases() ? fSubDatabases[size_t(index - 1)].Get() : nullptr;
}

VQzDatabase* VQzDatabase::FindSubDatabase(const VString& name) const {
  for (const auto& sub : fSubDatabases) {
    VString subName;
    sub->GetName(subName, false);
    if (subName.EqualToString(name)) return sub.Get();
  }
  return nullptr;
}

// --- methods --------------------------------------------------------------------------------------

void VQzDatabase::SetMethodList(VMethodList* list) {
  if (list == fMethodList.get()) return;
  fMethodList = Owned<VMethodList>(list, GetDatabaseServices().deleteMethodList);
  CDBQzBase::NoteResourceChange();  // names may now find other methods
}

sLONG VQzDatabase::GetMethodNumber(const VString& name) const {
  const VDatabaseServices& services = GetDatabaseServices();
  if (!fMethodList || !services.findMethodID) return -1;
  return services.findMethodID(*fMethodList, name);
}

sLONG VQzDatabase::CountProjectMethods() const {
  const VDatabaseServices& services = GetDatabaseServices();
  return fMethodList && services.countMethods ? services.countMethods(*fMethodList) : 0;
}

bool VQzDatabase::HasSharedMethods() const {
  const VDatabaseServices& services = GetDatabaseServices();
  return fMethodList && services.hasSharedMethods && services.hasSharedMethods(*fMethodList);
}

bool VQzDatabase::HasProjectMethods() const {
  if (CountProjectMethods() > 0) return true;
  for (const auto& sub : fSubDatabases)
    if (sub->HasSharedMethods()) return true;
  return false;
}

sLONG VQzDatabase::FindSharedMethod(const VString& name) const {
  const VDatabaseServices& services = GetDatabaseServices();
  sLONG id = GetMethodNumber(name);
  return id > 0 && services.isSharedMethod && services.isSharedMethod(*fMethodList, id) ? id : 0;
}

sLONG VQzDatabase::FindProjectMethod(const VString& name, VQzDatabase** outDatabase) const {
  return FindProjectMethodIn(VString(), name, outDatabase);
}

sLONG VQzDatabase::FindProjectMethodIn(const VString& component, const VString& name,
                                       VQzDatabase** outDatabase) const {
  sLONG id = GetMethodNumber(name);
  if (id > 0) {
    if (outDatabase) *outDatabase = const_cast<VQzDatabase*>(this);
    return id;
  }
  for (const auto& sub : fSubDatabases) {
    if (!component.IsEmpty()) {
      VString subName;
      sub->GetName(subName, true);
      if (!subName.EqualToString(component)) continue;
    }
    if ((id = sub->FindSharedMethod(name)) > 0) {
      if (outDatabase) *outDatabase = sub.Get();
      return id;
    }
  }
  if (outDatabase) *outDatabase = nullptr;
  return 0;
}

sLONG8 VQzDatabase::GetMethodCodeStamp(sLONG methodID, const void** outSource) const {
  const void* source = nullptr;
  sLONG8 stamp = 0;
  if (CPseudoResManager* resources = GetPseudoResourceManager()) {
    const CPseudoResContainer* container = nullptr;
    stamp = std::max<sLONG8>(resources->GetResourceStamp(kResType_MethodCode, methodID, &container), 0);
    source = container;
  } else if (CDBQzBase* engine = GetEngineDatabase()) {
    stamp = engine->GetResourceStamp(kResType_MethodCode, methodID);
    source = engine;
  }
  if (outSource) *outSource = source;
  return stamp;
}

VDebugger* VQzDatabase::GetLoadedCodeDebugger() const {
  VDBLanguageRoot* root = GetLanguageRoot();
  return root ? root->GetDebugger() : nullptr;
}

const VQzDatabase::CachedMethodCode* VQzDatabase::FindCurrentMethodCode(sLONG methodID) const {
  auto cached = fMethodCode.find(methodID);
  return cached != fMethodCode.end() && cached->second.epoch == CDBQzBase::GetResourceEpoch() ? &cached->second
                                                                                             : nullptr;
}

VRefPtr<VQzTokens> VQzDatabase::LoadMethodTokens(sLONG methodID, sWORD* outError) const {
  if (const CachedMethodCode* current = FindCurrentMethodCode(methodID)) {
    if (outError) *outError = 0;
    return current->tokens;
  }
  // The stamp is taken before the bytes: a change in between shows as a stamp that moved at the
  // next call, which reads again.
  const void* source = nullptr;
  sLONG8 stamp = GetMethodCodeStamp(methodID, &source);
  // Asking the stamp may have read them again (and moved the epoch): the epoch after it is the
  // one this answer holds for.
  const uLONG8 epoch = CDBQzBase::GetResourceEpoch();
  auto cached = fMethodCode.find(methodID);
  if (cached != fMethodCode.end()) {
    if (stamp != 0 && cached->second.stamp == stamp && cached->second.source == source) {
      cached->second.epoch = epoch;
      if (outError) *outError = 0;
      return cached->second.tokens;
    }
    if (VDebugger* debugger = GetLoadedCodeDebugger()) debugger->UnregisterCode(cached->second.tokens.Get());
    fMethodCode.erase(cached);
  }
  sWORD error = kResErr_NotFound;
  std::vector<uBYTE> data;
  if (CPseudoResManager* resources = GetPseudoResourceManager()) {
    resources->GetResource(kResType_MethodCode, methodID, data, &error);
  } else if (CDBQzBase* engine = GetEngineDatabase()) {
    // A database opened without its resource manager (the structure layer's own use).
    error = engine->GetResource(kResType_MethodCode, methodID, data) == VE_OK ? 0 : kResErr_NotFound;
  }
  sWORD result = error;
  VRefPtr<VQzTokens> tokens;
  if (error == 0 && !data.empty()) {
    tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromBlob(data.data(), data.size(), &result));
    if (result != 0) tokens = nullptr;
  }
  if (tokens && stamp != 0) {
    fMethodCode[methodID] = CachedMethodCode{source, stamp, tokens, epoch};
    // The debugger writes the method's break points into the code it runs (the code kept here).
    if (VDebugger* debugger = GetLoadedCodeDebugger())
      debugger->RegisterCode(const_cast<VQzDatabase*>(this), methodID, tokens.Get());
  }
  if (outError) *outError = tokens ? sWORD(0) : error == kResErr_Refused ? kResErr_Refused : kResErr_NotFound;
  return tokens;
}

sWORD VQzDatabase::SaveMethodTokens(const VQzTokens& tokens, sLONG methodID) {
  std::vector<uint8_t> data;
  if (!tokens.Serialize(data)) return -108;
  CPseudoResManager* resources = GetPseudoResourceManager();
  sWORD err = resources ? resources->WriteResource(kResType_MethodCode, methodID, data.data(), data.size())
                        : kResErr_Refused;
  if (err != 0) return err;
  IncrementSourceCodeStamp();
  NotifyMethodStored(methodID);
  return 0;
}

void VQzDatabase::SetMethodStoredObserver(MethodStoredObserver observer) { gMethodStoredObserver = observer; }

void VQzDatabase::NotifyMethodStored(sLONG methodID) {
  if (gMethodStoredObserver && methodID != 0) gMethodStoredObserver(this, methodID);
}

bool VQzDatabase::DeleteMethodResources(sLONG methodID) {
  if (methodID == 0) return true;
  if (auto cached = fMethodCode.find(methodID); cached != fMethodCode.end()) {
    if (VDebugger* debugger = GetLoadedCodeDebugger()) debugger->UnregisterCode(cached->second.tokens.Get());
    fMethodCode.erase(cached);
  }
  CPseudoResManager* resources = GetPseudoResourceManager();
  if (!resources) return false;
  sWORD err = resources->RemoveResource(kResType_MethodCode, methodID);
  resources->RemoveResource(kResType_MethodHelp, methodID);
  return err == 0 || err == kResErr_NotFound;
}

bool VQzDatabase::LockAndDeleteMethod(sLONG methodID) {
  const VDatabaseServices& services = GetDatabaseServices();
  VString name;
  if (!fMethodList || !services.getMethodName || !services.getMethodName(*fMethodList, methodID, name)) return false;
  // The list and the method's comment are locked at once: a comment open elsewhere, or a list
  // another designer is changing, keeps the method.
  VQzUserLock* lock = GetUserLockManager(this)->LockObjectList(
      "LOCKED_CS_Method", "LOCKED_CS_ExplainRetryLater", name, kQzLockFlag_Dialog, nullptr,
      {{VString("method_list"), 0}, {VString("method_comment"), methodID}});
  if (!lock) return false;
  const bool deleted = services.deleteMethod && services.deleteMethod(*fMethodList, methodID, lock);
  lock->Release();
  return deleted && DeleteMethodResources(methodID);
}

sWORD VQzDatabase::RunMethodCode(VDBLanguageContext* context, sLONG kind, sLONG methodID, sLONG count,
                                 ValueCell* arguments) {
  VDBLanguageContext* target = context ? context->FindContextForDatabase(this) : nullptr;
  if (!target) return 0;
  VRefPtr<VCodeDescriptor> descriptor =
      kind ? VRefPtr<VCodeDescriptor>::Adopt(new VDatabaseMethodDesc(this, methodID, VString(GetDatabaseMethodName(kind))))
           : VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(this, methodID));
  // A database method runs as an event of no form.
  if (kind) {
    target->SetRunningDatabaseMethod(sWORD(kind));
    target->PushFormEvent(nullptr, nullptr);
  }
  sWORD result = RunMethod(target, nullptr, nullptr, 0, 0, count, arguments, descriptor.Get());
  if (kind) {
    target->PopFormEvent();
    target->SetRunningDatabaseMethod(0);
  }
  return result;
}

namespace {

// A form's method and its objects' are in no method list: they are named by their method paths,
// so that their errors, Error method and Current method name say which one ran.
class VRunningFormMethodDesc : public VFormMethodDesc {
 public:
  VRunningFormMethodDesc(IQzLanguageDatabase* database, sLONG identifier, const VString& path)
      : VFormMethodDesc(database, identifier), fPath(path) {}
  void GetName(VString& out, sLONG flags) const override {
    if (fPath.IsEmpty())
      VFormMethodDesc::GetName(out, flags);
    else
      out = fPath;
  }

 private:
  VString fPath;
};

}  // namespace

sWORD VQzDatabase::RunFormMethodCode(VDBLanguageContext* context, void* formContext, void* formObject,
                                     VDBQzTableProxy* table, sLONG methodID, sLONG event, sLONG* outResult,
                                     const VString& path) {
  if (outResult) *outResult = 0;
  VDBLanguageContext* target = context ? context->FindContextForDatabase(this) : nullptr;
  // The program's dialogs keep their variables in the process that shows them: their forms'
  // methods run there, with the commands the dialog offers on that process's database.
  if (!target && IsDialogDatabase()) target = context;
  if (!target || methodID == 0) return 0;
  auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(new VRunningFormMethodDesc(this, methodID, path));
  target->PushFormEvent(formContext, formObject, event);
  // The method answers its event through $0 (a drop refused, a key filtered).
  ValueCell answer{};
  answer.type = VT_UNDEFINED;
  sWORD result = RunMethod(target, table, formContext, sWORD(table ? table->GetTableNumber() : 0), event, 0,
                           outResult ? &answer : nullptr, descriptor.Get());
  target->PopFormEvent();
  if (outResult && answer.type != VT_UNDEFINED) *outResult = ValueCellToLongOrZero(&answer);
  ClearValueCell(&answer);
  return result;
}

sWORD VQzDatabase::RunProjectMethodByName(VDBLanguageContext* context, const VString& name, sLONG count,
                                          ValueCell* arguments) {
  VQzDatabase* owner = nullptr;
  sLONG id = FindProjectMethod(name, &owner);
  if (id == 0) {
    VString detail("(");
    detail.AppendString(name).AppendCString(")");
    ReportError(nullptr, new VErrorQz_generic(-10508, VString(), detail, VString()), false);
    return -10508;
  }
  return owner->RunMethodCode(context, 0, id, count, arguments);
}

// --- database methods -----------------------------------------------------------------------------

bool VQzDatabase::LoadDatabaseMethodIds() {
  CPseudoResManager* resources = GetPseudoResourceManager();
  std::vector<uBYTE> data;
  sWORD err = kResErr_NotFound;
  if (resources) resources->GetResource(kResType_DatabaseMethods, 0, data, &err);
  if (err == kResErr_NotFound) {
    fDatabaseMethods.clear();
    return true;
  }
  if (err != 0) return false;
  // Written in the writer's order, which is ours: little-endian.
  fDatabaseMethods.clear();
  for (size_t at = 0; at + 4 <= data.size() && fDatabaseMethods.size() < kDatabaseMethod_Count; at += 4)
    fDatabaseMethods.push_back(sLONG(uLONG(data[at]) | uLONG(data[at + 1]) << 8 | uLONG(data[at + 2]) << 16 |
                                     uLONG(data[at + 3]) << 24));
  return true;
}

bool VQzDatabase::HasDatabaseMethod(sLONG kind) const { return GetDatabaseMethod(kind) != 0; }

sLONG VQzDatabase::GetDatabaseMethod(sLONG kind) const {
  if (kind < 1 || kind > kDatabaseMethod_Count || size_t(kind) > fDatabaseMethods.size()) return 0;
  return fDatabaseMethods[size_t(kind - 1)];
}

sLONG VQzDatabase::GetDatabaseMethodKind(sLONG methodID) const {
  if (methodID == 0) return 0;
  for (size_t i = 0; i < fDatabaseMethods.size(); ++i)
    if (fDatabaseMethods[i] == methodID) return sLONG(i + 1);
  return 0;
}

sWORD VQzDatabase::RunDatabaseMethod(VDBLanguageContext* context, sLONG kind, sLONG count, ValueCell* arguments) {
  if (!HasDatabaseMethod(kind)) return 0;
  return RunMethodCode(context, kind, GetDatabaseMethod(kind), count, arguments);
}

// --- form lists and tables ------------------------------------------------------------------------

VFormList* VQzDatabase::GetTableFormList(const VDBQzTableProxy*) const { return nullptr; }

void VQzDatabase::SetProjectFormList(VFormList* list) {
  if (list == fProjectFormList.get()) return;
  fProjectFormList = Owned<VFormList>(list, GetDatabaseServices().deleteFormList);
}

VFormList* VQzDatabase::OwnFormListOf(const VDBQzTableProxy* table) {
  if (!table) return nullptr;
  if (const VDBQzTableProxy* parent = table->GetParent()) return parent->GetFormList();
  return table->GetFormList();
}

VFormList* VQzDatabase::OpenFormListOf(VDBQzTableProxy* table, bool& written) {
  const VDatabaseServices& services = GetDatabaseServices();
  const sLONG number = table ? table->GetTableNumber() : 0;
  sLONG id = table ? GetParameterEntryLong(fParameters, number, kEntryFormList)
                   : GetParameterLong(fParameters, kParameterProjectFormListOffset);
  if (id != 0) return services.loadFormList(*this, table, id);
  VFormList* list = services.newFormList(*this, table, &id);
  if (!list) return nullptr;
  if (table)
    SetParameterEntryLong(fParameters, number, kEntryFormList, id);
  else
    SetParameterLong(fParameters, kParameterProjectFormListOffset, id);
  written = true;
  return list;
}

bool VQzDatabase::OpenTableFormLists(const std::vector<std::unique_ptr<VDBQzTableProxy>>& proxies, bool& written) {
  for (const auto& proxy : proxies) {
    if (!proxy) continue;
    VFormList* list = OpenFormListOf(proxy.get(), written);
    proxy->SetFormList(list);
    if (!list) return false;
  }
  return true;
}

VFormList* VQzDatabase::FindFormById(sLONG key, VDBQzTableProxy** outTable) const {
  if (outTable) *outTable = nullptr;
  const VDatabaseServices& services = GetDatabaseServices();
  if (!services.countForms || !services.getFormAt) return nullptr;
  auto holds = [&](const VFormList* list) {
    if (!list) return false;
    for (sLONG i = 1, n = services.countForms(*list); i <= n; ++i) {
      sLONG id = 0;
      if (services.getFormAt(*list, i, &id, nullptr) && id == key) return true;
    }
    return false;
  };
  if (holds(fProjectFormList.get())) return fProjectFormList.get();
  for (sLONG n = NextTableNumber(0); n != 0; n = NextTableNumber(n)) {
    VDBQzTableProxy* table = GetTableProxy(n);
    if (VFormList* list = GetTableFormList(table); holds(list)) {
      if (outTable) *outTable = table;
      return list;
    }
  }
  return nullptr;
}

bool VQzDatabase::CheckGroupAccess1(sLONG, sLONG, sLONG, sLONG) const { return false; }

sLONG VQzDatabase::NextTableNumber(sLONG after) const {
  for (sLONG n = after + 1; n <= CountTableProxies(); ++n)
    if (GetTableProxy(n)) return n;
  return 0;
}

VDBQzTableProxy* VQzDatabase::GetTableProxy(sLONG) const { return nullptr; }

VVirtualStructure* VQzDatabase::GetVirtualStructure(sLONG) { return nullptr; }

VEnumManager_resource* VQzDatabase::GetEnumManager() {
  const VDatabaseServices& services = GetDatabaseServices();
  if (!fEnumManager && services.newEnumManager && services.deleteEnumManager)
    fEnumManager = Owned<VEnumManager_resource>(services.newEnumManager(*this), services.deleteEnumManager);
  return fEnumManager.get();
}

// --- the parameter resource -----------------------------------------------------------------------

bool VQzDatabase::CheckParameterResource(VParameterData& data) {
  if (HasParameterSignature(data)) return true;
  CPseudoResManager* resources = GetPseudoResourceManager();
  CPseudoResContainer* container = resources ? resources->GetMainContainer() : nullptr;
  VParameterData previous;
  if (!container || container->GetResource(kResType_Parameters, 1, previous) != 0) {
    ShowAlert(VString("PRQZ resource damaged and no previous version available!"), 0);
    return false;
  }
  if (!HasParameterSignature(previous)) {
    ShowAlert(VString("Both PRQZ resource and its previous version are damaged!"), 0);
    return false;
  }
  if (!AskConfirmation(0, VString("PRQZ resource damaged! Do you want to use its previous version?"))) return false;
  data = previous;
  if (&data == &fParameters) return SaveParameterResource();
  return true;
}

bool VQzDatabase::SaveParameterResource() {
  if (!HasParameterSignature(fParameters)) {
    ShowAlert(VString("PRQZ resource has been damaged in memory! Please quit as soon as possible."), 0);
    return false;
  }
  CPseudoResManager* resources = GetPseudoResourceManager();
  if (!resources) return false;
  VParameterData live;
  sWORD err = 0;
  // Unchanged, it stays as it is: the previous version is the one before the last change.
  if (resources->GetResource(kResType_Parameters, 0, live, &err) && live == fParameters) return true;
  if (err == 0 && resources->WriteResource(kResType_Parameters, 1, live.data(), live.size()) != 0) return false;
  return resources->WriteResource(kResType_Parameters, 0, fParameters.data(), fParameters.size()) == 0;
}

bool VQzDatabase::LockParameterResource(sLONG) {
  // Design locks are taken between the users of one structure, and the resource is read again in
  // case another user changed it. A local database has one user, whose every change goes through
  // SaveParameterResource: the lock is always granted and the copy in memory is the live one.
  ++fParameterLockCount;
  return true;
}

void VQzDatabase::UnlockParameterResource(bool save) {
  if (save) SaveParameterResource();
  if (fParameterLockCount > 0) --fParameterLockCount;
}

// --- native methods and named signals -------------------------------------------------------------

void VQzDatabase::RegisterNativeMethod(const VString& name, VNativeMethodHandler handler) {
  InstallNativeMethodFinder();
  if (!handler) {
    fNativeMethods.erase(Key(name));
    return;
  }
  NativeMethod& entry = fNativeMethods[Key(name)];
  entry.count = entry.handler == handler ? entry.count + 1 : 1;
  entry.handler = handler;
}

void VQzDatabase::UnregisterNativeMethod(const VString& name, VNativeMethodHandler handler) {
  auto it = fNativeMethods.find(Key(name));
  if (it == fNativeMethods.end() || it->second.handler != handler) return;
  if (--it->second.count <= 0) fNativeMethods.erase(it);
}

VNativeMethodHandler VQzDatabase::FindNativeMethod(const VString& name) const {
  auto it = fNativeMethods.find(Key(name));
  return it == fNativeMethods.end() ? nullptr : it->second.handler;
}

void VQzDatabase::CreateNamedSignal(const VString& name) { fNamedSignals.try_emplace(Key(name)); }

bool VQzDatabase::HasNamedSignal(const VString& name) const { return fNamedSignals.count(Key(name)) != 0; }

bool VQzDatabase::ConnectNamedSignal(const VString& name, NamedSignalHandler handler) {
  auto it = fNamedSignals.find(Key(name));
  if (it == fNamedSignals.end()) return false;
  it->second.push_back(std::move(handler));
  return true;
}

void VQzDatabase::PostNamedSignal(VValueBag* bag) {
  if (!bag) return;
  VString kind;
  bag->GetString(VString("kind"), kind);
  auto it = fNamedSignals.find(Key(kind));
  if (it == fNamedSignals.end()) return;
  VRefPtr<VValueBag> keep(bag);
  for (const auto& handler : it->second) handler(this, bag);
}

// --- standard folders -----------------------------------------------------------------------------

fs::path VQzDatabase::GetStructureFilePath() const { return fs::path(Utf8Path(GetStructureFile())); }
fs::path VQzDatabase::GetDataFilePath() const { return fs::path(Utf8Path(GetDataFile())); }

const IStandardFolderDatabase* VQzDatabase::GetOwningApplicationDatabase() const {
  VQzDatabase* app = const_cast<VQzDatabase*>(this)->GetApplicationDatabase();
  return app ? static_cast<const IStandardFolderDatabase*>(app) : this;
}

std::string VQzDatabase::GetName() const {
  VString name;
  GetName(name, false);
  return name.ToUTF8();
}

// --- program-wide state ---------------------------------------------------------------------------

VQzDatabase* VQzDatabase::GetCurrentDatabase() { return gCurrentDatabase; }
void VQzDatabase::SetCurrentDatabase(VQzDatabase* database) {
  gCurrentDatabase = database;
  SetStandardFolderHostDatabase(database);
}

VQzDatabase* GetDatabaseByName(const VString& name) {
  VQzDatabase* current = VQzDatabase::GetCurrentDatabase();
  if (name.IsEmpty()) return current;
  return current ? current->FindSubDatabase(name) : nullptr;
}
