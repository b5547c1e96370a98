// The host database: construction, the close sequence, names and files, tables, triggers and
// database methods, recently used tables.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/base/VQzLocalizationManager.h"
#include "database/OpenHostDatabase.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "database/VBQzTriggerManager.h"
#include "design/VCodeDescriptor.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/storex/CDBQzBase.h"
#include "language/values/ValueCell.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzPictureManager.h"
#include "resources/VStyleSheetManager_resource.h"
#include "runtime/StandardFolder.h"
#include "security/VSecurityManager.h"

using namespace nexa;
namespace fs = std::filesystem;

VQzDatabase_application_impl::VQzDatabase_application_impl(VDatabaseStartupParameters* parameters,
                                                           bool interpretedRequest, bool remote)
    : VQzDatabase(remote), fStartupParameters(parameters), fInterpretedRequest(interpretedRequest) {
  if (!parameters) return;
  if (remote) {
    parameters->GetServerDatabaseName(fName);
    return;
  }
  fStructureFile = parameters->fStructureFile;
  // A structure inside a package folder "<name>.qzbase" takes the package's name.
  fs::path path(fStructureFile.ToUTF8());
  std::string folder = path.parent_path().filename().string();
  const std::string suffix = ".qzbase";
  if (folder.size() > suffix.size() && folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) == 0)
    fName = VString(folder.substr(0, folder.size() - suffix.size()).c_str());
  else
    fName = VString(path.filename().string().c_str());
}

// The close sequence: what depends on the engine goes before the engine, which closes the files.
VQzDatabase_application_impl::~VQzDatabase_application_impl() {
  RemoveTriggerManager(*this);
  fDatabaseSettings = nullptr;
  fUserSettings = nullptr;
  fPreferences = nullptr;
  fUserPreferences = nullptr;
  fMenuList.reset();
  ReleaseVirtualStructures();
  fEnumManager.reset();
  fSubDatabases.clear();
  fProjectFormList.reset();
  fMethodList.reset();
  nexa::CDBQzBase::NoteResourceChange();
  fProxies.clear();
  fRemovedProxies.clear();
  // The language root goes before the engine and the files it may still reach.
  fRegisteredMethods.clear();
  fLanguageRoot = nullptr;
  fCompiledCodeDatabase.reset();
  if (GetCurrentParameterResource() == &fParameters) SetCurrentParameterResource(nullptr);
  fParameters.clear();
  fSecurity = nullptr;
  fStyleSheets.reset();
  fTips.reset();
  fFilters.reset();
  if (fResourceManager) fResourceManager->CloseAll(true);
  fResourceChain = nullptr;
  fStartupParameters = nullptr;
  // An engine database given by SetEngineDatabase stays its owner's.
  if (fEngine && fOwnsEngine) {
    fEngine->Flush();
    fEngine->Close();
  }
  fEngine = nullptr;
}

void VQzDatabase_application_impl::GetName(VString& out, bool withoutExtension) const {
  out = fName;
  if (!withoutExtension) return;
  for (const char* extension : {".QZB", ".QZC"})
    if (out.GetLength() > 4 && out.GetSubString(out.GetLength() - 3, 4).ToUTF8() == extension)
      out.Truncate(out.GetLength() - 4);
}

sLONG VQzDatabase_application_impl::SetTimeoutSeconds(sLONG seconds) {
  fTimeoutSeconds = std::max<sLONG>(seconds, 60);
  return fTimeoutSeconds;
}

void VQzDatabase_application_impl::GetOpeningTime(VTime& outTime, VDuration* outElapsed) const {
  outTime = fOpeningTime;
  if (!outElapsed) return;
  if (!fOpeningTimeSet) {
    *outElapsed = VDuration();
    return;
  }
  VTime now;
  VTime::Now(now);
  *outElapsed = now - fOpeningTime;
}

