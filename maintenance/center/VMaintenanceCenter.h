#pragma once
// The maintenance center: one window showing one of eight pages, each a form "SecureCenter_0N"
// of the program's dialogs driven by its page object (1 information, 2 verify, 3 backup,
// 4 compact, 5 activity analysis, 6 restore, 7 rollback, 8 repair). A page button replaces the
// page by the other one, in its place on the screen; the form variables live in the process that
// runs the center and outlive the switch. It runs beside an open application database (started with a database) or
// before any is open (maintenance mode), on the structure and data files it is given.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "maintenance/VBackupRestore.h"
#include "maintenance/center/VExportJournalTask.h"
#include "maintenance/center/VRollback.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VCountRecordsTask;
class VDatabaseStartupParameters;
class VQzDialog;
class VRollbackDialogDelegate;
class VBackupHold;
class IJournalBrowserForm;
class taskuser;
class VInDialogProgressIndicatorProxy;
namespace nexa {
class CDBQzBase;
class VBagArray;
class VValueBag;
}  // namespace nexa

// The busy states of the page buttons: a run shows only its own page's button enabled.
enum : nexa::sLONG {
  kMaintenanceIdle = 0,
  kMaintenanceVerifying = 1,
  kMaintenanceCompacting = 2,
  kMaintenanceRollingBack = 3,
  kMaintenanceBackingUp = 4,
  kMaintenanceRestoring = 5,
  kMaintenanceRepairing = 6,
  kMaintenanceAnalysing = 7,
  kMaintenanceReapplyState = 8,  // the state last set, again
};

constexpr nexa::sLONG kMaintenancePageCount = 8;
// "SecureCenter_0" and the page number: the page's form, and its button (object and variable).
std::string MaintenancePageName(nexa::sLONG page);

// Every page; the verify page itself.
class MSC_Verify : public nexa::VObject, public IQzDialogDelegate {
 public:
  MSC_Verify(bool startedWithDatabase, const std::string& structureFile, const std::string& dataFile);
  ~MSC_Verify() override;

  virtual nexa::sLONG GetPageNumber() const { return 2; }
  // Stops the page's work before another page shows or the center closes.
  virtual void LeavePage() {}

  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void Idle(VQzDialog* dialog) override { TimerFired(dialog); }
  // The form's timer: the pages that show the record counts copy those counted so far.
  virtual void TimerFired(VQzDialog* dialog);
  // Copies the records counted so far into the form (the used sizes too, once all are).
  void ShowCounts(VQzDialog* dialog);

  void ApplyPageButtonState(nexa::sLONG state);
  void MarkCurrentPageButton(nexa::sLONG page);
  void SetPageButtonEnabled(nexa::sLONG page, bool enabled);

  VQzDialog* GetDialog() const { return fDialog; }
  bool IsStartedWithDatabase() const { return fStartedWithDatabase; }
  const std::string& GetStructureFile() const { return fStructureFile; }
  const std::string& GetDataFile() const { return fDataFile; }
  const std::string& GetRequestedAction() const { return fRequestedAction; }
  // The page another page button asked for (0: none); the center shows it once this one closed.
  nexa::sLONG GetNextPage() const { return fNextPage; }
  bool IsSwitching() const { return fSwitching; }
  // A restart ends the run itself: closing the page must not quit the program as well.
  void ClearQuitOnClose() { fQuitOnClose = false; }

  // What the center hands the page before its dialog is made.
  void SetStartup(VDatabaseStartupParameters* parameters, bool quitOnClose);
  // The startup bag's "which_operation" and "extra_array", read into the page (the first page of a
  // window only).
  void KeepStartupBag(nexa::VValueBag* bag);
  // The engine view of the files the first page reads the structure and the files from.
  void SetMaintenanceBase(nexa::CDBQzBase* base, bool countRecords);
  // The engine base the center opened on its files in maintenance mode (null beside a running
  // application): a run that replaces the data file closes it there first.
  void SetEngineBase(nexa::CDBQzBase* base);
  // The outcome of the last data tool (verify, compact, repair) this page ran; false when none.
  bool GetToolResult(nexa::VError& outResult) const;
  // The record count, handed from page to page (null in maintenance mode).
  VCountRecordsTask* GetCountTask() const { return fCountTask.Get(); }
  void TakeOverCountTask(VCountRecordsTask* task);
  // Ends the count (the center closes): nothing counts on once the window is gone.
  void StopCountTask();

