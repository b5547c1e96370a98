#pragma once
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/storex/CDBQzIndex.h"
#include "platform/storex/CDBQzRelation.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzCollator.h"
#include "platform/storex/DBQzInterfaces.h"

namespace nexa {

class VValueBag;

class CDBQzSelection;
class DBQzConnection;
class DBQzChangeCapture;
class DBQzJournalWriter;
class VProgressIndicator;
struct DBQzJournalStamp;

// A file's entry as one look found it (identity, size, times), and whether it is old enough
// that a later write would show in it.
struct DBQzFileMark {
  std::array<uLONG8, 6> values{};
  bool settled = false;
};

struct DBQzBaseOptions {
  DBQzUUID uuid;                     // null: a new one
  std::string collationLocale;       // ICU locale of text comparisons; empty: root
  bool middleWildcardLiteral = false;  // only a leading or trailing '@' is a wildcard
  bool unsynced = false;  // a structure file made under another name: see SetStructureUnsynced
};

// One open database: the structure file (a SQLite database holding the catalog and the
// resources) and at most one data file (a SQLite database in WAL mode, one table t<N> per
// table). Made by CDBQzManager.
//
// Structure file: qz_base(key, value), qz_tables, qz_fields, qz_relations, qz_indexes and
// resources(type, id, name, attrs, stamp, data). Data file: qz_meta(key, value) with the UUID of
// the structure it belongs to and the data information bag, qz_seq(tbl, next) with the sequence
// numbers, and t<N>(rn INTEGER PRIMARY KEY, st, f1, f2, ...).
class CDBQzBase : public VRefCountable {
 public:
  const DBQzUUID& GetUUID() const { return fUUID; }
  const std::string& GetStructurePath() const { return fStructurePath; }
  bool IsCatalog() const { return fIsCatalog; }  // opened from a .QzCatalog file
  // An application server holds the data: the table contexts send their operations there.
  bool IsRemote() const { return fRemote; }
  void SetRemote(bool remote) { fRemote = remote; }
  bool IsStructureWritable() const { return fStructureWritable; }
  bool IsClosed() const { return fClosed; }
  sLONG GetStructureStamp() const;
  const DBQzCollator& GetCollator() const { return *fCollator; }

  // --- catalog ---
  sLONG CountTables() const;  // table slots, deleted tables included
  VRefPtr<CDBQzTable> RetainTable(sLONG number) const;  // null for an empty slot
  VRefPtr<CDBQzTable> RetainTableByUUID(const DBQzUUID& uuid) const;
  // The data tables of the file at `dataPath` (a damaged one may do; this base's own data file
  // is not used): one "datatable" element per table of records ("datatable_num", "records_count"
  // of the records that can be read, "table_num" and "table_name" of this structure's table of
  // that number when its fields hold every column, else -1 and ""), and for each one without
  // such a table a "missing_datatable" ("datatable_num", "records_count", one "field" element
  // per column with "field_num"). The handle keeps the analysis, for any base of this structure,
  // until ReleaseDataTableMatching. `progress` (current, total) is told how far the reading
  // went now and then; its false stops the analysis with kDBErr_Interrupted and no handle.
  VError AnalyseDataTables(const std::string& dataPath, VValueBag& outBag, sLONG& outHandle,
                           const std::function<bool(sLONG8 current, sLONG8 total)>& progress = nullptr) const;
  VError ReleaseDataTableMatching(sLONG handle) const;  // kDBErr_InvalidArgument when not held
  // The identity of a table slot, a deleted table's too; false for an empty slot.
  bool GetTableSlotUUID(sLONG number, DBQzUUID& out) const;
  sLONG FindTable(const VString& name) const;  // 0 when none
  VError CreateTable(const DBQzTableDefinition& def, CDBQzBaseContext* context, VRefPtr<CDBQzTable>* out = nullptr);
  // The slot stays: the number is never given again.
  VError DeleteTable(sLONG number, CDBQzBaseContext* context);
  // A deleted table's slot for a number no table has, so that it is never given: a structure made
  // again from its definition keeps the numbers of the tables its earlier build had and lost.
  VError RetireTableNumber(sLONG number);
  std::vector<VRefPtr<CDBQzRelation>> GetRelations() const;
  VRefPtr<CDBQzRelation> RetainRelationByUUID(const DBQzUUID& uuid) const;
  VError CreateRelation(const DBQzRelationDefinition& def, CDBQzBaseContext* context,
                        VRefPtr<CDBQzRelation>* out = nullptr);
  VError DeleteRelation(const DBQzUUID& uuid, CDBQzBaseContext* context);
  std::vector<VRefPtr<CDBQzIndex>> GetIndexes() const;
  VError CreateIndex(const DBQzIndexDefinition& def, CDBQzBaseContext* context, VRefPtr<CDBQzIndex>* out = nullptr);
  VError DeleteIndex(const DBQzUUID& uuid, CDBQzBaseContext* context);
  // kDBErr_InvalidTableName or kDBErr_DuplicateTableName; table: the table being renamed (or null).
  VError CheckTableName(const VString& name, const CDBQzTable* table) const;
  VError CheckFieldName(const VString& name, const CDBQzTable* table, const CDBQzField* field) const;

