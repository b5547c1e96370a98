#include "platform/components/sqls/VSQLServer.h"
#include "platform/components/sqls/VSQLStatementCache.h"

#include "platform/components/sqls/ISQLApplication.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLCatalog.h"
#include "platform/components/sqls/VSQLExecutor.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/components/sqls/VSQLStatement.h"
#include "platform/fundus/VFile.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzSelection.h"

#include <sqlite3.h>

#include <set>
#include <string>

namespace nexa {

namespace {

const std::shared_ptr<const std::vector<VSQLStatement>>& NoSQLStatements() {
  static const auto none = std::make_shared<const std::vector<VSQLStatement>>();
  return none;
}

}  // namespace

struct VSQLServer::Session {
  VRefPtr<CDBQzBaseContext> context;
  sLONG user = 0;
  bool checkPrivileges = false;
  // Shared with the session cache that parsed them; replaced whole, never changed in place.
  std::shared_ptr<const std::vector<VSQLStatement>> statements = NoSQLStatements();
  VRefPtr<VSQLResult> result;
  std::shared_ptr<VSQLStatementCache> cache;
  // The catalog the session asked for last and what it was asked with: the next statement of
  // the same structure and comparison setting takes it without asking again.
  std::shared_ptr<const VSQLCatalog> catalog;
  sLONG catalogStamp = 0;
  bool catalogCase = true;
};

struct VSQLServer::Ticket {
  VRefPtr<CDBQzContext> engineContext;  // keeps the base context's engine context alive
  VRefPtr<CDBQzBaseContext> context;
  VString user;
  sLONG userID = 0;
  VString salt;
};

namespace {

// Tickets not used are dropped oldest first beyond this many.
constexpr size_t kMaxTickets = 1024;

std::mutex gComponentMutex;
VRefPtr<VSQLServer> gComponent;

// The application keeps one SQL server: every caller gets that one.
CComponent* RetainRegisteredComponent() {
  std::lock_guard<std::mutex> lock(gComponentMutex);
  if (gComponent) gComponent->Retain();
  return gComponent.Get();
}

}  // namespace

VSQLServer::VSQLServer() = default;
VSQLServer::~VSQLServer() = default;

VRefPtr<VSQLServer> VSQLServer::RetainComponent() {
  // What the component manager gives for this type is the server registered here (every SQL
  // block asks): read without the manager's look-up and cast.
  std::lock_guard<std::mutex> lock(gComponentMutex);
  return gComponent;
}

void VSQLServer::RegisterComponent(VSQLServer* server) {
  {
    std::lock_guard<std::mutex> lock(gComponentMutex);
    gComponent.Set(server);
  }
  VComponentManager::RegisterComponentCreator(kSQLServerComponentType, server ? RetainRegisteredComponent : nullptr);
}

void VSQLServer::GetNameList(sLONG which, std::vector<VString>& outNames) {
  outNames.clear();
  std::set<std::string> seen;
  const auto add = [&](const std::string& name) {
    if (!name.empty() && seen.insert(name).second) outNames.push_back(VString(name.c_str()));
  };
  if (which == 1) {
    for (int i = 0; i < sqlite3_keyword_count(); ++i) {
      const char* name = nullptr;
      int length = 0;
      if (sqlite3_keyword_name(i, &name, &length) == SQLITE_OK && name) add(std::string(name, size_t(length)));
    }
    return;
  }
  if (which != 2) return;
  // The engine's functions as a fresh connection has them (one line per argument count).
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_function_list", -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW)
        if (const unsigned char* name = sqlite3_column_text(statement, 0)) {
          std::string upper(reinterpret_cast<const char*>(name));
          for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
          add(upper);
        }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
}

std::shared_ptr<const VSQLCatalog> VSQLServer::GetCatalog(const CDBQzBase& base) {
  const bool caseSensitive = fCaseSensitive;
  const sLONG stamp = base.GetStructureStamp();
  std::lock_guard<std::mutex> lock(fMutex);
  // Nearly every statement asks for the catalog it asked for last: the same base, structure and
  // comparison setting (what the key is made of) need no key.
  if (fLastCatalog && fLastCatalogUUID == base.GetUUID() && fLastCatalogStamp == stamp &&
      fLastCatalogCase == caseSensitive)
    return fLastCatalog;
  const std::string key = VSQLCatalog::MakeKey(base, caseSensitive);
  std::shared_ptr<const VSQLCatalog>& slot = fCatalogs[base.GetUUID().ToText()];
  if (!slot || slot->GetKey() != key) slot = VSQLCatalog::Make(base, caseSensitive);
  fLastCatalog = slot;
  fLastCatalogUUID = base.GetUUID();
  fLastCatalogStamp = stamp;
  fLastCatalogCase = caseSensitive;
  return slot;
}

std::shared_ptr<const VSQLCatalog> VSQLServer::CatalogOf(Session& session) {
  const CDBQzBase& base = *session.context->GetBase();
  const sLONG stamp = base.GetStructureStamp();
  const bool caseSensitive = fCaseSensitive;
  if (!session.catalog || session.catalogStamp != stamp || session.catalogCase != caseSensitive) {
    session.catalog = GetCatalog(base);
    session.catalogStamp = stamp;
    session.catalogCase = caseSensitive;
  }
  return session.catalog;
}

std::shared_ptr<VSQLServer::Session> VSQLServer::FindSession(sLONG8 session) const {
  std::lock_guard<std::mutex> lock(fMutex);
  auto it = fSessions.find(session);
  return it == fSessions.end() ? nullptr : it->second;
}

VError VSQLServer::CreateSession(CDBQzBaseContext* context, sLONG userID, sLONG8& outSession, bool checkPrivileges) {
  return CreateSession(context, userID, outSession, checkPrivileges, nullptr);
}

VError VSQLServer::CreateSession(CDBQzBaseContext* context, sLONG userID, sLONG8& outSession, bool checkPrivileges,
                                 std::shared_ptr<VSQLStatementCache> cache) {
  outSession = -1;
  if (!context || !context->GetBase()) return MakeSQLSError(kSQLSErr_NoSuchSession);
  auto session = std::make_shared<Session>();
  session->cache = cache ? std::move(cache) : std::make_shared<VSQLStatementCache>();
  session->context.Set(context);
  session->user = userID;
  session->checkPrivileges = checkPrivileges;
  std::lock_guard<std::mutex> lock(fMutex);
  outSession = (sLONG8(1) << 32) | sLONG8(uLONG(fNextSession++));
  fSessions[outSession] = std::move(session);
  return VE_OK;
}

void VSQLServer::RegisterTicket(CDBQzBaseContext* context, const VString& user, sLONG userID, const VString& salt,
                                const VString& ticket) {
  auto kept = std::make_shared<Ticket>();
  kept->context.Set(context);
  if (context) kept->engineContext.Set(context->GetContext());
  kept->user = user;
  kept->userID = userID;
  kept->salt = salt;
  std::lock_guard<std::mutex> lock(fMutex);
  const std::u16string key = ticket.ToU16();
  if (fTickets.insert_or_assign(key, std::move(kept)).second) fTicketOrder.push_back(key);
  while (fTicketOrder.size() > kMaxTickets) {
    fTickets.erase(fTicketOrder.front());
    fTicketOrder.erase(fTicketOrder.begin());
  }
}

bool VSQLServer::TakeTicket(const VString& ticket, VRefPtr<CDBQzContext>& outEngineContext,
                            VRefPtr<CDBQzBaseContext>& outContext, sLONG& outUserID) {
  std::shared_ptr<Ticket> taken;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    const std::u16string key = ticket.ToU16();
    auto it = fTickets.find(key);
    if (ticket.IsEmpty() || it == fTickets.end()) return false;
    taken = std::move(it->second);
    fTickets.erase(it);
    std::erase(fTicketOrder, key);
  }
  outEngineContext = taken->engineContext;
  outContext = taken->context;
  outUserID = taken->userID;
  return true;
}

