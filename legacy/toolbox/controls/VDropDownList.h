#pragma once
// The pop-up of the drop-downs: a borderless window of its own holding a scroller whose content
// is the list of choices, one 17-pixel row each at 96 pixels per inch. The list highlights the
// row under the mouse, scrolls by whole rows, selects with the arrows and searches as one types.
#include "legacy/toolbox/controls/VControl.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VScrolledView.h"
#include "legacy/toolbox/views/VWindow.h"

namespace oldbox {

class VArrayValue;
class VViewScroller;

// Notifications of the list to its drop-down.
enum : sLONG { kMsgListChoiceApplied = -1000 };

class VListControl : public VControl {
 public:
  VListControl(VView* parent, sLONG command) : VControl(parent, command) {}
};

class VTextDropDownList : public VScrolledView {
 public:
  VTextDropDownList(VViewScroller* scroller, VArrayValue* items, bool fontList);

  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  sLONG KeyDown(VKeySwitch& key) override;
  void MouseMove(VClic& click) override;
  bool MouseUp(VClic& click) override;
  sLONG GetVerticalLineStep(bool backward) override;
  sLONG AdjustVerticalDelta(sLONG dy) override;
  virtual void ItemsChanged(bool scrollToSelection);

  void SelectRow(sLONG row);
  sLONG GetRowHeight() const { return fRowHeight; }
  // The text typed for the search, and the ticks of the last key.
  const VString& GetTypedPrefix() const { return fTypedPrefix; }
  static void DrawRow(VPainter& painter, bool fontList, const VString& text, sLONG left, sLONG top, sLONG width,
                      sLONG height, sLONG state);
  // Rows at the screen's resolution: 10 points and 4 pixels.
  static sLONG RowHeightForScreen();

 private:
  VViewScroller* Scroller() const;
  sLONG Selected() const;

  VArrayValue* fItems;
  sLONG fRowHeight;
  VStr<255> fTypedPrefix;
  uLONG fLastKeyTicks = 0;
  bool fFontList;
};

class VDropWindow : public VWindow {
 public:
  explicit VDropWindow(VFrame* dropDown);
  void LoseFocus(VFrame* newFocus) override;
  void TakeFocus() override;
  void Close() override;
  // Closing the open list's window is Escape: the list ends, the value kept.
  bool CloseRequested() override;
  // The open list's window has the keyboard: its keys are its drop-down's (the arrows, Return,
  // Escape, typing ahead).
  sLONG KeyDown(VKeySwitch& key) override;

 private:
  VFrame* fDropDown;
};

}  // namespace oldbox
