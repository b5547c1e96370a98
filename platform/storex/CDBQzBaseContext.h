#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/storex/DBQzBag.h"
#include "platform/storex/DBQzTypes.h"
#include "platform/storex/DBQzUUID.h"

struct sqlite3_stmt;

namespace nexa {

class CDBQzBase;
class CDBQzContext;
class CDBQzRecord;
class CDBQzField;
class CDBQzRelation;
class CDBQzTable;
class DBQzConnection;
class DBQzChangeCapture;

// One engine context's work on one base: its own SQLite connection to the data file, its
// transactions (nested ones are savepoints), its relation modes and its design locks.
class CDBQzBaseContext : public VRefCountable {
 public:
  CDBQzBase* GetBase() const { return fBase.Get(); }
  CDBQzContext* GetContext() const { return fContext; }  // null once the engine context is gone

  // Transactions. Start, then validate or cancel the innermost one; cancelling restores the
  // data as it was when that level started. Locks taken inside are kept until the outermost ends.
  // The outermost start waits its turn for the data file's write lock; when the file stays busy
  // past the time-out the transaction opens all the same and its first write waits again (a
  // write that cannot get the lock fails, inside the transaction).
  VError StartTransaction();
  VError ValidateTransaction();
  VError CancelTransaction();
  sLONG GetTransactionLevel() const { return fTransactionLevel; }

  // Relation modes of this context, per relation and direction (manyToOne false: one-to-many).
  void SetRelationMode(const CDBQzRelation& relation, bool manyToOne, DBQzRelationMode mode);
  DBQzRelationMode GetRelationMode(const CDBQzRelation& relation, bool manyToOne) const;
  // The mode resolved: automatic, manual, or the relation's own setting; the context-wide
  // switches make every relation of a direction automatic.
  bool IsRelationAutomatic(const CDBQzRelation& relation, bool manyToOne) const;
  void SetAutomaticRelations(bool manyToOne, bool oneToMany);

  // Design locks on a table or field definition. Refused when another context holds one; the
  // holder's description comes back in outHolder.
  bool LockTableStructure(const CDBQzTable& table, VRefPtr<DBQzBag>* outHolder = nullptr);
  void UnlockTableStructure(const CDBQzTable& table);
  bool LockFieldStructure(const CDBQzField& field, VRefPtr<DBQzBag>* outHolder = nullptr);
  void UnlockFieldStructure(const CDBQzField& field);

  // Whether deleting every record of the table can run now: not while other contexts hold
  // locks on records of the table.
  bool CanDeleteAllRecords(const CDBQzTable& table) const;
  // Work the engine defers to quiet times; nothing is pending in this implementation.
  void IdleTask() {}

  // --- for the engine's own objects ---
  DBQzConnection* GetConnection(VError& outErr);
  void CloseConnection();
  // Opens an implicit transaction around a write when none is open; EndWrite commits or rolls
  // it back.
  VError BeginWrite(bool& outStarted);
  // While refused (the calls nest), every write and transaction of the context fails with
  // kDBErr_DataReadOnly: a
  // statement stepping over the context's connection calls back into code that must not change
  // the rows it is reading.
  void RefuseWrites(bool refuse) { fWritesRefused += refuse ? 1 : -1; }
  VError EndWrite(bool started, VError err);
  // A run of reads in one read transaction: the file's read lock is taken once for the run, not
  // once a statement, and every read sees the same state. Nothing when a transaction is open.
  // Writes are refused meanwhile (they would join the read transaction, outside the journal).
  VError BeginReadRun(bool& outStarted);
  void EndReadRun(bool started);
  VError Commit();  // through the base's journal
  // A new record's insert in one call: the implicit transaction when none is open, the kept
  // statement, the sequence number to make durable and the record's lock (pending while a
  // transaction is open). The record takes its record number.
  VError InsertRecord(CDBQzRecord& record);
  void NoteSequenceUsed(sLONG table, sLONG8 sequence);
  void ReleaseRecordLock(sLONG table, sLONG recordNumber);
  // A record this context created inside its open transaction: no other context can see its row
  // before the commit, so its lock is only taken then, if the record still lives.
  void AddPendingLock(CDBQzRecord* record);
  void RemovePendingLock(CDBQzRecord* record);
  // The statements of a table's layout on this context's connection, prepared once per layout
  // (layout version), so that a record's load or insert looks nothing up by its text.
  enum KeptStatement { kInsertStatement, kLoadStatement };
  sqlite3_stmt* GetKeptStatement(sLONG table, uLONG layoutVersion, KeptStatement which, const std::string& sql,
                                 VError& outErr);
  // Statements of one-line searches, by the search's shape (a key the query makes) and the
  // table's layout version; null when none is kept. The connection's cache owns them. A kept
  // statement may be stepping further up the stack (a load trigger searching again): the caller
  // checks sqlite3_stmt_busy.
  sqlite3_stmt* GetKeptQuery(uLONG8 key, uLONG layoutVersion);
  void KeepQuery(uLONG8 key, uLONG layoutVersion, sqlite3_stmt* statement);
  void DetachContext() { fContext = nullptr; }
  // The records made in the context hold it together, with one reference while any lives, so
  // that making and dropping a record changes no shared count. A context's records are made and
  // dropped where the context is used, one thread at a time (its pending locks ask the same).
  void HoldForRecord() {
    if (fRecordHolds++ == 0) Retain();
  }
  void DropForRecord() {
    if (--fRecordHolds == 0) Release();  // may end the context: nothing after it
  }

