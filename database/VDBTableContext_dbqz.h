#pragma once
// The table contexts that work through the engine: VDBTableContext_dbqz keeps the position,
// the loaded record and the two record stacks; VDBTableContext_dbqz_Table adds the current
// selection, the pending new record, the subtable contexts and the read-only state of a real
// table (its local and remote kinds differ only in the replies of a server).
#include <functional>
#include <vector>

#include "database/VDBTableContext.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSelection.h"

class IQzRemoteEngine;
class taskuser;
class VDBRecord_dbqz;
class VDBTableContext_dbqz_SubTable;

namespace nexa {
class CDBQzContext;
class CDBQzQuery;
class CDBQzQueryResult;
}

class VDBTableContext_dbqz : public VDBTableContext {
 public:
  VDBTableContext_dbqz(VDBBaseContext* baseContext, VDBQzTableProxy* proxy);

  VDBBaseContext* GetBaseContext() const override { return fBaseContext; }
  nexa::sLONG GetSelectedRecordIndex() override;
  nexa::uWORD GetRecordChangeCount() const override { return fRecordChangeCount; }
  nexa::sLONG GetFieldChangeStamp(nexa::sLONG field) override;
  bool IsCurrentRecordModified(bool withRelated) override;
  bool IsCurrentRecordReadOnly() const override;
  bool UnloadRecord(bool keepPosition) override;
  void ClearPushedRecords() override;
  bool PushRecord() override;
  bool PopRecord() override;
  bool SaveRecordState() override;
  // The three answer false, and change nothing, on an empty state stack.
  bool RestoreRecordState() override;
  bool SwapRecordState() override;
  bool DropRecordState() override;
  bool ResetCurrentRecordState() override;
  // How many records are set aside (each keeps its lock while it is).
  size_t CountRecordStates() const { return fStateStack.size(); }
  nexa::CDBQzTable* GetEngineTable() const override { return fEngineTable.Get(); }
  nexa::CDBQzBaseContext* GetEngineContext() const override;

  // Hands the current selection to the caller with its reference; none is kept.
  virtual nexa::VRefPtr<nexa::CDBQzSelection> DetachCurrentSelection() { return nullptr; }
  // Stores the position and makes the engine record (or the null record for none) current.
  virtual void SetCurrentRecord(nexa::sLONG8 position, nexa::CDBQzRecord* record);

  nexa::sLONG8 GetPosition() const { return fPosition; }
  nexa::CDBQzRecord* GetCurrentEngineRecord() const;
  // The current record object when it wraps an engine record.
  VDBRecord_dbqz* GetCurrentEngineRecordObject() const;
  // Saves an engine record (nothing to do for one not modified or read-only). Engine errors go
  // on the task's error stack; a duplicate key, a record deleted meanwhile and a read-only data
  // file add the language errors -9998, -9987 and -9999.
  bool SaveEngineRecord(nexa::CDBQzRecord* record);
  void SetPosition(nexa::sLONG8 position) { fPosition = position; }
  void BumpRecordChangeCount() { ++fRecordChangeCount; }

 protected:
  ~VDBTableContext_dbqz() override;

 private:
  struct StateEntry {
    nexa::VRefPtr<VDBRecord> record;
    nexa::sLONG8 position;
    nexa::uWORD recordChangeCount;
  };

  nexa::VRefPtr<nexa::CDBQzTable> fEngineTable;
  VDBBaseContext* fBaseContext;  // not retained
  nexa::uWORD fRecordChangeCount = 0;
  nexa::sLONG8 fPosition = 0;
  std::vector<nexa::VRefPtr<nexa::CDBQzRecord>> fPushStack;
  std::vector<StateEntry> fStateStack;
};

class VDBTableContext_dbqz_Table : public VDBTableContext_dbqz {
 public:
  VDBTableContext_dbqz_Table(VDBBaseContext* baseContext, VDBQzTableProxy* proxy);

