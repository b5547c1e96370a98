#include "sql/SQLServerControl.h"

#include <arpa/inet.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "app/base/taskuser.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VVirtualStructure.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLListener.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "security/VSecurityManager.h"
#include "sql/SQLAdministrator.h"
#include "sql/SQLOverHTTP.h"
#include "sql/SQLServerSettings.h"

using nexa::VRefPtr;
using nexa::VString;

namespace {

std::mutex gMutex;
VQzDatabase* gHost = nullptr;
std::unique_ptr<nexa::VSQLListener> gListener;

std::string AddressText(nexa::sLONG address) {
  if (address == -1) return std::string();
  in_addr a{};
  a.s_addr = htonl(nexa::uLONG(address));
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

bool CheckAdministrator(const VString& hash, const VString& user, const VString& password, nexa::sLONG& outUser) {
  outUser = 2;  // the administrator
  return user == VString(kSQLAdministratorName) && !password.IsEmpty() && CheckSQLPasswordHash(password, hash);
}

VQzDatabase* Host() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gHost;
}

VDBLanguageContext* CurrentLanguageContext() {
  taskuser* record = GetCurrentTaskUser();
  return record ? record->GetLanguageContext() : nullptr;
}

constexpr nexa::sLONG kOnSQLAuthenticationMethod = 12;

// onSqlAuthentication runs in the web process that received the login.
bool RunAuthenticationMethod(VQzDatabase* host, const VString& user, const VString& password, const VString& address,
                             bool& outAccepted, nexa::sLONG& outUser) {
  VDBLanguageContext* context = CurrentLanguageContext();
  if (!context) return false;
  ValueCell cells[4]{};
  cells[0].type = VT_UNDEFINED;
  const VString* texts[3] = {&user, &password, &address};
  for (int i = 0; i < 3; ++i) {
    cells[i + 1].type = VT_UNDEFINED;
    StringToTextCell(*texts[i], &cells[i + 1]);
  }
  const nexa::sWORD err = host->RunDatabaseMethod(context, kOnSQLAuthenticationMethod, 3, cells);
  outAccepted = false;
  if (!err && cells[0].type != VT_UNDEFINED) ValueCellToBoolean(&cells[0], &outAccepted, false);
  for (ValueCell& cell : cells) ClearValueCell(&cell);
  VSecurityManager* security = host->GetSecurityManager();
  outUser = security ? security->GetCurrentUserID() : 0;
  return err == 0;
}

// Tables and fields by the names the structure shows.
VSyncNames NamesOf(VQzDatabase* host) {
  VSyncNames names;
  names.findTable = [host](const VString& name) -> nexa::sLONG {
    VVirtualStructure* structure = GetDatabaseVirtualStructure(host, 0);
    for (nexa::sLONG n = 1; structure && n <= host->CountTableProxies(); ++n) {
      VString title;
      if (VDBQzTableProxy* table = host->GetTableProxy(n)) structure->GetTableName(table, title);
      if (!title.IsEmpty() && title.EqualToString(name)) return n;
    }
    return 0;
  };
  names.hasTable = [host](nexa::sLONG table) { return host->GetTableProxy(table) != nullptr; };
  names.findField = [host](nexa::sLONG number, const VString& name) -> nexa::sLONG {
    VVirtualStructure* structure = GetDatabaseVirtualStructure(host, 0);
    VDBQzTableProxy* table = host->GetTableProxy(number);
    for (nexa::sLONG field = 1; structure && table && field <= table->CountSlots(); ++field) {
      VString title;
      structure->GetFieldName(table, field, title);
      if (!title.IsEmpty() && title.EqualToString(name)) return field;
    }
    return 0;
  };
  return names;
}

}  // namespace

bool CheckApplicationSQLUser(const VString& user, const VString& password, nexa::sLONG& outUser) {
  VQzDatabase* host = Host();
  return host && CheckAdministrator(GetSQLAdministratorHash(host->GetPreferences()), user, password, outUser);
}