 private:
  friend class CDBQzContext;
  CDBQzBaseContext(CDBQzBase* base, CDBQzContext* context);
  ~CDBQzBaseContext() override;
  VError FlushSequences();
  // The sequences written and the transaction committed; what fails is rolled back.
  VError FlushAndCommit();
  // The design lock of a table or field, by its UUID; false when another context holds it.
  bool LockDesignObject(const DBQzUUID& object, VRefPtr<DBQzBag>* outHolder);
  void UnlockDesignObject(const DBQzUUID& object);
  // BEGIN IMMEDIATE in the data file's queue of writers; the turn is kept until ReleaseTurn.
  VError BeginImmediate(DBQzConnection& connection);
  void ReleaseTurn();
  // The write transaction of a transaction opened while the data file stayed busy, with the
  // savepoints of the levels started since.
  VError OpenPendingTransaction(DBQzConnection& connection);
  void ReleaseDeferredLocks();
  void ResizeCache();
  void TakePendingLocks(bool keep);
  [[gnu::noinline]] void GrowSequences(sLONG table);  // off the path of every insert but the table's first
  // The kept insert when nothing needs to be begun or prepared for it, else null.
  sqlite3_stmt* ReadyInsert(sLONG table, uLONG layoutVersion) const;

  VRefPtr<CDBQzBase> fBase;
  CDBQzContext* fContext;
  std::unique_ptr<DBQzConnection> fConnection;
  std::unique_ptr<DBQzChangeCapture> fCapture;  // the rows the open write transaction changed
  uLONG fCacheEpoch = 0;  // of the data cache share the connection was sized to
  sLONG fTransactionLevel = 0;
  // The transaction is open but its write lock is not taken yet: the data file stayed busy when
  // it started. Its first write takes it; nothing of it is ever written outside it.
  bool fBeginPending = false;
  bool fHoldsTurn = false;  // of the base's queue of writers
  sLONG fWritesRefused = 0;
  size_t fRecordHolds = 0;  // live records made in the context
  std::vector<sLONG8> fSequences;  // index = table: next sequence number to make durable (0: none)
  std::vector<std::pair<sLONG, sLONG>> fDeferredUnlocks;
  CDBQzRecord* fPendingLocks = nullptr;  // first of the list linked through the records
  struct Kept {
    uLONG version = 0;
    sqlite3_stmt* statements[2] = {nullptr, nullptr};  // owned by the connection's cache
  };
  std::vector<Kept> fKept;  // index = table number
  std::unordered_map<uLONG8, std::pair<uLONG, sqlite3_stmt*>> fKeptQueries;
  std::map<std::pair<DBQzUUID, bool>, DBQzRelationMode> fRelationModes;
  bool fAllManyToOne = false;
  bool fAllOneToMany = false;
  std::set<DBQzUUID> fDesignLocks;
};

}  // namespace nexa