  // --- information bags ---
  VRefPtr<DBQzBag> RetainStructureInfo() const;  // a copy
  VError SetStructureInfo(const DBQzBag& info);
  VRefPtr<DBQzBag> RetainExtraProperties() const;  // "base_extra" of the definition
  VError SetExtraProperties(const DBQzBag& extra);
  VRefPtr<DBQzBag> RetainDataInfo() const;
  VError SetDataInfo(const DBQzBag& info);

  // --- data file ---
  VError CreateDataFile(const std::string& path);
  // kDBErr_WrongStructure for a data file of another structure, kDBErr_DamagedDataFile for a
  // file that is not one, kDBErr_FieldsDoNotMatch when a table or field number of the structure
  // names another table or field, or a field of another kind, than it did when the data file was
  // last written (GetDataOpenProblem says which); neither file is touched then.
  VError OpenDataFile(const std::string& path, bool writable);
  // What the last OpenDataFile refused, naming the table and field; empty after an open.
  std::string GetDataOpenProblem() const;
  // For a data file opened apart from the base (a maintenance tool's): whether it belongs to this
  // structure (kDBErr_WrongStructure, kDBErr_DamagedDataFile) and its fields are the structure's
  // (kDBErr_FieldsDoNotMatch, `outProblem` naming the field), as OpenDataFile checks.
  VError CheckDataFileOwner(DBQzConnection& connection, std::string* outProblem = nullptr) const;
  // What the structure added since that file was last written (a table, a field's column, an
  // index), which opening it for writing adds, one line each; empty when there is none. What the
  // file had and lost is not counted: that is damage.
  std::vector<std::string> FindDataSchemaLag(DBQzConnection& connection);
  // Brings the file's tables, columns and (`withIndexes`) indexes up to this structure as that
  // open does, in one transaction (a savepoint of one already open).
  VError BringDataUpToStructure(DBQzConnection& connection, bool withIndexes = true);
  // Names this structure as the file's owner, with a data UUID of its own, where the file's
  // engine table (qz_meta) holds none: a new file's, or one whose record was lost to damage.
  VError WriteDataFileIdentity(DBQzConnection& connection);
  VError CloseDataFile();
  bool HasDataFile() const { return fDataMode != 0; }
  std::string GetDataPath() const;
  bool IsDataWritable() const { return fDataMode == 2; }

