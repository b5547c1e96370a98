#pragma once
// The language's view of one table inside one process: the current selection, the position in
// it, the loaded record and the per-table state of the editors. Every command that reads or
// writes records reaches the engine through the table context of its table in its process's
// base context (VDBBaseContext), which makes the contexts on demand and keeps them.
//
// Record numbers are 32-bit, -1 for no record; -3 is never a stored record (a new one).
// Operations take and answer 0-based selection indexes (-1: outside); the engine kinds keep a
// 1-based position: 0 before the first record or without a selection, 1..n a selected record,
// n+1 past the last one.
//
// This base class gives the neutral answers; VDBTableContext_void stands in for a table without
// an engine table; the engine kinds are VDBTableContext_dbqz and its kinds.
#include <set>

#include "database/VQueryLines.h"
#include "database/VSortLines.h"
#include "platform/fundus/VObject.h"
#include "runtime/LegacyHandles.h"

namespace nexa {
class CDBQzBaseContext;
class CDBQzSelection;
class CDBQzSet;
class CDBQzTable;
class VJSONObject;
class VStream;
}  // namespace nexa

class calcblock;
class VDBBaseContext;
class VDBLanguageContext;
class VDBRecord;
class VDataSource_array;
class VNamedSet;
class VQueryLines;
class VQuerySettings;
class VQzRequest;
class VQzTokens;
class VUserSet;
class VArrayToSelectionSettings;
class VSelectionToArraySettings;
struct ValueCell;

// Record load flags of the gotos, SelectAllRecords, CreateRecord and the navigation helpers.
enum : nexa::sLONG {
  kLoad_OneToMany = 0x01,     // load the related selections of the automatic one-to-many relations
  kLoad_ManyToOne = 0x02,     // load the related one records of the automatic many-to-one relations
  kLoad_ReadOnly = 0x04,      // no lock
  kLoad_PendingOnMiss = 0x08, // when the load fails, take the pending new record
  kLoad_PositionOnly = 0x10,  // move the position, load nothing
  kLoad_Quiet = 0x20,         // report no error; engine errors are passed on
  kLoad_ReportMissing = 0x40, // report a missing record even when the engine gave no error
};

// The error of a formula or trigger refused because the table could not set its current record
// aside (a client whose server refused): running it on another record would drop that one.
constexpr nexa::sWORD kErrRecordNotSetAside = -10531;

// Statistics of ComputeStatistic.
enum : nexa::sLONG {
  kStat_Sum = 1,
  kStat_Average = 2,
  kStat_Maximum = 3,
  kStat_Minimum = 4,
  kStat_SumOfSquares = 5,
  kStat_StandardDeviation = 6,
  kStat_Variance = 7,
  kStat_Count = 8,
};

// The searches of a table context of its own kind (by formula, array, field value, index and
// relation), declared at once in its class.
#define QZ_TABLE_QUERY_OVERRIDES                                                                                         \
  bool QueryByFormulaPerRecord(VDBLanguageContext* context, VQzTokens* formula, nexa::sLONG argumentCount,               \
                               ValueCell* arguments, VQuerySettings* destination) override;                              \
  bool QueryWithArray(VDBLanguageContext* context, nexa::sLONG field, VDataSource_array* array,                          \
                      VQuerySettings* destination) override;                                                             \
  bool FindInField(nexa::sLONG field, const ValueCell* value, bool inSelection, ValueCell* outValue,                     \
                   nexa::sLONG* outRecordNumber) override;                                                               \
  bool ScanIndex(VDBLanguageContext* context, nexa::sLONG field, bool descending, VQuerySettings* destination) override; \
  bool RelateOneSelection(VDBLanguageContext* context, nexa::sLONG tableNumber, VQuerySettings* destination) override;   \
  bool RelateManySelection(VDBLanguageContext* context, nexa::sLONG field, VDBQzTableProxy* table,                       \
                           VQuerySettings* destination) override