bool AnswerApplicationSQLAuthentication(ISQLHTTPExchange* exchange) {
  VQzDatabase* host = Host();
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  VSQLHTTPLogin login;
  login.server = server.Get();
  login.checkUser = CheckApplicationSQLUser;
  if (host && host->HasDatabaseMethod(kOnSQLAuthenticationMethod)) {
    login.runMethod = [host](const VString& user, const VString& password, const VString& address,
                             nexa::CDBQzBaseContext*, bool& accepted, nexa::sLONG& id) {
      return RunAuthenticationMethod(host, user, password, address, accepted, id);
    };
    login.newContext = [host](VRefPtr<nexa::CDBQzContext>& engine, VRefPtr<nexa::CDBQzBaseContext>& base) {
      if (!host->GetEngineDatabase()) return;
      engine = nexa::CDBQzManager::RetainManager()->NewContext();
      if (engine) base = engine->RetainBaseContext(host->GetEngineDatabase());
    };
  }
  return AnswerSQLAuthentication(exchange, login);
}

bool AnswerApplicationSyncRequest(ISQLHTTPExchange* exchange) {
  VQzDatabase* host = Host();
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  VSQLHTTPSync sync;
  sync.server = server.Get();
  if (host) sync.names = NamesOf(host);
  // Schemas and their groups come with the users and groups: until then, with passwords on,
  // only the designer and the administrator, who have every access, pass.
  sync.mayAccess = [host](nexa::sLONG, bool) {
    VSecurityManager* security = host ? host->GetSecurityManager() : nullptr;
    if (!security) return false;
    if (security->IsPasswordSystemOff()) return true;
    const nexa::sLONG user = security->GetCurrentUserID();
    return user == 1 || user == 2;
  };
  return AnswerSyncRequest(exchange, sync);
}

void InstallSQLComponent() {
  if (!nexa::VSQLServer::RetainComponent()) {
    auto server = VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
    nexa::VSQLServer::RegisterComponent(server.Get());
  }
}

void OpenApplicationSQL(VQzDatabase* host) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gHost = host;
  }
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  if (!server || !host) return;
  ApplySQLServerSettings(server.Get(), host->GetPreferences());
  if (server->GetLaunchAtStartup()) StartApplicationSQLServer();
}

void CloseApplicationSQL() {
  StopApplicationSQLServer();
  std::lock_guard<std::mutex> lock(gMutex);
  gHost = nullptr;
}

nexa::VError StartApplicationSQLServer() {
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  std::lock_guard<std::mutex> lock(gMutex);
  if (!server || !gHost || !gHost->GetEngineDatabase()) return nexa::MakeSQLSError(nexa::kSQLSErr_NoSQLServer);
  if (gListener && gListener->IsRunning()) return nexa::MakeSQLSError(nexa::kSQLSErr_ServerRunning);
  ApplySQLServerSettings(server.Get(), gHost->GetPreferences());
  nexa::VSQLListener::Settings settings;
  settings.address = AddressText(server->GetAddress());
  settings.port = server->GetPort();
  settings.tls = server->GetEncryption();
  const std::filesystem::path resources = gHost->GetResourcesFolder();
  settings.certificateFile = (resources / "cert.pem").string();
  settings.keyFile = (resources / "key.pem").string();
  // The listener's threads read only this copy of the digest.
  const VString hash = GetSQLAdministratorHash(gHost->GetPreferences());
  gListener = std::make_unique<nexa::VSQLListener>(
      server.Get(), gHost->GetEngineDatabase(), [hash](const VString& user, const VString& password, nexa::sLONG& id) {
        return CheckAdministrator(hash, user, password, id);
      });
  VString message;
  const nexa::VError err = gListener->Start(settings, message);
  if (err != nexa::VE_OK) gListener.reset();
  return err;
}

nexa::VError StopApplicationSQLServer() {
  std::unique_ptr<nexa::VSQLListener> listener;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    listener = std::move(gListener);
  }
  if (!listener) return nexa::MakeSQLSError(nexa::kSQLSErr_ServerRunning);
  listener->Stop();
  return nexa::VE_OK;
}

bool IsApplicationSQLServerRunning() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gListener && gListener->IsRunning();
}

nexa::sLONG GetApplicationSQLServerPort() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gListener && gListener->IsRunning() ? gListener->GetPort() : 0;
}
