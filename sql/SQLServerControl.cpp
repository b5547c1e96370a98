#include "sql/SQLServerControl.h"

#include <arpa/inet.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

#include "app/base/taskuser.h"
#include "database/VCooperativeExecutor.h"
#include "database/VCooperativeMessage.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VVirtualStructure.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/SQLTokenizer.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/components/sqls/VSQLStatement.h"
#include "platform/components/sqls/VSQLListener.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzBag.h"
#include "platform/storex/DBQzBagXML.h"
#include "platform/fundus/VFileSafety.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VMessage.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTextJoin.h"
#include "security/VSecurityManager.h"
#include "sql/SQLAdministrator.h"
#include "sql/SQLOverHTTP.h"
#include "sql/SQLServerSettings.h"
#include "sql/VComponentBridgeSQL.h"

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

// The Administrator's account as the listener's threads read it: copied once, at the start.
struct SQLAdministratorAccount {
  std::optional<nexa::VPasswordVerifier> verifier;  // what a proof is checked against
  VString hash;                                     // a setting of the older form: a password only
  bool Exists() const { return verifier || !hash.IsEmpty(); }
};

bool CheckAdministrator(const SQLAdministratorAccount& account, const VString& user, const VString& password,
                        nexa::sLONG& outUser) {
  outUser = 2;  // the administrator
  if (user != VString(kSQLAdministratorName) || password.IsEmpty()) return false;
  return account.verifier ? account.verifier->CheckPassword(password.ToUTF8()) : CheckSQLPasswordHash(password, account.hash);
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

// An outside client's login at the SQL server: the application's authentication method decides
// when there is one, run in the language process that serves the connection (its answer false is
// 'brdg' 1109; the session's user is the one it leaves current); else the Administrator of the
// settings, then the structure's users with their passwords.
nexa::VError CheckOutsideSQLLogin(VQzDatabase* host, const SQLAdministratorAccount& administrator, const VString& user,
                                  const VString& password, const VString& address, nexa::CDBQzBaseContext* context,
                                  nexa::sLONG& outUser) {
  outUser = 0;
  VComponentBridgeSQL& bridge = VComponentBridgeSQL::Get();
  if (host && context && host->HasDatabaseMethod(kOnSQLAuthenticationMethod)) {
    const std::vector<const nexa::VValue*> parameters{&user, &password, &address};
    nexa::VError err = nexa::VE_OK;
    nexa::sLONG current = 0;
    bridge.ExecuteDatabaseMethod(VString(), context, kOnSQLAuthenticationMethod, nexa::VK_BOOLEAN, &parameters,
                                 VString(), VString(), 0, err, &current);
    // That process ran before the session had a user: the next one serves the session as its user.
    bridge.EndCooperativeTask(context);
    if (err == nexa::VE_OK) outUser = current;
    return err;
  }
  if (CheckAdministrator(administrator, user, password, outUser)) return nexa::VE_OK;
  outUser = 0;
  if (user == VString(kSQLAdministratorName) && administrator.Exists()) return MakeBridgeError(kBridgeErr_UnknownUser);
  return bridge.CheckUser(user, password, outUser);
}

// What a SCRAM login proves against: the Administrator's verifier, else the structure's user's,
// looked up in the main task; none for a user without a password, who never logs in from outside.
nexa::VSQLListener::LoginVerifier FindOutsideSQLVerifier(VQzDatabase* host, const SQLAdministratorAccount& administrator,
                                                         const VString& user) {
  nexa::VSQLListener::LoginVerifier found;
  if (host && host->HasDatabaseMethod(kOnSQLAuthenticationMethod)) {
    found.methodDecides = true;
    return found;
  }
  if (user == VString(kSQLAdministratorName) && administrator.Exists()) {
    // A setting of the older form has no verifier: no proof passes, the password over TLS does.
    found.verifier = administrator.verifier;
    found.userID = administrator.verifier ? 2 : 0;
    return found;
  }
  VSecurityManager* security = host ? host->GetSecurityManager() : nullptr;
  if (!security || user.IsEmpty()) return found;
  RunFunctionInMainTask([&] {
    found.userID = security->GetUserIDByName(user);
    if (found.userID != 0) found.verifier = security->GetPasswordVerifier(found.userID);
  });
  if (!found.verifier) found.userID = 0;
  return found;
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

bool KeepsStamps(VQzDatabase* host, nexa::sLONG table) {
  nexa::CDBQzBase* base = host ? host->GetEngineDatabase() : nullptr;
  VRefPtr<nexa::CDBQzTable> engineTable = base ? base->RetainTable(table) : nullptr;
  return engineTable && engineTable->KeepsRecordStamps();
}

// One REPLICATE of the table's changes since the stamp, on a session and an engine context of
// its own. The names in the text are the engine's, quoted; the stamp is bound.
VRefPtr<nexa::VSQLResult> ReadChanges(VQzDatabase* host, nexa::sLONG table, const std::vector<nexa::sLONG>& fields,
                                      nexa::sLONG8 stamp, nexa::sLONG8 skip, nexa::sLONG8 top) {
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  nexa::CDBQzBase* base = host ? host->GetEngineDatabase() : nullptr;
  VRefPtr<nexa::CDBQzTable> engineTable = base ? base->RetainTable(table) : nullptr;
  if (!server || !engineTable || !engineTable->KeepsRecordStamps()) return nullptr;
  std::string text = nexa::JoinText({"REPLICATE ", nexa::kSQLReplicateAction, ", ", nexa::kSQLReplicateStamp, ", ",
                                     nexa::kSQLReplicateRecord});
  for (const nexa::sLONG field : fields) {
    VRefPtr<nexa::CDBQzField> f = engineTable->RetainField(field);
    if (!f) return nullptr;
    text += ", " + nexa::QuoteSQLIdentifier(f->GetName());
  }
  text += " FROM " + nexa::QuoteSQLIdentifier(engineTable->GetName()) + " FOR STAMP :stamp";
  if (top >= 0 || skip >= 0) text += " LIMIT " + std::to_string(top >= 0 ? top : -1);
  if (skip >= 0) text += " OFFSET " + std::to_string(skip);
  VRefPtr<nexa::CDBQzContext> engine = nexa::CDBQzManager::RetainManager()->NewContext();
  VRefPtr<nexa::CDBQzBaseContext> context = engine ? engine->RetainBaseContext(base) : nullptr;
  nexa::sLONG8 session = -1;
  if (!context || server->CreateSession(context.Get(), 0, session) != nexa::VE_OK) return nullptr;
  VString message;
  nexa::sLONG count = 0, start = -1, end = -1;
  nexa::sLONG8 rows = 0, columns = 0;
  const nexa::VLong8 from(stamp);
  VRefPtr<nexa::VSQLResult> result;
  if (server->ParseText(session, VString(std::string_view(text)), count, message, start, end) == nexa::VE_OK &&
      count == 1 && server->ExecuteStatement(session, 0, {&from}, rows, columns, message) == nexa::VE_OK)
    result = server->RetainResult(session);
  server->CloseSession(session);
  return result;
}

std::string TableDefinitionXML(VQzDatabase* host, nexa::sLONG table, const VString& root) {
  nexa::CDBQzBase* base = host ? host->GetEngineDatabase() : nullptr;
  VRefPtr<nexa::CDBQzTable> engineTable = base ? base->RetainTable(table) : nullptr;
  VVirtualStructure* structure = GetDatabaseVirtualStructure(host, 0);
  VDBQzTableProxy* proxy = host ? host->GetTableProxy(table) : nullptr;
  if (!engineTable) return std::string();
  VRefPtr<nexa::DBQzBag> bag = nexa::DBQzBag::New();
  for (nexa::sLONG number = 1; number <= engineTable->CountFields(); ++number) {
    VRefPtr<nexa::CDBQzField> field = engineTable->RetainField(number);
    if (!field) continue;
    nexa::DBQzBag* element = bag->AddElement("field");
    element->SetLong("id", number);
    element->SetLong("type", nexa::sLONG(field->GetKind()));
    VString title;
    if (structure && proxy) structure->GetFieldName(proxy, number, title);
    element->SetBool("visible", !title.IsEmpty());
    if (!title.IsEmpty()) element->SetString("name", title);
  }
  // The root element is the table's name as the client wrote it, made a name XML takes.
  std::string name;
  for (const char c : root.ToUTF8()) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name.insert(0, "_");
  return nexa::WriteBagToXML(*bag, name);
}

}  // namespace

bool CheckApplicationSQLUser(const VString& user, const VString& password, nexa::sLONG& outUser) {
  return VComponentBridgeSQL::Get().CheckUser(user, password, outUser) == nexa::VE_OK;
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

nexa::sLONG CurrentApplicationUser() {
  VQzDatabase* host = Host();
  VSecurityManager* security = host ? host->GetSecurityManager() : nullptr;
  return security ? security->GetCurrentUserID() : 0;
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
  sync.keepsStamps = [host](nexa::sLONG table) { return KeepsStamps(host, table); };
  sync.catalog = [host]() {
    std::vector<VSyncTable> tables;
    nexa::CDBQzBase* base = host ? host->GetEngineDatabase() : nullptr;
    for (nexa::sLONG n = 1; base && n <= base->CountTables(); ++n) {
      if (!KeepsStamps(host, n)) continue;
      VRefPtr<nexa::VSQLResult> result = ReadChanges(host, n, {}, 1, -1, 0);
      VSyncTable table;
      table.table = n;
      VVirtualStructure* structure = GetDatabaseVirtualStructure(host, 0);
      VDBQzTableProxy* proxy = host->GetTableProxy(n);
      if (structure && proxy) structure->GetTableName(proxy, table.name);
      if (table.name.IsEmpty()) table.name = base->RetainTable(n)->GetName();
      table.latest = result ? result->GetLatestStamp() : 0;
      tables.push_back(table);
    }
    return tables;
  };
  sync.definition = [host](nexa::sLONG table, const VString& root) { return TableDefinitionXML(host, table, root); };
  sync.replicate = [host](const VSyncRequestParameters& request, std::string& body, std::string& message) {
    VRefPtr<nexa::VSQLResult> result =
        ReadChanges(host, request.table, request.fields, request.stamp, request.skip, request.top);
    if (!result) {
      message = "Failed to replicate table.";
      return false;
    }
    body = nexa::ReplicationAnswerJSON(*result);
    return true;
  };
  return AnswerSyncRequest(exchange, sync);
}

void InstallSQLComponent() {
  if (!nexa::VSQLServer::RetainComponent()) {
    auto server = VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
    server->SetApplication(&VComponentBridgeSQL::Get());
    nexa::VSQLServer::RegisterComponent(server.Get());
  }
}

void OpenApplicationSQL(VQzDatabase* host) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gHost = host;
  }
  VComponentBridgeSQL::Get().SetHost(host);
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  if (!server || !host) return;
  ApplySQLServerSettings(server.Get(), host->GetPreferences());
  if (server->GetLaunchAtStartup()) StartApplicationSQLServer();
}

