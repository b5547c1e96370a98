#include "platform/storex/CDBQzBaseContext.h"

#include <algorithm>
#include <climits>

#include "platform/fundus/VSystem.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/DBQzJournalLog.h"
#include "platform/storex/DBQzSQLite.h"

namespace nexa {

CDBQzBaseContext::CDBQzBaseContext(CDBQzBase* base, CDBQzContext* context) : fBase(base), fContext(context) {
  fBase->RegisterContext(this);
}

CDBQzBaseContext::~CDBQzBaseContext() {
  CloseConnection();  // an open transaction is rolled back with the connection
  for (const DBQzUUID& object : fDesignLocks) fBase->ReleaseDesignLock(object, this);
  fBase->UnregisterContext(this);
}

DBQzConnection* CDBQzBaseContext::GetConnection(VError& outErr) {
  outErr = VE_OK;
  if (fConnection && fConnection->IsOpen()) {
    if (fCacheEpoch != CDBQzBase::GetCacheEpoch()) ResizeCache();
    return fConnection.get();
  }
  if (fConnection) {
    fCapture.reset();
    fBase->ReleaseDataConnection();
    fConnection.reset();
  }
  auto connection = std::make_unique<DBQzConnection>();
  outErr = fBase->OpenDataConnection(*connection);
  if (outErr != VE_OK) return nullptr;
  fConnection = std::move(connection);
  ResizeCache();
  return fConnection.get();
}

void CDBQzBaseContext::ResizeCache() {
  // The epoch first: a change after it is seen at the next use.
  fCacheEpoch = CDBQzBase::GetCacheEpoch();
  fBase->ApplyCacheShare(*fConnection);
}

void CDBQzBaseContext::CloseConnection() {
  fCapture.reset();  // a session goes before its connection
  if (fConnection) fBase->ReleaseDataConnection();
  fKept.clear();
  fKeptQueries.clear();
  fConnection.reset();
  ReleaseTurn();
  fTransactionLevel = 0;
  fBeginPending = false;
  fSequences.clear();
  TakePendingLocks(false);  // the rows are gone with the rolled back transaction
  ReleaseDeferredLocks();
}

sqlite3_stmt* CDBQzBaseContext::GetKeptStatement(sLONG table, uLONG layoutVersion, KeptStatement which,
                                                 const std::string& sql, VError& outErr) {
  outErr = VE_OK;
  if (table < 0 || !fConnection) {
    outErr = MakeDBError(kDBErr_InvalidArgument);
    return nullptr;
  }
  if (size_t(table) >= fKept.size()) fKept.resize(size_t(table) + 1);
  Kept& kept = fKept[size_t(table)];
  if (kept.version != layoutVersion) kept = Kept{layoutVersion, {nullptr, nullptr}};
  sqlite3_stmt*& stmt = kept.statements[which];
  if (!stmt) stmt = fConnection->Prepare(sql, outErr);
  else if (sqlite3_stmt_busy(stmt)) sqlite3_reset(stmt);  // left stepping by an error path
  return stmt;
}

sqlite3_stmt* CDBQzBaseContext::GetKeptQuery(uLONG8 key, uLONG layoutVersion) {
  auto it = fKeptQueries.find(key);
  if (it == fKeptQueries.end() || it->second.first != layoutVersion) return nullptr;
  return it->second.second;
}

void CDBQzBaseContext::KeepQuery(uLONG8 key, uLONG layoutVersion, sqlite3_stmt* statement) {
  if (fConnection) fKeptQueries[key] = {layoutVersion, statement};
}

void CDBQzBaseContext::AddPendingLock(CDBQzRecord* record) {
  record->fPendingPrev = nullptr;
  record->fPendingNext = fPendingLocks;
  if (fPendingLocks) fPendingLocks->fPendingPrev = record;
  fPendingLocks = record;
  record->fLockPending = true;
}

void CDBQzBaseContext::RemovePendingLock(CDBQzRecord* record) {
  if (!record->fLockPending) return;
  if (record->fPendingPrev) record->fPendingPrev->fPendingNext = record->fPendingNext;
  else fPendingLocks = record->fPendingNext;
  if (record->fPendingNext) record->fPendingNext->fPendingPrev = record->fPendingPrev;
  record->fPendingPrev = record->fPendingNext = nullptr;
  record->fLockPending = false;
}

void CDBQzBaseContext::TakePendingLocks(bool keep) {
  while (CDBQzRecord* record = fPendingLocks) {
    RemovePendingLock(record);
    record->fHoldsLock = keep && fBase->TryLockRecord(record->GetTable()->GetNumber(), record->GetRecordNumber(), this);
  }
}

VError CDBQzBaseContext::BeginWrite(bool& outStarted) {
  outStarted = false;
  if (fWritesRefused > 0) return MakeDBError(kDBErr_DataReadOnly);
  VError err;
  DBQzConnection* connection = GetConnection(err);
  if (!connection) return err;
  if (fTransactionLevel > 0 && fBeginPending) return OpenPendingTransaction(*connection);
  if (connection->InTransaction()) return VE_OK;
  err = BeginImmediate(*connection);
  outStarted = err == VE_OK;
  if (outStarted) fCapture = fBase->StartChangeCapture(*connection);
  return err;
}

VError CDBQzBaseContext::BeginImmediate(DBQzConnection& connection) {
  if (!fHoldsTurn) {
    const uLONG8 deadline = VSystem::GetMilliseconds() + uLONG8(std::max<sLONG>(GetBusyPolicy().timeoutMs, 0));
    if (!fBase->TakeWriteTurn(this, deadline)) return MakeDBError(kDBErr_Busy);
    fHoldsTurn = true;
  }
  VError err = connection.Exec("BEGIN IMMEDIATE");
  if (err != VE_OK) ReleaseTurn();
  return err;
}

void CDBQzBaseContext::ReleaseTurn() {
  if (!fHoldsTurn) return;
  fHoldsTurn = false;
  fBase->GiveBackWriteTurn(this);
}

VError CDBQzBaseContext::OpenPendingTransaction(DBQzConnection& connection) {
  VError err = BeginImmediate(connection);
  if (err != VE_OK) return err;
  fCapture = fBase->StartChangeCapture(connection);
  for (sLONG level = 1; level < fTransactionLevel && err == VE_OK; ++level)
    err = connection.ExecCached("SAVEPOINT qz" + std::to_string(level));
  if (err != VE_OK) {
    connection.Exec("ROLLBACK");
    fCapture.reset();
    ReleaseTurn();
    return err;
  }
  fBeginPending = false;
  return VE_OK;
}

VError CDBQzBaseContext::Commit() {
  // The journal names the process and user the context's owner describes (its lock owner).
  DBQzJournalStamp stamp;
  if (fCapture && fContext) {
    if (VRefPtr<DBQzBag> owner = fContext->RetainLockOwnerDescription()) {
      sLONG process = 0;
      if (owner->GetLong("task_id", process)) stamp.process = process;
      VString user;
      if (owner->GetString("user_name", user)) stamp.user = user.ToUTF8();
    }
  }
  VError err = fBase->CommitJournaled(*fConnection, fCapture.get(), &stamp);
  fCapture.reset();
  return err;
}

VError CDBQzBaseContext::FlushAndCommit() {
  VError err = FlushSequences();
  if (err == VE_OK) err = Commit();
  if (err != VE_OK) {
    fConnection->Exec("ROLLBACK");
    fSequences.clear();
  }
  return err;
}

VError CDBQzBaseContext::EndWrite(bool started, VError err) {
  if (!started || !fConnection) return err;
  if (err == VE_OK) {
    err = FlushAndCommit();
  } else {
    fConnection->Exec("ROLLBACK");
    fSequences.clear();
  }
  fCapture.reset();
  ReleaseTurn();
  return err;
}

VError CDBQzBaseContext::BeginReadRun(bool& outStarted) {
  outStarted = false;
  VError err;
  DBQzConnection* connection = GetConnection(err);
  if (!connection) return err;
  if (fTransactionLevel > 0 || connection->InTransaction()) return VE_OK;
  err = connection->Exec("BEGIN");
  outStarted = err == VE_OK;
  if (outStarted) RefuseWrites(true);
  return err;
}

void CDBQzBaseContext::EndReadRun(bool started) {
  if (!started) return;
  RefuseWrites(false);
  if (fConnection && fConnection->InTransaction()) fConnection->Exec("COMMIT");
}

VError CDBQzBaseContext::FlushSequences() {
  if (fSequences.empty()) return VE_OK;
  VError err;
  sqlite3_stmt* stmt = fConnection->Prepare(
      "INSERT INTO qz_seq(tbl, next) VALUES(?1, ?2) ON CONFLICT(tbl) DO UPDATE SET next = max(next, excluded.next)",
      err);
  if (!stmt) return err;
  for (size_t table = 0; table < fSequences.size(); ++table) {
    const sLONG8 next = fSequences[table];
    if (next <= 0) continue;
    sqlite3_bind_int(stmt, 1, int(table));
    sqlite3_bind_int64(stmt, 2, next);
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) return DBQzErrorFromSQLite(rc);
  }
  fSequences.clear();
  return VE_OK;
}

