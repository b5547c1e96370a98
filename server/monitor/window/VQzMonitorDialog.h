#pragma once
// The administration window: one of ten page forms of the program's dialogs at a time, fed from
// the monitor's figures. Plain figures go to the page's variables, the users, processes and
// console lists to parallel arrays with a hidden-rows array each, filtered by search text and
// kind; clicks on objects named "Moni_UIAction_..." become the monitor's actions. Everything runs
// on the window's process.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "server/monitor/data/VObjectController.h"
#include "server/monitor/data/VValueController.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class StNativeMethodRegistration;
class VQzDialog;
class VQzMonitor;
struct VQzMonitorActionOutcome;
class VQzServerDataController;
class VFormObject;
class VFormObject_MonitorGraph;
namespace nexa {
class VMouseEvent;
class VTask;
class VValueBag;
}

// The kinds of the three lists, as the filter names them.
enum : nexa::sLONG { kMonitorListUsers = 2, kMonitorListProcesses = 3, kMonitorListConsole = 4 };

class VQzMonitorDialog : public nexa::VRefCountable, public IQzDialogDelegate {
 public:
  explicit VQzMonitorDialog(VQzMonitor* monitor);
  // The one dialog of the program, null when none.
  static VQzMonitorDialog* GetCurrent();

  // Shows the window (its first page when it has none yet); true on the dialog's task.
  bool Activate(bool bringToFront);
  void ShowPage(nexa::sLONG page);
  void Idle();
  void Refresh(bool forced);
  void FilterList(const nexa::VString& text, nexa::sLONG kind, bool forced);
  void RefilterPage(nexa::sLONG kind, bool forced);
  void HandleAction(const nexa::VString& name);
  // The actions of the objects clicked since the last turn.
  void RunPendingActions();
  void SetGraphTimeLength(nexa::sLONG seconds);
  // The processes selected in the list are the multi graph's series.
  void ProcessSelectionChanged() { UpdateMultiGraph(); }
  void CloseForm();
  bool IsDialogTask() const;
  bool IsVisible() const;

  // Rows of the lists, 1-based; -1 when absent.
  nexa::sLONG FindRow(const nexa::VString& idArray, nexa::sLONG id);
  std::vector<nexa::sLONG> CollectSelectedIDs(const nexa::VString& selection, const nexa::VString& ids,
                                              const nexa::VString& hidden);
  // Those ids, each followed by one blank ("3 7 ").
  nexa::VString SelectedIDsText(const nexa::VString& selection, const nexa::VString& ids, const nexa::VString& hidden);
  bool IsRowSelected(const nexa::VString& selection, nexa::sLONG row);
  void ClearNewMarks();

  nexa::sLONG GetCurrentPage() const { return fPage; }
  VQzDialog* GetFormDialog() const { return fForm; }
  nexa::sLONG GetGraphValueKind() const { return fGraphKind; }
  // The multi graph's series: the processes selected in the list.
  const std::vector<nexa::sLONG>& GetSelectedProcesses() const { return fSelectedProcesses; }

