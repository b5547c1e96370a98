#include "listbox/VGridDropDown.h"

#include <algorithm>

#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

VGridDropDown::VGridDropDown(std::vector<VString> items, bool required, sLONG kind, bool wholeCell)
    : VGridControl(kValueMessage), fItems(std::move(items)), fRequired(required), fWholeCell(wholeCell), fKind(kind) {
  SetAlignment(2, 1);
}

VGridDropDown::~VGridDropDown() {
  // The listener goes away with the pop-up: it must not hear its own closing.
  if (fPopup) {
    fCloseRequested = true;
    fPopup->Cancel();
    fPopup.reset();
    if (fObserver) fObserver(nullptr);
  }
}

VString VGridDropDown::GetCurrentText(const VValueSingle* value) const {
  VString text;
  if (!value || value->IsNull()) return text;
  if (fKind == kKindBoolean) {
    const size_t at = value->GetBoolean() ? 0 : 1;
    if (at < fItems.size()) text = fItems[at];
  } else if (fKind == kKindPosition && fRefs.size() == fItems.size() && !fRefs.empty()) {
    const auto at = std::find(fRefs.begin(), fRefs.end(), value->GetLong());
    if (at != fRefs.end()) text = fItems[size_t(at - fRefs.begin())];
  } else if (fKind == kKindPosition) {
    const sLONG position = value->GetLong();
    if (position >= 1 && size_t(position) <= fItems.size()) text = fItems[size_t(position - 1)];
  } else {
    value->GetString(text);
  }
  return text;
}

std::unique_ptr<VValueSingle> VGridDropDown::ValueForChoice(sLONG index) const {
  if (index < 0 || size_t(index) >= fItems.size()) return nullptr;
  if (fKind == kKindBoolean) return std::make_unique<VBoolean>(index == 0);
  if (fKind == kKindPosition)
    return std::make_unique<VLong>(size_t(index) < fRefs.size() ? fRefs[size_t(index)] : index + 1);
  return std::make_unique<VString>(fItems[size_t(index)]);
}

VRect VGridDropDown::GetControlRect(const VRect& cell) const {
  if (fWholeCell) return cell;
  const GReal width = std::min(kButtonWidth, cell.GetWidth());
  return VRect(cell.GetRight() - width, cell.GetY(), width, cell.GetHeight());
}

sLONG VGridDropDown::GetChoice() const { return fPopup ? fPopup->GetCurrentIndex() : -1; }

void VGridDropDown::Open(sLONG row, const VRect& globalCell, const VPoint& globalPoint, const VValueSingle* value) {
  // Whatever was open (for another row) goes first.
  DeletePopup();
  fPopup = std::make_unique<VDropDown>(this, fItems, GetCurrentText(value), globalCell, true, true);
  fPopup->SetCurrentValue(GetCurrentText(value));
  fOpenRow = row;
  if (fObserver) fObserver(this);
  // Nothing to show (no items, no window server): no pop-up stays open.
  if (!fPopup->Show(globalPoint, fPopup->GetCurrentIndex())) {
    DeletePopup();
    return;
  }
  DoFrameIdle();
}

void VGridDropDown::DeletePopup() {
  if (!fPopup) return;
  fCloseRequested = true;  // its closing is no message
  if (fPopup->IsDropped()) fPopup->Cancel();
  fPopup.reset();
  fCloseRequested = false;
  if (fObserver) fObserver(nullptr);
}

bool VGridDropDown::HandleCellClick(sLONG row, const VRect& globalCell, const VPoint& globalPoint,
                                    const VValueSingle* value) {
  if (!IsEnabled()) return false;
  if (fPopup && fOpenRow == row && !fCloseRequested) {
    DeletePopup();
    return true;
  }
  Open(row, globalCell, globalPoint, value);
  return true;
}