  // --- resources of the structure ---
  VError GetResource(OsType type, sLONG id, std::vector<uBYTE>& outData, VString* outName = nullptr) const;
  VError SetResource(OsType type, sLONG id, const void* data, size_t size, const VString& name = VString());
  VError DeleteResource(OsType type, sLONG id);
  std::vector<sLONG> GetResourceIDs(OsType type) const;
  std::vector<OsType> GetResourceTypes() const;  // ascending
  sLONG CountResources() const;                  // every type
  // Every write takes the next stamp of the whole store, so a resource removed and written again
  // never shows an old stamp. The stamps are kept in memory: asking costs no file access. They
  // are read again after a change of the structure file, by this connection or, once the file
  // was read since (CheckForOutsideChanges), by another one.
  sLONG8 GetResourceStamp(OsType type, sLONG id) const;  // 0 when absent
  // Reads the structure file's change counter, so that the stamps see a change made by another
  // connection or program. Cheap while the file stays as it was (its entry is looked at first).
  void CheckForOutsideChanges() const;
  // The looks above that had to read the file (the others found its entry unchanged).
  sLONG8 CountOutsideChangeReads() const { return fOutsideChangeReads.load(); }
  // Queries run on the resources since the base was opened (the caches above keep it low).
  sLONG8 CountResourceReads() const { return fResourceReads.load(); }
  // A count over every base of the program that moves whenever a stamp asked of any of them may
  // answer otherwise than before: a resource written or removed here, a base closed, the stamps
  // read again after the structure file changed. What was checked against the stamps at one
  // count still holds while the count stays: one load, no lock, no file.
  static uLONG8 GetResourceEpoch() { return sResourceEpoch.load(std::memory_order_acquire); }
  static const std::atomic<uLONG8>& ResourceEpoch() { return sResourceEpoch; }
  static void NoteResourceChange() { sResourceEpoch.fetch_add(1, std::memory_order_acq_rel); }

  // --- data operations over whole selections ---
  // Sum, average, sum of squares answer reals; minimum and maximum the field's kind; count an
  // integer. A null out value when the selection holds no record.
  VError ComputeAggregate(const CDBQzField& field, DBQzAggregate aggregate, const CDBQzSelection& selection,
                          CDBQzBaseContext* context, DBQzValue& outValue);

  // --- maintenance ---
  // SQLite's integrity check, then every stored value against its field's kind.
  VError VerifyDataFile(std::vector<std::string>& outProblems);
  VError CompactDataFile(const std::string& targetPath);  // a compacted copy, the data file untouched

  // --- journal of operations (DBQzJournalLog.h) ---
  // Every committed write of a context is appended to the journal and flushed before it commits.
  VError AttachJournal(const std::string& path);
  void DetachJournal();
  std::string GetJournalPath() const;  // empty when none is attached
  // The number of the last journaled operation the data file holds.
  sLONG8 GetOperationCount() const;
  std::unique_ptr<DBQzChangeCapture> StartChangeCapture(DBQzConnection& connection);
  // Commits the transaction of `connection`; with changes captured and a journal attached, they
  // go to the journal first as the next operation, and a failure leaves neither changed.
  // The record names when, by which process and for which user (`stamp`; its time 0: now).
  VError CommitJournaled(DBQzConnection& connection, const DBQzChangeCapture* capture,
                         const DBQzJournalStamp* stamp = nullptr);
  // Under the lock commits take: a consistent copy of the data file at `snapshotPath` (never the
  // live file and its write-ahead log), and with a journal attached, the journal moved to
  // `asidePath` and a new one begun from the copy's operation count: at its path, or at
  // `nextJournalPath` when given (a file that does not exist yet), which the data file then names.
  // A journal attached whose file is gone: kDBErr_JournalNotFound, and nothing copied or moved.
  VError BeginBackup(const std::string& snapshotPath, const std::string& asidePath, sLONG8* outOperation,
                     const std::string& nextJournalPath = std::string());
  // Undoes the journal switch of a BeginBackup whose backup failed: the operations the new journal
  // took since go after those of the journal set aside at `asidePath`, which takes its place
  // again at `journalPath` (named by the data file again when the switch moved it elsewhere).
  // Nothing changes when that cannot be done: the new journal stays the data file's.
  VError RevertBackupSwitch(const std::string& asidePath, const std::string& journalPath);
  // Replays the operations of a journal file that the data file has not got (and that lie in
  // first..last when those are not 0): *outCount the operations added. With `lastChanges` 0 or
  // more, of the record `last` only its first lastChanges listed rows are applied (the data
  // then stand just after one row of that transaction; DBQzKeepFirstChanges), and the data file
  // counts the record as held; with 0, the record is left out whole.
  // The progress, when given, runs over the journal's reading then its records' applying in one
  // session; a stop asked there gives VE_USER_ABORTED and changes nothing.
  VError IntegrateJournal(const std::string& path, sLONG8 first, sLONG8 last, sLONG8* outCount,
                          sLONG8 lastChanges = -1, VProgressIndicator* progress = nullptr);

