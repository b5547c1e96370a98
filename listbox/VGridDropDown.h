#pragma once
// The drop-down of a list box column: a button at the right of each cell (or a pop-up over the
// whole cell) that opens the column's choices for one row. There is one per column whatever the
// number of rows; it serves the row it was opened for. A choice is stored by the drop-down's
// kind: the item's text, its position (from 1) or, for a boolean column, true for the first item.
#include <functional>
#include <memory>
#include <vector>

#include "listbox/VGridControl.h"
#include "platform/fenestra/VDropDown.h"

namespace nexa {
class VGraphicContext;
class VValueSingle;
}  // namespace nexa

class VGridDropDown : public VGridControl, public nexa::IDropDownListener {
 public:
  enum : nexa::sLONG { kKindText = 0, kKindPosition = 1, kKindBoolean = 2 };
  // The frame messages of the pop-up: an item chosen (its index from 0), closed without one.
  enum : nexa::sLONG { kMessageChosen = 700, kMessageClosed = 702, kValueMessage = 20000 };
  // HandleCellKey's answers beside the base's: Tab committed a choice.
  enum : nexa::sLONG { kKeyNextCell = 2, kKeyPreviousCell = 3 };
  static constexpr nexa::GReal kButtonWidth = 16;

  VGridDropDown(std::vector<nexa::VString> items, bool required, nexa::sLONG kind, bool wholeCell = false);
  VGridDropDown(const VGridDropDown&) = delete;
  VGridDropDown& operator=(const VGridDropDown&) = delete;

  // Told the drop-down that is open, null once none is (the list box keeps at most one).
  using OpenObserver = std::function<void(VGridDropDown*)>;
  void SetOpenObserver(OpenObserver observer) { fObserver = std::move(observer); }

  const std::vector<nexa::VString>& GetItems() const { return fItems; }
  void SetItems(std::vector<nexa::VString> items) { fItems = std::move(items); }
  // The items of a hierarchical list: a position choice stores the item's reference instead.
  void SetItemRefs(std::vector<nexa::sLONG> refs) { fRefs = std::move(refs); }
  nexa::sLONG GetKind() const { return fKind; }
  bool IsRequired() const { return fRequired; }
  bool IsWholeCell() const { return fWholeCell; }

  // The text a cell of this value shows.
  nexa::VString GetCurrentText(const nexa::VValueSingle* value) const;
  // The value stored for the item at the index (from 0); null outside the items.
  std::unique_ptr<nexa::VValueSingle> ValueForChoice(nexa::sLONG index) const;
  // The button in a cell (the whole cell for a pop-up).
  nexa::VRect GetControlRect(const nexa::VRect& cell) const;
  using VGridControl::GetControlRect;
  void GetControlRect(nexa::VRect& outRect, bool local) const override { outRect = GetControlRect(GetContainer(local)); }

  // ---- As a cell control: lent to the cell of a row (its bounds and value), the point in
  // the lender's coordinates, which are the screen's for a click.
  bool HandleCellClick(nexa::VMouseEvent* event, const nexa::VPoint& point, nexa::sLONG row) override;
  nexa::sLONG HandleCellKey(nexa::VKeyEvent* event) override;
  // The button's width unless the pop-up covers the cell; the row's height.
  void SetControlSize(nexa::sLONG width, nexa::sLONG height) override;
  bool SizesToCell() const override { return true; }
  bool AllowsSelectedTextColor() const override { return !(fWholeCell && fPressed); }
  void DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) override;
  // The current choice (from 0) of the open pop-up moves; the chosen choice is stored.
  void IncChoice();
  void DecChoice();
  void ApplyChoice();
  // Shows the choice at the index (from 0) as the pop-up's current one.
  void ShowChoice(nexa::sLONG index);

  // A click on the cell of a row (global rectangle and point): closes the pop-up when it is open
  // for that row, else opens it for the row. False when the control is disabled.
  bool HandleCellClick(nexa::sLONG row, const nexa::VRect& globalCell, const nexa::VPoint& globalPoint,
                       const nexa::VValueSingle* value);
  // The keys of the current cell: the arrows open the pop-up; an open one takes the keys; Tab
  // commits its current item and asks for the next cell (the previous one with Shift).
  nexa::sLONG HandleCellKey(nexa::VKeyEvent* event, nexa::sLONG row, const nexa::VRect& globalCell,
                            const nexa::VValueSingle* value);
  using VGridControl::DoFrameMessage;
  void DoFrameMessage(nexa::sLONG message, nexa::sLONG index);
  // Deletes a pop-up asked to close (never from within its own handler).
  void DoFrameIdle();
  void Cancel() override;

  bool IsOpen() const { return fPopup != nullptr; }
  nexa::sLONG GetOpenRow() const { return fPopup ? fOpenRow : 0; }
  // The open pop-up's current item (from 0), -1 when closed.
  nexa::sLONG GetChoice() const;
  bool IsCloseRequested() const { return fCloseRequested; }
  nexa::VDropDown* GetPopup() const { return fPopup.get(); }

  void Draw(nexa::VGraphicContext* gc, const nexa::VRect& cell, bool selected) const;

  // --- IDropDownListener
  void DropDownClosed() override { DoFrameMessage(kMessageClosed, -1); }
  void DropDownItemSelected(nexa::sLONG index) override { DoFrameMessage(kMessageChosen, index); }
  void GetDropDownWindow(nexa::VWindow& outWindow) override { outWindow = fHostWindow; }
  // The window of the list box: the pop-up is its child.
  void SetHostWindow(const nexa::VWindow& window) { fHostWindow = window; }

 protected:
  ~VGridDropDown() override;

 private:
  void Open(nexa::sLONG row, const nexa::VRect& globalCell, const nexa::VPoint& globalPoint,
            const nexa::VValueSingle* value);
  void DeletePopup();

  std::vector<nexa::VString> fItems;
  std::vector<nexa::sLONG> fRefs;
  bool fRequired, fWholeCell;
  nexa::sLONG fKind;
  std::unique_ptr<nexa::VDropDown> fPopup;
  nexa::sLONG fOpenRow = 0;  // the row the pop-up was opened for
  bool fCloseRequested = false;
  OpenObserver fObserver;
  nexa::VWindow fHostWindow;
};
