#pragma once
// The application's side of the SQL component: the component calls it from its threads to find
// the structure's folders, to check users (the Administrator account of the settings, then the
// users of the structure), to keep the schemas of the users' privileges, and to report errors
// into the running language process. The application makes one at start-up and hands it to the
// component; the host database it serves is set when it opens and cleared when it closes.
#include <memory>
#include <mutex>
#include <vector>

#include "database/BridgeErrors.h"
#include "platform/components/sqls/ISQLApplication.h"

class ICooperativeAction;
class IQzRemoteEngine;
enum class EQzSQLServerAction : nexa::uBYTE;
class VMethodRequest;
class VQzDatabase;

class VComponentBridgeSQL final : public nexa::ISQL_ApplicationIntf {
 public:
  VComponentBridgeSQL() = default;
  VComponentBridgeSQL(const VComponentBridgeSQL&) = delete;
  VComponentBridgeSQL& operator=(const VComponentBridgeSQL&) = delete;

  // The application's bridge, handed to the component at start-up.
  static VComponentBridgeSQL& Get();

  void SetHost(VQzDatabase* host);
  VQzDatabase* GetHost() const;

  // Registers the object handed out by RetainServerObject (null: none).
  nexa::VError SetServerObject(nexa::VRefCountable* object);
  // At shutdown: the server object is let go and the sessions' language processes end.
  nexa::VError Stop();
  void StopCooperativeTasks();
  const nexa::VString& GetText() const { return fText; }
  // The application's hook: the project method "Method81" (the host database's, else a shared one
  // of a component), run in the current language process with no parameter. 0 when there is no
  // such method; 'brdg' 1104 when its run fails, 1107 outside a language process (with or without one).
  nexa::VError RunHookMethod();
  // On a client of an application server, the server's SQL server: started or stopped through the
  // process's link to the application server, which stays reachable while its SQL server is not,
  // and only for the server's designer and administrator (the link's login, proven by the
  // password's digest: no password travels or is kept here). 'SQLS' 1009 without a link; the
  // server's refusal ('QZRT' -9949) and its start or stop error otherwise. outRunning, outPort:
  // the state the server answered (the port 0 when its SQL server does not run).
  nexa::VError StartRemoteSQLServer(IQzRemoteEngine* server, bool* outRunning = nullptr, nexa::sLONG* outPort = nullptr);
  nexa::VError StopRemoteSQLServer(IQzRemoteEngine* server, bool* outRunning = nullptr, nexa::sLONG* outPort = nullptr);
  // Only asks; any logged-in user may.
  nexa::VError GetRemoteSQLServerState(IQzRemoteEngine* server, bool& outRunning, nexa::sLONG& outPort);
  // What the application core hands out: its host database, retained; null when none is open.
  nexa::VRefPtr<nexa::VRefCountable> RetainCoreObject();

  // --- methods run for the server's threads (in place from a language process) ---
  // A project method by name: through the Component Bridge Process from another thread. The
  // result (null after an error) goes to the caller; the errors are the requests' ('brdg').
  std::unique_ptr<nexa::VValue> ExecuteProjectMethod(const nexa::VString& component, const nexa::VString& method,
                                                     nexa::uWORD resultKind,
                                                     const std::vector<const nexa::VValue*>* parameters,
                                                     nexa::VRefCountable* owner, const nexa::VString& user,
                                                     const nexa::VString& password, nexa::uBYTE passwordOption,
                                                     nexa::VError& outError);
  // A database method: in the language process of the engine context when one is given, else in
  // place from a language process ('brdg' 1107 otherwise). outUser: the user it left current.
  std::unique_ptr<nexa::VValue> ExecuteDatabaseMethod(const nexa::VString& component, nexa::CDBQzBaseContext* context,
                                                      nexa::sWORD kind, nexa::uWORD resultKind,
                                                      const std::vector<const nexa::VValue*>* parameters,
                                                      const nexa::VString& user, const nexa::VString& password,
                                                      nexa::uBYTE passwordOption, nexa::VError& outError,
                                                      nexa::sLONG* outUser);
  // 0 for a null action, which runs nothing.
  nexa::VError RunCooperativeAction(ICooperativeAction* action, nexa::CDBQzBaseContext* context);

  // --- ISQL_ApplicationIntf ---
  nexa::VRefPtr<nexa::VRefCountable> RetainServerObject() override;
  nexa::VError GetResourcesFolderPath(std::string& outPath) override;
  nexa::VError GetStructureFilePath(std::string& outPath) override;
  bool CheckSchemaPrivileges(nexa::sLONG user, const std::set<nexa::sLONG>& read, const std::set<nexa::sLONG>& write,
                             const std::set<nexa::sLONG>& all) override;
  nexa::VError CheckUser(const nexa::VString& name, const nexa::VString& password, nexa::sLONG& outUser) override;
  nexa::VError CreateSchema(const nexa::VString& name, nexa::sLONG id) override;
  nexa::VError DropSchema(const nexa::VString& name, nexa::sLONG id) override;
  nexa::VError RenameSchema(const nexa::VString& name, nexa::sLONG id, const nexa::VString& newName) override;
  nexa::VError GrantSchemaAccess(const nexa::VString& name, nexa::sLONG id, nexa::sLONG kind,
                                 const nexa::VString& group) override;
  nexa::VError RevokeSchemaAccess(const nexa::VString& name, nexa::sLONG id, nexa::sLONG kind) override;
  // Through the Component Bridge Process from a server thread, in place from a language process;
  // as the session's user. Only methods available through SQL (or the web) are called.
  std::unique_ptr<nexa::VValue> CallProjectMethod(const nexa::VString& method, nexa::uWORD resultKind,
                                                  const std::vector<const nexa::VValue*>& parameters,
                                                  nexa::sLONG user, nexa::VError& outError,
                                                  nexa::VString& outMessage) override;
  void StructureChanged() override;
  void EndCooperativeTask(nexa::CDBQzBaseContext* context) override;
  bool ReportSQLError(nexa::VError error, const nexa::VString& message, const nexa::VString* statement,
                      nexa::sLONG start, nexa::sLONG end) override;

 private:
  // The request by name run as ExecuteProjectMethod runs it; the result goes to the caller.
  std::unique_ptr<nexa::VValue> ExecuteProjectMethod(VMethodRequest& request, nexa::VError& outError);

  nexa::VError ControlRemoteSQLServer(IQzRemoteEngine* server, EQzSQLServerAction action, bool* outRunning,
                                      nexa::sLONG* outPort);

  mutable std::mutex fMutex;
  VQzDatabase* fHost = nullptr;
  nexa::VRefPtr<nexa::VRefCountable> fServerObject;
  nexa::VString fText;
};