void CloseApplicationSQL() {
  StopApplicationSQLServer();
  VComponentBridgeSQL::Get().Stop();
  VComponentBridgeSQL::Get().SetHost(nullptr);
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
  if (settings.tls)
    if (const std::string problem = nexa::DescribeUnsafeSecretFile(settings.keyFile); !problem.empty())
      std::cerr << "qzdeskrun: warning: the SQL server's " << settings.keyFile << " " << problem << ": chmod 600 it\n";
  // The listener's threads read only this copy of the Administrator's account.
  SQLAdministratorAccount administrator;
  administrator.verifier = GetSQLAdministratorVerifier(gHost->GetPreferences(), gHost->GetSecurityManager());
  if (!administrator.verifier) {
    const std::string kept = gHost->GetSecurityManager() ? gHost->GetSecurityManager()->GetPasswordStore().GetSQLAdministrator()
                                                         : std::string();
    administrator.hash = kept.empty() ? GetSQLAdministratorHash(gHost->GetPreferences()) : VString(kept.c_str());
  }
  VQzDatabase* host = gHost;
  gListener = std::make_unique<nexa::VSQLListener>(
      server.Get(), gHost->GetEngineDatabase(),
      nexa::VSQLListener::LoginChecker([host, administrator](const VString& user, const VString& password,
                                                             const VString& address, nexa::CDBQzBaseContext* context,
                                                             nexa::sLONG& id) {
        return CheckOutsideSQLLogin(host, administrator, user, password, address, context, id);
      }));
  gListener->SetVerifierFinder(
      [host, administrator](const VString& user) { return FindOutsideSQLVerifier(host, administrator, user); });
  VString message;
  const nexa::VError err = gListener->Start(settings, message);
  if (err != nexa::VE_OK) gListener.reset();
  return err;
}