// The values of a selection of a table context of its own kind: distinct, statistics, to and
// from arrays; declared at once in its class.
#define QZ_TABLE_SELECTION_VALUES_OVERRIDES                                                                             \
  bool DistinctValues(nexa::sLONG field, VDataSource_array* array) override;                                            \
  bool ComputeStatistic(nexa::sLONG field, nexa::sLONG kind, nexa::CDBQzSelection* selection, ValueCell* out) override; \
  bool SelectionToArrays(VSelectionToArraySettings* pairs, nexa::sLONG first, nexa::sLONG last) override;               \
  void ArraysToSelection(VDBLanguageContext* owner, VArrayToSelectionSettings* pairs, nexa::sLONG a,                    \
                         nexa::sLONG b) override

class VDBTableContext : public nexa::VRefCountable {
 public:
  using ContextSet = std::set<VDBTableContext*>;

  VDBTableContext(VDBBaseContext* baseContext, VDBQzTableProxy* proxy);

  // --- virtual operations -------------------------------------------------------------------
  virtual void DebugDump(nexa::VString& out) const;
  virtual VDBBaseContext* GetBaseContext() const { return nullptr; }
  virtual VDBTableContext* CreateSubTableContext(VDBQzTableProxy* subtable, nexa::sWORD field);
  virtual nexa::sLONG CountRecordsInTable() { return 0; }
  virtual nexa::sLONG GetSelectionCount() { return 0; }
  virtual nexa::sLONG GetSelectionChangeCount() { return 0; }
  virtual void SelectAllRecords(nexa::sLONG flags);
  virtual void ReduceSelection(nexa::sLONG count);
  virtual nexa::sLONG GetSequenceNumber() { return 0; }
  virtual nexa::sLONG GetSelectedRecordIndex() { return 0; }
  virtual nexa::sLONG GetLoadedRecordNumber() const;
  virtual nexa::uWORD GetRecordChangeCount() const { return 0; }
  virtual nexa::sLONG GetFieldChangeStamp(nexa::sLONG field);
  virtual bool IsCurrentRecordModified(bool withRelated);
  virtual void NotifyEntryValidation(nexa::sLONG flag);
  virtual bool IsCurrentRecordReadOnly() const { return false; }
  virtual bool GotoSelectedRecord(nexa::sLONG index, nexa::sLONG flags);
  virtual bool GotoRecordNumber(nexa::sLONG recordNumber, nexa::sLONG flags);
  // Flag 1 adds a saved new record to the selection; 2 saves the related one records too.
  virtual bool SaveCurrentRecord(nexa::sLONG flags);
  virtual bool CreateRecord(nexa::sLONG flags);
  virtual bool IsPastLastSelected();
  virtual bool GotoPastLastSelected() { return false; }
  virtual bool UnloadRecord(bool keepPosition);
  // Mode 1 also removes the entry from the selection, 2 drops the selection.
  virtual bool DeleteSelectedRecord(nexa::sLONG index, nexa::sLONG mode);
  virtual bool DeleteCurrentRecord(nexa::sLONG mode);
  // Locked records go to the "LockedSet" of the owner.
  virtual bool DeleteSelection(VDBLanguageContext* owner);
  virtual bool DeleteAllRecords() { return false; }
  virtual bool DeleteRecordNumber(nexa::sLONG recordNumber);
  virtual bool DeleteRecordsOfSet(nexa::sLONG ignored, VNamedSet* set, nexa::sLONG* outLockedCount);
  virtual bool AddNewRecord() { return false; }
  virtual bool AddRecordToSelection(nexa::sLONG recordNumber);
  virtual bool SelectCurrentRecordOnly() { return false; }
  virtual bool IsSubTable() const { return false; }
  // A context left on a position without its record (a subtable after its parent moved) loads
  // that record now; the others have nothing to do.
  virtual void LoadPositionedRecord() {}
  virtual bool IsReadOnly() const { return true; }
  virtual void SetReadOnly(bool readOnly);
  virtual nexa::sLONG FindRecordInSelection(nexa::sLONG recordNumber);
  virtual nexa::sLONG GetSelectedRecordNumber(nexa::sLONG index);
  virtual bool IsPristineNewRecord() const;
  virtual bool RecordExists(nexa::sLONG recordNumber);
  virtual void ClearPushedRecords() {}
  virtual bool PushRecord() { return false; }
  virtual bool PopRecord() { return false; }
  virtual bool SaveRecordState() { return false; }
  virtual bool RestoreRecordState() { return false; }
  virtual bool SwapRecordState() { return false; }
  virtual bool DropRecordState() { return false; }
  virtual bool ResetCurrentRecordState() { return false; }
  virtual nexa::CDBQzTable* GetEngineTable() const { return nullptr; }
  virtual nexa::CDBQzBaseContext* GetEngineContext() const { return nullptr; }
  virtual nexa::CDBQzSelection* GetCurrentSelection() const { return nullptr; }
  virtual void SetCurrentSelection(nexa::CDBQzSelection* selection);
  virtual nexa::VError ReadSelectionReply(nexa::VStream* stream, bool loadFirst, nexa::sLONG index);
  virtual nexa::sWORD StoreQueryResult(VDBLanguageContext* context, VQuerySettings* destination,
                                       nexa::CDBQzSelection* selection, nexa::CDBQzSet* lockedSet);
  virtual nexa::VError ReadRecordReply(VQzRequest* reply, nexa::sLONG index);
  virtual bool IsManyToOneAutomatic(nexa::sLONG field);
  virtual bool IsOneToManyAutomatic(nexa::sLONG field);
  virtual nexa::sLONG GetManyToOneMode(nexa::sLONG field);
  virtual nexa::sLONG GetOneToManyMode(nexa::sLONG field);
  virtual bool SetFieldRelationModes(nexa::sLONG field, nexa::sLONG manyToOne, nexa::sLONG oneToMany);
  virtual void SetTableRelationModes(nexa::sLONG manyToOne, nexa::sLONG oneToMany);
  virtual bool HasAutomaticOneToMany(nexa::sLONG field);
  virtual void LoadRelatedRecords(bool manyToOne, bool oneToMany, nexa::sLONG option);
  virtual void RelateManyByField(nexa::sLONG field, nexa::sLONG option);
  virtual void RelateManyAll() {}
  virtual void RelateOneByField(nexa::sLONG field, nexa::sLONG option);
  virtual VDBTableContext* GetRelatedTableContext(nexa::sLONG field, nexa::sWORD* outField);
  virtual bool RelateOneByValue(bool relateAfter, nexa::sLONG field, nexa::sLONG option, nexa::sLONG displayField,
                                bool recurse, calcblock* block);
  virtual void HoldRecord() {}
  virtual void ReleaseRecordHold() {}
  virtual bool IsRecordHeld() const { return true; }
  virtual void CollectManyToOneContexts(ContextSet& out);
  virtual void CollectOneToManyContexts(ContextSet& out);
  virtual bool QueryByFormula(VDBLanguageContext* context, VQueryLines* lines, VQuerySettings* destination);
  virtual bool QueryByFormulaPerRecord(VDBLanguageContext* context, VQzTokens* formula,
                                       nexa::sLONG argumentCount, ValueCell* arguments, VQuerySettings* destination);
  virtual bool QueryWithArray(VDBLanguageContext* context, nexa::sLONG field, VDataSource_array* array,
                              VQuerySettings* destination);
  virtual bool QueryByText(VDBLanguageContext* context, const nexa::VString& text, VQuerySettings* destination,
                           nexa::sLONG ignored1, nexa::sLONG ignored2);
  virtual bool FindInField(nexa::sLONG field, const ValueCell* value, bool inSelection, ValueCell* outValue,
                           nexa::sLONG* outRecordNumber);
  virtual bool ApplyToSelection(VDBLanguageContext* context, VQzTokens* statement);
  virtual bool OrderSelection(VSortLines* lines);
  virtual bool DistinctValues(nexa::sLONG field, VDataSource_array* array);
  virtual bool ComputeStatistic(nexa::sLONG field, nexa::sLONG kind, nexa::CDBQzSelection* selection, ValueCell* out);
  virtual bool ScanIndex(VDBLanguageContext* context, nexa::sLONG field, bool descending, VQuerySettings* destination);
  virtual bool RelateOneSelection(VDBLanguageContext* context, nexa::sLONG tableNumber, VQuerySettings* destination);
  virtual bool RelateManySelection(VDBLanguageContext* context, nexa::sLONG field, VDBQzTableProxy* table,
                                   VQuerySettings* destination);
  virtual bool SelectionToArrays(VSelectionToArraySettings* pairs, nexa::sLONG first, nexa::sLONG last);
  virtual void ArraysToSelection(VDBLanguageContext* owner, VArrayToSelectionSettings* pairs, nexa::sLONG a,
                                 nexa::sLONG b);
  virtual bool SelectionToJSON(VDBLanguageContext* context, const nexa::VJSONObject* pattern, nexa::VString& out);
  virtual bool JSONToSelection(VDBLanguageContext* owner, const nexa::VString& text);
  // Who holds the lock on the current record: 0 free (or ours), 1 another context, 6 no record.
  virtual nexa::sLONG GetLockInfo(nexa::sLONG* outProcess, nexa::sLONG* outUser, nexa::VString* outUserName,
                                  nexa::VString* outHostName, nexa::VString* outProcessName);

