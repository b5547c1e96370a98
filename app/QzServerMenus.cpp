#include "app/QzServerMenus.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/QzMenuBarWindow.h"
#include "database/TableProxyHelpers.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/WindowServer.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "ui/dialogs/UserMode.h"

using namespace nexa;

namespace {

enum class ENeeds { kDatabase, kNotEnding };

struct ServerMenuItem {
  sLONG menu;
  sLONG item;
  const char* title;  // null: a line
  uLONG code;
  sLONG parameter;
  ENeeds needs;
};

const char* const kFileMenuTitle = "File";
const char* const kWindowMenuTitle = "Window";

// The items keep the numbers of the program's menus, so that a command names the same item
// wherever it comes from; a server shows only what it carries out.
const ServerMenuItem kItems[] = {
    {1400, 6, "Close", FourCharCode("CLOS"), 0, ENeeds::kDatabase},
    {1400, 7, "Close All", FourCharCode("cALL"), 0, ENeeds::kDatabase},
    {1400, 0, nullptr, 0, 0, ENeeds::kNotEnding},
    {1400, 13, "Backup...", FourCharCode("bckp"), 0, ENeeds::kDatabase},
    {1400, 0, nullptr, 0, 0, ENeeds::kNotEnding},
    {1400, 22, "Quit", FourCharCode("QUIT"), -2, ENeeds::kNotEnding},
    {401, 1, "Administration Window", FourCharCode("OpMo"), 0, ENeeds::kDatabase},
};

const char kCommandPrefix[] = "server:";

VString CommandID(sLONG command) { return VString((kCommandPrefix + std::to_string(command)).c_str()); }

const ServerMenuItem* FindItem(sLONG command) {
  for (const ServerMenuItem& item : kItems)
    if (item.title && ServerMenuCommand(item.menu, item.item) == command) return &item;
  return nullptr;
}

class ServerMenuDelegate : public IMenuDelegate {
 public:
  void DoMenuItemChosen(VMenuItem* chosen) override {
    if (!chosen) return;
    const std::string id = chosen->GetCommandID().ToUTF8();
    if (id.rfind(kCommandPrefix, 0) != 0) return;
    const sLONG command = sLONG(std::atol(id.c_str() + sizeof(kCommandPrefix) - 1));
    if (const ServerMenuItem* item = FindItem(command))
      PostCommandToProcess(fProcess, item->code, item->parameter, command);
  }
  sLONG fProcess = 0;
};

struct ServerMenuWindow {
  VWindow window;
  VRefPtr<VMenuBar> bar;
  ServerMenuDelegate delegate;
  uLONG lastUpdate = 0;
  bool updated = false;
};
std::unique_ptr<ServerMenuWindow> gMenuWindow;

VRefPtr<VMenu> NewMenu(sLONG menu, const char* title, ServerMenuDelegate& delegate) {
  auto made = VRefPtr<VMenu>::Adopt(new VMenu(VString(title)));
  for (const ServerMenuItem& item : kItems) {
    if (item.menu != menu) continue;
    if (!item.title)
      made->AppendSeparator();
    else
      made->AppendItem(VString(item.title), CommandID(ServerMenuCommand(item.menu, item.item)), &delegate);
  }
  return made;
}

}  // namespace

void OpenServerMenuBar() {
  if (gMenuWindow) return;
  auto made = std::make_unique<ServerMenuWindow>();
  made->delegate.fProcess = CurrentProcessNumber();
  ServerMenuWindow* filling = made.get();
  made->window = MakeMenuBarWindow(VString("Server"), VString("Server"), &made->delegate, [filling](VMenuBar& bar) {
    filling->bar = VRefPtr<VMenuBar>(&bar);
    bar.AppendMenu(NewMenu(1400, kFileMenuTitle, filling->delegate).Get());
    bar.AppendMenu(NewMenu(401, kWindowMenuTitle, filling->delegate).Get());
  });
  if (made->window.IsNull()) return;
  // Closing the server's frame asks how the server is to stop, as its Quit item does; the
  // question can be cancelled and the server goes on.
  const sLONG process = made->delegate.fProcess;
  made->window.SetCloseHandler(
      [process](VWindow&) { PostCommandToProcess(process, FourCharCode("QUIT"), -2, kServerQuitCommand); });
  made->window.Show();
  gMenuWindow = std::move(made);
}

void CloseServerMenuBar() {
  if (!gMenuWindow) return;
  std::unique_ptr<ServerMenuWindow> closing = std::move(gMenuWindow);
  if (!closing->window.IsNull()) closing->window.Close();
}

VMenuBar* GetServerMenuBar() { return gMenuWindow ? gMenuWindow->bar.Get() : nullptr; }

void UpdateServerMenuStates(bool databaseOpen, bool ending) {
  if (!gMenuWindow) return;
  VMenuBar& bar = *gMenuWindow->bar;
  for (const ServerMenuItem& item : kItems) {
    if (!item.title) continue;
    const bool enabled = item.needs == ENeeds::kNotEnding ? !ending : databaseOpen && !ending;
    for (sLONG m = 0; m < bar.CountMenus(); ++m)
      bar.GetMenu(m)->EnableCommand(CommandID(ServerMenuCommand(item.menu, item.item)), enabled);
  }
  bar.Invalidate();
}

void UpdateServerMenuStatesWhenDue(bool databaseOpen, bool ending) {
  if (!gMenuWindow) return;
  if (gMenuWindow->updated && GetTickDistance(gMenuWindow->lastUpdate) <= 30) return;
  gMenuWindow->updated = true;
  gMenuWindow->lastUpdate = VSystem::GetCurrentTicks();
  UpdateServerMenuStates(databaseOpen, ending);
}

bool IsServerMenuCommandEnabled(sLONG command) {
  VMenuBar* bar = GetServerMenuBar();
  if (!bar || !FindItem(command)) return false;
  for (sLONG m = 0; m < bar->CountMenus(); ++m)
    if (VMenuItem* item = bar->GetMenu(m)->FindItemByCommandID(CommandID(command))) return item->IsEnabled();
  return false;
}

uLONG GetServerMenuAction(sLONG command) {
  const ServerMenuItem* item = FindItem(command);
  return item ? item->code : 0;
}
