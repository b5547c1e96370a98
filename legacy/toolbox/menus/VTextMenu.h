#pragma once
// The ordinary legacy menu: a list of items loaded from an 'XMNU' resource or filled by code,
// mapped onto a native menu (columns when it is taller than the screen), refreshed in place when
// its commands change, and turned into command values and a choice when an item is chosen. It
// also draws and tracks itself in a surface of its own, with scroll bands when it is too tall.
#include <vector>

#include "legacy/toolbox/menus/VMenu.h"

namespace oldbox {

class VResourceFile;

class VTextMenu : public VMenu {
 public:
  // The painter only loads icons.
  VTextMenu(VFrame* owner, VPainter* painter, sLONG command, VResourceFile* file, sWORD id);
  VTextMenu(VMenu* parent, VPainter* painter, sLONG command, VResourceFile* file, sWORD id);
  VTextMenu(VMenuBar* bar, VPainter* painter, sLONG command, VResourceFile* file, sWORD id);
  ~VTextMenu() override;

  void LoadFromResource(VPainter* painter, VResourceFile* file, sWORD id);
  void AppendItem(VMenuItem* item);
  void InsertItemAt(VMenuItem* item, sLONG position);
  void RemoveItem(VMenuItem* item, bool remove);
  void DeleteItems(bool flag);
  VMenuItem* FindItemByCommand(sLONG number) const;
  VMenu* FindSubMenuByCommand(sLONG number) const;
  void DrawScrollBand(VPainter& painter, sWORD width, sWORD height, sWORD direction, bool hot);

  void BuildNativeMenu(VPainter* painter, bool popup, bool nested) override;
  void DisposeNativeMenu(bool flag) override;
  void CommandChanged(VCommand* command) override;
  void ForgetCommand(const VCommand* command) override;
  void ChooseItem(sLONG item) override;
  void SetFontKind(uBYTE kind) override;
  void MeasureMenu(VPainter& painter, sWORD& width, sWORD& height) override;
  void DrawMenu(VPainter& painter, sWORD width, sWORD height) override;
  void DrawItemAt(VPainter& painter, sWORD width, sWORD index, bool highlighted) override;
  sWORD TrackMouse(VPainter& painter, sWORD width, sWORD height, sWORD x, sWORD y, sWORD hot, sWORD* outItem) override;
  void GetItemBounds(sWORD index, sWORD& x, sWORD& y, sWORD& width, sWORD& height) override;
  void SetLook(sBYTE look) override;
  bool IsTextMenu() const override { return true; }
  sLONG CountItems() const override { return sLONG(fItems.size()); }
  VMenuItem* GetItem(sLONG index) const override;
  sWORD GetItemWidth() const override;
  void DrawItem(VPainter& painter, VMenuItem* item, sWORD width, bool highlighted) override;

  sWORD GetRowHeight() const { return fRowHeight; }
  sWORD GetFirstVisible() const { return fFirstVisible; }
  sWORD GetLastVisible() const { return fLastVisible; }

 private:
  void Construct(VPainter* painter, VResourceFile* file, sWORD id);
  // The state and check of item i (1-based) into the item information.
  void FillItemInfo(VMenuItem* item, bool popup, win32::MENUITEMINFOA& info, std::string& text);
  void BuildPass(VPainter* painter, bool popup);
  void RefreshPass();
  sWORD ItemAt(sWORD y, sWORD first, sWORD top) const;

  std::vector<VMenuItem*> fItems;
  sWORD fTotalHeight = 0;
  sWORD fRowHeight = 0;
  sWORD fFirstVisible = 0;
  sWORD fLastVisible = 0;
  sWORD fScrollState = 0;
  sWORD fCheckWidth = 0, fTextWidth = 0, fModifierWidth = 0, fKeyWidth = 0, fIconItemWidth = 0;
};

}  // namespace oldbox