sLONG VGridDropDown::HandleCellKey(VKeyEvent* event, sLONG row, const VRect& globalCell, const VValueSingle* value) {
  if (!event || !IsEnabled()) return kKeyNotHandled;
  const uLONG key = event->GetKeyCode();
  if (!fPopup || fCloseRequested) {
    if (key != kKeyDown && key != kKeyUp) return kKeyNotHandled;
    Open(row, globalCell, VPoint(globalCell.GetX(), globalCell.GetY()), value);
    return kKeyHandled;
  }
  if (key == kKeyTab) {
    const sLONG current = fPopup->GetCurrentIndex();
    std::unique_ptr<VValueSingle> value = ValueForChoice(current);
    const sLONG chosenRow = fOpenRow;
    const bool previous = event->IsShiftKeyDown();
    DeletePopup();
    // Last: the method that hears of the value may delete the column and this drop-down.
    if (value) SendValueMessage(chosenRow, *value);
    return previous ? kKeyPreviousCell : kKeyNextCell;
  }
  return fPopup->HandleKey(event) ? kKeyHandled : kKeyNotHandled;
}

void VGridDropDown::DoFrameMessage(sLONG message, sLONG index) {
  if (fCloseRequested || !fPopup) return;
  if (message == kMessageChosen) {
    std::unique_ptr<VValueSingle> value = ValueForChoice(index);
    fCloseRequested = true;
    if (value) SendValueMessage(fOpenRow, *value);
  } else if (message == kMessageClosed) {
    fCloseRequested = true;
  }
}

void VGridDropDown::DoFrameIdle() {
  if (fPopup && !fCloseRequested) fPopup->ProcessIdle();
  if (fPopup && fCloseRequested) DeletePopup();
}

void VGridDropDown::Cancel() { DeletePopup(); }

void VGridDropDown::Draw(VGraphicContext* gc, const VRect& cell, bool selected) const {
  if (!gc) return;
  const VRect button = GetControlRect(cell);
  const VColor ink = !IsEnabled() ? VColor(160, 160, 160) : selected ? VColor(255, 255, 255) : VColor(64, 64, 64);
  gc->SetFillColor(ink);
  if (fWholeCell) {
    // A pop-up: a frame around the cell.
    gc->FillRect(VRect(button.GetX(), button.GetBottom() - 1, button.GetWidth(), 1));
  } else {
    gc->FillRect(VRect(button.GetX(), button.GetY() + 2, 1, button.GetHeight() - 4));
  }
  // The arrow pointing down, centred in the button's right part.
  const GReal x = button.GetRight() - 12, y = button.GetY() + (button.GetHeight() - 4) / 2;
  for (sLONG i = 0; i < 4; ++i) gc->FillRect(VRect(x + i, y + i, GReal(7 - 2 * i), 1));
}

bool VGridDropDown::HandleCellClick(VMouseEvent*, const VPoint& point, sLONG row) {
  return HandleCellClick(row, GetBounds(), point, GetValue());
}

sLONG VGridDropDown::HandleCellKey(VKeyEvent* event) {
  return HandleCellKey(event, fPopup ? fOpenRow : fRow, GetBounds(), GetValue());
}

void VGridDropDown::SetControlSize(sLONG width, sLONG height) {
  SetBoxSize(fWholeCell ? width : sLONG(kButtonWidth), height);
}

void VGridDropDown::DoDraw(VGraphicContext* gc, const VRect&) {
  Draw(gc, GetContainer(true), fSelected);
}

void VGridDropDown::IncChoice() {
  if (fPopup && fPopup->GetCurrentIndex() + 1 < sLONG(fItems.size())) ShowChoice(fPopup->GetCurrentIndex() + 1);
}

void VGridDropDown::DecChoice() {
  if (fPopup && fPopup->GetCurrentIndex() > 0) ShowChoice(fPopup->GetCurrentIndex() - 1);
}

void VGridDropDown::ShowChoice(sLONG index) {
  if (!fPopup || index < 0 || size_t(index) >= fItems.size()) return;
  fPopup->SetCurrentValue(fItems[size_t(index)]);
}

void VGridDropDown::ApplyChoice() {
  const sLONG current = GetChoice();
  std::unique_ptr<VValueSingle> value = ValueForChoice(current);
  if (value) SendValueMessage(fOpenRow, *value);
}