// The structure settings (resource 'DBSt', under the program's default settings), and the user's
// settings file on top when the structure allows them.
bool VQzDatabase_application_impl::CreatePreferences() {
  VRefPtr<VPreferences> defaults;
  fs::path defaultsFile = GetStandardFolder(34, false, this) / "default.QzSettings";
  if (std::ifstream in(defaultsFile, std::ios::binary); in) {
    std::stringstream text;
    text << in.rdbuf();
    defaults = VRefPtr<VPreferences>::Adopt(new VPreferences);
    defaults->LoadFromXML(VString(text.str().c_str()));
  }
  // The user's program settings come over the program's defaults, under the structure's.
  if (std::string program = GetProgramSettingsPath(false); !program.empty()) {
    if (std::ifstream in(program, std::ios::binary); in) {
      std::stringstream text;
      text << in.rdbuf();
      auto user = VRefPtr<VPreferences>::Adopt(new VPreferences(nullptr, defaults.Get()));
      if (user->LoadFromXML(VString(text.str().c_str())) == VE_OK) defaults = user;
    }
  }
  auto settings = VRefPtr<VPreferences>::Adopt(new VPreferences(nullptr, defaults.Get()));
  std::vector<uBYTE> data;
  if (fResourceManager && fResourceManager->GetResource(kResType_Settings, 0, data) && !data.empty())
    settings->LoadFromXML(VString(std::string(data.begin(), data.end()).c_str()));
  fDatabaseSettings = settings;
  fPreferences = settings;
  if (settings->GetBooleanPref("general", "allow_user_settings", false)) {
    fs::path folder = GetStandardFolder(42, true, this);
    auto user = VRefPtr<VPreferences>::Adopt(new VPreferences(nullptr, settings.Get()));
    if (std::ifstream in(folder / "settings.QzSettings", std::ios::binary); in) {
      std::stringstream text;
      text << in.rdbuf();
      user->LoadFromXML(VString(text.str().c_str()));
    }
    fUserSettings = user;
    fPreferences = user;
  }
  fUnicodeMode = fPreferences->GetBooleanPref("database/misc", "unicode_mode", true);
  fExecuteHostDatabaseEvent = fPreferences->GetBooleanPref("general", "execute_host_database_event", false);
  return fPreferences != nullptr;
}

void VQzDatabase_application_impl::RememberDataFilePath() {
  std::string path = fDataFile.ToUTF8();
  // A data file inside the structure's folder is recorded relative to it ("\\Data\\X.QZD"), as
  // the lookup reads it back: the folder can move (a built application does) and still find it.
  const std::string folder = std::filesystem::path(fStructureFile.ToUTF8()).parent_path().string() + "/";
  if (folder.size() > 1 && path.compare(0, folder.size(), folder) == 0) {
    path = "\\" + path.substr(folder.size());
    for (char& c : path)
      if (c == '/') c = '\\';
  }
  VRefPtr<DBQzBag> info = RetainStructureInfoBag();
  VString old;
  info->GetString("data_file_path", old);
  if (old.ToUTF8() == path || !fStructureWritable) return;
  info->SetString("data_file_path", VString(path.c_str()));
  StoreStructureInfoBag(*info);
}

// --- tables ---------------------------------------------------------------------------------------

bool VQzDatabase_application_impl::CheckGroupAccess1(sLONG, sLONG, sLONG group, sLONG) const {
  return fSecurity && fSecurity->CheckUserAccess(group);
}

VDBQzTableProxy* VQzDatabase_application_impl::GetTableProxy(sLONG number) const {
  if (number < 1 || number > sLONG(fProxies.size())) return nullptr;
  return fProxies[size_t(number - 1)].get();
}

VVirtualStructure* VQzDatabase_application_impl::GetVirtualStructure(sLONG index) {
  if (index != 0 && index != 1) return nullptr;
  Owned<VVirtualStructure>& slot = fVirtualStructures[index];
  const VDatabaseServices& services = GetDatabaseServices();
  if (!slot && services.newVirtualStructure && services.deleteVirtualStructure)
    slot = Owned<VVirtualStructure>(services.newVirtualStructure(*this), services.deleteVirtualStructure);
  return slot.get();
}

void VQzDatabase_application_impl::ReleaseVirtualStructures() {
  for (Owned<VVirtualStructure>& slot : fVirtualStructures) slot.reset();
}

void VQzDatabase_application_impl::LinkProxies() {
  for (auto& proxy : fProxies)
    if (proxy) proxy->LinkSubtableProxies(this);
}

bool VQzDatabase_application_impl::SetEngineDatabase(CDBQzBase* engine) {
  fProxies.clear();
  fEngine.Set(engine);
  if (!engine) return true;
  fStructureStamp = engine->GetStructureStamp();
  for (sLONG n = 1; n <= engine->CountTables(); ++n) {
    VRefPtr<CDBQzTable> table = engine->RetainTable(n);
    fProxies.emplace_back(table ? new VDBQzTableProxy(table.Get()) : nullptr);
  }
  bool linked = true;
  for (auto& proxy : fProxies)
    if (proxy && !proxy->LinkSubtableProxies(this)) linked = false;
  return linked;
}