 protected:
  // Once per window: the common form variables, the file rows and the structure map.
  void InitPageVariables();
  void FillFileRows();
  void FillStructureMap();
  // Runs a data tool on the center's files with the busy state given, the center's own view of
  // the data file let go of meanwhile, and tells the user how it went (the texts of the keys
  // `doneKey` and `failedKey`; nothing is said of a success without `doneKey`).
  // A tool on the structure file (`structure`) has the center let go of that file too.
  void RunDataTool(nexa::sLONG busyState, bool structure, const std::function<nexa::VError(std::string& outKept)>& run,
                   const char* doneKey, const char* failedKey);
  // Beside a running application: a tool that needs the files to itself restarts into the
  // center on this page. True when the click was taken so.
  bool RestartForTool();

  VQzDialog* fDialog = nullptr;
  bool fStartedWithDatabase;
  std::string fStructureFile, fDataFile;
  nexa::VRefPtr<VDatabaseStartupParameters> fParameters;
  nexa::VRefPtr<nexa::VValueBag> fStartupBag;
  std::string fRequestedAction;
  std::vector<nexa::VString> fSavedValues;
  nexa::VRefPtr<nexa::CDBQzBase> fBase;
  nexa::VRefPtr<nexa::CDBQzBase> fEngine;
  nexa::VRefPtr<VCountRecordsTask> fCountTask;
  bool fCountRecords = false;
  bool fFirstOfWindow = false;
  nexa::sLONG fOwnerProcess = 0;
  bool fSwitching = false;
  bool fQuitOnClose = false;
  nexa::sLONG fNextPage = 0;
  bool fToolRan = false;
  bool fToolStop = false;  // the page closes: a data tool running stops at its next step
  nexa::VError fToolResult = nexa::VE_OK;
};

// The files, the tables and their records; whether the last backup failed ("DT_ToolbarTags" bit
// 8) and how the last verification and compaction ended ("DT_W_LastVerify", "DT_W_LastCompact").
class MSC_Information : public MSC_Verify {
 public:
  using MSC_Verify::MSC_Verify;
  nexa::sLONG GetPageNumber() const override { return 1; }
  void DialogOpened(VQzDialog* dialog) override;
};
// The text the information page shows for the last run of a data tool: its status (an
// EToolResultStatus, with kToolResultCanceled) and, once it ended, when.
std::string LastToolResultText(nexa::sLONG status, const nexa::VTime& time);
// The running application's backup settings, its last and next backup, and a backup started in
// the process "BackupProcess", whose progress the page shows and which its button stops.
class MSC_Backup : public MSC_Verify {
 public:
  using MSC_Verify::MSC_Verify;
  nexa::sLONG GetPageNumber() const override { return 3; }
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void TimerFired(VQzDialog* dialog) override;
  // The destination, the space on its volume, the last and next backup, the files added.
  void ShowBackupSettings(VQzDialog* dialog);

  // What the running backup tells the page, and asks of it.
  void ShowBackupProgress(bool determinate);
  void SetBackupProgress(nexa::sLONG percent) { fProgress = fDeterminate ? percent : -1; }
  bool IsBackupStopRequested() const { return fStopRequest; }
  // The percent the thermometer shows next (-1: not known).
  nexa::sLONG GetBackupProgress() const { return fProgress; }