  VDBTableContext* CreateSubTableContext(VDBQzTableProxy* subtable, nexa::sWORD field) override;
  nexa::sLONG CountRecordsInTable() override;
  nexa::sLONG GetSelectionCount() override;
  nexa::sLONG GetSelectionChangeCount() override;
  void SelectAllRecords(nexa::sLONG flags) override;
  void ReduceSelection(nexa::sLONG count) override;
  nexa::sLONG GetSequenceNumber() override;
  nexa::sLONG GetSelectedRecordIndex() override;
  bool GotoSelectedRecord(nexa::sLONG index, nexa::sLONG flags) override;
  bool GotoRecordNumber(nexa::sLONG recordNumber, nexa::sLONG flags) override;
  bool SaveCurrentRecord(nexa::sLONG flags) override;
  bool CreateRecord(nexa::sLONG flags) override;
  bool GotoPastLastSelected() override;
  bool DeleteSelectedRecord(nexa::sLONG index, nexa::sLONG mode) override;
  bool DeleteSelection(VDBLanguageContext* owner) override;
  bool DeleteAllRecords() override;
  bool DeleteRecordNumber(nexa::sLONG recordNumber) override;
  bool DeleteRecordsOfSet(nexa::sLONG ignored, VNamedSet* set, nexa::sLONG* outLockedCount) override;
  bool AddNewRecord() override;
  bool AddRecordToSelection(nexa::sLONG recordNumber) override;
  bool SelectCurrentRecordOnly() override;
  bool IsReadOnly() const override;
  void SetReadOnly(bool readOnly) override;
  nexa::sLONG FindRecordInSelection(nexa::sLONG recordNumber) override;
  nexa::sLONG GetSelectedRecordNumber(nexa::sLONG index) override;
  bool RecordExists(nexa::sLONG recordNumber) override;
  nexa::CDBQzSelection* GetCurrentSelection() const override { return fSelection.Get(); }
  void SetCurrentSelection(nexa::CDBQzSelection* selection) override { ReplaceSelection(selection); }
  void HoldRecord() override;
  void ReleaseRecordHold() override;
  bool IsRecordHeld() const override;
  void CollectManyToOneContexts(ContextSet& out) override;
  void CollectOneToManyContexts(ContextSet& out) override;
  nexa::sLONG GetLockInfo(nexa::sLONG* outProcess, nexa::sLONG* outUser, nexa::VString* outUserName,
                          nexa::VString* outHostName, nexa::VString* outProcessName) override;
  void ReleaseDependencies() override;

  // Searches and their results (VDBTableContext_dbqz_Query.cpp).
  bool QueryByFormula(VDBLanguageContext* context, VQueryLines* lines, VQuerySettings* destination) override;
  QZ_TABLE_QUERY_OVERRIDES;
  nexa::sWORD StoreQueryResult(VDBLanguageContext* context, VQuerySettings* destination,
                               nexa::CDBQzSelection* selection, nexa::CDBQzSet* lockedSet) override;
  // Runs an engine query with the destination's options; false for a null query or an engine
  // error (locked records and interruptions are not reported).
  bool RunQuery(nexa::CDBQzQuery* query, VQuerySettings* destination, nexa::VRefPtr<nexa::CDBQzQueryResult>& out);
  // Combines a result with the selection as the destination asks and stores it where it asks.
  nexa::sWORD StoreResult(VDBLanguageContext* context, VQuerySettings* destination, nexa::CDBQzQueryResult* result);

  // Relations (VDBTableContext_dbqz_Relations.cpp).
  bool IsManyToOneAutomatic(nexa::sLONG field) override;
  bool IsOneToManyAutomatic(nexa::sLONG field) override;
  nexa::sLONG GetManyToOneMode(nexa::sLONG field) override;
  nexa::sLONG GetOneToManyMode(nexa::sLONG field) override;
  bool SetFieldRelationModes(nexa::sLONG field, nexa::sLONG manyToOne, nexa::sLONG oneToMany) override;
  void SetTableRelationModes(nexa::sLONG manyToOne, nexa::sLONG oneToMany) override;
  bool HasAutomaticOneToMany(nexa::sLONG field) override;
  void LoadRelatedRecords(bool manyToOne, bool oneToMany, nexa::sLONG option) override;
  void RelateManyByField(nexa::sLONG field, nexa::sLONG option) override;
  void RelateManyAll() override;
  void RelateOneByField(nexa::sLONG field, nexa::sLONG option) override;
  VDBTableContext* GetRelatedTableContext(nexa::sLONG field, nexa::sWORD* outField) override;
  // The one record matching the value typed into a many field: with exactly one match it is
  // loaded and its key value copied into the field. Several matches need the chooser of the
  // user interface, which is not there yet: they load nothing and answer false.
  bool RelateOneByValue(bool relateAfter, nexa::sLONG field, nexa::sLONG option, nexa::sLONG displayField,
                        bool recurse, calcblock* block) override;

