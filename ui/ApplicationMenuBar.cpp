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
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/winsys/WindowServer.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "ui/ExecuteMenuItem.h"
#include "ui/VHelpList.h"
#include "ui/TreeMenuDisplay.h"
#include "ui/VTreeMenuManager.h"

using nexa::sLONG;
using nexa::VMenuBar;
using nexa::VRefPtr;
using nexa::VString;
using nexa::VWindow;

namespace {

constexpr sLONG kSecondBarBase = 2048;
const char kCommandPrefix[] = "qzmenu:";
const char kHelpCommand[] = "qzhelp";

// Where a chosen item stands in a process's shown bars.
struct ItemPlace {
  VTreeMenuItem* item = nullptr;  // not retained
  VTreeMenu* menu = nullptr;      // the menu that holds it
  sLONG menuNumber = 0, itemNumber = 0;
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
                                                {bars->secondShown.GetMenu(), kSecondBarBase}};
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

class BarDelegate : public nexa::IMenuDelegate {
 public:
  void DoMenuItemChosen(nexa::VMenuItem* item) override {
    const std::string command = item->GetCommandID().ToUTF8();
    if (command == kHelpCommand) {
      OpenHelpOfApplication();
      return;
    }
    if (command.rfind(kCommandPrefix, 0) != 0) return;
    PostMenuChoice(GetMenuBarProcess(), sLONG(std::atol(command.c_str() + sizeof kCommandPrefix - 1)));
  }
  void DoMenuWillShow(nexa::VMenu*) override {}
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
};

State* gState = nullptr;

void OpenHelpOfApplication() {
  if (gState) OpenDatabaseHelp(gState->structurePath, 0);
}

// The Help menu closes the bar when the application has a help page.
void AppendHelpMenu(VMenuBar& bar) {
  std::vector<VHelpItem> help;
  if (gState->structurePath.empty() || !AddHelpForFile(gState->structurePath, VHelpItem::kHelpFile, help, VString()))
    return;
  auto menu = VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu(VString("Help")));
  const std::string name = std::filesystem::path(gState->structurePath).stem().string() + " Help";
  menu->AppendItem(VString(name.c_str()), VString(kHelpCommand));
  bar.AppendMenu(menu.Get());
}

constexpr sLONG kWindowWidth = 640, kWindowHeight = 420;

void EnsureWindow() {
  if (!gState->window.IsNull() || !nexa::GetWindowServer()) return;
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
  gState->window.Show();
}

void ShowBarsOf(sLONG process) {
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(process);
  VTreeMenu* main = bars ? bars->mainShown.GetMenu() : nullptr;
  VTreeMenu* second = bars ? bars->secondShown.GetMenu() : nullptr;
  if (!main && !second && gState->window.IsNull()) return;
  gState->process = process;
  EnsureWindow();
  if (!gState->bar) return;
  FillMenuBar(*gState->bar, main, second);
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
}

void SetApplicationHelpSource(const std::string& structurePath) {
  if (!gState) gState = new State();
  gState->structurePath = structurePath;
}

void UninstallApplicationMenuBar() {
  if (!gState) return;
  GetTreeMenuManager()->SetMenuBarListener(nullptr);
  if (gState->bar) gState->bar->SetDelegate(nullptr);
  if (!gState->window.IsNull()) gState->window.Close();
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
VMenuBar* GetApplicationMenuBar() { return gState ? gState->bar.Get() : nullptr; }

sLONG FindMenuCommand(sLONG process, sLONG itemReference) {
  ItemPlace place;
  if (process < 1 || !Locate(process, itemReference, place)) return 0;
  return (place.menuNumber << 16) | place.itemNumber;
}

bool PostMenuChoice(sLONG process, sLONG itemReference) {
  const sLONG command = FindMenuCommand(process, itemReference);
  if (command == 0) return false;
  PostCommandToProcess(process, kMenuChoiceCommand, command, itemReference);
  return true;
}

const QzMenuChoice& GetLastMenuChoice(sLONG process) {
  static const QzMenuChoice none;
  if (!gState) return none;
  auto it = gState->choices.find(process);
  return it == gState->choices.end() ? none : it->second;
}

void SetLastMenuChoice(sLONG process, const QzMenuChoice& choice) {
  if (!gState) gState = new State();
  gState->choices[process] = choice;
}

bool HandleMenuChoiceEvent(VQzEvent* event) {
  VQzCommand* command = event ? event->GetCommand() : nullptr;
  if (!command || command->code != kMenuChoiceCommand) return false;
  const sLONG process = CurrentProcessNumber();
  ItemPlace place;
  if (!Locate(process, command->value2, place)) return true;  // the bar changed meanwhile
  QzMenuChoice choice;
  choice.menuCommand = command->value1;
  choice.menuRef = place.menu->GetReference();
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