void CDBQzBaseContext::NoteSequenceUsed(sLONG table, sLONG8 sequence) {
  if (table < 0) return;
  if (size_t(table) >= fSequences.size()) GrowSequences(table);
  sLONG8& next = fSequences[size_t(table)];
  if (sequence + 1 > next) next = sequence + 1;
}

void CDBQzBaseContext::GrowSequences(sLONG table) { fSequences.resize(size_t(table) + 1); }

namespace {
// The usual kinds of an insert's values bound without a call each; BindValue binds the others.
inline int BindColumn(sqlite3_stmt* stmt, int index, const DBQzValue& value) {
  switch (value.GetKind()) {
    case DBQzValue::kInteger: return sqlite3_bind_int64(stmt, index, value.RawInteger());
    case DBQzValue::kReal: return sqlite3_bind_double(stmt, index, value.RawReal());
    default: return BindValue(stmt, index, value);
  }
}
}  // namespace

sqlite3_stmt* CDBQzBaseContext::ReadyInsert(sLONG table, uLONG layoutVersion) const {
  // Inside an open transaction, on the connection as it was, with the statement kept: the insert
  // of a run of new records needs nothing else.
  if (fWritesRefused > 0 || !fConnection || fCacheEpoch != CDBQzBase::GetCacheEpoch() || size_t(table) >= fKept.size())
    return nullptr;
  const Kept& kept = fKept[size_t(table)];
  sqlite3_stmt* stmt = kept.version == layoutVersion ? kept.statements[kInsertStatement] : nullptr;
  return stmt && !sqlite3_stmt_busy(stmt) && fConnection->InTransaction() ? stmt : nullptr;
}