VError VSQLServer::CloseSession(sLONG8 session) {
  std::shared_ptr<Session> closed;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = fSessions.find(session);
    if (it == fSessions.end()) return MakeSQLSError(kSQLSErr_NoSuchSession);
    closed = std::move(it->second);
    fSessions.erase(it);
  }
  return VE_OK;  // the context and the result go with the last reference, outside the lock
}

bool VSQLServer::HasSession(sLONG8 session) const { return FindSession(session) != nullptr; }

bool VSQLServer::ReuseSession(sLONG8 session, const CDBQzBaseContext* context, const VSQLStatementCache* cache) {
  VRefPtr<VSQLResult> result;  // released outside the lock
  std::lock_guard<std::mutex> lock(fMutex);
  auto it = fSessions.find(session);
  if (it == fSessions.end()) return false;
  Session& s = *it->second;
  if (!context || s.context.Get() != context || s.cache.get() != cache || s.user != 0 || s.checkPrivileges)
    return false;
  s.statements = NoSQLStatements();
  result = std::move(s.result);
  return true;
}

VError VSQLServer::ParseText(sLONG8 session, const VString& text, sLONG& outCount, VString& outMessage,
                             sLONG& outStart, sLONG& outEnd,
                             std::shared_ptr<const std::vector<VSQLStatement>>* outStatements) {
  outCount = 0;
  outStart = outEnd = -1;
  outMessage.Clear();
  std::shared_ptr<Session> s = FindSession(session);
  if (!s) return MakeSQLSError(kSQLSErr_NoSuchSession);
  s->statements = NoSQLStatements();
  std::shared_ptr<const VSQLCatalog> catalog = CatalogOf(*s);
  // A text the session read before under the same catalog reads the same way again.
  if (VSQLStatementCache::Statements parsed = s->cache->FindParsed(catalog->GetKey(), text.View())) {
    s->statements = std::move(parsed);
    outCount = sLONG(s->statements->size());
    if (outStatements) *outStatements = s->statements;
    return VE_OK;
  }
  std::vector<VSQLStatement> statements;
  VError err = ParseSQLText(text, statements, outMessage, outStart, outEnd);
  if (err != VE_OK) return err;
  if (statements.empty()) return MakeSQLSError(kSQLSErr_EmptyText);
  VSQLExecutor executor(s->context.Get(), catalog);
  executor.SetStatementCache(s->cache.get());
  // After a statement that changes the structure, the next ones are read when they run.
  bool structure = false;
  for (const VSQLStatement& statement : statements) {
    if (!structure && (err = executor.Check(statement, outMessage)) != VE_OK) return err;
    structure = structure || statement.kind == kSQLKindStructure;
  }
  auto shared = std::make_shared<const std::vector<VSQLStatement>>(std::move(statements));
  if (!structure) s->cache->KeepParsed(catalog->GetKey(), text.View(), shared);
  s->statements = std::move(shared);
  outCount = sLONG(s->statements->size());
  if (outStatements) *outStatements = s->statements;
  return VE_OK;
}

