#pragma once
// The SQL component ('SQLS'): the SQL engine of the application's own data. Language processes
// and the clients of the SQL server open sessions on an engine context; a session parses a text
// into its statements, runs them one by one with the values of their references, and keeps the
// last statement's result. The component also keeps the SQL server's settings; the server that
// listens for outside clients is VSQLListener.
//
// A session works on the connection of the engine context it was opened with: statements see
// that context's uncommitted changes and take part in its transactions.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus_ipc/VComponentManager.h"
#include "platform/storex/DBQzUUID.h"

namespace nexa {

class VSQLStatementCache;

class CDBQzBase;
class CDBQzBaseContext;
class CDBQzContext;
class CDBQzSelection;
class ISQL_ApplicationIntf;
class VSQLCatalog;
class VSQLResult;
class VValue;
struct VSQLStatement;

constexpr OsType kSQLServerComponentType = MakeOsType('S', 'Q', 'L', 'S');

class VSQLServer : public CComponent {
 public:
  VSQLServer();
  OsType GetComponentType() const override { return kSQLServerComponentType; }

  // The application's component, as the component manager hands it out for 'SQLS'; null when
  // none is registered.
  static VRefPtr<VSQLServer> RetainComponent();
  // The one component the manager gives for 'SQLS' from now on (null: none).
  static void RegisterComponent(VSQLServer* server);

  // --- sessions ---
  // Session numbers are positive, with a high half above 0.
  // A session of a user runs under the user's schema privileges when it asks to, or while the
  // server uses access rights for every session of a user (user 0 is never checked).
  VError CreateSession(CDBQzBaseContext* context, sLONG userID, sLONG8& outSession, bool checkPrivileges = false);
  // A session that keeps what it parses and prepares in the cache given, which outlives it: the
  // sessions one after another of one process share theirs.
  VError CreateSession(CDBQzBaseContext* context, sLONG userID, sLONG8& outSession, bool checkPrivileges,
                       std::shared_ptr<VSQLStatementCache> cache);
  VError CloseSession(sLONG8 session);
  bool HasSession(sLONG8 session) const;
  // A session of user 0 opened on this context and its cache, taken again as if new: its
  // statements and result go. False (and nothing changes) for any other session.
  bool ReuseSession(sLONG8 session, const CDBQzBaseContext* context, const VSQLStatementCache* cache);
  // Replaces the session's statements by those of the text; errors come with a message and the
  // range of the text where reading stopped. A text without statements gives 'SQLS' 1417.
  // `outStatements`, when given, receives the session's new list (as RetainStatements would).
  VError ParseText(sLONG8 session, const VString& text, sLONG& outCount, VString& outMessage, sLONG& outStart,
                   sLONG& outEnd, std::shared_ptr<const std::vector<VSQLStatement>>* outStatements = nullptr);
  sLONG CountStatements(sLONG8 session) const;
  // Kind (0 EXECUTE IMMEDIATE, 1 REPLICATE, 6 any other), the names of the inputs and of the
  // outputs; for a REPLICATE the reference that receives the table's last stamp (or empty).
  VError GetStatement(sLONG8 session, sLONG index, sLONG& outKind, std::vector<VString>& outInputs,
                      std::vector<VString>& outOutputs, VString* outText = nullptr,
                      VString* outLatest = nullptr) const;
  // EXECUTE IMMEDIATE: statement `index` gives way to the statements of the text.
  VError ReplaceStatement(sLONG8 session, sLONG index, const VString& text, sLONG& outCount, VString& outMessage,
                          sLONG& outStart, sLONG& outEnd);
  // Runs statement `index` with one value per input; its result replaces the session's (and, when
  // `outResult` is given, is given there too, as RetainResult would).
  VError ExecuteStatement(sLONG8 session, sLONG index, const std::vector<const VValue*>& inputs, sLONG8& outRows,
                          sLONG8& outColumns, VString& outMessage, VRefPtr<VSQLResult>* outResult = nullptr);
  VRefPtr<VSQLResult> RetainResult(sLONG8 session) const;
  // The session's statements as they are now (a later parse or EXECUTE IMMEDIATE gives the
  // session a new list; this one stays as it is); null without the session.
  std::shared_ptr<const std::vector<VSQLStatement>> RetainStatements(sLONG8 session) const;
  // The records the last statement selected in a table (SELECT * FROM table ...), as a new
  // selection; null when it selected none of that table.
  VRefPtr<CDBQzSelection> RetainSelection(sLONG8 session, sLONG table) const;

