#include "database/VQzDatabase.h"

#include "database/VDBQzTableProxy.h"

using namespace nexa;

namespace {
VQzDatabase* gCurrentDatabase = nullptr;

// The last component of a path, without its extension when asked.
VString FileName(const VString& path, bool withoutExtension) {
  std::u16string s = path.ToU16();
  size_t slash = s.find_last_of(u"/\\");
  if (slash != std::u16string::npos) s = s.substr(slash + 1);
  if (withoutExtension) {
    size_t dot = s.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0) s.resize(dot);
  }
  return VString(std::u16string_view(s));
}
}  // namespace

VQzDatabase::VQzDatabase(bool remote) : fRemote(remote) {}

VQzDatabase::~VQzDatabase() {
  if (gCurrentDatabase == this) gCurrentDatabase = nullptr;
}

void VQzDatabase::GetName(VString& out, bool) const { out = "unknown"; }

VFormList* VQzDatabase::GetTableFormList(const VDBQzTableProxy*) const { return nullptr; }

sLONG VQzDatabase::NextTableNumber(sLONG after) const {
  for (sLONG n = after + 1; n <= CountTableProxies(); ++n)
    if (GetTableProxy(n)) return n;
  return 0;
}

VDBQzTableProxy* VQzDatabase::GetTableProxy(sLONG) const { return nullptr; }

VQzDatabase* VQzDatabase::GetCurrentDatabase() { return gCurrentDatabase; }
void VQzDatabase::SetCurrentDatabase(VQzDatabase* database) { gCurrentDatabase = database; }

VQzDatabase* GetDatabaseByName(const VString& name) {
  return name.IsEmpty() ? VQzDatabase::GetCurrentDatabase() : nullptr;
}

// --- the host database ----------------------------------------------------------------------------

VQzDatabase_application_impl::VQzDatabase_application_impl(VDatabaseStartupParameters* parameters,
                                                           bool interpretedRequest, bool remote)
    : VQzDatabase(remote), fParameters(parameters), fInterpretedRequest(interpretedRequest) {
  if (!parameters) return;
  if (remote) {
    parameters->GetServerDatabaseName(fName);
    return;
  }
  // A structure inside a package folder "<name>.qzbase" takes the package's name.
  std::u16string path = parameters->fStructureFile.ToU16();
  size_t slash = path.find_last_of(u'/');
  if (slash != std::u16string::npos && slash > 0) {
    std::u16string folder = FileName(VString(std::u16string_view(path).substr(0, slash)), false).ToU16();
    const std::u16string suffix = u".qzbase";
    if (folder.size() > suffix.size() && folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) == 0) {
      fName = VString(std::u16string_view(folder).substr(0, folder.size() - suffix.size()));
      return;
    }
  }
  fName = FileName(parameters->fStructureFile, false);
}

VQzDatabase_application_impl::~VQzDatabase_application_impl() {
  fProxies.clear();
  fRemovedProxies.clear();
}

void VQzDatabase_application_impl::GetName(VString& out, bool withoutExtension) const {
  out = fName;
  if (!withoutExtension) return;
  for (const char* extension : {".QZB", ".QZC"})
    if (out.GetLength() > 4 && out.GetSubString(out.GetLength() - 3, 4).ToUTF8() == extension) out.Truncate(out.GetLength() - 4);
}

VFormList* VQzDatabase_application_impl::GetTableFormList(const VDBQzTableProxy* table) const {
  return table ? table->GetFormList() : nullptr;
}

VDBQzTableProxy* VQzDatabase_application_impl::GetTableProxy(sLONG number) const {
  if (number < 1 || number > sLONG(fProxies.size())) return nullptr;
  return fProxies[size_t(number - 1)].get();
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
    fRemovedProxies.push_back(std::move(proxy));  // the slot stays, empty
    return;
  }
}

void VQzDatabase_application_impl::CollectTableStamps(std::vector<sLONG>& out) const {
  out.clear();
  for (const auto& proxy : fProxies) out.push_back(proxy ? proxy->GetStructureStamp() : 0);
}