sLONG VQzDatabase_application_impl::SyncTableProxies(bool force) {
  if (!fEngine) return 0;
  sLONG count = 0;
  for (auto& proxy : fProxies)
    if (proxy) proxy->SyncWithEngine(force, nullptr, &count);
  for (sLONG n = sLONG(fProxies.size()) + 1; n <= fEngine->CountTables(); ++n) {
    VRefPtr<CDBQzTable> table = fEngine->RetainTable(n);
    fProxies.emplace_back(table ? new VDBQzTableProxy(table.Get()) : nullptr);
    if (fProxies.back()) fProxies.back()->LinkSubtableProxies(this);
  }
  fStructureStamp = fEngine->GetStructureStamp();
  return count;
}

void VQzDatabase_application_impl::HandleTableDeleted(const DBQzUUID& uuid) {
  for (auto& proxy : fProxies) {
    if (!proxy || !proxy->MarkDeletedIfUUID(uuid)) continue;
    ForgetRecentTable(proxy->GetTableNumber());
    fRemovedProxies.push_back(std::move(proxy));  // the slot stays, empty
    return;
  }
}

void VQzDatabase_application_impl::CollectTableStamps(std::vector<sLONG>& out) const {
  out.clear();
  for (const auto& proxy : fProxies) out.push_back(proxy ? proxy->GetStructureStamp() : 0);
}

// --- triggers and database methods ----------------------------------------------------------------

sLONG VQzDatabase_application_impl::GetTriggerMethodId(const VDBQzTableProxy* table) const {
  if (!table || table->GetParent()) return 0;
  return GetParameterEntryLong(fParameters, table->GetTableNumber(), kEntryTriggerMethod);
}

bool VQzDatabase_application_impl::SetTriggerMethodId(const VDBQzTableProxy* table, sLONG id) {
  if (!table || table->GetTableNumber() > GetParameterTableCount(fParameters)) return false;
  if (!LockParameterResource(0)) return false;
  SetParameterEntryLong(fParameters, table->GetTableNumber(), kEntryTriggerMethod, id);
  UnlockParameterResource(true);
  return true;
}

bool VQzDatabase_application_impl::IsTriggerActive(const VDBQzTableProxy* table, sLONG event) const {
  if (!table || event < 1 || event > 4) return false;
  return table->HasTrigger(int(event - 1)) && GetTriggerMethodId(table) != 0;
}

namespace {

// A trigger is in no method list: it is named by its method path, so that its errors, Error method
// and Current method name say which one ran.
class VRunningTriggerDesc : public VTriggerMethodDesc {
 public:
  VRunningTriggerDesc(VQzDatabase* database, const VDBQzTableProxy& table, sLONG identifier)
      : VTriggerMethodDesc(database, table.GetTableNumber(), identifier) {
    VString name;
    GetTableName(&table, name);
    fName = VString("[trigger]/");
    fName.AppendString(name);
  }
  void GetName(VString& out, sLONG) const override { out = fName; }

 private:
  VString fName;
};

}  // namespace

sWORD VQzDatabase_application_impl::RunTrigger(VDBLanguageContext* context, const VDBQzTableProxy* table, sLONG event,
                                               sLONG count, ValueCell* arguments) {
  if (!IsTriggerActive(table, event)) return 0;
  VDBLanguageContext* target = context ? context->FindContextForDatabase(this) : nullptr;
  if (!target) return 0;
  auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(new VRunningTriggerDesc(this, *table, GetTriggerMethodId(table)));
  return RunMethod(target, nullptr, nullptr, 0, 0, count, arguments, descriptor.Get());
}

bool VQzDatabase_application_impl::DeleteTriggerMethod(const VDBQzTableProxy* table, sLONG* outID) {
  if (outID) *outID = 0;
  sLONG id = GetTriggerMethodId(table);
  if (id == 0 || !LockParameterResource(1)) return false;
  bool deleted = DeleteMethodResources(id);
  if (deleted) SetParameterEntryLong(fParameters, table->GetTableNumber(), kEntryTriggerMethod, 0);
  UnlockParameterResource(deleted);
  IncrementSourceCodeStamp();
  if (deleted && outID) *outID = id;
  return deleted;
}

