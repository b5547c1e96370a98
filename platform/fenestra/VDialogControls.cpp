#include "platform/fenestra/VDialogControls.h"

#include <algorithm>

#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {

namespace {

void UseDialogFont(VGraphicContext* gc) {
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(RetainDialogFont());
  gc->SetFont(font.Get());
}

}  // namespace

VFont* RetainDialogFont() { return VFont::RetainFont(VString("Arial"), 0, kDialogFontSize); }

// ---- VStaticText

void VStaticText::SetText(const VString& text) {
  fText = text;
  Invalidate();
}

void VStaticText::DoDraw(VGraphicContext* gc, const VRect&) {
  UseDialogFont(gc);
  gc->SetTextColor(VColor(0, 0, 0));
  gc->DrawTextBox(fText, AL_LEFT, AL_TOP, VRect(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight()));
}

GReal VStaticText::MeasureHeight(const VString& text, GReal width) {
  VRefPtr<VGraphicContext> measure = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateForComputingMetrics());
  UseDialogFont(measure.Get());
  VRect box(0, 0, width, 0);
  measure->GetTextBoxBounds(text, box);
  return box.GetHeight();
}

// ---- VPushButton

VPushButton::VPushButton(const VRect& bounds, const VString& label, bool isDefault, std::function<void()> press)
    : VUserFrame(bounds), fLabel(label), fDefault(isDefault), fPress(std::move(press)) {}

void VPushButton::DoDraw(VGraphicContext* gc, const VRect&) {
  const VRect box(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight());
  gc->SetFillColor(VColor(236, 236, 236));
  gc->FillRoundRect(box, 4, 4);
  gc->SetLineColor(fDefault ? VColor(40, 100, 200) : VColor(120, 120, 120));
  gc->SetLineWidth(fDefault ? 2 : 1);
  const GReal inset = fDefault ? 1 : 0.5;
  gc->FrameRect(VRect(inset, inset, box.GetWidth() - 2 * inset, box.GetHeight() - 2 * inset));
  UseDialogFont(gc);
  gc->SetTextColor(IsEnabled() ? VColor(0, 0, 0) : VColor(150, 150, 150));
  gc->DrawTextBox(fLabel, AL_CENTER, AL_CENTER, box);
}

bool VPushButton::DoClick(const VPoint&, VMouseEvent*) {
  if (IsEnabled()) fPress();
  return true;
}

bool VPushButton::DoKeyDown(VKeyEvent* event) {
  if (event->GetKeyCode() != kKeySpace) return false;
  if (IsEnabled()) fPress();
  return true;
}

// ---- VDialogEntry

VDialogEntry::VDialogEntry(const VRect& bounds, const VString& text)
    : VStyledTextEditView(nullptr, kTextSelectable | kTextEntryAllowed | kTextVisible | kTextHorizontalScrolling | kTextPlain,
                          bounds) {
  SetCursorID(ECursor::IBeam);
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(RetainDialogFont());
  SetFont(font.Get());
  SetText(text);
  Select(text.GetLength(), text.GetLength());  // typing goes on after the default
  FinalizeInit();
}

void VDialogEntry::DoDraw(VGraphicContext* gc, const VRect& update) {
  VStyledTextEditView::DoDraw(gc, update);
  const VRect box(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight());
  gc->SetLineColor(IsFocused() ? VColor(40, 100, 200) : VColor(130, 130, 130));
  gc->SetLineWidth(1);
  gc->FrameRect(VRect(0.5, 0.5, box.GetWidth() - 1, box.GetHeight() - 1));
}

// ---- VItemList

VItemList::VItemList(const VRect& bounds) : VUserFrame(bounds) { SetAcceptsFocus(true); }

void VItemList::SetItems(const std::vector<VString>& items) {
  fItems = items;
  fSelected = -1;
  fFirst = 0;
  Invalidate();
}

sLONG VItemList::CountVisibleRows() const { return std::max<sLONG>(1, sLONG((GetBounds().GetHeight() - 2) / kRowHeight)); }

void VItemList::ScrollTo(sLONG first) {
  first = std::clamp<sLONG>(first, 0, std::max<sLONG>(0, sLONG(fItems.size()) - CountVisibleRows()));
  if (first == fFirst) return;
  fFirst = first;
  Invalidate();
}

void VItemList::Reveal(sLONG index) {
  if (index < fFirst) ScrollTo(index);
  else if (index >= fFirst + CountVisibleRows()) ScrollTo(index - CountVisibleRows() + 1);
}

void VItemList::Select(sLONG index) {
  if (index < -1 || index >= sLONG(fItems.size())) index = -1;
  if (index == fSelected) return;
  fSelected = index;
  if (index >= 0) Reveal(index);
  Invalidate();
  if (fOnSelect) fOnSelect(index);
}