  // The base context runs it before its last reference goes.
  virtual void ReleaseDependencies();

  // --- helpers on the operations ------------------------------------------------------------
  VDBQzTableProxy* GetTableProxy() const { return fProxy; }
  nexa::sWORD GetTableNumber() const { return fTableNumber; }
  VDBRecord* GetCurrentRecord() const { return fCurrentRecord.Get(); }
  bool HasCurrentRecord() const;
  bool IsCurrentRecordNew() const;
  // Position and change counts stay as they are.
  void SetCurrentRecordObject(VDBRecord* record);
  void UnloadToNullRecord();
  nexa::VRefPtr<VDBRecord> GetNullRecord() const;
  bool CanGotoNextSelectedRecord();
  bool CanGotoPreviousSelectedRecord();
  bool CanGotoFirstSelectedRecord();
  bool CanGotoLastSelectedRecord();
  bool IsBeforeFirstSelected();
  bool GotoNextSelectedRecord(nexa::sLONG flags);
  bool GotoPreviousSelectedRecord(nexa::sLONG flags);
  bool GotoFirstSelectedRecord(nexa::sLONG flags);
  bool GotoLastSelectedRecord(nexa::sLONG flags);
  bool ComputeStatisticOnSelection(nexa::sLONG field, nexa::sLONG kind, ValueCell* out);
  VUserSet* GetUserSet(bool create);
  bool IsRemoteDatabase() const;
  bool QueryByFormulaOnServer() const;
  bool OrderByFormulaOnServer() const;
  void SetQueryByFormulaOnServer(nexa::uBYTE mode) { fQueryOnServer = mode; }
  void SetOrderByFormulaOnServer(nexa::uBYTE mode) { fOrderOnServer = mode; }
  void ResetTableContext();

