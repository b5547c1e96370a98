#pragma once
// The drop-down of a list box column: a button at the right of each cell (or a pop-up over the
// whole cell) that opens the column's choices for one row. There is one per column whatever the
// number of rows; it serves the row it was opened for. A choice is stored by the drop-down's
// kind: the item's text, its position (from 1) or, for a boolean column, true for the first item.
#include <functional>
#include <memory>
#include <vector>

#include "platform/fenestra/VDropDown.h"

namespace nexa {
class VGraphicContext;
class VValueSingle;
}  // namespace nexa

class VGridDropDown : public nexa::IDropDownListener {
 public:
  enum : nexa::sLONG { kKindText = 0, kKindPosition = 1, kKindBoolean = 2 };
  // The frame messages of the pop-up: an item chosen (its index from 0), closed without one.
  enum : nexa::sLONG { kMessageChosen = 700, kMessageClosed = 702, kValueMessage = 20000 };
  // HandleCellKey's answers.
  enum : nexa::sLONG { kKeyHandled = 0, kKeyNotHandled = 1, kKeyNextCell = 2, kKeyPreviousCell = 3 };
  static constexpr nexa::GReal kButtonWidth = 16;

  VGridDropDown(std::vector<nexa::VString> items, bool required, nexa::sLONG kind, bool wholeCell = false);
  ~VGridDropDown() override;
  VGridDropDown(const VGridDropDown&) = delete;
  VGridDropDown& operator=(const VGridDropDown&) = delete;

  // Where a chosen value goes (the list box stores it in the row's cell and runs its events).
  using ValueSink = std::function<void(nexa::sLONG row, const nexa::VValueSingle& value)>;
  void SetValueSink(ValueSink sink) { fSink = std::move(sink); }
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
  void SetEnabled(bool enabled) { fEnabled = enabled; }
  bool IsEnabled() const { return fEnabled; }

  // The text a cell of this value shows.
  nexa::VString GetCurrentText(const nexa::VValueSingle* value) const;
  // The value stored for the item at the index (from 0); null outside the items.
  std::unique_ptr<nexa::VValueSingle> ValueForChoice(nexa::sLONG index) const;
  // The button in a cell (the whole cell for a pop-up).
  nexa::VRect GetControlRect(const nexa::VRect& cell) const;

  // A click on the cell of a row (global rectangle and point): closes the pop-up when it is open
  // for that row, else opens it for the row. False when the control is disabled.
  bool HandleCellClick(nexa::sLONG row, const nexa::VRect& globalCell, const nexa::VPoint& globalPoint,
                       const nexa::VValueSingle* value);
  // The keys of the current cell: the arrows open the pop-up; an open one takes the keys; Tab
  // commits its current item and asks for the next cell (the previous one with Shift).
  nexa::sLONG HandleCellKey(nexa::VKeyEvent* event, nexa::sLONG row, const nexa::VRect& globalCell,
                            const nexa::VValueSingle* value);
  void DoFrameMessage(nexa::sLONG message, nexa::sLONG index);
  // Deletes a pop-up asked to close (never from within its own handler).
  void DoFrameIdle();
  void Cancel();

  bool IsOpen() const { return fPopup != nullptr; }
  nexa::sLONG GetOpenRow() const { return fPopup ? fRow : 0; }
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

 private:
  void Open(nexa::sLONG row, const nexa::VRect& globalCell, const nexa::VPoint& globalPoint,
            const nexa::VValueSingle* value);
  void DeletePopup();
  // Hands a chosen value to the sink; nothing of this drop-down may be used after it.
  void Deliver(nexa::sLONG row, const nexa::VValueSingle& value);

  std::vector<nexa::VString> fItems;
  std::vector<nexa::sLONG> fRefs;
  bool fRequired, fWholeCell;
  nexa::sLONG fKind;
  bool fEnabled = true;
  std::unique_ptr<nexa::VDropDown> fPopup;
  nexa::sLONG fRow = 0;
  bool fCloseRequested = false;
  ValueSink fSink;
  OpenObserver fObserver;
  nexa::VWindow fHostWindow;
};