void VItemList::DoDraw(VGraphicContext* gc, const VRect&) {
  const GReal w = GetBounds().GetWidth(), h = GetBounds().GetHeight();
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(VRect(0, 0, w, h));
  gc->SaveContext();
  gc->ClipRect(VRect(1, 1, w - 2, h - 2));
  UseDialogFont(gc);
  const sLONG end = std::min<sLONG>(sLONG(fItems.size()), fFirst + CountVisibleRows() + 1);
  for (sLONG i = fFirst; i < end; ++i) {
    const VRect row(1, 1 + (i - fFirst) * kRowHeight, w - 2, kRowHeight);
    const bool selected = i == fSelected;
    if (selected) {
      gc->SetFillColor(IsFocused() ? VColor(40, 100, 200) : VColor(200, 200, 200));
      gc->FillRect(row);
    }
    gc->SetTextColor(selected && IsFocused() ? VColor(255, 255, 255) : VColor(0, 0, 0));
    gc->DrawTextBox(fItems[size_t(i)], AL_LEFT, AL_CENTER, VRect(row.GetX() + 4, row.GetY(), row.GetWidth() - 8, kRowHeight));
  }
  gc->RestoreContext();
  gc->SetLineColor(IsFocused() ? VColor(40, 100, 200) : VColor(130, 130, 130));
  gc->SetLineWidth(1);
  gc->FrameRect(VRect(0.5, 0.5, w - 1, h - 1));
}

bool VItemList::DoMouseDown(const VPoint& pos, VMouseEvent* event) {
  if (!IsFocused()) TakeFocus();
  Invalidate();
  const sLONG index = fFirst + sLONG((pos.GetY() - 1) / kRowHeight);
  if (pos.GetY() < 1 || index >= sLONG(fItems.size())) return true;
  Select(index);
  if (event->GetClickCount() == 2 && fOnOpen) fOnOpen(index);
  return true;
}

bool VItemList::DoKeyDown(VKeyEvent* event) {
  const sLONG last = sLONG(fItems.size()) - 1;
  if (last < 0) return false;
  switch (event->GetKeyCode()) {
    case kKeyUp:
      Select(fSelected <= 0 ? 0 : fSelected - 1);
      return true;
    case kKeyDown:
      Select(std::min(last, fSelected + 1));
      return true;
    case kKeyHome:
      Select(0);
      return true;
    case kKeyEnd:
      Select(last);
      return true;
    case kKeyPageUp:
      Select(std::max<sLONG>(0, fSelected - CountVisibleRows()));
      return true;
    case kKeyPageDown:
      Select(std::min(last, fSelected + CountVisibleRows()));
      return true;
    case kKeyReturn:
    case kKeyEnter:
      if (fSelected < 0 || !fOnOpen) return false;
      fOnOpen(fSelected);
      return true;
    default:
      return false;
  }
}

bool VItemList::DoMouseWheel(VMouseEvent* event) {
  const sLONG before = fFirst;
  ScrollTo(fFirst + sLONG(event->GetWheelDeltaY()) * 3);
  return fFirst != before;
}

// ---- VDialogContentView

bool VDialogContentView::DoKeyDown(VKeyEvent* event) {
  switch (event->GetKeyCode()) {
    case kKeyReturn:
    case kKeyEnter:
      if (fAccept) fAccept();
      return true;
    case kKeyEscape:
      if (fCancel) fCancel();
      return true;
    case kKeyTab: {
      if (fFocusOrder.empty()) return true;
      auto it = std::find(fFocusOrder.begin(), fFocusOrder.end(), GetWindow().GetFocusFrame());
      const size_t at = it == fFocusOrder.end() ? 0 : size_t(it - fFocusOrder.begin());
      const size_t n = fFocusOrder.size();
      fFocusOrder[event->IsShiftKeyDown() ? (at + n - 1) % n : (at + 1) % n]->TakeFocus();
      return true;
    }
    default:
      return false;
  }
}

VWindow CreateCenteredDialog(GReal width, GReal height, const VString& title) {
  IWindowServer* server = GetWindowServer();
  if (!server) return VWindow();
  std::vector<VRect> screens;
  server->GetScreenBounds(screens);
  const VRect screen = screens.empty() ? VRect(0, 0, 1024, 768) : screens.front();
  const VRect bounds(screen.GetX() + int((screen.GetWidth() - width) / 2), screen.GetY() + int((screen.GetHeight() - height) / 3),
                     width, height);
  return VWindow::Create(EWindowKind::Dialog, bounds, title);
}

}  // namespace nexa