  // Work on the whole selection (VDBTableContext_dbqz_Selection.cpp, VDBTableContext_dbqz_Apply.cpp).
  bool ApplyToSelection(VDBLanguageContext* context, VQzTokens* statement) override;
  bool OrderSelection(VSortLines* lines) override;
  QZ_TABLE_SELECTION_VALUES_OVERRIDES;

  // The selection as JSON and back (VDBTableContext_dbqz_JSON.cpp).
  bool SelectionToJSON(VDBLanguageContext* context, const nexa::VJSONObject* pattern, nexa::VString& out) override;
  bool JSONToSelection(VDBLanguageContext* owner, const nexa::VString& text) override;

  nexa::VRefPtr<nexa::CDBQzSelection> DetachCurrentSelection() override;
  void SetCurrentRecord(nexa::sLONG8 position, nexa::CDBQzRecord* record) override;
  // Saves the current engine records of the contexts of the one tables this table's records
  // relate to, and on from them; held contexts are left alone.
  virtual bool SaveRelatedOneRecords();

  // The routine behind every goto: loads a record (or takes the preloaded one) at a position.
  bool LoadRecord(nexa::CDBQzRecord* preloaded, nexa::sLONG recordNumber, nexa::sLONG8 position, nexa::sLONG flags);
  // A different selection (or none) replaces the current one; false when it is the same.
  bool ReplaceSelection(nexa::CDBQzSelection* selection);
  // The selection becomes that record alone (a new selection when there is none).
  bool MakeSingleRecordSelection(nexa::sLONG recordNumber);
  nexa::VRefPtr<nexa::CDBQzRecord> TakePendingNewRecord();
  bool LoadAfterNewSelection(nexa::CDBQzRecord* first, nexa::sLONG flags);
  // Locked records go to the owner's "LockedSet" of this table (an empty one without a set).
  void StoreLockedSet(VDBLanguageContext* owner, nexa::CDBQzSet* set);

 protected:
  ~VDBTableContext_dbqz_Table() override;

 private:
  void WalkManyToOne(VDBTableContext* from, VDBTableContext* start, ContextSet& out, bool manyToOne);

  nexa::VRefPtr<nexa::CDBQzSelection> fSelection;
  nexa::VRefPtr<nexa::CDBQzRecord> fPendingNewRecord;
  std::vector<nexa::VRefPtr<VDBTableContext_dbqz_SubTable>> fSubTables;
  bool fReadOnly = false;
  nexa::uLONG fLastSelectionStamp = 0;
  nexa::sLONG fSelectionChangeCount = 0;
};

class VDBTableContext_dbqz_Table_local : public VDBTableContext_dbqz_Table {
 public:
  using VDBTableContext_dbqz_Table::VDBTableContext_dbqz_Table;
};

// A table whose data an application server holds (VDBTableContext_dbqz_Remote.cpp): the
// operations on records and selections are engine requests on the process's link to the server
// (VDBBaseContext_dbqz::GetRemoteEngine); the selection and the loaded record are kept here as
// the server answered them. What the server's requests do not carry (query formulas, keyword
// and related searches, sorts on formulas, searches into sets) reports error -10530.
class VDBTableContext_dbqz_Table_remote : public VDBTableContext_dbqz_Table {
 public:
  using VDBTableContext_dbqz_Table::VDBTableContext_dbqz_Table;

