#pragma once
// The engine's layer over SQLite: one connection with its cache of prepared statements, the
// functions and collation every connection carries, and the mapping of SQLite results to engine
// errors. SQL text is built only from numbers (t12, f3) and the engine's own keywords; every
// name or value goes in as a bound parameter.
#include <sqlite3.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/storex/DBQzCollator.h"
#include "platform/storex/DBQzErrors.h"

namespace nexa {

class DBQzValue;

// How a connection waits for another connection's write lock: it calls the yield hook (the
// scheduler runs other processes meanwhile; without a hook it sleeps a millisecond) until the
// time-out, measured on nexa::VSystem's clock, ends the wait with kDBErr_Busy.
struct DBQzBusyPolicy {
  sLONG timeoutMs = 30000;
  void (*yield)() = nullptr;
  // A writer queued for the data file (CDBQzBase::TakeWriteTurn) waits while *flag equals the
  // reference, at most that long, and may come back earlier; the flag changes, then wake() is
  // called, when its turn comes. Without them it yields.
  void (*wait)(const sLONG* flag, sLONG reference, sLONG milliseconds) = nullptr;
  void (*wake)() = nullptr;
  // Whether the writer asking is gone (its session ended by a stopping server): it leaves the
  // queue, for its client was already told its request failed.
  bool (*abandoned)() = nullptr;
};
DBQzBusyPolicy& GetBusyPolicy();

VError DBQzErrorFromSQLite(int rc);

// The process's SQLite settings, made once at program start, before any thread and before SQLite
// starts (sqlite3_config is not thread-safe, and is refused once SQLite runs). They hold for every
// SQLite user of the process, ODBC drivers included.
void DBQzConfigureSQLite();

// A file path as a file URL ("file:///a/b%20c"): bytes other than letters, digits and "/-_.~"
// are percent-escaped. SQLite opens such URLs with URI parameters.
std::string FileURLOf(const std::string& path);

// Takes away the write-ahead log's index and its log beside a data file once closed, when the log
// is empty and no engine holds the file (an exclusive lock is had on lockFD, or on a descriptor of
// its own when lockFD is -1): a read-only connection cannot, and left them behind.
void RemoveIdleWriteAheadFiles(const std::string& path, int lockFD = -1);

// Identifiers of the data file: only made from numbers, never from names.
std::string DataTableName(sLONG tableNumber);    // "t12"
std::string DataColumnName(sLONG fieldNumber);   // "f3"
// The number such a name was made from; 0 for any other name ("t007" or "t+7" name no table of
// ours: "t7" does, and two names never give one number).
sLONG DataTableNumber(const std::string& name);
sLONG DataColumnNumber(const std::string& name);

// Change stamps of the tables that keep them (for replication): qz_stamps holds, per record, the
// stamp of its last change, whether that change deleted it, and when (seconds since 1970);
// qz_stamp_seq the last stamp given per table. Triggers of the data table keep both, so a stamp
// is written in the transaction of its change and goes away with it.
constexpr const char* kRecordStampsProperty = "keep_record_stamps";
constexpr const char* kRecordStampsTable = "qz_stamps";
constexpr const char* kRecordStampSequenceTable = "qz_stamp_seq";

class DBQzConnection {
 public:
  DBQzConnection() = default;
  ~DBQzConnection();
  DBQzConnection(const DBQzConnection&) = delete;
  DBQzConnection& operator=(const DBQzConnection&) = delete;

  // flags: SQLITE_OPEN_READONLY, SQLITE_OPEN_READWRITE, SQLITE_OPEN_CREATE...
  VError Open(const std::string& path, int flags);
  void Close();
  bool IsOpen() const { return fDB != nullptr; }
  sqlite3* Get() const { return fDB; }

  // The qz collation, qz_like, qz_keyword and the set functions; also the busy handler.
  void InstallFunctions(const DBQzCollator* collator);

  VError Exec(const char* sql);
  VError Exec(const std::string& sql) { return Exec(sql.c_str()); }
  // One statement that gives no rows, through the cache: for the savepoints, run again and again.
  VError ExecCached(const std::string& sql);
  VError SetCacheSize(sLONG8 bytes);  // the page cache, in whole KiB
  // A cached statement, reset and with its bindings cleared; null with an error.
  sqlite3_stmt* Prepare(const std::string& sql, VError& err);
  void ClearCache();
  // A statement of the caller's own, outside the cache (finalized by StStatementFinalize): for a
  // search whose cached statement is still stepping further up the stack.
  sqlite3_stmt* PrepareUncached(const std::string& sql, VError& err);
  VError ErrorOf(int rc) const { return DBQzErrorFromSQLite(rc); }
  bool InTransaction() const { return fDB && !sqlite3_get_autocommit(fDB); }

 private:
  sqlite3* fDB = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> fCache;
  uLONG8 fBusyStartMs = 0;

  static int BusyHandler(void* self, int count);
};

// Resets a statement when the scope ends, so that a cached statement never holds a read lock.
class StStatementReset {
 public:
  explicit StStatementReset(sqlite3_stmt* stmt) : fStmt(stmt) {}
  ~StStatementReset() {
    if (fStmt) sqlite3_reset(fStmt);
  }
  StStatementReset(const StStatementReset&) = delete;
  StStatementReset& operator=(const StStatementReset&) = delete;

 private:
  sqlite3_stmt* fStmt;
};

class StStatementFinalize {
 public:
  explicit StStatementFinalize(sqlite3_stmt* stmt = nullptr) : fStmt(stmt) {}
  ~StStatementFinalize() { sqlite3_finalize(fStmt); }
  void Adopt(sqlite3_stmt* stmt) { fStmt = stmt; }
  StStatementFinalize(const StStatementFinalize&) = delete;
  StStatementFinalize& operator=(const StStatementFinalize&) = delete;

 private:
  sqlite3_stmt* fStmt;
};

// Steps a statement to its end, collecting column 0 of every row as a record number.
VError CollectRecordNumbers(sqlite3_stmt* stmt, std::vector<sLONG>& out);

// Binding and reading field values in their storage form. Bound values are not copied: they must
// outlive the statement's step.
int BindValue(sqlite3_stmt* stmt, int index, const DBQzValue& value);
int BindText(sqlite3_stmt* stmt, int index, const VString& text);
void ReadColumn(sqlite3_stmt* stmt, int column, sLONG kind, DBQzValue& out);
VString ColumnText(sqlite3_stmt* stmt, int column);

// Names under which sets and position maps are handed to SQL through sqlite3_bind_pointer.
extern const char* const kSetPointerType;       // const CDBQzSet*: qz_inset(?, rn)
extern const char* const kPositionPointerType;  // const std::unordered_map<sLONG, sLONG>*: qz_pos(?, rn)

}  // namespace nexa
