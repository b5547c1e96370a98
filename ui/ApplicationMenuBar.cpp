#include "ui/ApplicationMenuBar.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unordered_set>

#include "app/base/VQzCommand.h"
#include "app/base/VQzCoreApplication.h"
#include "app/base/VQzEvent.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/saisierec.h"
#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/winsys/WindowServer.h"
#include "plugins/host/PluginHostMenuBar.h"
#include "plugins/host/VQzPluginList.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "ui/ExecuteMenuItem.h"
#include "ui/VHelpList.h"
#include "ui/TreeMenuDisplay.h"
#include "ui/VTreeMenuManager.h"
#include "ui/WindowMenu.h"

using nexa::sLONG;
using nexa::VMenuBar;
using nexa::VRefPtr;
using nexa::VString;
using nexa::VWindow;

namespace {

const char kCommandPrefix[] = "qzmenu:";
const char kHelpCommand[] = "qzhelp";
const char kPluginHelpCommand[] = "qzhelp:";
const char kWindowCommand[] = "qzwin:";
const char kAboutCommand[] = "qzabout";

// Where a chosen item stands in a process's shown bars.
struct ItemPlace {
  VTreeMenuItem* item = nullptr;  // not retained
  VTreeMenu* menu = nullptr;      // the menu that holds it
  sLONG menuNumber = 0, itemNumber = 0;

  // The reference of the installed menu the shown one was copied from: the program holds that one,
  // and a choice by number names it too, while the copy's dies at the next refresh.
  VString MenuRef() const {
    const VString& source = menu->GetSourceReference();
    return source.IsEmpty() ? menu->GetReference() : source;
  }
};

bool Search(VTreeMenu& menu, sLONG reference, ItemPlace& place, std::unordered_set<const VTreeMenu*>& seen) {
  if (!seen.insert(&menu).second) return false;
  for (sLONG i = 1; i <= menu.GetItemCount(); ++i) {
    VTreeMenuItem* item = menu.GetMenuItemAt(i);
    if (item->GetReference() == reference) {
      place.item = item;
      place.menu = &menu;
      place.itemNumber = i;
      return true;
    }
    if (VTreeMenu* sub = item->GetSubMenu())
      if (Search(*sub, reference, place, seen)) return true;
  }
  return false;
}

bool Locate(sLONG process, sLONG reference, ItemPlace& place) {
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(process);
  if (!bars) return false;
  const std::pair<VTreeMenu*, sLONG> shown[] = {{bars->mainShown.GetMenu(), 0},
                                                {bars->secondShown.GetMenu(), kSecondBarMenuBase}};
  for (const auto& [bar, base] : shown) {
    if (!bar) continue;
    for (sLONG p = 1; p <= bar->GetItemCount(); ++p) {
      VTreeMenu* sub = bar->GetMenuItemAt(p)->GetSubMenu();
      std::unordered_set<const VTreeMenu*> seen;
      if (sub && Search(*sub, reference, place, seen)) {
        place.menuNumber = base + p;
        return true;
      }
    }
  }
  return false;
}

void OpenHelpOfApplication();
void OpenPluginHelp(size_t index);
nexa::uLONG ListedWindowTag(const VWindow& w);
void ChooseWindowMenuItem(sLONG item);
void RefreshWindowMenu();

class BarDelegate : public nexa::IMenuDelegate {
 public:
  void DoMenuItemChosen(nexa::VMenuItem* item) override {
    const std::string command = item->GetCommandID().ToUTF8();
    if (command == kHelpCommand) {
      OpenHelpOfApplication();
      return;
    }
    if (command.rfind(kPluginHelpCommand, 0) == 0) {
      OpenPluginHelp(size_t(std::atol(command.c_str() + sizeof kPluginHelpCommand - 1)));
      return;
    }
    if (command == kAboutCommand) {
      PostCommandToProcess(GetMenuBarProcess(), kAboutItemCommand, 0, 0);
      return;
    }
    if (command.rfind(kWindowCommand, 0) == 0) {
      ChooseWindowMenuItem(sLONG(std::atol(command.c_str() + sizeof kWindowCommand - 1)));
      return;
    }
    if (command.rfind(kCommandPrefix, 0) != 0) return;
    PostMenuChoice(GetMenuBarProcess(), sLONG(std::atol(command.c_str() + sizeof kCommandPrefix - 1)));
  }
  // The Window menu lists the windows as they are when it opens.
  void DoMenuWillShow(nexa::VMenu* menu) override {
    if (menu && menu->GetTitle() == VString("Window")) RefreshWindowMenu();
  }
};

struct State {
  VString title;
  std::string structurePath;
  VWindow window;
  VRefPtr<VMenuBar> bar;
  BarDelegate delegate;
  sLONG process = 0;
  bool shown = true;
  std::map<sLONG, QzMenuChoice> choices;
  VWindowMenu windowMenu;
  VRefPtr<nexa::VMenu> shownWindowMenu;
  VWindowMenuWindows windows{ListedWindowTag};
  VString aboutText, aboutMethod;
  std::vector<PluginHelpFile> pluginHelp;  // as the Help menu lists them
};

State* gState = nullptr;
VRefPtr<nexa::IDropableLocator> gDropLocator;

void OpenHelpOfApplication() {
  if (gState) OpenDatabaseHelp(gState->structurePath, 0);
}

void OpenPluginHelp(size_t index) {
  if (!gState || index >= gState->pluginHelp.size()) return;
  const std::filesystem::path& page = gState->pluginHelp[index].path;
  OpenHelpFile(page.extension() == ".chm" ? VHelpItem::kCompiledHtml : VHelpItem::kHtml, page.string(), 0);
}

// The Help menu closes the bar: the help pages of the plug-ins' bundles, the application's help
// page when it has one, then the about item when a method set one.
void AppendHelpMenu(VMenuBar& bar) {
  auto menu = VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu(VString("Help")));
  gState->pluginHelp = ListPluginHelpFiles();
  for (size_t i = 0; i < gState->pluginHelp.size(); ++i)
    menu->AppendItem(gState->pluginHelp[i].title, VString((kPluginHelpCommand + std::to_string(i)).c_str()));
  std::vector<VHelpItem> help;
  if (!gState->structurePath.empty() && AddHelpForFile(gState->structurePath, VHelpItem::kHelpFile, help, VString())) {
    const std::string name = std::filesystem::path(gState->structurePath).stem().string() + " Help";
    if (menu->CountItems() > 0) menu->AppendSeparator();
    menu->AppendItem(VString(name.c_str()), VString(kHelpCommand));
  }
  if (!gState->aboutMethod.IsEmpty() || !gState->aboutText.IsEmpty()) {
    if (menu->CountItems() > 0) menu->AppendSeparator();
    menu->AppendItem(gState->aboutText, VString(kAboutCommand));
  }
  if (menu->CountItems() > 0) bar.AppendMenu(menu.Get());
}

