// A form's menu bar and the items chosen in it, for the input controller below the menus: the bar
// the form names is its process's second bar while its window is in front; a choice runs in the
// form's process as code 18, the item's method or its standard action.
#include "ui/FormMenuBars.h"

#include <memory>
#include <string>
#include <utility>

#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "forms/VFormContext.h"
#include "forms/input/FormMenus.h"
#include "forms/input/InputForms.h"
#include "forms/input/LanguageProcessStart.h"
#include "forms/input/VSaisierecContentView.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VWindow.h"
#include "plugins/host/PluginHostAppServices.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "security/VSecurityManager.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/DesignMenus.h"
#include "ui/ExecuteMenuItem.h"
#include "ui/TreeMenuDisplay.h"
#include "ui/VMenuBarState.h"
#include "ui/VTreeMenuManager.h"

using namespace nexa;

// The file's own helpers, named apart from those of the folder's other files (unity batches).
namespace form_menu_bars {

constexpr sLONG kFormEventMenuSelected = 18;
constexpr sLONG kPluginMenusFirst = 8192, kPluginMenusLast = 8447;
constexpr sWORD kCannotStartMenuProcess = -9991;


// The actions a menu item keeps while the form names a bar of its own.
bool KeepsActionUnderFormBar(sLONG action) {
  return (action >= 17 && action <= 23) || action == 27 || action == 31 || action == 32 ||
         (action >= 35 && action <= 40);
}

// Actions of the list forms: the method hears of the choice before the action runs.
bool IsListAction(sLONG action) {
  for (sLONG a : {12, 13, 14, 28, 29, 30, 33})
    if (a == action) return true;
  return false;
}

// The process whose bars the form uses: a method run outside the scheduler counts as the first
// process.
sLONG MenuProcess(const saisierec& controller) { return controller.ownerProcess > 0 ? controller.ownerProcess : 1; }

VWindow WindowOf(const saisierec& controller) {
  return VWindow::FindByNativeWindow(WindowID(controller.GetNativeWindow()));
}

void BringToFront(const saisierec& controller) {
  VWindow window = WindowOf(controller);
  if (!window.IsNull()) window.Raise();
}

// The item of a choice in the process's bars, retained; whether it was found in the second bar and
// the reference of the menu that holds it.
VTreeMenuItem* ReadChoiceItem(sLONG process, sLONG choice, bool* outSecond, VString* outMenuRef) {
  const sLONG menuNumber = sLONG(uLONG(choice) >> 16), itemNumber = choice & 0xFFFF;
  *outSecond = false;
  VTreeMenuManager* manager = GetTreeMenuManager();
  VProcessMenuBars* bars = manager->GetProcessMenuBars(process);
  if (!bars) return nullptr;
  const VTreeMenu* main = bars->main.GetMenu();
  const sLONG mainCount = main ? main->GetItemCount() : 0;
  VTreeMenu* menu = manager->ResolveMenu(VString(), menuNumber, process);
  if (!menu) return nullptr;
  VTreeMenuItem* item = itemNumber >= 1 && itemNumber <= menu->GetItemCount() ? menu->GetMenuItemAt(itemNumber) : nullptr;
  if (item) item->Retain();
  if (item) *outMenuRef = menu->GetReference();
  menu->Release();
  *outSecond = menuNumber > mainCount;
  return item;
}

// The standard actions of menu items: the edit actions on the focus object, back to design, and
// the actions every control has.
bool RunStandardAction(saisierec& controller, sLONG action) {
  static constexpr std::pair<sLONG, uLONG> kEditActions[] = {
      {17, 0x554E444F /* UNDO */}, {18, 0x43555420 /* CUT */},  {19, 0x434F5059 /* COPY */},
      {20, 0x50415354 /* PAST */}, {21, 0x434C4552 /* CLER */}, {22, 0x534C414C /* SLAL */},
      {31, 0x5245444F /* REDO */}};
  for (const auto& [number, command] : kEditActions)
    if (number == action) return controller.HandleEditCommand(command);
  if (action == 25) {
    controller.ReturnToDesign();
    return true;
  }
  return controller.DoFormAction(action);
}

// Group 0 is everybody; without a security manager nobody is kept out.
bool CurrentUserMayRun(VQzDatabase* database, sLONG group) {
  if (group == 0 || !database) return true;
  VSecurityManager* security = database->GetSecurityManager();
  return !security || security->CheckUserAccess(group);
}

// The controller whose window's menu bar is being used: a chosen item reaches it.
saisierec*& MenuBarController() {
  static saisierec* controller = nullptr;
  return controller;
}

// Chosen items of the bar of a form window: the item is found in the process's shown bars and
// handled by the form as a choice (menu number, item number).
class FormMenuBarDelegate : public IMenuDelegate {
 public:
  void DoMenuItemChosen(VMenuItem* shown) override {
    saisierec* controller = MenuBarController();
    if (!controller || !shown) return;
    VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(MenuProcess(*controller));
    if (!bars) return;
    const VTreeMenu* pair[2] = {bars->mainShown.GetMenu(), bars->secondShown.GetMenu()};
    for (int b = 0; b < 2; ++b) {
      if (!pair[b]) continue;
      for (sLONG k = 1; k <= pair[b]->GetItemCount(); ++k) {
        VTreeMenu* sub = pair[b]->GetMenuItemAt(k)->GetSubMenu();
        VTreeMenuItem* found = sub ? FindTreeMenuItem(*sub, *shown) : nullptr;
        if (!found) continue;
        const sLONG menuNumber = b == 0 ? k : kSecondBarMenus + k;
        sLONG index = 0;
        for (sLONG i = 1; i <= sub->GetItemCount() && !index; ++i)
          if (sub->GetMenuItemAt(i) == found) index = i;
        // Items of deeper menus have no number of their own: the item goes with the choice.
        controller->HandleFormMenuChoice(MakeMenuChoice(menuNumber, index), true, index ? nullptr : found);
        return;
      }
    }
  }
};

FormMenuBarDelegate& Delegate() {
  static FormMenuBarDelegate delegate;
  return delegate;
}

VMenuBar* FindFormMenuBar(const saisierec& controller) {
  VWindow window = WindowOf(controller);
  return window.IsNull() ? nullptr : VMenuBar::FindInWindow(window);
}





void RefreshBar(saisierec& controller) {
  VWindow window = WindowOf(controller);
  auto* content = window.IsNull() ? nullptr : dynamic_cast<VSaisierecContentView*>(window.GetContentView());
  if (!content || FormMenuBarHeight(controller) == 0) return;
  VMenuBar* bar = VMenuBar::FindInWindow(window);
  if (!bar) {
    auto made = VRefPtr<VMenuBar>::Adopt(new VMenuBar(window.GetContentRect().GetWidth()));
    made->SetDelegate(&Delegate());
    content->AddChild(made.Get());
    bar = made.Get();
  }
  bar->SetBounds(VRect(0, 0, window.GetContentRect().GetWidth(), VMenuBar::kHeight));
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(MenuProcess(controller));
  FillMenuBar(*bar, bars ? bars->mainShown.GetMenu() : nullptr, bars ? bars->secondShown.GetMenu() : nullptr);
  bar->Invalidate();
}

bool BarMouseDown(saisierec& controller, VMouseEvent* event) {
  VMenuBar* bar = FindFormMenuBar(controller);
  if (!bar || !event) return false;
  VPoint where = event->GetPosition();
  if (!bar->GetBounds().HitTest(where)) return false;
  saisierec* previous = MenuBarController();
  MenuBarController() = &controller;
  bar->DoMouseDown(where, event);
  MenuBarController() = previous;
  return true;
}

std::function<VMenuBar*(sLONG)> gBarOfBarlessWindows;

bool BarShortcut(saisierec& controller, VKeyEvent* event) {
  VMenuBar* bar = FindFormMenuBar(controller);
  if (!bar && gBarOfBarlessWindows) bar = gBarOfBarlessWindows(controller.ownerProcess);
  if (!bar) return false;
  saisierec* previous = MenuBarController();
  MenuBarController() = &controller;
  const bool taken = bar->DoShortcut(event);
  MenuBarController() = previous;
  return taken;
}

void WindowActivated(saisierec& controller, bool forceMenuBar) {
  VWindow window = WindowOf(controller);
  const bool front = window.IsNull() ? controller.ownerProcess == CurrentProcessNumber()
                                     : window == VWindowMgr::Get()->GetFrontWindow();
  if (!front) return;
  const sLONG number = controller.formMenuBar < 0 ? -controller.formMenuBar : controller.formMenuBar;
  if (number == 0) return;
  VTreeMenuManager* manager = GetTreeMenuManager();
  VProcessMenuBars* bars = manager->GetProcessMenuBars(MenuProcess(controller));
  if (!bars) return;
  if (forceMenuBar || bars->second.GetBarNumber() != number || !bars->second.GetMenu()) {
    const VString reference = ::FindFormMenuBar(controller.GetDatabase(), number);
    if (!reference.IsEmpty()) manager->SetWindowMenuBar(reference, number, MenuProcess(controller));
  }
  RefreshBar(controller);
}

void WindowDeactivated(saisierec& controller) {
  const sLONG number = controller.formMenuBar < 0 ? -controller.formMenuBar : controller.formMenuBar;
  if (number == 0) return;
  VTreeMenuManager* manager = GetTreeMenuManager();
  VProcessMenuBars* bars = manager->GetProcessMenuBars(MenuProcess(controller));
  if (bars && bars->second.GetBarNumber() == number) manager->SetWindowMenuBar(VString(), 0, MenuProcess(controller));
}

// The item of a choice (none when the bars hold none) and the choice as the process records it:
// the menu that holds the item and the item's parameter, as for a choice outside any form.
struct ChosenItem {
  VRefPtr<VTreeMenuItem> item;
  bool inSecond = false;
  QzMenuChoice recorded;
};

// The item given (one of the shown bars), else the one read from the process's bars.
ChosenItem ChoiceItem(const saisierec& controller, sLONG choice, VTreeMenuItem* given) {
  ChosenItem chosen;
  chosen.recorded.menuCommand = choice;
  const sLONG process = MenuProcess(controller);
  if (given) {
    chosen.inSecond = sLONG(uLONG(choice) >> 16) > kSecondBarMenus;
    chosen.item = VRefPtr<VTreeMenuItem>(given);
    sLONG command = 0;
    LocateMenuItem(process, given->GetReference(), &command, &chosen.recorded.menuRef);
  } else {
    chosen.item = VRefPtr<VTreeMenuItem>::Adopt(ReadChoiceItem(process, choice, &chosen.inSecond, &chosen.recorded.menuRef));
  }
  if (chosen.item) chosen.recorded.parameter = chosen.item->GetItemRef();
  return chosen;
}

sWORD DeliverChoiceEvent(saisierec& controller, const QzMenuChoice& current, const VString* methodName,
                         VObjectRecord* object, VFormContext* subform, sLONG* outResult) {
  // The choice is the process's last one while the form handles it, then the one before it comes back.
  const sLONG process = MenuProcess(controller);
  const QzMenuChoice previous = GetLastMenuChoice(process);
  SetLastMenuChoice(process, current);
  const sWORD status =
      controller.CallFormEventMethods(kFormEventMenuSelected, methodName, object, subform, true, outResult, true);
  SetLastMenuChoice(process, previous);
  return status;
}

sWORD DeliverMenuEvent(saisierec& controller, sLONG choice, const VString* methodName, VObjectRecord* object,
                       VFormContext* subform, sLONG* outResult) {
  return DeliverChoiceEvent(controller, ChoiceItem(controller, choice, nullptr).recorded, methodName, object, subform,
                            outResult);
}

// A dialog's menu item keeps its action, once the dialog's own menu handling leaves the choice,
// only when it is an edit or form action (17..36) that works without a record list: the list
// actions and duplicating the record (34) need one, which a dialog has not.
bool DialogKeepsAction(sLONG action) {
  return action >= 17 && action <= 36 && !IsListAction(action) && action != 34;
}

// A form run as a dialog: the program's dialog object takes the choice, or, without one, the form
// hears of it. What they leave runs only the item's edit action: a bar item's method or process
// does not run over a dialog.
bool HandleDialogChoice(saisierec& controller, sLONG choice, VTreeMenuItem* given) {
  const ChosenItem chosen = ChoiceItem(controller, choice, given);
  if (controller.dialogObserver) {
    if (controller.dialogObserver->FormMenuChoice(choice)) return true;
  } else {
    sLONG result = 0;
    controller.BeginEventHandling(true);
    DeliverChoiceEvent(controller, chosen.recorded, nullptr, nullptr, nullptr, &result);
    controller.LeaveEventHandling(true);
    if (result != 0) return true;
  }
  if (!chosen.item || !DialogKeepsAction(chosen.item->GetStandardAction())) return false;
  return RunStandardAction(controller, chosen.item->GetStandardAction());
}

bool HandleChoice(saisierec& controller, sLONG choice, bool mapped, VTreeMenuItem* given) {
  const sLONG menuNumber = sLONG(uLONG(choice) >> 16);
  if (menuNumber == 0 || !controller.GetFormContext()) return false;
  if (controller.IsStackOutOfOrder() && controller.AcceptsEvents(false)) BringToFront(controller);
  if (!mapped) {
    // The program's own commands (the built-in menus' actions) go to the process as commands.
    sLONG parameter = 0, flag = 0;
    if (const uLONG action = GetActionForMenuCommand(choice, parameter, flag)) {
      PostCommandToProcess(CurrentProcessNumber(), action, parameter, choice);
      return true;
    }
  }
  // Plug-in areas take no menus of their own here.
  if (menuNumber >= kPluginMenusFirst && menuNumber <= kPluginMenusLast) return false;
  if (controller.dialogObserver || controller.GetFormContext()->IsDialog())
    return HandleDialogChoice(controller, choice, given);
  const ChosenItem chosen = ChoiceItem(controller, choice, given);
  const VTreeMenuItem* item = chosen.item.Get();
  if (!item) return false;
  controller.BeginEventHandling(true);
  const bool plain = chosen.inSecond || controller.formMenuBar <= 0;
  const sLONG action = item->GetStandardAction();
  const VString method = item->GetMethodName();
  // The focus object's entry is checked first, unless the item runs without it.
  if (!item->GetExecuteWithoutValidating() && !controller.ValidateFocusChain(true)) {
    controller.LeaveEventHandling(true);
    return true;
  }
  if (!plain && !KeepsActionUnderFormBar(action)) {
    BringToFront(controller);
    DeliverChoiceEvent(controller, chosen.recorded, nullptr, nullptr, nullptr, nullptr);
  } else if (method.IsEmpty()) {
    if (IsListAction(action)) {
      DeliverChoiceEvent(controller, chosen.recorded, nullptr, nullptr, nullptr, nullptr);
      RunStandardAction(controller, action);
    } else if (action == 0) {
      DeliverChoiceEvent(controller, chosen.recorded, nullptr, nullptr, nullptr, nullptr);
    } else {
      RunStandardAction(controller, action);
      DeliverChoiceEvent(controller, chosen.recorded, nullptr, nullptr, nullptr, nullptr);
    }
  } else if (!CurrentUserMayRun(controller.GetDatabase(), item->GetAccessGroup())) {
    ShowFormFailureNotice();
  } else if (item->GetStartNewProcess()) {
    if (controller.GetDatabase() && controller.GetDatabase()->FindProjectMethod(method) != 0) {
      // A form window's bar items start their processes as New process does.
      const VString name(("M_" + std::to_string(NextMenuProcessNumber())).c_str());
      StartLanguageProcess(name, kProcessKind, kProcessKind + kNewProcessOptions, kLanguageProcessStack,
                           RunsProjectMethod(method, -1));
    } else if (controller.GetLanguageContext()) {
      ReportErrorWithAction(controller.GetLanguageContext()->GetCurrentCalcblock(), kCannotStartMenuProcess,
                            VString("?"));
    }
  } else {
    BringToFront(controller);
    DeliverChoiceEvent(controller, chosen.recorded, &method, nullptr, nullptr, nullptr);
  }
  controller.LeaveEventHandling(true);
  return true;
}

// A choice posted with its item's reference: the item where the shown bars hold it now; none
// (the choice is dropped) when its bar changed meanwhile.
bool HandlePostedChoice(saisierec& controller, sLONG reference) {
  sLONG choice = 0;
  VRefPtr<VTreeMenuItem> item(LocateMenuItem(MenuProcess(controller), reference, &choice));
  return !item || HandleChoice(controller, choice, true, item.Get());
}

}  // namespace form_menu_bars

void SetBarOfBarlessWindows(std::function<VMenuBar*(sLONG)> bar) { form_menu_bars::gBarOfBarlessWindows = std::move(bar); }

void InstallFormMenus() {
  FormMenuServices services;
  services.windowActivated = form_menu_bars::WindowActivated;
  services.windowDeactivated = form_menu_bars::WindowDeactivated;
  services.refreshBar = form_menu_bars::RefreshBar;
  services.barMouseDown = form_menu_bars::BarMouseDown;
  services.barShortcut = form_menu_bars::BarShortcut;
  services.handleChoice = form_menu_bars::HandleChoice;
  services.handlePostedChoice = form_menu_bars::HandlePostedChoice;
  services.deliverMenuEvent = form_menu_bars::DeliverMenuEvent;
  services.applyActionStates = ApplyActionStatesToProcessMenus;
  SetFormMenuServices(services);
  SetPluginActionStatesHandler(ApplyActionStatesToProcessMenus);
}
