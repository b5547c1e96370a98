#pragma once
// Runs parsed statements in one engine context, on that context's own SQLite connection, so
// that SQL and the engine see the same data, uncommitted changes included. Queries run on
// SQLite over the catalog's views with every input bound; an authorizer lets them read the
// application's tables through those views only and write nothing. INSERT, UPDATE and DELETE
// compute their rows with SQLite and write them through the engine's records (sequence numbers,
// record locks, relations and the engine's checks apply), as one transaction level, so that a
// failing statement leaves nothing behind. Transaction statements drive the context's
// transactions.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/components/sqls/VSQLCatalog.h"
#include "platform/components/sqls/VSQLMethodCall.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/components/sqls/VSQLStatement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace nexa {

class CDBQzBaseContext;
class DBQzValue;
class VSQLStatementCache;
class VValue;

class VSQLExecutor {
 public:
  VSQLExecutor(CDBQzBaseContext* context, std::shared_ptr<const VSQLCatalog> catalog);
  // Over a connection that already has the catalog's views: only Check runs there.
  VSQLExecutor(sqlite3* db, std::shared_ptr<const VSQLCatalog> catalog);

  // Whether the user a session runs as may read, write and fully use (change) the schemas.
  using PrivilegeCheck = std::function<bool(const std::set<sLONG>& read, const std::set<sLONG>& write,
                                            const std::set<sLONG>& all)>;
  // From now on every statement is checked before it runs: the schemas of the tables it reads,
  // of the table it writes and of the table it changes; a refused statement changes nothing.
  void SetPrivilegeCheck(PrivilegeCheck check) { fPrivilegeCheck = std::move(check); }
  // The session's cache: the views installed and the prepared queries and inserts are kept there.
  void SetStatementCache(VSQLStatementCache* cache) { fCache = cache; }
  // What runs the project methods its statements call ({FN Name(...) AS type}); without one
  // every call is refused.
  void SetMethodCaller(SQLMethodCaller caller) { fMethodCaller = std::move(caller); }

  // Reads the statement as SQLite and the catalog would, without running it.
  VError Check(const VSQLStatement& statement, VString& outMessage);
  // Inputs: one value per parameter ?N (null entries and null values bind NULL).
  VError Execute(const VSQLStatement& statement, const std::vector<const VValue*>& inputs, VSQLResult& out,
                 VString& outMessage);

  // SQLite's authorizer over the catalog: public for the callback.
  int Authorize(int action, const char* a, const char* b, const char* database, const char* view) const;

 private:
  VError Connect(VString& outMessage);
  bool ViewsAreCurrent(sqlite3* db);
  VError CheckPrivileges(const VSQLStatement& statement, VString& outMessage);
  VError Prepare(const std::string& sql, sqlite3_stmt** out, VString& outMessage);
  // Through the cache when there is one: outOwned tells whether the caller finalizes it.
  VError PrepareKept(const std::string& sql, sqlite3_stmt** out, bool& outOwned, VString& outMessage);
  VError Bind(sqlite3_stmt* stmt, const std::vector<const VValue*>& inputs, VString& outMessage);
  // The row of an INSERT whose values are inputs only, as binding and selecting them would give it.
  VError InputRow(const std::vector<sLONG>& numbers, const std::vector<const VValue*>& inputs, VSQLResult& out,
                  VString& outMessage);
  VError StepError(int rc, VString& outMessage);
  // Steps a prepared statement to its end, every row into out.
  VError Collect(sqlite3_stmt* stmt, VSQLResult& out, bool recordNumbersFirst, VString& outMessage);
  VError Query(const VSQLStatement& statement, const std::vector<const VValue*>& inputs, VSQLResult& out,
               VString& outMessage);
  VError Insert(const VSQLStatement& statement, const std::vector<const VValue*>& inputs, VSQLResult& out,
                VString& outMessage);
  VError UpdateOrDelete(const VSQLStatement& statement, const std::vector<const VValue*>& inputs, VSQLResult& out,
                        VString& outMessage);
  VError Transaction(const VSQLStatement& statement, VString& outMessage);
  VError ChangeStructure(const VSQLStatement& statement, VString& outMessage);
  VError Replicate(const VSQLStatement& statement, const std::vector<const VValue*>& inputs, VSQLResult& out,
                   VString& outMessage);
  // The query of a REPLICATE's rows, over the stamps of its table.
  VError ReplicationQuery(const VSQLStatement& statement, const VSQLCatalog::Table*& outTable, std::string& outSQL,
                          VString& outMessage) const;
  VError TargetOf(const VSQLStatement& statement, const VSQLCatalog::Table*& outTable,
                  std::vector<const VSQLCatalog::Column*>& outColumns, VString& outMessage) const;
  std::string WithPrefix(const VSQLStatement& statement, const VSQLCatalog::Table& table) const;
  std::string RecordQuery(const VSQLStatement& statement, const VSQLCatalog::Table& table,
                          const std::vector<std::string>& expressions) const;

  CDBQzBaseContext* fContext;
  std::shared_ptr<const VSQLCatalog> fCatalog;
  sqlite3* fDB = nullptr;
  VSQLStatementCache* fCache = nullptr;
  bool fReadsStamps = false;  // a REPLICATE is prepared: the stamp tables may be read
  PrivilegeCheck fPrivilegeCheck;
  SQLMethodCaller fMethodCaller;
  // The catalog tables the authorizer let a prepare read, while privileges are being found.
  mutable std::set<sLONG>* fTablesRead = nullptr;
};

// Checks SQL texts against a catalog without a data file: an in-memory database holds empty
// data tables of the catalog's tables and the views over them.
class VSQLTextChecker {
 public:
  explicit VSQLTextChecker(std::shared_ptr<const VSQLCatalog> catalog);
  ~VSQLTextChecker();
  VSQLTextChecker(const VSQLTextChecker&) = delete;
  VSQLTextChecker& operator=(const VSQLTextChecker&) = delete;

  // 0, or the error with a message and the range of the text (UTF-16 units) it is about. The
  // statements read, into outStatements when given (what a text that cannot be read left).
  VError Check(const VString& text, VString& outMessage, sLONG& outStart, sLONG& outEnd,
               std::vector<VSQLStatement>* outStatements = nullptr);

 private:
  std::shared_ptr<const VSQLCatalog> fCatalog;
  sqlite3* fDB = nullptr;
};

// The kind of field for a column type of CREATE TABLE (upper case); false when none fits.
bool FieldKindOfSQLType(const std::string& type, DBQzFieldKind& outKind);

// A cell of a query's result in the form a field of that kind stores; false when it has none.
bool ConvertSQLCellForField(const VSQLResult& rows, sLONG8 row, sLONG column, DBQzFieldKind kind, DBQzValue& out);

}  // namespace nexa