  VError Flush();
  // Closes the files. The base's objects stay valid and answer kDBErr_BaseClosed.
  VError Close();
  // A structure file that nothing opens before it is whole (made under another name and renamed
  // into place by its maker once written and synced): its changes are not synced one by one, and
  // its rollback journal is kept in memory.
  VError SetStructureUnsynced();
  // The structure's writes up to EndStructureBatch go in one transaction: a crash leaves the file
  // as before the batch or with all of them. Ended without commit (or when the commit fails),
  // they are all undone.
  VError BeginStructureBatch();
  VError EndStructureBatch(bool commit);
  // Write transactions committed on the structure file by this base since it was opened.
  sLONG8 CountStructureCommits() const { return fStructureCommits.load(); }

  void SetTriggerManager(DBQzTriggerManager* manager);  // not owned
  DBQzTriggerManager* GetTriggerManager() const { return fTriggers; }

  // --- for the engine's own objects ---
  std::recursive_mutex& GetMutex() const { return fMutex; }
  bool TryLockRecord(sLONG table, sLONG recordNumber, CDBQzBaseContext* owner);
  void UnlockRecord(sLONG table, sLONG recordNumber, CDBQzBaseContext* owner);
  void UnlockRecords(const std::vector<std::pair<sLONG, sLONG>>& records, CDBQzBaseContext* owner);
  CDBQzBaseContext* GetRecordLockOwner(sLONG table, sLONG recordNumber) const;
  bool HasLocksOfOthers(sLONG table, const CDBQzBaseContext* asker) const;
  // The next sequence number of the table; CDBQzTable::TakeSequenceNumber takes it without the
  // lock once this has handed the counting to the table.
  sLONG8 TakeSequenceNumber(sLONG table);
  sLONG8 PeekSequenceNumber(sLONG table) const;
  // The next sequence number of the table becomes the value (at least 1), in the data file at
  // once: records saved later take it up from there.
  VError SetSequenceNumber(sLONG table, sLONG8 next);
  // Moves the next number on by the count (back when negative), as one step against takers.
  VError SkipSequenceNumbers(sLONG table, sLONG8 count);
  // A connection of an engine context to the data file; it takes a share of the data cache until
  // ReleaseDataConnection. ApplyCacheShare sizes it to the current share.
  VError OpenDataConnection(DBQzConnection& connection);
  void ReleaseDataConnection();
  VError ApplyCacheShare(DBQzConnection& connection) const;
  // The page cache each context's connection has now: the manager's budget over the open ones.
  sLONG8 GetCacheShare() const;
  // Moves whenever a share may have changed (a connection opened or closed, a new budget):
  // contexts compare it before each use and size their connection again when it moved.
  static uLONG GetCacheEpoch() { return sCacheEpoch.load(std::memory_order_acquire); }
  static void NoteCacheChange() { sCacheEpoch.fetch_add(1, std::memory_order_acq_rel); }
  void RegisterContext(CDBQzBaseContext* context);
  void UnregisterContext(CDBQzBaseContext* context);
  // The data file takes one writer at a time: the contexts of this process that want its write
  // lock queue for it and are served in the order they asked, so that none starves while others
  // take it again and again. The asker waits (yielding) until it is first or until the time given
  // (VSystem milliseconds) has passed: false then, and it has left the queue. The turn is held
  // until GiveBackWriteTurn, from before the write transaction begins to after it ended.
  bool TakeWriteTurn(const CDBQzBaseContext* asker, uLONG8 deadlineMs);
  void GiveBackWriteTurn(const CDBQzBaseContext* holder);
  size_t CountWriteTurnWaiters() const;  // the holder included
  bool TryDesignLock(const DBQzUUID& object, CDBQzBaseContext* owner, VRefPtr<DBQzBag>* outHolder);
  void ReleaseDesignLock(const DBQzUUID& object, CDBQzBaseContext* owner);
  VError StoreTable(CDBQzTable& table);  // the table's row and its fields' rows
  VError StoreRelation(const CDBQzRelation& relation);
  // Off while a definition is imported as it stands; answers the previous setting.
  bool SetNameChecking(bool on);

