#pragma once
// A menu of the system's font family names bound to a command whose value is the chosen name;
// it lays its columns out as text menus do and also draws and tracks itself.
#include "legacy/toolbox/menus/VMenu.h"

namespace oldbox {

class VArrayString;

class VFontMenu : public VMenu {
 public:
  // List kind 1: every family; 0: the scalable ones. The painter is not used.
  VFontMenu(VMenu* parent, VPainter* painter, sLONG command, uBYTE listKind);
  VFontMenu(VFrame* owner, VPainter* painter, sLONG command, uBYTE listKind);
  ~VFontMenu() override;

  void BuildNativeMenu(VPainter* painter, bool popup, bool nested) override;
  void CommandChanged(VCommand* command) override;
  QZ_DRAWN_MENU_OVERRIDES;
  void GetItemBounds(sWORD index, sWORD& x, sWORD& y, sWORD& width, sWORD& height) override;
  sLONG CountItems() const override;

  void DrawFontItem(VPainter& painter, const VString& name, sWORD width, bool highlighted, bool checked);
  void DrawScrollBand(VPainter& painter, sWORD width, sWORD direction, bool hot);
  // The list the menu shows (the system's, unless a test gives one; borrowed).
  VArrayString* GetFontList() const;
  static void SetFontListForTests(VArrayString* list);

 private:
  sWORD fTotalHeight = 0, fFirstVisible = 0, fLastVisible = 0, fScrollState = 0, fMarkWidth = 0, fRowHeight = 0;
  uBYTE fListKind;
};

}  // namespace oldbox