// The windows the Window menu lists: the program's document windows and the windows of the
// forms that methods show (a dialog form that stays while its method goes on too), not the main
// window that holds the bar nor the program's own dialogs.
nexa::uLONG ListedWindowTag(const VWindow& w) {
  if (!gState || w == gState->window) return 0;
  const saisierec* form = GetWindowFormController(w.GetNativeWindow());
  if (w.GetKind() == nexa::EWindowKind::Document) return form ? WindowTag("FORM") : WindowTag("Wind");
  return form && w.GetKind() == nexa::EWindowKind::Dialog && !form->modal ? WindowTag("FORM") : 0;
}

void RefreshWindowMenu() {
  if (!gState || !gState->shownWindowMenu) return;
  VWindowMenu& legacy = gState->windowMenu;
  gState->windows.Rebuild(legacy, true);
  // The shown menu follows the legacy one line for line.
  nexa::VMenu& shown = *gState->shownWindowMenu;
  shown.RemoveAllItems();
  vuzorere::MenuHandle menu = legacy.GetMenu();
  for (sLONG i = 1; i <= vuzorere::CountMenuItems(menu); ++i) {
    if (vuzorere::IsSeparatorItem(menu, i)) {
      shown.AppendSeparator();
      continue;
    }
    const std::string command = kWindowCommand + std::to_string(i);
    nexa::VMenuItem* item = shown.AppendItem(GetLegacyMenuItemText(menu, i), VString(command.c_str()), &gState->delegate);
    item->SetEnabled(vuzorere::IsMenuItemEnabled(menu, i));
    item->SetChecked(vuzorere::GetItemMark(menu, i) != 0);
  }
}