VError CDBQzBaseContext::InsertRecord(CDBQzRecord& record) {
  const sLONG table = record.fTable->GetNumber();
  const CDBQzTable::DataStatements* layout = record.fLayout;
  bool started = false;
  VError err = VE_OK;
  sqlite3_stmt* stmt = ReadyInsert(table, layout->version);
  if (!stmt) {
    if ((err = BeginWrite(started)) != VE_OK) return err;
    stmt = GetKeptStatement(table, layout->version, kInsertStatement, layout->insert, err);
  }
  sLONG8 newNumber = -1;
  if (stmt) {
    // Every parameter is bound again before each step, so the bindings are not cleared.
    for (size_t i = 0; i < layout->columns.size(); ++i) BindColumn(stmt, int(i) + 1, record.ColumnValue(i));
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) err = DBQzErrorFromSQLite(rc);
    else if ((newNumber = sqlite3_last_insert_rowid(fConnection->Get())) > INT_MAX) err = MakeDBError(kDBErr_DiskFull);
  }
  if (err == VE_OK) NoteSequenceUsed(table, record.fSequence);
  if (started) err = EndWrite(true, err);
  if (err != VE_OK) return err;
  record.fRecordNumber = sLONG(newNumber);
  if (fTransactionLevel > 0) {
    AddPendingLock(&record);
    record.fHoldsLock = true;
  } else {
    record.fHoldsLock = fBase->TryLockRecord(table, record.fRecordNumber, this);
  }
  return VE_OK;
}

void CDBQzBaseContext::ReleaseRecordLock(sLONG table, sLONG recordNumber) {
  if (fTransactionLevel > 0)
    fDeferredUnlocks.emplace_back(table, recordNumber);
  else
    fBase->UnlockRecord(table, recordNumber, this);
}

void CDBQzBaseContext::ReleaseDeferredLocks() {
  if (fDeferredUnlocks.empty()) return;
  fBase->UnlockRecords(fDeferredUnlocks, this);
  fDeferredUnlocks.clear();
}

VError CDBQzBaseContext::StartTransaction() {
  if (fWritesRefused > 0) return MakeDBError(kDBErr_DataReadOnly);
  VError err;
  DBQzConnection* connection = GetConnection(err);
  if (!connection) return err;
  if (!fBase->IsDataWritable()) return MakeDBError(kDBErr_DataReadOnly);
  if (fTransactionLevel == 0) {
    if (connection->InTransaction()) connection->Exec("ROLLBACK");
    ReleaseTurn();
    fBeginPending = false;
    err = BeginImmediate(*connection);
    if (err == VE_OK) {
      fCapture = fBase->StartChangeCapture(*connection);
    } else if (IsDBError(err, kDBErr_Busy)) {
      // Refusing the start would let the caller's next saves commit one by one, outside any
      // transaction: it opens, and its first write waits for the lock again.
      fBeginPending = true;
      err = VE_OK;
    }
  } else if (!fBeginPending) {
    err = connection->ExecCached("SAVEPOINT qz" + std::to_string(fTransactionLevel));
  }
  if (err == VE_OK) ++fTransactionLevel;
  return err;
}

