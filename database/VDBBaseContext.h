#pragma once
// One language process's view of one database. It owns the process's table contexts (made on
// first use, one per table proxy) and the state that is not tied to one table: transactions,
// the automatic-relation switches, the read-only state of the tables and its bits for a server,
// and the stack of the triggers being run.
//
// VDBBaseContext is abstract; VDBBaseContext_dbqz works through the engine with the process's
// engine base context for the database.
//
// The language libraries, below this one, hold base contexts through this header alone: it
// declares rather than includes what the operations take, and VDBBaseContext has no key function
// (its virtual operations are pure or defined here, its destructor pure), so that its type
// information goes with every user instead of with this library.
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/fundus/VObject.h"

namespace nexa {
class CDBQzBaseContext;
class CDBQzContext;
class CDBQzRelation;
class VStream;
class VString;
}  // namespace nexa

class taskuser;
class VArrayToSelectionSettings;
class VDataSource;
class VSelectionToArraySettings;
class VDBLanguageContext;
class VDBQzTableProxy;
class VDBRecord;
class VDBTableContext;
class VQuerySettings;
class VQzDatabase;

class IQzRemoteEngine;

class VDBBaseContext : public nexa::VRefCountable {
 public:
  struct TriggerEntry {
    nexa::sLONG recordNumber;
    nexa::uBYTE event;  // 1 saving a new record, 2 saving an existing one, 3 deleting, 4 loading
    nexa::sWORD table;
  };

  explicit VDBBaseContext(VQzDatabase* database);
  VQzDatabase* GetDatabase() const { return fDatabase; }

  // --- virtual operations -------------------------------------------------------------------
  virtual void DebugDump(nexa::VString& out) const { Describe(out); }
  virtual void ClearAllPushedRecords() { ClearPushedRecordsOfAll(); }
  virtual bool StartTransaction() = 0;
  virtual bool ValidateTransaction() = 0;
  virtual bool CancelTransaction() = 0;
  virtual nexa::sLONG GetTransactionLevel() const = 0;
  virtual bool IsInTransaction() const { return GetTransactionLevel() != 0; }
  // The process's link to the application server whose data it shows; null for local data.
  virtual IQzRemoteEngine* GetRemoteEngine() { return nullptr; }
  virtual void SetAutomaticRelations(bool manyToOne, bool oneToMany) {
    fAutomaticManyToOne = manyToOne;
    fAutomaticOneToMany = oneToMany;
  }
  virtual nexa::CDBQzBaseContext* GetEngineContext() const = 0;
  virtual void SetEngineContext(nexa::CDBQzBaseContext* context) = 0;
  virtual void IdleTask() {}
  // A new context (its reference goes to the caller), or null when none can be made.
  virtual VDBTableContext* CreateTableContext(VDBQzTableProxy* proxy) = 0;
  virtual void NoteDataAccess() = 0;

  // --- table contexts -----------------------------------------------------------------------
  // Not retained: the cache owns it. With create, null only for a null proxy.
  VDBTableContext* GetTableContext(VDBQzTableProxy* proxy, bool create);
  VDBTableContext* GetTableContextByNumber(nexa::sLONG tableNumber, bool create);
  nexa::VRefPtr<VDBTableContext> RetainTableContext(VDBQzTableProxy* proxy);
  // The context of the table at one end of a relation (made when missing) and that end's field.
  VDBTableContext* GetRelationEndContext(const nexa::CDBQzRelation* relation, bool destination,
                                         nexa::sWORD* outField);
  nexa::sLONG GetHighestTableNumber() const { return fHighestTable; }

  // --- relations and holds ------------------------------------------------------------------
  bool IsAutomaticManyToOne() const { return fAutomaticManyToOne; }
  bool IsAutomaticOneToMany() const { return fAutomaticOneToMany; }
  // One byte per table of the database for the engine's relation loads: 1 load normally, 0 load
  // read-only, 255 leave alone (held). Empty when every table is read-only.
  nexa::VError GetRelationStates(std::vector<nexa::uBYTE>& out);
  void AdjustHoldCount(VDBTableContext* context, bool up);
  nexa::sLONG GetHoldCount(const VDBTableContext* context) const;

  // --- read-only state ----------------------------------------------------------------------
  void SetAllTablesReadOnly(bool readOnly);
  // The process-wide switch: every table then answers read-only, and the relation states are
  // not needed (Reset clears it).
  void SetAllTablesReadOnlySwitch(bool on) { fAllTablesReadOnly = on ? 1 : 0; }
  bool AreAllTablesReadOnly() const { return fAllTablesReadOnly != 0; }
  void NoteReadOnlyChange() { ++fReadOnlyChangeCount; }
  // A 32-bit length in the stream's order, then one bit per table (t-1), least significant first.
  nexa::VError WriteReadOnlyTables(nexa::VStream& stream);
  nexa::VError WriteReadOnlyTablesIfChanged(nexa::VStream& stream, bool* outWritten);
  nexa::VError ReadReadOnlyTables(nexa::VStream& stream);
  bool IsTableMarkedReadOnly(nexa::sLONG tableNumber) const;

  // --- triggers -----------------------------------------------------------------------------
  // Runs the table's trigger for the record of one of the base context's table contexts; the
  // trigger's answer (0: accepted). Nothing runs, and 0, while triggers are suspended or the
  // trigger is not active.
  nexa::sWORD RunTrigger(VDBLanguageContext* context, VDBRecord* record, nexa::sLONG event);
  nexa::sLONG GetCurrentTriggerEvent() const;
  nexa::sLONG GetTriggerDepth() const { return nexa::sLONG(fTriggerStack.size()); }
  // Level 1 is the outermost trigger; false outside 1..depth.
  bool GetTriggerEntry(nexa::sLONG level, TriggerEntry& out) const;
  void SuspendTriggers(bool suspend) { fTriggersSuspended += suspend ? 1 : -1; }
  bool AreTriggersSuspended() const { return fTriggersSuspended != 0; }

