#pragma once
// The last click a list box must still interpret: it cannot tell a single click from the first
// of a double click until the double-click time has passed with no button down, so it keeps the
// click (its event, cell, pane and tick count) and handles it at idle time.
#include "platform/fundus/VObject.h"

namespace nexa {
class VCellScrolledView;
class VMouseEvent;
}  // namespace nexa

class VGridEventRecorder {
 public:
  VGridEventRecorder() = default;
  virtual ~VGridEventRecorder();
  VGridEventRecorder(const VGridEventRecorder&) = delete;
  VGridEventRecorder& operator=(const VGridEventRecorder&) = delete;

  // Both retained.
  void StoreEvent(nexa::VMouseEvent* event);
  void StoreExtra(nexa::VRefCountable* extra);
  void SetCell(nexa::sLONG row, nexa::sLONG col) {
    fRow = row;
    fCol = col;
  }
  void SetPane(nexa::VCellScrolledView* pane) { fPane = pane; }
  void SetTicks(nexa::uLONG ticks) { fTicks = ticks; }
  nexa::VMouseEvent* GetEvent() const { return fEvent.Get(); }
  nexa::VRefCountable* GetExtra() const { return fExtra.Get(); }
  nexa::sLONG GetRow() const { return fRow; }
  nexa::sLONG GetCol() const { return fCol; }
  nexa::VCellScrolledView* GetPane() const { return fPane; }
  nexa::uLONG GetTicks() const { return fTicks; }

  bool NoButtonDown() const;
  bool DoubleClickTimeElapsed() const;
  // No button down and the double-click time gone since the click: it is a single click.
  bool SingleClickDue() const { return fEvent && NoButtonDown() && DoubleClickTimeElapsed(); }
  void Clear();

 private:
  nexa::VRefPtr<nexa::VMouseEvent> fEvent;
  nexa::VRefPtr<nexa::VRefCountable> fExtra;
  nexa::sLONG fRow = -1, fCol = -1;
  nexa::VCellScrolledView* fPane = nullptr;  // belongs to the view
  nexa::uLONG fTicks = 0;
};