  VSortLines& GetSortLines() { return fSortLines; }
  // A sort ran with the lines: the next order command starts them afresh.
  bool AreSortLinesUsed() const { return fSortLinesUsed; }
  void SetSortLinesUsed(bool used) { fSortLinesUsed = used; }
  // The two sets of query criteria kept with the table (0 or 1); the search commands fill the
  // first one until a search runs it.
  VQueryLines& GetQueryLines(int which) { return fQueryLines[which ? 1 : 0]; }
  // The two handles the editors keep with the table; owned and disposed by the context.
  Handle& GetEditorHandle(int which) { return fHandles[which ? 1 : 0]; }
  // The forms in use, slot 0 the first and 1 the second: objects of the form layer (a
  // VCurrentForm), retained and released with the context; null until a form is chosen.
  nexa::VRefCountable* GetFormSlot(int which) const { return fFormSlots[which ? 1 : 0].Get(); }
  void SetFormSlot(int which, nexa::VRefCountable* form) { fFormSlots[which ? 1 : 0].Set(form); }

 protected:
  ~VDBTableContext() override;
  void DoOnRefCountZero() const override;

 private:
  VDBQzTableProxy* fProxy;  // not owned
  nexa::sWORD fTableNumber;
  nexa::VRefPtr<VUserSet> fUserSet;
  Handle fHandles[2] = {nullptr, nullptr};
  nexa::VRefPtr<nexa::VRefCountable> fFormSlots[2];
  VSortLines fSortLines;
  bool fSortLinesUsed = false;
  VQueryLines fQueryLines[2];
  nexa::VRefPtr<VDBRecord> fCurrentRecord;  // never null
  nexa::VRefPtr<VDBRecord> fNullRecord;
  nexa::uBYTE fQueryOnServer = 0;  // 0 the database preference, 1 off, 2 on
  nexa::uBYTE fOrderOnServer = 0;
};

