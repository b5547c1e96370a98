#pragma once
// The maintenance center: one window showing one of eight pages, each a form "SecureCenter_0N"
// of the program's dialogs driven by its page object (1 information, 2 verify, 3 backup,
// 4 compact, 5 activity analysis, 6 restore, 7 rollback, 8 repair). A page button replaces the
// page by the other one, in its place on the screen; the form variables live in the process that
// runs the center and outlive the switch. It runs beside an open application database (started with a database) or
// before any is open (maintenance mode), on the structure and data files it is given.
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VCountRecordsTask;
class VDatabaseStartupParameters;
class VQzDialog;
namespace nexa {
class CDBQzBase;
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

  // What the center hands the page before its dialog is made.
  void SetStartup(VDatabaseStartupParameters* parameters, bool quitOnClose);
  // The startup bag's "which_operation" and "extra_array", read into the page (the first page of a
  // window only).
  void KeepStartupBag(nexa::VValueBag* bag);
  // The engine view of the files the first page reads the structure and the files from.
  void SetMaintenanceBase(nexa::CDBQzBase* base, bool countRecords);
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

  VQzDialog* fDialog = nullptr;
  bool fStartedWithDatabase;
  std::string fStructureFile, fDataFile;
  nexa::VRefPtr<VDatabaseStartupParameters> fParameters;
  nexa::VRefPtr<nexa::VValueBag> fStartupBag;
  std::string fRequestedAction;
  std::vector<nexa::VString> fSavedValues;
  nexa::VRefPtr<nexa::CDBQzBase> fBase;
  nexa::VRefPtr<VCountRecordsTask> fCountTask;
  bool fCountRecords = false;
  bool fFirstOfWindow = false;
  nexa::sLONG fOwnerProcess = 0;
  bool fSwitching = false;
  bool fQuitOnClose = false;
  nexa::sLONG fNextPage = 0;
};

class MSC_Information : public MSC_Verify {
 public:
  using MSC_Verify::MSC_Verify;
  nexa::sLONG GetPageNumber() const override { return 1; }
};
class MSC_Backup : public MSC_Verify {
 public:
  using MSC_Verify::MSC_Verify;
  nexa::sLONG GetPageNumber() const override { return 3; }
};
class MSC_Compact : public MSC_Verify {
 public:
  using MSC_Verify::MSC_Verify;
  nexa::sLONG GetPageNumber() const override { return 4; }
};
class MSC_ActivityAnalysis : public MSC_Verify {
 public:
  using MSC_Verify::MSC_Verify;
  nexa::sLONG GetPageNumber() const override { return 5; }
};
class MSC_Restore : public MSC_Verify {
 public:
  using MSC_Verify::MSC_Verify;
  nexa::sLONG GetPageNumber() const override { return 6; }
};
class MSC_Rollback : public MSC_ActivityAnalysis {
 public:
  using MSC_ActivityAnalysis::MSC_ActivityAnalysis;
  nexa::sLONG GetPageNumber() const override { return 7; }
};
class MSC_Repair : public MSC_Verify {
 public:
  using MSC_Verify::MSC_Verify;
  nexa::sLONG GetPageNumber() const override { return 8; }
};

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
// The same on given files: the center's entry once it knows them.
bool ShowMaintenancePage(nexa::sLONG page, bool startedWithDatabase, const std::string& structureFile,
                         const std::string& dataFile, VDatabaseStartupParameters* parameters);