VError CDBQzBaseContext::ValidateTransaction() {
  if (fWritesRefused > 0) return MakeDBError(kDBErr_DataReadOnly);
  if (fTransactionLevel == 0 || !fConnection) return MakeDBError(kDBErr_NoTransaction);
  VError err = VE_OK;
  if (fTransactionLevel > 1) {
    if (!fBeginPending) err = fConnection->ExecCached("RELEASE qz" + std::to_string(fTransactionLevel - 1));
    if (err == VE_OK) --fTransactionLevel;
    return err;
  }
  // A transaction that never got its write lock wrote nothing.
  if (!fBeginPending) err = FlushAndCommit();
  fCapture.reset();
  ReleaseTurn();
  fTransactionLevel = 0;
  fBeginPending = false;
  TakePendingLocks(true);
  ReleaseDeferredLocks();
  return err;
}

VError CDBQzBaseContext::CancelTransaction() {
  if (fWritesRefused > 0) return MakeDBError(kDBErr_DataReadOnly);
  if (fTransactionLevel == 0 || !fConnection) return MakeDBError(kDBErr_NoTransaction);
  VError err = VE_OK;
  if (fTransactionLevel > 1) {
    std::string name = "qz" + std::to_string(fTransactionLevel - 1);
    if (!fBeginPending) err = fConnection->Exec("ROLLBACK TO " + name + "; RELEASE " + name);
    if (err == VE_OK) --fTransactionLevel;
    return err;
  }
  if (!fBeginPending) err = fConnection->Exec("ROLLBACK");
  fCapture.reset();
  ReleaseTurn();
  fTransactionLevel = 0;
  fBeginPending = false;
  fSequences.clear();
  TakePendingLocks(true);
  ReleaseDeferredLocks();
  return err;
}

void CDBQzBaseContext::SetRelationMode(const CDBQzRelation& relation, bool manyToOne, DBQzRelationMode mode) {
  fRelationModes[{relation.GetUUID(), manyToOne}] = mode;
}

DBQzRelationMode CDBQzBaseContext::GetRelationMode(const CDBQzRelation& relation, bool manyToOne) const {
  auto it = fRelationModes.find({relation.GetUUID(), manyToOne});
  return it == fRelationModes.end() ? DB_RelationAsStructure : it->second;
}

bool CDBQzBaseContext::IsRelationAutomatic(const CDBQzRelation& relation, bool manyToOne) const {
  if (manyToOne ? fAllManyToOne : fAllOneToMany) return true;
  switch (GetRelationMode(relation, manyToOne)) {
    case DB_RelationAutomatic: return true;
    case DB_RelationManual: return false;
    default: return manyToOne ? relation.IsAutoLoadNto1() : relation.IsAutoLoad1toN();
  }
}

void CDBQzBaseContext::SetAutomaticRelations(bool manyToOne, bool oneToMany) {
  fAllManyToOne = manyToOne;
  fAllOneToMany = oneToMany;
}

bool CDBQzBaseContext::LockDesignObject(const DBQzUUID& object, VRefPtr<DBQzBag>* outHolder) {
  if (!fBase->TryDesignLock(object, this, outHolder)) return false;
  fDesignLocks.insert(object);
  return true;
}

void CDBQzBaseContext::UnlockDesignObject(const DBQzUUID& object) {
  fBase->ReleaseDesignLock(object, this);
  fDesignLocks.erase(object);
}

bool CDBQzBaseContext::LockTableStructure(const CDBQzTable& table, VRefPtr<DBQzBag>* outHolder) {
  return LockDesignObject(table.GetUUID(), outHolder);
}

void CDBQzBaseContext::UnlockTableStructure(const CDBQzTable& table) { UnlockDesignObject(table.GetUUID()); }

bool CDBQzBaseContext::LockFieldStructure(const CDBQzField& field, VRefPtr<DBQzBag>* outHolder) {
  return LockDesignObject(field.GetUUID(), outHolder);
}

void CDBQzBaseContext::UnlockFieldStructure(const CDBQzField& field) { UnlockDesignObject(field.GetUUID()); }

bool CDBQzBaseContext::CanDeleteAllRecords(const CDBQzTable& table) const {
  return !fBase->HasLocksOfOthers(table.GetNumber(), this);
}

}  // namespace nexa