 private:
  nexa::sLONG fProgress = 0;
  bool fStopRequest = false;
  bool fDeterminate = true;
  bool fStarted = false;  // a backup this page started, not seen ended yet
};
// Compacts the data file (or the structure file) into a new one; the old one is kept in a folder
// beside the structure. Beside a running application the program restarts into this page first.
class MSC_Compact : public MSC_Verify {
 public:
  using MSC_Verify::MSC_Verify;
  nexa::sLONG GetPageNumber() const override { return 4; }
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
};
// The operations of a journal (the data's own, or one picked with "BAK_C_b_Browse") listed as
// they are read, and exported as text ("BAK_C_b_ExportLog"); the progress of a run that reports
// into the page (VInDialogProgressIndicatorProxy), and its stop.
class MSC_ActivityAnalysis : public MSC_Verify {
 public:
  MSC_ActivityAnalysis(bool startedWithDatabase, const std::string& structureFile, const std::string& dataFile);
  ~MSC_ActivityAnalysis() override;
  nexa::sLONG GetPageNumber() const override { return 5; }
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void TimerFired(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void LeavePage() override;

  // What "BAK_C_b_Browse" does with the journal file chosen: its operations listed instead.
  void AnalyseJournalFile(VQzDialog* dialog, const std::string& journal);
  // What "BAK_C_b_ExportLog" does with the text file chosen: the journal last listed whole
  // written there. False when no journal was listed whole, or an export runs.
  bool ExportAnalysedJournal(VQzDialog* dialog, const std::string& textFile);
  bool IsAnalysing() const;
  bool IsExporting() const { return fExport != nullptr; }
  // The journal whose operations were all listed (empty: none, or the listing was stopped).
  const std::string& GetAnalysedJournal() const { return fAnalysed; }
  // The outcome of the last export; false while none has ended.
  bool GetExportResult(nexa::VError& outResult) const;
  // A journal picked larger than this asks before the page is left: its list took long to make.
  static constexpr nexa::sLONG8 kLargeJournalSize = 104857600;

  // A run's progress begins at 0 (from any thread: the page's timer shows it).
  virtual void BeginProgress();
  // 0 to 100; -1 for none.
  virtual void SetProgress(nexa::sLONG percent) { fProgress = nexa::sBYTE(percent); }
  nexa::sLONG GetProgress() const { return fProgress; }
  // Only this page's button on while true.
  virtual void SetBusy(bool busy);
  // Set while the user stops the run: its next step ends it.
  bool IsStopRequested() const { return fStop; }
  void RequestStop(bool stop) { fStop = stop; }

 protected:
  // The data's journal and the last backup a rollback starts from.
  VRollbackSources Sources() const;
  // The base whose tables name the operations' tables.
  nexa::CDBQzBase* NamingBase() const;

 private:
  // Lists the journal's operations (empty: the data's own). False when there is none to list.
  bool StartAnalysis(VQzDialog* dialog, const std::string& journal);
  void StopAnalysis(VQzDialog* dialog);
  void StopExport();
  // No run any more: the buttons on, the thermometer hidden.
  void ShowIdle(VQzDialog* dialog);

  std::atomic<nexa::sBYTE> fProgress{0};
  std::atomic<bool> fStop{false};
  std::unique_ptr<VRollbackDialogDelegate> fAnalysis;
  std::string fAnalysing, fAnalysed;
  bool fAnalysisEnded = true;
  nexa::VRefPtr<VExportJournalTask> fExport;
  std::unique_ptr<VInDialogProgressIndicatorProxy> fExportProgress;
  bool fExported = false;
  nexa::VError fExportResult = nexa::VE_OK;
  nexa::sLONG8 fBrowsedSize = 0;
};
// The backups known for these data ("BAK_X_Backup_list"), the entries of the one selected with a
// check box each, and their restore into a new folder beside the database's, named after the
// archive, in the process "RestoreProcess"; the journal integrated afterwards when asked.
class MSC_Restore : public MSC_Verify {
 public:
  using MSC_Verify::MSC_Verify;
  nexa::sLONG GetPageNumber() const override { return 6; }
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void TimerFired(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

  // The archives recorded for this data file (this structure without one) that still exist, each
  // once, in the order they were made; in maintenance mode the data's last backup.
  void FillBackupList(VQzDialog* dialog);
  // The path, date and entries of the archive selected (none: the buttons off).
  void ShowSelectedBackup(VQzDialog* dialog);
  // The folder beside the database's named after the selected archive.
  void ShowRestoreDestination(VQzDialog* dialog);
  // Empty when none is selected.
  std::string GetSelectedArchive(VQzDialog* dialog) const;
  // What "BAK_C_b_BrowseArchive" does with the archive chosen: selected, added at the end when not listed.
  void BrowseArchive(VQzDialog* dialog, const std::string& archive);
  const std::vector<std::string>& GetArchivePaths() const { return fArchives; }
  // The element of "BAK_X_Backup_list" selected (0: none), as a click on the list does.
  void SelectBackup(VQzDialog* dialog, nexa::sLONG element);

  // What the restore run tells the page, and asks of it.
  void RestoreStarted(VQzDialog* dialog);
  void SetRestoreProgress(nexa::sLONG percent) { fProgress = percent; }
  nexa::sLONG GetRestoreProgress() const { return fProgress; }
  bool IsRestoreStopRequested() const { return fStopRequest; }

 private:
  void StartRestore(VQzDialog* dialog);
  // A restore process disposed of before it ran: the center is idle again, its parameters freed.
  void NoteRestoreProcessGone();

  std::vector<std::string> fArchives;
  nexa::VRefPtr<VBackupRestoreTaskParam> fRun;  // of the restore in its own process
  std::atomic<nexa::sLONG> fProgress{0};
  std::atomic<bool> fStopRequest{false};
  bool fShowing = false;  // the page shows a restore's progress
  nexa::VString fRestoreTitle;  // the button's, while it stops the restore
};
// The rollback keys of a startup bag: what a rollback picked before a restart carries into the
// run after it.
constexpr const char* kRollbackOperationKey = "rollback_operation_number";  // 64-bit: the row, from 1
constexpr const char* kRollbackBackupKey = "rollback_backup_file";
constexpr const char* kRollbackJournalKey = "rollback_journal_file";
constexpr const char* kRollbackFolderKey = "rollback_tmp_dst_folder";
// The picked operation's transaction: after the restart the row must still be that operation.
constexpr const char* kRollbackTransactionKey = "rollback_transaction";

class RollbackInfos : public nexa::VObject {
 public:
  // `transaction` 0: the operation is not checked against the one picked.
  RollbackInfos(const std::string& journal, const std::string& backup, nexa::sLONG8 operation, nexa::sLONG8 transaction = 0)
      : fJournal(journal), fBackup(backup), fOperation(operation), fTransaction(transaction) {}
  const std::string& GetJournalFile() const { return fJournal; }
  const std::string& GetBackupFile() const { return fBackup; }
  nexa::sLONG8 GetOperationNumber() const { return fOperation; }
  nexa::sLONG8 GetTransaction() const { return fTransaction; }