namespace {

std::vector<uBYTE> MethodIdsBytes(const std::vector<sLONG>& ids) {
  std::vector<uBYTE> bytes;
  for (sLONG id : ids)
    for (int i = 0; i < 4; ++i) bytes.push_back(uBYTE(uLONG(id) >> (8 * i)));
  return bytes;
}

}  // namespace

bool VQzDatabase_application_impl::SetDatabaseMethodId(sLONG kind, sLONG id) {
  if (kind < 1 || kind > kDatabaseMethod_Count || !LoadDatabaseMethodIds()) return false;
  // A kind beyond the stored list grows it: the list is as long as its highest kind.
  if (fDatabaseMethods.size() < size_t(kind)) fDatabaseMethods.resize(size_t(kind), 0);
  fDatabaseMethods[size_t(kind - 1)] = id;
  std::vector<uBYTE> bytes = MethodIdsBytes(fDatabaseMethods);
  if (!fResourceManager || fResourceManager->WriteResource(kResType_DatabaseMethods, 0, bytes.data(), bytes.size()) != 0)
    return false;
  IncrementSourceCodeStamp();
  return true;
}

bool VQzDatabase_application_impl::DeleteDatabaseMethod(sLONG kind, sLONG* outID) {
  if (outID) *outID = 0;
  if (kind < 1 || kind > kDatabaseMethod_Count || !LoadDatabaseMethodIds()) return false;
  sLONG id = GetDatabaseMethod(kind);
  if (outID) *outID = id;
  if (id == 0 || !DeleteMethodResources(id)) return false;
  fDatabaseMethods[size_t(kind - 1)] = 0;
  std::vector<uBYTE> bytes = MethodIdsBytes(fDatabaseMethods);
  if (fResourceManager) fResourceManager->WriteResource(kResType_DatabaseMethods, 0, bytes.data(), bytes.size());
  IncrementSourceCodeStamp();
  return true;
}

sLONG VQzDatabase_application_impl::GetOrCreateDatabaseMethod(sLONG kind) {
  if (kind < 1 || kind > kDatabaseMethod_Count || !LoadDatabaseMethodIds()) return 0;
  return GetDatabaseMethod(kind);  // this program makes no database method
}

void VQzDatabase_application_impl::SendHostDatabaseEvent(VDBLanguageContext* context, sLONG event) {
  if (!fExecuteHostDatabaseEvent) return;
  // Cell 0 receives the result, cell 1 holds the event code.
  ValueCell cells[2] = {};
  cells[0].type = VT_UNDEFINED;
  cells[1].type = VT_LONGINT;
  cells[1].u.longint = event;
  for (const auto& component : fSubDatabases)
    component->RunDatabaseMethod(context, kDatabaseMethod_OnHostDatabaseEvent, 1, cells);
  ClearValueCell(&cells[0]);
  ClearValueCell(&cells[1]);
}

// --- recently used tables -------------------------------------------------------------------------

void VQzDatabase_application_impl::TouchRecentTable(sLONG table) {
  if (table == 0) return;
  auto it = std::find(fRecentTables.begin(), fRecentTables.end(), table);
  if (it != fRecentTables.end())
    fRecentTables.erase(it);
  else if (fRecentTables.size() > 15)
    fRecentTables.pop_back();
  fRecentTables.insert(fRecentTables.begin(), table);
}

void VQzDatabase_application_impl::ForgetRecentTable(sLONG table) {
  auto it = std::find(fRecentTables.begin(), fRecentTables.end(), table);
  if (table == 0 || it == fRecentTables.end()) return;
  fRecentTables.erase(it);
  for (sLONG& n : fRecentTables)
    if (n > table) --n;
}

sLONG VQzDatabase_application_impl::GetRecentTable(sLONG n) const {
  size_t index = n <= 1 ? 0 : size_t(n - 1);
  return index < fRecentTables.size() ? fRecentTables[index] : 0;
}

void VQzDatabase_application_impl::SaveRecentTables(sLONG user) {
  if (fRecentTables.empty() || !fResourceManager || fNoServerFlush) return;
  std::vector<uBYTE> count = MethodIdsBytes({sLONG(fRecentTables.size())});
  std::vector<uBYTE> tables = MethodIdsBytes(fRecentTables);
  fResourceManager->WriteResource(kResType_RecentTableCount, -user, count.data(), count.size());
  fResourceManager->WriteResource(kResType_RecentTables, -user, tables.data(), tables.size());
}