  // --- documents ---
  // Runs the statements of a SQL script document (UTF-8 text) one after another in a session of
  // the context, stopping at the first that fails. Operation 0 is the only one; a statement
  // with parameters or INTO targets has nothing to take them from and fails.
  VError RunDocument(const VString& path, CDBQzBaseContext* context, sLONG userID, sLONG operation,
                     VString& outMessage);

  // The application's interface, which the component calls from its threads (null: none). The
  // application keeps it alive until it hands null.
  void SetApplication(ISQL_ApplicationIntf* application) { fApplication = application; }
  ISQL_ApplicationIntf* GetApplication() const { return fApplication; }

  // --- tickets ---
  // A client logged in over HTTP gets a ticket that opens one session in place of the password,
  // in the base context its login made (none: a new one). The password is not kept.
  void RegisterTicket(CDBQzBaseContext* context, const VString& user, sLONG userID, const VString& salt,
                      const VString& ticket);
  // Takes the ticket out, with the base context (and its engine context) and the user it was
  // given for; false when it is not known.
  bool TakeTicket(const VString& ticket, VRefPtr<CDBQzContext>& outEngineContext,
                  VRefPtr<CDBQzBaseContext>& outContext, sLONG& outUserID);

  // --- settings ---
  void SetLaunchAtStartup(bool on) { fLaunchAtStartup = on; }
  bool GetLaunchAtStartup() const { return fLaunchAtStartup; }
  void SetPort(sLONG port) { fPort = port; }
  sLONG GetPort() const { return fPort; }
  // An IPv4 address in host order; -1 for every address.
  void SetAddress(sLONG address) { fAddress = address; }
  sLONG GetAddress() const { return fAddress; }
  void SetEncryption(bool on) { fEncryption = on; }
  bool GetEncryption() const { return fEncryption; }
  void SetAutoCommit(bool on) { fAutoCommit = on; }
  bool GetAutoCommit() const { return fAutoCommit; }
  void SetUseAccessRights(bool on) { fUseAccessRights = on; }
  bool GetUseAccessRights() const { return fUseAccessRights; }
  void SetCaseSensitive(bool on) { fCaseSensitive = on; }
  bool GetCaseSensitive() const { return fCaseSensitive; }
  void SetPolicyFileRequests(bool on) { fPolicyFileRequests = on; }
  bool GetPolicyFileRequests() const { return fPolicyFileRequests; }

  // The names the design tools offer for SQL text: list 1 the keywords of the SQL the sessions
  // read, list 2 its functions; each name once, in no particular order. Nothing for another list.
  static void GetNameList(sLONG which, std::vector<VString>& outNames);

  // The catalog of a base under the current comparison setting, rebuilt when its structure
  // changes.
  std::shared_ptr<const VSQLCatalog> GetCatalog(const CDBQzBase& base);

 private:
  struct Session;
  struct Ticket;
  ~VSQLServer() override;
  std::shared_ptr<Session> FindSession(sLONG8 session) const;
  // The catalog for the session's base as it is now.
  std::shared_ptr<const VSQLCatalog> CatalogOf(Session& session);

  mutable std::mutex fMutex;
  std::map<sLONG8, std::shared_ptr<Session>> fSessions;
  sLONG fNextSession = 1;
  std::map<std::string, std::shared_ptr<const VSQLCatalog>> fCatalogs;  // by base UUID
  // The catalog handed out last and what its key was made of.
  std::shared_ptr<const VSQLCatalog> fLastCatalog;
  DBQzUUID fLastCatalogUUID;
  sLONG fLastCatalogStamp = 0;
  bool fLastCatalogCase = true;
  std::map<std::u16string, std::shared_ptr<Ticket>> fTickets;
  std::vector<std::u16string> fTicketOrder;  // oldest first

  // Set by the application's task, read by the server's threads.
  std::atomic<ISQL_ApplicationIntf*> fApplication{nullptr};
  std::atomic<bool> fLaunchAtStartup{false};
  std::atomic<sLONG> fPort{19812};
  std::atomic<sLONG> fAddress{-1};
  std::atomic<bool> fEncryption{false};
  std::atomic<bool> fAutoCommit{false};
  std::atomic<bool> fCaseSensitive{true};
  std::atomic<bool> fUseAccessRights{false};
  std::atomic<bool> fPolicyFileRequests{false};
};

}  // namespace nexa