 private:
  std::string fJournal, fBackup;
  nexa::sLONG8 fOperation, fTransaction;
};

// The operations of the data's journal; the one picked is rolled back to: at once in maintenance
// mode, after a restart into the center beside a running application (its files cannot be
// replaced under it).
class MSC_Rollback : public MSC_ActivityAnalysis {
 public:
  MSC_Rollback(bool startedWithDatabase, const std::string& structureFile, const std::string& dataFile);
  ~MSC_Rollback() override;
  nexa::sLONG GetPageNumber() const override { return 7; }
  void LeavePage() override;
  void SetBusy(bool busy) override;  // the rollback's state: only this page's button on

  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void TimerFired(VQzDialog* dialog) override;

  // The outcome of the rollback this page ran (VE_OK: the data are those right after the
  // operation picked); false while none has ended.
  bool GetRollbackResult(nexa::VError& outResult) const;
  // A rollback runs (in the process "Rollback").
  bool IsRollingBack() const { return fPending != nullptr && !fRollbackEnded; }
  // Its process (0 when it runs in the page's own, or none runs).
  nexa::sLONG GetRollbackProcessNumber() const { return fRollbackProcess; }
  // The element of "BAK_C_b_BackupList" selected: 1 the current journal, the next ones the
  // archives of the journals before it.
  void SelectBackupListElement(VQzDialog* dialog, nexa::sLONG element);

 private:
  // Lists `journal`: the current one, whose rows a rollback may pick (with `lastBackup` there), or
  // one extracted from an archive, only to be read.
  void StartListing(VQzDialog* dialog, const std::string& journal, const std::string& lastBackup);
  // "BAK_C_b_BackupList": the current journal, then the journal archives of the backups before.
  void FillJournalBackupList(VQzDialog* dialog);
  // Lists the journal of the element selected in it.
  void AnalyseSelectedBackup(VQzDialog* dialog);
  // The list's form, its thermometer the page's.
  void WithList(VQzDialog* dialog, const std::function<void(IJournalBrowserForm&)>& body);
  // Starts the rollback in its own process: the page shows its progress on its timer, and once it
  // ended what became of the data. In the page's process when no other can be made.
  void StartRollback(VQzDialog* dialog, const RollbackInfos& rollback);
  static void RollbackProcessEntry(taskuser* record);
  // The run itself; what the user is told goes to fTold.
  void RunRollback(const RollbackInfos& rollback);
  void RollbackEnded(VQzDialog* dialog);
  // A rollback process disposed of before it ran: the result says nothing changed, the center idle.
  void NoteRollbackProcessGone();