void ChooseWindowMenuItem(sLONG item) {
  if (!gState) return;
  gState->windows.Choose(gState->windowMenu, item);
  RefreshWindowMenu();
}

constexpr sLONG kWindowWidth = 640, kWindowHeight = 420;

// keepFront: the window that is in front stays there (a plug-in's bar opens the window from
// behind the form that shows the plug-in).
void EnsureWindow(bool keepFront) {
  if (!gState->window.IsNull() || !nexa::GetWindowServer()) return;
  const VWindow front = keepFront ? nexa::VWindowMgr::Get()->GetFrontWindow() : VWindow();
  gState->window = VWindow::Create(nexa::EWindowKind::Document, nexa::VRect(40, 40, kWindowWidth, kWindowHeight), gState->title);
  if (gState->window.IsNull()) return;
  gState->bar = VRefPtr<VMenuBar>::Adopt(new VMenuBar(kWindowWidth));
  gState->bar->SetDelegate(&gState->delegate);
  gState->window.GetContentView()->AddChild(gState->bar.Get());
  // The close box of the main window asks to quit, as the window of an application does.
  gState->window.SetCloseHandler([](VWindow&) {
    if (VQzCoreApplication* app = VQzCoreApplication::Get()) app->RequestQuit(0, 0, nullptr);
  });
  gState->bar->SetVisible(gState->shown);
  if (gDropLocator) nexa::IDropableLocator::Register(gState->window, gDropLocator.Get());
  gState->window.Show();
  if (!front.IsNull()) VWindow(front).Raise();
}

void ShowBarsOf(sLONG process, bool keepFront = false) {
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(process);
  VTreeMenu* main = bars ? bars->mainShown.GetMenu() : nullptr;
  VTreeMenu* second = bars ? bars->secondShown.GetMenu() : nullptr;
  if (!main && !second && !HasPluginMenuBars() && gState->window.IsNull()) return;
  gState->process = process;
  EnsureWindow(keepFront);
  if (!gState->bar) return;
  FillMenuBar(*gState->bar, main, second);
  // The plug-ins' bars follow the process's menus; their items go back to their plug-ins.
  AppendPluginBarMenus(*gState->bar);
  // The Window menu, then the Help menu, close the bar.
  gState->shownWindowMenu = VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu(VString("Window")));
  gState->bar->AppendMenu(gState->shownWindowMenu.Get());
  RefreshWindowMenu();
  AppendHelpMenu(*gState->bar);
  VTreeMenu* named = main ? main : second;
  gState->bar->SetName(named ? named->GetDistantName() : VString());
  gState->bar->Invalidate();
}

}  // namespace

void InstallApplicationMenuBar(const VString& windowTitle) {
  if (!gState) gState = new State();
  gState->title = windowTitle;
  GetTreeMenuManager()->SetCurrentProcessProvider([] { return CurrentProcessNumber(); });
  GetTreeMenuManager()->SetMenuBarListener([](sLONG process) {
    if (gState) ShowBarsOf(process);
  });
  SetPluginMenuBarListener([] {
    if (gState) ShowBarsOf(gState->process, true);
  });
}

void SetApplicationAboutItem(const VString& text, const VString& method) {
  if (!gState) gState = new State();
  gState->aboutText = text;
  gState->aboutMethod = method;
  if (!gState->window.IsNull()) ShowBarsOf(gState->process);
}

VString GetApplicationAboutMethod() { return gState ? gState->aboutMethod : VString(); }

void SetApplicationHelpSource(const std::string& structurePath) {
  if (!gState) gState = new State();
  gState->structurePath = structurePath;
}

void UninstallApplicationMenuBar() {
  if (!gState) return;
  GetTreeMenuManager()->SetMenuBarListener(nullptr);
  SetPluginMenuBarListener(nullptr);
  if (gState->bar) gState->bar->SetDelegate(nullptr);
  if (!gState->window.IsNull()) {
    nexa::IDropableLocator::Unregister(gState->window);
    gState->window.Close();
  }
  delete gState;
  gState = nullptr;
}

void ShowApplicationMenuBar(bool show) {
  if (!gState) return;
  gState->shown = show;
  if (gState->bar) {
    gState->bar->SetVisible(show);
    if (!gState->window.IsNull()) gState->window.GetContentView()->Invalidate();
  }
}