  // Made by the manager.
  static VRefPtr<CDBQzBase> CreateStructure(const std::string& path, const DBQzBaseOptions& options, VError& outErr);
  static VRefPtr<CDBQzBase> OpenStructure(const std::string& path, bool writable, VError& outErr);

 private:
  CDBQzBase() = default;
  ~CDBQzBase() override;

  VError InitStructureSchema(bool unsynced);
  VError LoadCatalog();
  VError IntegrateJournalRecords(const std::string& path, sLONG8 first, sLONG8 last, sLONG8* outCount,
                                 sLONG8 lastChanges, VProgressIndicator* progress);
  VError WriteBaseValue(const char* key, const std::string& value);
  std::string ReadBaseValue(const char* key) const;
  VError BumpStructureStamp();
  VError StoreField(const CDBQzField& field);
  VError StoreIndex(const CDBQzIndex& index, sLONG position);
  VError SyncDataSchema(DBQzConnection& connection, bool withIndexes = true);
  // The indexes the data file was last given (SyncIndexes keeps them); none for a file of before.
  static std::optional<std::set<std::string>> ReadDataIndexNames(DBQzConnection& connection);
  VError SyncTableSchema(DBQzConnection& connection, const CDBQzTable& table);
  // The change-stamp triggers of the table, made or dropped as its property says.
  VError SyncRecordStamps(DBQzConnection& connection, const CDBQzTable& table);
  VError SyncIndexes(DBQzConnection& connection);
  // Index name -> its CREATE statement (IF NOT EXISTS): every index of the catalog, plus a unique
  // index for each unique field that has none.
  std::map<std::string, std::string> WantedIndexes();
  VError LoadSequences();
  VError SaveCatalogFile();
  VError CheckNewField(const CDBQzTable& table, DBQzFieldDefinition& def) const;
  VError AddFieldLocked(CDBQzTable& table, const DBQzFieldDefinition& def, sWORD* outNumber);
  VError CheckRelation(const DBQzRelationDefinition& def) const;
  VError CheckIndex(const DBQzIndexDefinition& def) const;
  VError StructureChanged();  // after any catalog change: stamp, catalog file
  VError CheckDesignLock(const DBQzUUID& object, CDBQzBaseContext* context) const;
  VError StoreEditedTable(CDBQzTable& table);
  VError CheckEditable(const DBQzUUID& object, CDBQzBaseContext* context) const;
  VError AddField(CDBQzTable& table, const DBQzFieldDefinition& def, CDBQzBaseContext* context, sWORD* outNumber);
  VError DeleteField(CDBQzTable& table, sLONG number, CDBQzBaseContext* context);
  VError RetireFieldNumber(CDBQzTable& table, sLONG number);
  // The data file's record of what each table and field number held against the catalog: the
  // first difference, described, or empty.
  std::string FindFieldMapDifference(DBQzConnection& connection) const;
  VError RenameTable(CDBQzTable& table, const VString& name, CDBQzBaseContext* context);
  VError RenameField(CDBQzField& field, const VString& name, CDBQzBaseContext* context);
  VError SetTableExtra(CDBQzTable& table, const DBQzBag* bag, CDBQzBaseContext* context);
  VError SetFieldExtra(CDBQzField& field, const DBQzBag* bag, CDBQzBaseContext* context);
  VError SetRelationExtra(CDBQzRelation& relation, const DBQzBag* bag, CDBQzBaseContext* context);
  CDBQzTable* TableAtLocked(sLONG number) const;  // fMutex held; deleted ones too
  void ResetTableSequencesLocked();                // the tables take their numbers from fSequences again
  VError StoreSequenceLocked(sLONG table, sLONG8 next);  // the data file's next number and fSequences
  friend class CDBQzTable;
  friend class CDBQzField;
  friend class CDBQzRelation;

