#pragma once
// The plain controls of the toolkit's own dialogs and panels: a static text, a push button, a
// one-line entry, a list of text rows, and the dialog's content view that takes Return, Escape
// and Tab. They draw with the dialog font, so that every dialog looks the same on every backend.
#include <functional>
#include <vector>

#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"

namespace nexa {

class VFont;

// The dialogs' font (retained).
VFont* RetainDialogFont();
constexpr GReal kDialogFontSize = 13;

// A text wrapped to the frame's width.
class VStaticText : public VFrame {
 public:
  VStaticText(const VRect& bounds, const VString& text) : VFrame(bounds), fText(text) {}
  void SetText(const VString& text);
  const VString& GetText() const { return fText; }
  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;
  // The height the text takes at a width.
  static GReal MeasureHeight(const VString& text, GReal width);

 private:
  VString fText;
};

// A push button; the default one has a heavier border. Space presses it when it has the focus.
class VPushButton : public VUserFrame {
 public:
  VPushButton(const VRect& bounds, const VString& label, bool isDefault, std::function<void()> press);
  void Press() { fPress(); }
  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;
  bool DoClick(const VPoint& pos, VMouseEvent* event) override;
  bool DoKeyDown(VKeyEvent* event) override;

 private:
  VString fLabel;
  bool fDefault;
  std::function<void()> fPress;
};

// A one-line text entry with a border: the text editor (caret, selection, clipboard, undo);
// Return, Tab and Escape go on to the dialog.
class VDialogEntry : public VStyledTextEditView {
 public:
  VDialogEntry(const VRect& bounds, const VString& text);
  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;
};

// Rows of text, one of them selected: a click selects, a double click (or Return) opens, the
// arrows, Home and End move the selection, the wheel scrolls.
class VItemList : public VUserFrame {
 public:
  explicit VItemList(const VRect& bounds);
  void SetItems(const std::vector<VString>& items);
  const std::vector<VString>& GetItems() const { return fItems; }
  // -1: none.
  sLONG GetSelected() const { return fSelected; }
  void Select(sLONG index);
  sLONG GetFirstVisible() const { return fFirst; }
  void SetOnSelect(std::function<void(sLONG)> handler) { fOnSelect = std::move(handler); }
  void SetOnOpen(std::function<void(sLONG)> handler) { fOnOpen = std::move(handler); }
  static constexpr GReal kRowHeight = 18;

  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;
  bool DoMouseDown(const VPoint& pos, VMouseEvent* event) override;
  bool DoKeyDown(VKeyEvent* event) override;
  bool DoMouseWheel(VMouseEvent* event) override;

 private:
  sLONG CountVisibleRows() const;
  void ScrollTo(sLONG first);
  void Reveal(sLONG index);
  std::vector<VString> fItems;
  sLONG fSelected = -1;
  sLONG fFirst = 0;
  std::function<void(sLONG)> fOnSelect, fOnOpen;
};

// A dialog's content: Return and Enter accept, Escape cancels, Tab (shift: backwards) moves the
// focus along the focus order.
class VDialogContentView : public VContentView {
 public:
  std::function<void()> fAccept, fCancel;
  std::vector<VFrame*> fFocusOrder;
  bool DoKeyDown(VKeyEvent* event) override;
};

// A hidden dialog window of that content height, centred across the first screen, a third of
// the way down.
VWindow CreateCenteredDialog(GReal width, GReal height, const VString& title);

}  // namespace nexa