bool IsApplicationMenuBarShown() { return gState && gState->shown; }
sLONG GetMenuBarProcess() { return gState ? gState->process : 0; }
VWindow GetApplicationMenuBarWindow() { return gState ? gState->window : VWindow(); }

void SetApplicationWindowDropLocator(nexa::IDropableLocator* locator) {
  gDropLocator = VRefPtr<nexa::IDropableLocator>(locator);
  if (gState && !gState->window.IsNull()) nexa::IDropableLocator::Register(gState->window, locator);
}
VMenuBar* GetApplicationMenuBar() { return gState ? gState->bar.Get() : nullptr; }

VTreeMenuItem* LocateMenuItem(sLONG process, sLONG itemReference, sLONG* outCommand, VString* outMenuRef) {
  ItemPlace place;
  if (process < 1 || !Locate(process, itemReference, place)) return nullptr;
  *outCommand = (place.menuNumber << 16) | place.itemNumber;
  if (outMenuRef) *outMenuRef = place.MenuRef();
  return place.item;
}

sLONG FindMenuCommand(sLONG process, sLONG itemReference) {
  sLONG command = 0;
  LocateMenuItem(process, itemReference, &command);
  return command;
}

bool PostMenuChoice(sLONG process, sLONG itemReference) {
  const sLONG command = FindMenuCommand(process, itemReference);
  if (command == 0) return false;
  PostCommandToProcess(process, kApplicationBarChoice, command, itemReference);
  return true;
}

// A method run outside the scheduler (process 0) counts as the first process, as for the bars a
// form uses: the choice its form records is the one its commands read.
namespace {
sLONG ChoiceProcess(sLONG process) { return process > 0 ? process : 1; }
}  // namespace

const QzMenuChoice& GetLastMenuChoice(sLONG process) {
  static const QzMenuChoice none;
  if (!gState) return none;
  auto it = gState->choices.find(ChoiceProcess(process));
  return it == gState->choices.end() ? none : it->second;
}

void SetLastMenuChoice(sLONG process, const QzMenuChoice& choice) {
  if (!gState) gState = new State();
  gState->choices[ChoiceProcess(process)] = choice;
}

bool HandleMenuChoiceEvent(VQzEvent* event) {
  VQzCommand* command = event ? event->GetCommand() : nullptr;
  if (command && command->code == kAboutItemCommand) {
    if (gState && !gState->aboutMethod.IsEmpty()) {
      auto about = VRefPtr<VTreeMenuItem>::Adopt(new VTreeMenuItem());
      about->SetMethodName(gState->aboutMethod);
      ExecuteMenuItem(nullptr, about.Get(), true);
    }
    return true;
  }
  if (!command || command->code != kApplicationBarChoice) return false;
  // Outside the scheduler the bars chosen in are the first process's, as for a form's choice.
  const sLONG process = ChoiceProcess(CurrentProcessNumber());
  ItemPlace place;
  if (!Locate(process, command->value2, place)) return true;  // the bar changed meanwhile
  QzMenuChoice choice;
  choice.menuCommand = command->value1;
  choice.menuRef = place.MenuRef();
  choice.parameter = place.item->GetItemRef();
  SetLastMenuChoice(process, choice);
  // The item may go with its bar while its method runs.
  VRefPtr<VTreeMenuItem> item(place.item);
  if (item->IsEnabled()) ExecuteMenuItem(nullptr, item.Get(), true);
  return true;
}

void RunMenuBarLoop(const std::function<bool()>& stop) {
  const sLONG process = CurrentProcessNumber();
  ResetMenuProcessCounter();
  auto quitting = [&] {
    VQzCoreApplication* app = VQzCoreApplication::Get();
    return (app && app->IsQuitRequested()) || (stop && stop());
  };
  auto showsBar = [&] { return gState && !gState->window.IsNull() && gState->process == process; };
  while (!quitting() && showsBar() && (IsFormUserPresent() || HasEventForProcess(0xFFFF, process))) {
    VRefPtr<VQzEvent> event = WaitNextProcessEvent(nexa::uLONG(ComputeFormIdlePeriod()), 0xFFFF);
    if (event && !HandleMenuChoiceEvent(event.Get()) && !HandleFormWindowEvent(nullptr, event.Get())) event->HandleOnce();
    IdleProcessFormWindows();
    GetTreeMenuManager()->RefreshShownBars(process);
  }
}