namespace {

class StopSQLServerMessage final : public nexa::VMessage {
 protected:
  void DoExecute() override { StopApplicationSQLServer(); }
};

}  // namespace

nexa::VError StopApplicationSQLServer() {
  // A process of the bridge or of a session may be what a connection waits for: waiting here for
  // the connections to end would never end. The main task stops the server once this returns.
  if (taskuser* record = GetCurrentTaskUser(); record && record->GetKind() == kComponentBridgeProcessKind) {
    if (!IsApplicationSQLServerRunning()) return nexa::MakeSQLSError(nexa::kSQLSErr_ServerRunning);
    VRefPtr<StopSQLServerMessage>::Adopt(new StopSQLServerMessage)->PostTo(nexa::VTask::GetMain());
    return nexa::VE_OK;
  }
  std::unique_ptr<nexa::VSQLListener> listener;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    listener = std::move(gListener);
  }
  if (!listener) return nexa::MakeSQLSError(nexa::kSQLSErr_ServerRunning);
  // The listener runs the processes its connections wait for until they end, so that an action a
  // session asked before the stop (a trigger, a method) is still taken; the sessions' processes
  // are stopped once no connection is left to ask them.
  listener->Stop();
  VComponentBridgeSQL::Get().StopCooperativeTasks();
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