// Stands in when the base context cannot make an engine context for a table: reads answer as
// for an empty table, most writes answer done, deletions and record checks answer false.
class VDBTableContext_void : public VDBTableContext {
 public:
  VDBTableContext_void(VDBBaseContext* baseContext, VDBQzTableProxy* proxy);

  VDBBaseContext* GetBaseContext() const override { return fBaseContext; }
  nexa::sLONG GetSequenceNumber() override { return -1; }
  nexa::sLONG GetSelectedRecordIndex() override { return -1; }
  bool GotoSelectedRecord(nexa::sLONG index, nexa::sLONG flags) override;
  bool GotoRecordNumber(nexa::sLONG recordNumber, nexa::sLONG flags) override;
  bool SaveCurrentRecord(nexa::sLONG) override { return true; }
  bool CreateRecord(nexa::sLONG) override { return true; }
  bool UnloadRecord(bool) override { return true; }
  bool DeleteSelectedRecord(nexa::sLONG, nexa::sLONG) override { return true; }
  bool DeleteSelection(VDBLanguageContext*) override { return true; }
  bool SelectCurrentRecordOnly() override { return true; }
  bool IsSubTable() const override;
  bool IsReadOnly() const override { return false; }
  nexa::sLONG FindRecordInSelection(nexa::sLONG) override { return -1; }
  nexa::sLONG GetSelectedRecordNumber(nexa::sLONG) override { return -1; }
  bool SaveRecordState() override { return true; }
  bool RestoreRecordState() override { return true; }
  bool SwapRecordState() override { return true; }
  bool DropRecordState() override { return true; }
  bool ResetCurrentRecordState() override { return true; }
  bool SetFieldRelationModes(nexa::sLONG, nexa::sLONG, nexa::sLONG) override { return true; }
  bool IsRecordHeld() const override { return false; }
  bool QueryByFormula(VDBLanguageContext*, VQueryLines*, VQuerySettings*) override { return true; }
  bool QueryByFormulaPerRecord(VDBLanguageContext*, VQzTokens*, nexa::sLONG, ValueCell*,
                               VQuerySettings*) override {
    return true;
  }
  bool QueryWithArray(VDBLanguageContext*, nexa::sLONG, VDataSource_array*, VQuerySettings*) override { return true; }
  bool QueryByText(VDBLanguageContext*, const nexa::VString&, VQuerySettings*, nexa::sLONG, nexa::sLONG) override {
    return true;
  }
  bool FindInField(nexa::sLONG field, const ValueCell* value, bool inSelection, ValueCell* outValue,
                   nexa::sLONG* outRecordNumber) override;
  bool ApplyToSelection(VDBLanguageContext*, VQzTokens*) override { return true; }
  bool OrderSelection(VSortLines*) override { return true; }
  bool DistinctValues(nexa::sLONG, VDataSource_array*) override { return true; }
  bool ComputeStatistic(nexa::sLONG field, nexa::sLONG kind, nexa::CDBQzSelection* selection, ValueCell* out) override;
  bool ScanIndex(VDBLanguageContext*, nexa::sLONG, bool, VQuerySettings*) override { return true; }
  bool RelateOneSelection(VDBLanguageContext*, nexa::sLONG, VQuerySettings*) override { return true; }
  bool RelateManySelection(VDBLanguageContext*, nexa::sLONG, VDBQzTableProxy*, VQuerySettings*) override {
    return true;
  }
  bool SelectionToArrays(VSelectionToArraySettings*, nexa::sLONG, nexa::sLONG) override { return true; }
  nexa::sLONG GetLockInfo(nexa::sLONG* outProcess, nexa::sLONG* outUser, nexa::VString* outUserName,
                          nexa::VString* outHostName, nexa::VString* outProcessName) override;

 private:
  VDBBaseContext* fBaseContext;  // not retained
};
