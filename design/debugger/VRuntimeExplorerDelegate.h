#pragma once
// The runtime explorer: one modeless window in the program on the form "RuntimeInfos", four pages
// chosen by its radio buttons: the watches of one process (redrawn on a timer), the processes
// (paused, resumed, aborted from there), the break points and the catch conditions, the last two
// following the debug windows through their lists' change counters. The page it closes on is the
// one it opens on next.
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class ABreakManager;
class TRPlugIn;
class VBreakListViewDelegate;
class VCatchListViewDelegate;
class VQzDatabase;
class VWatchViewDelegate;

// The process actions of the explorer's process page, on a process by its number.
enum : nexa::sLONG {
  kProcessActionPause = 1025,
  kProcessActionResume = 1026,
  kProcessActionTrace = 1027,
  kProcessActionHide = 1028,
  kProcessActionShow = 1029,
  kProcessActionBringToFront = 1030,
  kProcessActionAbort = 1031,
};
// Never on the running process (the explorer's own) or an aborted one.
bool CanDoProcessAction(nexa::sLONG n, nexa::sLONG action);
bool DoProcessAction(nexa::sLONG n, nexa::sLONG action);

class VRuntimeExplorerDelegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  explicit VRuntimeExplorerDelegate(VQzDatabase* database);
  ~VRuntimeExplorerDelegate() override;

  // The watch page's timer: the ticks between two redraws of the watches (120 at first).
  nexa::sLONG GetRefreshPeriod() const { return fRefreshPeriod; }
  nexa::sLONG CountWatchRedraws() const { return fWatchRedraws; }
  // The number of the process selected in the process monitor, 0 when none or when that process
  // has ended.
  nexa::sLONG GetSelectedProcess() const;
  void SelectProcess(nexa::sLONG process);
  // The process page's monitor, null until its area started (or without the legacy toolbox).
  TRPlugIn* GetProcessPane() const { return fProcessPane; }
  VBreakListViewDelegate& GetBreakPane() const { return *fBreaks; }
  VCatchListViewDelegate& GetCatchPane() const { return *fCatches; }
  // Shows the page (1 to 4) as its radio button does.
  void ShowPage(VQzDialog* dialog, nexa::sLONG page);

  void PageShown(VQzDialog* dialog, nexa::sLONG page) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void DialogClosed(VQzDialog* dialog) override;
  void DialogDestroyed(VQzDialog* dialog) override;
  void Idle(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  // The window is modeless: its clicks come as the objects' mouse events.
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;
  oldbox::VPlugIn* CreateAreaView(VQzDialog* dialog, const nexa::VString& area, oldbox::VAreaRecord* record) override;

 private:
  ABreakManager* Manager() const;
  void SetUp(VQzDialog* dialog);
  void PageActivated(VQzDialog* dialog, nexa::sLONG page);
  void FillProcessPopup(VQzDialog* dialog);
  void FillProcessList(VQzDialog* dialog);
  void UpdateProcessButtons(VQzDialog* dialog);
  // The item chosen in the pop-up "bViewPopup": hide, show or bring to front the selected process.
  void DoViewPopupItem(VQzDialog* dialog);
  void UpdateListButtons(VQzDialog* dialog);

  VQzDatabase* fDatabase;  // not owned
  std::unique_ptr<VBreakListViewDelegate> fBreaks;
  std::unique_ptr<VCatchListViewDelegate> fCatches;
  std::unique_ptr<VWatchViewDelegate> fWatches;
  std::vector<nexa::sLONG> fListedProcesses;
  nexa::sLONG fWatchedProcess = 0;
  nexa::sLONG fRefreshPeriod = 120;
  nexa::sLONG fWatchRedraws = 0;
  TRPlugIn* fProcessPane = nullptr;  // the dialog's area machinery owns it
  bool fSetUp = false;
};

// Opens the explorer on the database, or brings the one open to the front.
void OpenRuntimeExplorer(VQzDatabase* database, bool floating);
// Closes it at once in its own process, else has its process end it.
void CloseRuntimeExplorer();
// The explorer's dialog, null when none is open; the page it opens on.
VQzDialog* GetRuntimeExplorer();
nexa::sLONG GetRuntimeExplorerPage();
// The explorer's timed turn (its pages' redraws and refills), from the loop that runs its window:
// a modeless dialog is given no idle turns of its own.
void RunRuntimeExplorerIdle();
