#pragma once
// The common base of the controls a list box column shows in its body cells (a check box, a
// drop-down, the disclosure triangle of a break row). A column has one control of a kind whatever
// its number of rows: it lends it to a cell (bounds, value, row and state), uses it to draw, hit
// test or take a click, and takes it back. The control never becomes a child of the list box's
// panes, so lending it to thousands of cells costs nothing: its non-local rectangles are in the
// coordinates of whoever lent it (the pane while drawing, the screen for a click).
//
// A control tells the list box of a new value by sending its value message: the sink stores the
// value in the row's cell and runs the events.
#include <functional>
#include <memory>

#include "listbox/VGridStyles.h"
#include "platform/fenestra/VView.h"

namespace nexa {
class VValueSingle;
}
class VGridColumn;

class VGridControl : public nexa::VView {
 public:
  // Answers of HandleCellKey: 1 is "not handled", any other value is handled.
  enum : nexa::sLONG { kKeyHandled = 0, kKeyNotHandled = 1 };

  explicit VGridControl(nexa::sLONG message);

  // ---- What each kind of control answers (the base behaviour is the plain control's).
  virtual void GetControlSize(nexa::sLONG& outWidth, nexa::sLONG& outHeight) const;
  // Inside the bounds inset by 2, placed by the alignments.
  virtual void GetControlRect(nexa::VRect& outRect, bool local) const;
  // Where the title goes; false when there is no room for it.
  virtual bool GetTitleRect(nexa::VRect& outRect, bool local) const;
  // A click at a point of the lender's coordinates: taken by HandleCellClick when the control is
  // enabled and the point hits it.
  virtual bool TrackClick(nexa::VMouseEvent* event, const nexa::VPoint& point, nexa::sLONG row);
  virtual bool HandleCellClick(nexa::VMouseEvent* event, const nexa::VPoint& point, nexa::sLONG row) = 0;
  virtual nexa::sLONG HandleCellKey(nexa::VKeyEvent* event);
  virtual void Cancel() {}
  // Adopt: the value itself is kept; otherwise a copy. Null clears it.
  virtual void SetValue(nexa::VValueSingle* value, bool adopt);
  virtual const nexa::VValueSingle* GetValue() const { return fValue.get(); }
  virtual void SetControlSize(nexa::sLONG /*width*/, nexa::sLONG /*height*/) {}
  virtual bool WantsKeys() const { return false; }
  virtual bool SizesToCell() const { return false; }
  virtual bool IsExpander() const { return false; }
  virtual bool HasTitle() const { return !fTitle.IsEmpty(); }
  // Whether a selected row's text may take the selection colour in the control's cell.
  virtual bool AllowsSelectedTextColor() const { return true; }
  // A point of the control's own coordinates.
  virtual bool DoHitTest(const nexa::VPoint& local) const;

  // A black frame on the control's rectangle.
  void DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) override;
  nexa::VFrame* HitTest(const nexa::VPoint& parentPoint) override;

  // ---- Lending.
  // Draws the control as it stands over a cell of the context's coordinates, clipped to it.
  void DrawInCell(nexa::VGraphicContext* gc, const nexa::VRect& cell);

  // ---- State.
  void SetTitle(const nexa::VString& title);
  const nexa::VString& GetTitle() const { return fTitle; }
  // Measures the title with the context's font when it changed.
  void MeasureTitle(nexa::VGraphicContext* gc);
  void SetFocused(bool focused) { fFocused = focused; }
  bool IsFocused() const { return fFocused; }
  void SetSelected(bool selected) { fSelected = selected; }
  bool IsSelected() const { return fSelected; }
  void SetPressed(bool pressed) { fPressed = pressed; }
  bool IsPressed() const { return fPressed; }
  void SetRow(nexa::sLONG row) { fRow = row; }
  nexa::sLONG GetRow() const { return fRow; }
  void SetColumn(VGridColumn* column) { fColumn = column; }
  VGridColumn* GetColumn() const { return fColumn; }
  void SetAlignment(nexa::sLONG h, nexa::sLONG v) { fHAlign = h, fVAlign = v; }
  void GetAlignment(nexa::sLONG& outH, nexa::sLONG& outV) const { outH = fHAlign, outV = fVAlign; }
  void SetTitleAlignment(nexa::sLONG h, nexa::sLONG v) { fTitleHAlign = h, fTitleVAlign = v; }
  void GetTitleAlignment(nexa::sLONG& outH, nexa::sLONG& outV) const { outH = fTitleHAlign, outV = fTitleVAlign; }
  // The control's own size (the frame's SetSize is its bounds').
  void SetBoxSize(nexa::sLONG width, nexa::sLONG height) { fControlWidth = width, fControlHeight = height; }
  void SetFontFrom(const VGridFont& font) { fFont = font; }
  const VGridFont& GetFont() const { return fFont; }
  // Clip a rectangle (the lender's coordinates) to the side of the control, so that a cell's
  // text keeps out of it.
  void ShrinkRectBeside(nexa::VRect& ioRect) const;
  void ShrinkRectAbove(nexa::VRect& ioRect) const;

  // ---- The value message.
  nexa::sLONG GetMessage() const { return fMessage; }
  using ValueSink = std::function<void(nexa::sLONG row, const nexa::VValueSingle& value)>;
  void SetValueSink(ValueSink sink) { fSink = std::move(sink); }

 protected:
  ~VGridControl() override;
  // Hands a value to the sink; nothing of this control may be used after it (the method that
  // hears of it may delete the column).
  void SendValueMessage(nexa::sLONG row, const nexa::VValueSingle& value);
  // The bounds, at 0,0 when local.
  nexa::VRect GetContainer(bool local) const;

  nexa::VString fTitle;
  nexa::sLONG fMessage;
  std::unique_ptr<nexa::VValueSingle> fValue;
  VGridFont fFont;
  VGridColumn* fColumn = nullptr;
  bool fFocused = false, fSelected = false, fPressed = false;
  nexa::sLONG fRow = 0;
  nexa::sLONG fHAlign = 0, fVAlign = 1;
  nexa::sLONG fTitleHAlign = 0, fTitleVAlign = 2;
  nexa::sLONG fControlWidth = 0, fControlHeight = 0;
  nexa::sLONG fTitleWidth = 0, fTitleHeight = 0;
  bool fTitleSizeDirty = false;
  ValueSink fSink;
};