  mutable std::recursive_mutex fMutex;
  std::string fStructurePath;
  bool fIsCatalog = false;
  bool fRemote = false;
  bool fStructureWritable = false;
  std::atomic<bool> fClosed{false};
  bool fCatalogDirty = false;
  bool fCheckNames = true;
  DBQzUUID fUUID;
  // Read without the lock by every SQL statement that checks its catalog.
  std::atomic<sLONG> fStamp{1};
  VRefPtr<DBQzCollator> fCollator;
  std::unique_ptr<DBQzConnection> fStructure;

  std::vector<VRefPtr<CDBQzTable>> fTables;  // index = number - 1; deleted tables stay
  std::vector<VRefPtr<CDBQzRelation>> fRelations;
  std::vector<VRefPtr<CDBQzIndex>> fIndexes;

  // data file
  std::string fDataPath;
  std::string fDataOpenProblem;
  bool fDataWritable = false;
  std::atomic<int> fDataMode{0};  // 0 no data file, 1 read-only, 2 writable: read without the lock
  int fDataLockFD = -1;
  std::unique_ptr<DBQzConnection> fData;  // the base's own connection: schema and meta
  std::atomic<sLONG> fCacheUsers{0};      // open context connections sharing the data cache
  static std::atomic<uLONG> sCacheEpoch;
  VError ConnectData(DBQzConnection& connection, sLONG8 cacheBytes) const;
  std::unordered_map<sLONG, sLONG8> fSequences;
  std::set<CDBQzBaseContext*> fContexts;
  mutable std::mutex fTurnLock;
  struct WriteTurn {
    const CDBQzBaseContext* asker;
    std::atomic<sLONG>* granted;  // set to 1 when the turn is the asker's
  };
  std::deque<WriteTurn> fWriteTurns;  // the holder first, then the waiters in order

  struct LockEntry {
    CDBQzBaseContext* owner;
    sLONG count;
  };
  std::unordered_map<uLONG8, LockEntry> fLocks;  // (table << 32 | record) -> holder
  std::map<DBQzUUID, CDBQzBaseContext*> fDesignLocks;

  // resource stamps, (type << 32 | id) -> stamp, as of the structure file's data version
  void LoadResourceStamps() const;
  void NoteResourceWritten();
  unsigned StructureDataVersion() const;
  mutable std::unordered_map<uLONG8, sLONG8> fResourceStamps;
  mutable bool fResourceStampsLoaded = false;
  mutable unsigned fResourceStampsVersion = 0;
  // The structure file's entry as the last look at it found it; the journal mode, -1 while not
  // known yet, 1 for WAL.
  mutable DBQzFileMark fFileMark;
  // The structure file's inode as first looked at (O_PATH: no I/O, and closing it drops none of
  // SQLite's locks): looked at without walking the path again; -1 while not open.
  mutable int fStructureEntry = -1;
  DBQzFileMark ReadStructureMark() const;
  mutable std::atomic<sLONG8> fOutsideChangeReads{0};
  std::atomic<sLONG8> fStructureCommits{0};
  bool fStructureBatch = false;
  void InstallCommitCounter();
  mutable sLONG fStructureWal = -1;
  mutable std::atomic<sLONG8> fResourceReads{0};
  static std::atomic<uLONG8> sResourceEpoch;
  DBQzTriggerManager* fTriggers = nullptr;
  std::unique_ptr<DBQzJournalWriter> fJournal;
  VError SetOperationCount(DBQzConnection& connection, sLONG8 count);
};

}  // namespace nexa
