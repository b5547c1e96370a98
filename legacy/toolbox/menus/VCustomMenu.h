#pragma once
// Menus that draw themselves: a colour grid, a pattern grid and a list of line dash samples. Each
// stands in the native menu as one owner-drawn item as large as the whole menu; the menu tracks
// the pointer over it at every idle round of the pop-up, highlights its hot cell and chooses that
// cell when the pop-up ends.
#include <vector>

#include "legacy/toolbox/menus/VMenu.h"

namespace oldbox {

class VIcon;
class VRect;
struct VToolboxResourceRef;

using VDashPattern = std::vector<sWORD>;

class VCustomMenu : public VMenu {
 public:
  using VMenu::VMenu;
  ~VCustomMenu() override;
  void BuildNativeMenu(VPainter* painter, bool popup, bool nested) override;
  void DisposeNativeMenu(bool flag) override;
  bool IsCustom() const override { return true; }
  virtual void AcquireResources() {}
  virtual void ReleaseResources() {}

 protected:
  void ChooseLongValue(sLONG index);
  VMenuFull* fFull = nullptr;
};

class VColorMenu : public VCustomMenu {
 public:
  VColorMenu(VMenu* parent, VPainter* painter, sLONG command);
  VColorMenu(VFrame* owner, VPainter* painter, sLONG command);
  ~VColorMenu() override;
  QZ_DRAWN_MENU_OVERRIDES;
  void GetItemBounds(sWORD index, sWORD& x, sWORD& y, sWORD& width, sWORD& height) override;
  void AcquireResources() override;
  void ReleaseResources() override;
  void GetGridMetrics(sWORD& cell, sWORD& gap, sWORD& preview) const;
  // The colour (red + green × 256 + blue × 65536) of palette entry 1 to 256; 0 without a palette.
  uLONG GetPaletteColor(sLONG index) const;
  // The command's colour: a colour value's colour, else its long value.
  uLONG GetCurrentColor() const;

 private:
  VToolboxResourceRef* fPalette = nullptr;
  sWORD fRowHeight = 0;
  sLONG fRowCount = 0;
};

class VPatternMenu : public VCustomMenu {
 public:
  VPatternMenu(VMenu* parent, VPainter* painter, sLONG command);
  VPatternMenu(VFrame* owner, VPainter* painter, sLONG command);
  ~VPatternMenu() override;
  QZ_DRAWN_MENU_OVERRIDES;
  void GetItemBounds(sWORD index, sWORD& x, sWORD& y, sWORD& width, sWORD& height) override;
  void AcquireResources() override;
  void ReleaseResources() override;
  void GetGridMetrics(sWORD& cellWidth, sWORD& cellHeight, sWORD& gap) const;

 private:
  void DrawCell(VPainter& painter, sLONG index, sLONG value, bool hot);
  VToolboxResourceRef* fPatterns = nullptr;
  VIcon* fEmptyIcon = nullptr;
};

class VLineDashMenu : public VCustomMenu {
 public:
  VLineDashMenu(VMenu* parent, VPainter* painter, const std::vector<VDashPattern>& patterns, sLONG command);
  VLineDashMenu(VFrame* owner, VPainter* painter, const std::vector<VDashPattern>& patterns, sLONG command);
  QZ_DRAWN_MENU_OVERRIDES;
  void GetRowMetrics(sWORD& width, sWORD& height, sWORD& gap) const;

 private:
  void DrawRow(VPainter& painter, sLONG row, sLONG value, bool hot);
  std::vector<VDashPattern> fPatterns;
};

// The dash along the middle of the rectangle, each repetition starting with a drawn segment (the
// last may run past the right edge: callers clip).
void DrawLineDash(VPainter& painter, const VRect& rect, const VDashPattern& pattern);

// The long value of a menu's command, or a new long value of the fallback when it has none or one
// of another kind (made tells which).
VValue* LongValueOf(VCommand* command, sLONG fallback, bool& made);

}  // namespace oldbox
