#pragma once
// A tool bar of menu buttons that behaves like a menu bar: pressing a button pops up its menu
// beside the bar, and while a menu is open, moving onto another button of the bar opens that
// one's menu instead. At the top or bottom it spans its parent and may show an overflow button
// at its right end; it can hand its menus to the main window's menu bar and take them back.
#include <memory>
#include <vector>

#include "legacy/toolbox/docking/VToolBar.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VMenuBar;
class VMenuButton;
class VPushButton;

constexpr uLONG kKindMenuToolBar = 0x584D4241;  // 'XMBA'

class VMenuToolBar : public VToolBar {
 public:
  VMenuToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, sWORD number);
  VMenuToolBar(VView* parent, VPainter* painter, VMenuToolBar* model, sLONG ownerProcess);
  ~VMenuToolBar() override;

  uLONG GetKind() const override { return kKindMenuToolBar; }
  bool DispatchClick(VClic& click) override;
  VFrame* Clone(VView* parent, VPainter* painter) override;
  void CopyFrom(VView* parent, VFrame* model, VPainter* painter) override;
  bool IsMenuToolBar() const override { return true; }
  void SetDockSide(uBYTE side) override;
  void SaveToResource(VResourceFile* file) override;
  void Layout() override;
  VFrame* GetOverflowButton() const override;
  void RemoveChild(VFrame* frame) override;

  void SetOverflowButton(bool on);
  VMenuBar* InstallMenuBar();
  void RemoveMenuBar();
  VMenuBar* GetMenuBar() const { return fMenuBar; }
  void TrackMenus(VClic& click);
  // While a menu of the bar is open: the menu button of the bar under a point of the bar other
  // than the one whose menu is open (the tracking procedure's question), null for none.
  VMenuButton* FindSwitchTarget(sLONG x, sLONG y) const;
  // The screen point the button's menu opens at, by the bar's side.
  void GetMenuPoint(const VFrame* button, sLONG& x, sLONG& y) const;

  // The bar whose menu is open, null when none is.
  static VMenuToolBar* GetTracking();
  // Asked by the menu tracker while a menu is open: true when the pointer (screen coordinates)
  // lies on another menu button of the tracking bar, which is then pressed once the open menu
  // closes.
  static bool RequestSwitchAt(sLONG screenX, sLONG screenY);

 protected:
  VToolBar* NewFloatingCopy(VView* parent, VPainter* painter, sLONG process) override;

 private:
  uBYTE fHasOverflowButton = 0;
  VPushButton* fOverflowButton = nullptr;
  bool fOverflowPending = false;
  VStr<31> fMenuBarName, fMenuBarText;
  VMenuBar* fMenuBar = nullptr;
  std::unique_ptr<std::vector<VFrame*>> fHiddenMenuButtons;
  VFrame* fLastOpenedButton = nullptr;
  // Tracking: the other menu buttons, the button pressed and the one a switch asks for.
  std::vector<VMenuButton*> fTrackingList;
  VMenuButton* fPressed = nullptr;
  VMenuButton* fSwitchTo = nullptr;
};

}  // namespace oldbox