  nexa::sLONG CountRecordsInTable() override;
  void SelectAllRecords(nexa::sLONG flags) override;
  nexa::sLONG GetSequenceNumber() override;
  bool GotoSelectedRecord(nexa::sLONG index, nexa::sLONG flags) override;
  bool GotoRecordNumber(nexa::sLONG recordNumber, nexa::sLONG flags) override;
  bool UnloadRecord(bool keepPosition) override;
  bool GotoPastLastSelected() override;
  bool CreateRecord(nexa::sLONG flags) override;
  bool SaveCurrentRecord(nexa::sLONG flags) override;
  bool DeleteCurrentRecord(nexa::sLONG mode) override;
  bool QueryByFormula(VDBLanguageContext* context, VQueryLines* lines, VQuerySettings* destination) override;
  bool OrderSelection(VSortLines* lines) override;
  nexa::sLONG GetLockInfo(nexa::sLONG* outProcess, nexa::sLONG* outUser, nexa::VString* outUserName,
                          nexa::VString* outHostName, nexa::VString* outProcessName) override;
  // The server's table took this selection (a set or named selection used there): the copy here
  // follows without asking again. No record stays loaded.
  void AdoptServerSelection(nexa::CDBQzSelection* selection);
  // A selection made here (a "$" set or named selection used): the server's table takes it first,
  // since it loads by position in its own. Refused there, both keep the one they had, the
  // server's error on the task.
  void SetCurrentSelection(nexa::CDBQzSelection* selection) override;
  // The state stack has its twin on the server: a record set aside here is set aside there with
  // its lock, so that reading other records meanwhile (a print, a list's rows) keeps it. False,
  // with the server's error, when the server refused; nothing is set aside then. A record the
  // server did not give back is current here read-only (what was typed stays on screen) and its
  // entry there is dropped with its lock. Each request carries the depth of the stack here: a
  // server whose own differs (a reply was lost) refuses.
  bool SaveRecordState() override;
  bool RestoreRecordState() override;
  bool SwapRecordState() override;
  bool DropRecordState() override;

  // Not carried by the engine's requests yet: each reports -10530 and changes nothing, rather
  // than working on the client's own (empty) data file.
  bool DeleteSelectedRecord(nexa::sLONG index, nexa::sLONG mode) override;
  bool DeleteSelection(VDBLanguageContext* owner) override;
  bool DeleteAllRecords() override;
  bool DeleteRecordNumber(nexa::sLONG recordNumber) override;
  bool DeleteRecordsOfSet(nexa::sLONG ignored, VNamedSet* set, nexa::sLONG* outLockedCount) override;
  bool RecordExists(nexa::sLONG recordNumber) override;
  QZ_TABLE_QUERY_OVERRIDES;
  bool ApplyToSelection(VDBLanguageContext* context, VQzTokens* statement) override;
  QZ_TABLE_SELECTION_VALUES_OVERRIDES;
  bool SelectionToJSON(VDBLanguageContext* context, const nexa::VJSONObject* pattern, nexa::VString& out) override;
  bool JSONToSelection(VDBLanguageContext* owner, const nexa::VString& text) override;

 private:
  // Who held the loaded record when the server loaded it.
  struct LockHolder {
    bool locked = false;
    nexa::VString user, host, process;
    bool notGivenBack = false;  // shown read-only: the server did not give it back
  };
  IQzRemoteEngine* Remote() const;
  nexa::VError Send(nexa::sWORD id, const std::function<void(nexa::VStream*)>& write,
                    const std::function<void(nexa::VStream*)>& read, nexa::sWORD* outStatus) const;
  // The server's current selection of the table becomes the one here.
  bool FetchSelection();
  // After a request that made a new selection on the server: fetch it and load its first record.
  bool AfterNewSelection(nexa::sLONG flags);
  // One action of the server's state stack of this table (kQzRecordState_...) at the depth the
  // stack here has before it; false, with the error, when refused or answered another depth.
  // outAnswered false: no reply came, the action may have been done there.
  bool AskRecordState(nexa::sLONG action, nexa::sLONG depth, bool* outAnswered);
  // The server's entry at that depth dropped with its lock, if it still has it; no error. The
  // drop's reply status: 0 dropped, kQzEngineStatus_StateMismatch nothing there at that depth.
  nexa::sWORD ForgetRecordState(nexa::sLONG depth);

  LockHolder fHolder;
  std::vector<LockHolder> fHolderStack;  // beside the state stack, entry for entry
};

// The owner of an engine context, as other contexts read it when they meet its locks: the
// process (number, user, name), the login user name, the host name, whether the context is a
// remote client's. Nothing happens without an engine context or a process record; with
// keepExisting a description already there stays.
void DescribeContextLockOwner(nexa::CDBQzContext* engineContext, taskuser* record, bool keepExisting);