  // --- process state ------------------------------------------------------------------------
  // 0 follows the database setting, 2 uses joins, any other value none.
  void SetQueryByFormulaJoinsMode(nexa::uBYTE mode) { fJoinsMode = mode; }
  nexa::uBYTE GetQueryByFormulaJoinsMode() const { return fJoinsMode; }
  bool UsesJoinsForQueryByFormula() const;
  void ResetProcessState();
  // Where the process's searches go and how they run, until a command changes it.
  VQuerySettings& GetDefaultQuerySettings() { return *fDefaultQuerySettings; }

  // --- transfers between arrays and the selection --------------------------------------------
  // The (array, field) pairs of the process wait here until a call runs them. The adders answer
  // 0 or the language error that refused the pair; a run that stops answers false with the
  // error in outError (0 when there was nothing to run).
  nexa::sWORD AddArrayToSelectionPair(VDataSource* source, VDBQzTableProxy* table, nexa::sWORD field);
  bool RunArrayToSelection(VDBLanguageContext* context, nexa::sLONG a, nexa::sLONG b, nexa::sWORD* outError);
  void ClearArrayToSelection();
  nexa::sWORD AddSelectionToArrayPair(VDataSource* source, VDBQzTableProxy* table, nexa::sWORD field);
  bool RunSelectionToArray(nexa::sLONG first, nexa::sLONG last, nexa::sWORD* outError);
  void ClearSelectionToArray();

  // Empties the cache (each context runs its own ReleaseDependencies); breaks the references
  // between the base context and its table contexts.
  virtual void ReleaseDependencies() { DropTableContexts(); }
  // The end of the process's language state: its table contexts go, with their records and locks.
  virtual void ReleaseProcessState() { ReleaseDependencies(); }

 protected:
  ~VDBBaseContext() override = 0;
  void DoOnRefCountZero() const override {
    const_cast<VDBBaseContext*>(this)->ReleaseDependencies();
    VRefCountable::DoOnRefCountZero();
  }

 private:
  void Describe(nexa::VString& out) const;
  void ClearPushedRecordsOfAll();
  void DropTableContexts();
  std::vector<nexa::uBYTE> BuildReadOnlyBits() const;

  VQzDatabase* fDatabase;  // not owned
  nexa::sLONG fTriggersSuspended = 0;
  std::unordered_map<VDBQzTableProxy*, nexa::VRefPtr<VDBTableContext>> fTableContexts;
  std::vector<TriggerEntry> fTriggerStack;
  nexa::sLONG fReadOnlyChangeCount = 0;
  nexa::sLONG fReadOnlyCountSent = 0;
  std::vector<nexa::uBYTE> fReadOnlyBits;
  bool fAutomaticManyToOne = false;
  bool fAutomaticOneToMany = false;
  nexa::sLONG fHighestTable = 0;
  nexa::uBYTE fJoinsMode = 0;
  nexa::sLONG fAllTablesReadOnly = 0;
  std::map<const VDBTableContext*, nexa::sLONG> fHoldCounts;
  std::unique_ptr<VArrayToSelectionSettings> fArrayToSelection;
  std::unique_ptr<VSelectionToArraySettings> fSelectionToArray;
  std::unique_ptr<VQuerySettings> fDefaultQuerySettings;
};

class VDBBaseContext_dbqz : public VDBBaseContext {
 public:
  // The engine base context is asked of the process's engine context for the database's engine.
  VDBBaseContext_dbqz(VQzDatabase* database, nexa::CDBQzContext* engineContext);

  bool StartTransaction() override;
  bool ValidateTransaction() override;
  bool CancelTransaction() override;
  nexa::sLONG GetTransactionLevel() const override;
  void SetAutomaticRelations(bool manyToOne, bool oneToMany) override;
  nexa::CDBQzBaseContext* GetEngineContext() const override { return fEngineContext.Get(); }
  void SetEngineContext(nexa::CDBQzBaseContext* context) override;
  // After a burst of data access, once more than 60 ticks have passed since the last one.
  void IdleTask() override;
  VDBTableContext* CreateTableContext(VDBQzTableProxy* proxy) override;
  void NoteDataAccess() override;
  // The process's link to the server of a remote engine, made at the first use (null for a
  // local engine, or when the server cannot be reached: the error is then on the task's stack).
  IQzRemoteEngine* GetRemoteEngine() override;
  bool IsRemote() const;

 protected:
  ~VDBBaseContext_dbqz() override;

 private:
  nexa::VRefPtr<nexa::CDBQzContext> fProcessContext;  // keeps the lock-owner description alive
  nexa::VRefPtr<nexa::CDBQzBaseContext> fEngineContext;
  nexa::VRefPtr<IQzRemoteEngine> fRemoteEngine;
  nexa::sLONG fRemoteTransactionLevel = 0;
  nexa::uLONG fLastDataAccess = 0;
  bool fDataAccessPending = false;
};

// The base context of a process for a database: over the process's engine context (a new one
// from the engine manager when none is given), with the engine context's lock owner described
// for the process (kept when one is already there). A database without an engine gets one whose
// tables answer as empty (their contexts are void).
nexa::VRefPtr<VDBBaseContext_dbqz> NewBaseContextForProcess(VQzDatabase* database, taskuser* record,
                                                             nexa::CDBQzContext* engineContext);