sLONG VSQLServer::CountStatements(sLONG8 session) const {
  std::shared_ptr<Session> s = FindSession(session);
  return s ? sLONG(s->statements->size()) : 0;
}

VError VSQLServer::GetStatement(sLONG8 session, sLONG index, sLONG& outKind, std::vector<VString>& outInputs,
                                std::vector<VString>& outOutputs, VString* outText, VString* outLatest) const {
  std::shared_ptr<Session> s = FindSession(session);
  if (!s) return MakeSQLSError(kSQLSErr_NoSuchSession);
  if (index < 0 || size_t(index) >= s->statements->size()) return MakeSQLSError(kSQLSErr_NoStatement);
  const VSQLStatement& statement = (*s->statements)[size_t(index)];
  outKind = statement.kind;
  outInputs = statement.inputs;
  outOutputs = statement.outputs;
  if (outText) *outText = statement.text;
  if (outLatest) *outLatest = statement.latestOutput;
  return VE_OK;
}

VError VSQLServer::ReplaceStatement(sLONG8 session, sLONG index, const VString& text, sLONG& outCount,
                                    VString& outMessage, sLONG& outStart, sLONG& outEnd) {
  outCount = 0;
  outStart = outEnd = -1;
  outMessage.Clear();
  std::shared_ptr<Session> s = FindSession(session);
  if (!s) return MakeSQLSError(kSQLSErr_NoSuchSession);
  if (index < 0 || size_t(index) >= s->statements->size()) return MakeSQLSError(kSQLSErr_NoStatement);
  std::vector<VSQLStatement> statements;
  VError err = ParseSQLText(text, statements, outMessage, outStart, outEnd);
  if (err != VE_OK) return err;
  VSQLExecutor executor(s->context.Get(), GetCatalog(*s->context->GetBase()));
  for (const VSQLStatement& statement : statements) {
    if ((err = executor.Check(statement, outMessage)) != VE_OK) return err;
  }
  // The list may be shared with the session cache: the session gets a changed copy.
  auto replaced = std::make_shared<std::vector<VSQLStatement>>(*s->statements);
  auto at = replaced->begin() + index;
  at = replaced->erase(at);
  replaced->insert(at, std::make_move_iterator(statements.begin()), std::make_move_iterator(statements.end()));
  s->statements = std::move(replaced);
  outCount = sLONG(statements.size());
  return statements.empty() ? MakeSQLSError(kSQLSErr_EmptyText) : VE_OK;
}

