#pragma once
// The journal browsing dialog (form "BackupLogReader"): the operations of the database's current
// journal listed as the parsing task hands them over, a thermometer showing how far it got. The
// backup scheduler stays stopped while it is open, so that no backup moves the journal away.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "maintenance/center/VParseJournalTask.h"
#include "maintenance/center/VRollback.h"
#include "ui/dialogs/IQzDialogDelegate.h"

// What the browser does to its form: the dialog's delegate does it to the dialog's objects and
// variables; a test records it.
class IJournalBrowserForm {
 public:
  // Empties the list's eleven arrays (the selection column too).
  virtual void ClearRows() = 0;
  virtual void AppendRows(const std::vector<nexa::VRefPtr<VParsedJournalOp>>& rows) = 0;
  virtual void SetThermometer(nexa::sLONG percent) = 0;
  virtual void ShowThermometer(bool shown) = 0;
  virtual bool IsThermometerShown() = 0;
  virtual void SetEnabled(const char* object, bool enabled) = 0;
  virtual void SetTickPeriod(nexa::sLONG ticks) = 0;
  // The first row the list's selection column holds as selected, from 1 (0: none); the rows as the
  // list shows them, which a sort may have reordered.
  virtual nexa::sLONG8 GetSelectedRow() = 0;
  // The operation number shown in that row.
  virtual nexa::VString GetOperationAt(nexa::sLONG8 row) = 0;
  virtual bool Confirm(const nexa::VString& question) = 0;
  virtual void Accept() = 0;

 protected:
  ~IJournalBrowserForm() = default;
};

// A row of the list picked: the operation it shows (its place in the journal, from 1) and where
// integrating up to it stops (its transaction, the rows of it kept).
struct VJournalPick {
  nexa::sLONG8 operation = 0;
  nexa::sLONG8 transaction = 0;
  nexa::sLONG8 rowsThrough = 0;
  bool operator==(const VJournalPick&) const = default;
};

class VRollbackDialogDelegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  // The journal listed, the base whose tables name the rows, and the last backup archive of the
  // data file (an integration needs it there).
  VRollbackDialogDelegate(const std::string& journal, nexa::CDBQzBase* base, const std::string& lastBackup);
  ~VRollbackDialogDelegate() override;

  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void Idle(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

  // The same over any form.
  void Created(IJournalBrowserForm& form);
  void Opened(IJournalBrowserForm& form);
  void Tick(IJournalBrowserForm& form);
  void Closing(IJournalBrowserForm& form);
  void Clicked(IJournalBrowserForm& form, const nexa::VString& name);

  // The operation the selected row shows, read once from the row; false when none is selected.
  bool GetSelectedPick(IJournalBrowserForm& form, VJournalPick& outPick);
  // The button a selected row enables (the last backup there): "b_Integrate" unless set.
  void SetActionButton(const char* name) { fActionButton = name; }

  bool IsParsing() const { return fTask != nullptr; }
  // The error the parsing of the journal ended with (VE_OK: every operation listed).
  nexa::VError GetParseError() const { return fError; }
  nexa::sLONG8 CountRows() const { return fRows; }
  // The row picked by "b_Integrate"; all zeros when none was.
  const VJournalPick& GetPicked() const { return fPicked; }

 private:
  void EndParsing(IJournalBrowserForm& form);

  std::string fJournal;
  nexa::VRefPtr<nexa::CDBQzBase> fBase;
  std::string fLastBackup;
  nexa::VRefPtr<VParseJournalTask> fTask;
  nexa::sLONG8 fRows = 0;
  nexa::sLONG fThermometer = 0;
  // Per operation shown, from the first one's number on (a row finds its own whatever the order).
  std::vector<std::pair<nexa::sLONG8, nexa::sLONG8>> fStops;
  nexa::sLONG8 fFirstOperation = 0;
  VJournalPick fPicked;
  nexa::VError fError = nexa::VE_OK;
  const char* fActionButton = "b_Integrate";
};

// Runs `body` over the browser's form made of the dialog's objects and variables (the browser's
// own, or another form showing the same list with its own thermometer).
void WithJournalBrowserForm(VQzDialog* dialog, const std::function<void(IJournalBrowserForm&)>& body,
                            const char* thermometer = "BAK_C_the_ThermoLog");

// While it lives no backup runs (one asked meanwhile is refused) and the backup scheduler is
// stopped, started again after it when it ran. Not held when a backup ran already.
class VBackupHold {
 public:
  VBackupHold();
  ~VBackupHold();
  VBackupHold(const VBackupHold&) = delete;
  VBackupHold& operator=(const VBackupHold&) = delete;
  bool IsHeld() const { return fHeld; }

 private:
  bool fHeld = false, fSchedulerWasStarted = false;
};

// Runs `body` with no backup running and the backup scheduler stopped, started again after it
// when it ran. False, and `body` not run, while a backup runs.
bool RunWithBackupsHeld(const std::function<bool()>& body);

// Runs the dialog on the current database's journal, the scheduler stopped meanwhile and started
// again after it when it ran. Whether it ended by its accept path (a row picked to integrate:
// it goes to `outPicked`, and the journal and last backup it was listed with to `outSources`).
bool RunJournalBrowser(VJournalPick* outPicked = nullptr, VRollbackSources* outSources = nullptr);
