#pragma once
// A legacy menu bar: menus whose titles form a native menu bar that takes the main window's
// place and is taken away again. Every bar is in one process-wide list, and the main window's
// menu messages go through the bars first (hooked at toolbox start-up): a choice in a bar's menu
// is carried out by that menu, as in a pop-up.
#include <vector>

#include "legacy/toolbox/strings/VUniString.h"
#include "platform/win32/Menus.h"

namespace oldbox {

class VCommand;
class VFrame;
class VMenu;
class VPainter;
class VResourceFile;
class VShortcut;

class VMenuBar : public VObject {
 public:
  // Loads the 'XMBR' resource when a file and an id are given.
  VMenuBar(VFrame* owner, VResourceFile* file, sWORD id);
  ~VMenuBar() override;
  VMenuBar(const VMenuBar&) = delete;
  VMenuBar& operator=(const VMenuBar&) = delete;

  void LoadFromResource(VResourceFile* file, sWORD id);
  void AddMenu(VMenu* menu, bool owned);
  void Install();
  void InstallSaving();
  void Restore();
  void CommandChanged(VCommand* command);
  // One of the bar's menus refreshed its items (their commands changed).
  void MenuRefreshed();

  void NotifyChoice(VMenu* sender, sLONG number, sLONG tag);
  VShortcut* FindShortcut(sLONG number);
  VCommand* FindCommand(sLONG number);
  VPainter* GetPainter();
  void ReleasePainter();
  void SetBarName(const VString&) {}
  void SetBarText(const VString&) {}

  bool IsInstalled() const { return fInstalled; }
  win32::HMENU GetNativeBar() const { return fNativeBar; }
  sLONG CountMenus() const { return sLONG(fMenus.size()); }
  VMenu* GetMenu(sLONG index) const;  // 1-based
  VMenu* GetChosenMenu() const { return fChosenMenu; }
  sWORD GetChosenItem() const { return fChosenItem; }

  // The main window whose menu bar the bars take (a stand-in window of the toolbox's own until
  // the program names one).
  static const void* GetMainWindow();
  static void HookMainWindow(const void* mainWindow = nullptr);
  static void UnhookMainWindow();
  // A command message of the main window (its wParam): true when a bar took it. System commands
  // (0xF000 and above) and messages while no bar is the window's menu are left to the window.
  static bool HandleMainWindowCommand(uLONG wParam);
  static sLONG CountBars();

 private:
  bool fInstalled = false;
  VFrame* fOwner;
  VPainter* fPainter = nullptr;
  win32::HMENU fNativeBar = nullptr;
  std::vector<VMenu*> fMenus;
  std::vector<VMenu*> fOwnedMenus;
  std::vector<win32::HMENU> fSavedMenus;
  VMenu* fChosenMenu = nullptr;
  sWORD fChosenItem = 0;
  bool fRefreshing = false;
};

}  // namespace oldbox