VError VSQLServer::ExecuteStatement(sLONG8 session, sLONG index, const std::vector<const VValue*>& inputs,
                                    sLONG8& outRows, sLONG8& outColumns, VString& outMessage,
                                    VRefPtr<VSQLResult>* outResult) {
  outRows = outColumns = 0;
  outMessage.Clear();
  std::shared_ptr<Session> s = FindSession(session);
  if (!s) return MakeSQLSError(kSQLSErr_NoSuchSession);
  if (index < 0 || size_t(index) >= s->statements->size()) return MakeSQLSError(kSQLSErr_NoStatement);
  auto result = VRefPtr<VSQLResult>::Adopt(new VSQLResult);
  s->result = nullptr;
  // What the method caller needs, declared before the executor so that it outlives the caller,
  // which holds only a reference to it (kept inside the function object, without an allocation).
  const struct {
    ISQL_ApplicationIntf* application;
    sLONG user;
    CDBQzBaseContext* context;
  } callerState{fApplication, s->user, s->context.Get()};
  VSQLExecutor executor(s->context.Get(), CatalogOf(*s));
  executor.SetStatementCache(s->cache.get());
  if (s->user != 0 && (s->checkPrivileges || fUseAccessRights)) {
    // Without the application to ask, nothing is granted.
    ISQL_ApplicationIntf* application = fApplication;
    const sLONG user = s->user;
    executor.SetPrivilegeCheck([application, user](const std::set<sLONG>& read, const std::set<sLONG>& write,
                                                   const std::set<sLONG>& all) {
      return application && application->CheckSchemaPrivileges(user, read, write, all);
    });
  }
  if (callerState.application) {
    executor.SetMethodCaller([&callerState](const VString& method, uWORD kind,
                                            const std::vector<const VValue*>& parameters, VError& outError,
                                            VString& outMessage) {
      ISQL_ApplicationIntf* application = callerState.application;
      const sLONG user = callerState.user;
      CDBQzBaseContext* context = callerState.context;
      // A method run in place shares the session's connection with the statement reading it:
      // its writes and transactions would reach the rows being read (a method adding to the
      // table it is called for would never end). One run elsewhere has a connection of its own.
      struct StRefused {
        CDBQzBaseContext* context;
        explicit StRefused(CDBQzBaseContext* c) : context(c) { context->RefuseWrites(true); }
        ~StRefused() { context->RefuseWrites(false); }
      } refused(context);
      return application->CallProjectMethod(method, kind, parameters, user, outError, outMessage);
    });
  }
  // Kept alive here: the statement may run a text that replaces the session's list.
  const std::shared_ptr<const std::vector<VSQLStatement>> statements = s->statements;
  VError err = executor.Execute((*statements)[size_t(index)], inputs, *result, outMessage);
  if (err != VE_OK) return err;
  outRows = result->GetRowCount();
  outColumns = result->GetColumnCount();
  if (outResult) *outResult = result;
  s->result = std::move(result);
  return VE_OK;
}

VRefPtr<VSQLResult> VSQLServer::RetainResult(sLONG8 session) const {
  std::shared_ptr<Session> s = FindSession(session);
  return s ? s->result : nullptr;
}

std::shared_ptr<const std::vector<VSQLStatement>> VSQLServer::RetainStatements(sLONG8 session) const {
  std::shared_ptr<Session> s = FindSession(session);
  return s ? s->statements : nullptr;
}

VRefPtr<CDBQzSelection> VSQLServer::RetainSelection(sLONG8 session, sLONG table) const {
  std::shared_ptr<Session> s = FindSession(session);
  if (!s || !s->result || s->result->GetSelectionTable() != table) return nullptr;
  VRefPtr<CDBQzSelection> selection = CDBQzSelection::New(table);
  selection->Assign(s->result->GetRecordNumbers());
  return selection;
}

VError VSQLServer::RunDocument(const VString& path, CDBQzBaseContext* context, sLONG userID, sLONG operation,
                               VString& outMessage) {
  outMessage.Clear();
  if (operation != 0) {
    outMessage = "Unknown document operation.";
    return MakeSQLSError(kSQLSErr_Unsupported);
  }
  VString script;
  if (VRefPtr<VFile>::Adopt(new VFile(path))->GetContentAsString(script) != VE_OK) {
    outMessage = "The document cannot be read.";
    return MakeSQLSError(kSQLSErr_Execution);
  }
  sLONG8 session = -1;
  VError err = CreateSession(context, userID, session, userID != 0);
  if (err != VE_OK) return err;
  sLONG count = 0, start = -1, end = -1;
  err = ParseText(session, script, count, outMessage, start, end);
  if (IsSQLSError(err, kSQLSErr_EmptyText)) err = VE_OK;
  for (sLONG i = 0; err == VE_OK && i < count; ++i) {
    sLONG kind = 0;
    std::vector<VString> inputs, outputs;
    if ((err = GetStatement(session, i, kind, inputs, outputs)) != VE_OK) break;
    if (!inputs.empty() || !outputs.empty()) {
      outMessage = "A statement of a document takes no parameters and fills no targets.";
      err = MakeSQLSError(kSQLSErr_NoBoundParameter);
      break;
    }
    sLONG8 rows = 0, columns = 0;
    err = ExecuteStatement(session, i, {}, rows, columns, outMessage);
  }
  CloseSession(session);
  return err;
}

}  // namespace nexa