  // The form's delegate.
  // Each page's methods find the window's native methods ("C_PROCESS_...").
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void DialogDestroyed(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  // A search field filters its list as the administrator types.
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  void ObjectEvent45(VQzDialog* dialog, VFormObject* object) override;
  void ObjectSelectionChanged(VQzDialog* dialog, VFormObject* object) override;
  void Idle(VQzDialog* dialog) override;
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;
  bool HandleCommand(VQzDialog* dialog, nexa::uLONG command, nexa::sLONG a, nexa::sLONG b) override;
  // An action carried over to the monitor task that has not begun within this many ticks is
  // forgotten (its monitor task is stuck or gone): nothing is shown for it any more. One that
  // began is awaited however long it runs.
  static constexpr nexa::uLONG kActionTicketLifetimeTicks = 36000;
  void SetActionTicketLifetime(nexa::uLONG ticks) { fTicketLifetime = ticks; }
  size_t CountAwaitedActions() const { return fActionTickets.size(); }
  // Commands posted to the window's process while its page runs: the window task's.
  void SetCommandHandler(std::function<bool(nexa::uLONG, nexa::sLONG, nexa::sLONG)> handler) {
    fCommandHandler = std::move(handler);
  }

 protected:
  ~VQzMonitorDialog() override;

 private:
  struct ListsChanged {
    bool users = false, processes = false, console = false;
    void Add(const ListsChanged& other) {
      users |= other.users;
      processes |= other.processes;
      console |= other.console;
    }
    bool Any() const { return users || processes || console; }
  };
  VQzServerDataController* Data() const;
  bool CreatePage(nexa::sLONG page);
  void SetUpPage(nexa::sLONG page);
  ListsChanged AddRows(const std::set<nexa::sLONG>& ids);
  void RemoveRows(const std::set<nexa::sLONG>& ids);
  ListsChanged ApplyValues(const VValueList& values, bool refilter, bool markChanged);
  void WritePlainValue(VValueController* value);
  void WriteProcessorRows(const std::vector<nexa::Real>& shares);
  void UpdateGraphTitle();
  void WriteRowValue(VValueController* value, nexa::sLONG row, bool append);
  void SetUpdateFlag(VValueController* value);
  void FeedGraph(VFormObject_MonitorGraph* graph, VValueController* value, nexa::sLONG process);
  void TextFilter(nexa::sLONG kind, const nexa::VString& text);
  void KindFilter(nexa::sLONG kind);
  void RedrawList(nexa::sLONG kind);
  void ShowProcessesOfSelectedUsers(bool users);
  // A monitor action as the window asks for it; one carried over to the monitor task shows its
  // error once it ran there (ShowFailedActions, at the idle turns).
  nexa::VError Act(nexa::sLONG code, nexa::VValueBag* bag);
  void ShowFailedActions();
  void RestoreProcessSelection();
  void UpdateMultiGraph();
  VFormObject_MonitorGraph* FindGraph(const char* name);
  // The list a "..._SearchValue" field searches, filtered with that text.
  void FilterBySearchField(const nexa::VString& name, const nexa::VString& text);
  // The log a verify or compaction left shows on the maintenance page; the request log's folder
  // opens in the desktop's file browser once asked for.
  void ShowMaintenanceLogs();
  void RevealRequestLogFolder();
  // The window is no longer watched: the viewer goes; a client's monitor pauses. The server
  // remembers the window closed when the administrator closed it (not when the program ends it).
  void StopViewing(bool byAdministrator);

  std::vector<nexa::sLONG> fSelectedProcesses;
  nexa::sLONG fProcessStamp = 0;
  nexa::sLONG fTaskCount = 0;
  bool fActive = false;
  bool fViewing = false;     // registered as the monitor's viewer
  bool fFormClosed = false;  // the administrator closed the page's form; dropped at the next idle turn
  bool fClosingByAdministrator = false;
  nexa::VString fShownMaintenanceLog;
  nexa::sLONG8 fDataVersion = 0;
  VQzDialog* fForm = nullptr;  // one reference
  nexa::sLONG fPage = 0;
  nexa::sLONG fPageSwitch = 0;
  nexa::sLONG fFilteredKind = 0;
  nexa::VString fFilteredText;
  // Per list, the search as typed in its field and what the field's variable held then: until the
  // variable changes, a refresh filters by what is typed.
  std::map<nexa::sLONG, std::pair<nexa::VString, nexa::VString>> fTypedSearch;
  bool fFilteredOnce = false;
  nexa::sLONG fGraphKind = 17;
  bool fGraphReset = false;
  VQzMonitor* fMonitor = nullptr;  // one reference
  nexa::VTask* fTask = nullptr;
  nexa::uLONG fLastIdleRefresh = 0;
  nexa::uLONG fLastRefresh = 0;
  bool fRefreshedOnce = false;
  std::function<bool(nexa::uLONG, nexa::sLONG, nexa::sLONG)> fCommandHandler;
  std::vector<nexa::VString> fPendingActions;
  struct AwaitedAction {
    std::shared_ptr<VQzMonitorActionOutcome> ticket;
    nexa::uLONG since;  // ticks
  };
  std::vector<AwaitedAction> fActionTickets;
  nexa::uLONG fTicketLifetime = kActionTicketLifetimeTicks;
  std::unique_ptr<StNativeMethodRegistration> fNativeMethods;
};

// The text an error of the monitor shows; empty for 0.
nexa::VString MonitorErrorMessage(nexa::VError err);
// That text in an alert with an OK button; nothing for 0.
void ShowMonitorError(nexa::VError err);
// The search text cut at each ";", each item trimmed, empty items dropped.
std::vector<nexa::VString> SplitMonitorSearchItems(const nexa::VString& text);
// Process types a filter box stands for: 11 user processes, 12 system processes.
bool IsMonitorUserProcessType(nexa::sLONG type);
bool IsMonitorSystemProcessType(nexa::sLONG type);