  std::unique_ptr<VRollbackDialogDelegate> fList;
  // The archives of the elements after the first of "BAK_C_b_BackupList", and the one selected.
  std::vector<std::string> fArchives;
  nexa::sLONG fSelectedList = 1;
  // Beside the running application: no backup may switch the journal the list shows.
  std::unique_ptr<VBackupHold> fHold;
  std::unique_ptr<RollbackInfos> fPending;
  nexa::sLONG fRollbackProcess = 0;
  bool fRollbackEnded = false;
  // It runs in the page's own process, from the click (no process of its own could be made).
  bool fRollingBackInline = false;
  std::string fTold;
  bool fRan = false;
  nexa::VError fResult = nexa::VE_OK;
};
// Repairs the data file (or the structure file): what can be read of it goes into a new file,
// which takes its place only once whole; a repair that fails leaves the old file as it was.
class MSC_Repair : public MSC_Verify {
 public:
  MSC_Repair(bool startedWithDatabase, const std::string& structureFile, const std::string& dataFile);
  ~MSC_Repair() override;
  nexa::sLONG GetPageNumber() const override { return 8; }
  void DialogCreated(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

  // A repair that recovers records by their tags works with the page: the data tables found in
  // the damaged file are listed ("datatable" elements of `bag`: "datatable_num", "table_num",
  // "records_count", "table_name"; a "missing_datatable" of the same number shown as XML), with
  // the tables of `base` offered as their targets; a data table without records is not listed.
  void LoadDataTables(const nexa::VValueBag& bag, nexa::CDBQzBase* base);
  // The user's choice, one "matching_datatable" element per row ("table_num" -1: not recovered).
  void BuildTableMatching(nexa::VValueBag& bag) const;
  // The key of the alert refusing the matching shown (a row into no live table, or two rows into
  // one table), or null when it can be repaired by.
  const char* MatchingProblem() const;
  // While a repair works with the page its window's close box runs the form's
  // "DT_Repair_OnClose" instead of closing the window under the run.
  void RepairStarted();
  void RepairEnded();
  const nexa::VString& GetCloseBoxMethod() const { return fCloseBoxMethod; }
  bool WantsCloseBoxEvent(VQzDialog*) override { return !fCloseBoxMethod.IsEmpty(); }
  // "DT_Repair_OnClose": the run is asked to stop; the window stays until it has ended.
  void CloseBoxClicked(VQzDialog* dialog) override;
  bool IsRepairRunning() const { return fRepairRunning; }
  void SetMatchingHandle(nexa::sLONG handle) { fMatchingHandle = handle; }
  // The analysis let go of: the page no longer shows a matching that no repair would follow.
  void DropMatching();
  nexa::sLONG GetMatchingHandle() const { return fMatchingHandle; }

 private:
  nexa::sLONG fMatchingHandle = 0;
  bool fRepairRunning = false;
  nexa::VString fCloseBoxMethod;
  nexa::VRefPtr<nexa::VBagArray> fDataTables;
};

// What the user is told of a rollback to `operation`: done (the previous data file kept as
// `kept` when not empty), or failed with `err` and `problem`, the files still being put back when
// `recovering`; the data file not opened again afterwards when `reopened` is not VE_OK.
std::string RollbackResultText(nexa::VError err, nexa::sLONG8 operation, const std::string& problem, const std::string& kept,
                               bool recovering, nexa::VError reopened, const std::string& dataFile);

// The page of that number (null for an unknown one).
MSC_Verify* NewMaintenancePage(nexa::sLONG page, bool startedWithDatabase, const std::string& structureFile,
                               const std::string& dataFile);
// The page shown now; null while the center is closed.
MSC_Verify* GetCurrentMaintenancePage();
// The page the center shows when it opens without a page number (1, reset to 1 when used).
nexa::sLONG GetRememberedMaintenancePage();
void SetRememberedMaintenancePage(nexa::sLONG page);

// Opens the center on a page (0 or less: the remembered one) and runs it until its window
// closes. With a local application database open it shows that database (a remote one: nothing
// opens); else the files of the startup parameters, in maintenance mode. False when no window
// could be shown (no dialogs, no structure file, nobody at the screen).
bool OpenMaintenanceCenter(nexa::sLONG page, VDatabaseStartupParameters* parameters);
// How the program restarts into the center: the application hands the parameters to its next
// run, which opens the center on them, and ends this one.
void SetMaintenanceRestartHandler(std::function<void(VDatabaseStartupParameters*)> handler);
// Ends this run so that the next opens the center on `page` in maintenance mode on the running
// application's files, with the rollback when given; the user is asked first unless `confirmed`.
// False (nothing changes, but the form's "DT_W_Action" emptied when asked and refused) without a
// local application database, without a handler or when refused.
bool RequestMaintenanceRestart(nexa::sLONG page, const RollbackInfos* rollback, bool confirmed = false);

// The same on given files: the center's entry once it knows them.
bool ShowMaintenancePage(nexa::sLONG page, bool startedWithDatabase, const std::string& structureFile,
                         const std::string& dataFile, VDatabaseStartupParameters* parameters);
