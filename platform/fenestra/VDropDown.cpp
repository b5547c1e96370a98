#include "platform/fenestra/VDropDown.h"

#include <algorithm>
#include <cwctype>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VView.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {

constexpr GReal kBarWidth = 10;

class VDropDownView : public VFrame {
 public:
  VDropDownView(const VRect& bounds, VDropDown* list) : VFrame(bounds), fList(list) {}
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    const GReal w = GetBounds().GetWidth(), h = GetBounds().GetHeight();
    gc->SetFillColor(VColor(130, 130, 130));
    gc->FillRect(VRect(0, 0, w, h));
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(VRect(1, 1, w - 2, h - 2));
    gc->SetFont(fList->fFont.Get());
    const sLONG rows = fList->VisibleRows();
    const AlignStyle align = fList->fAlignment == kDropDownAlignRight    ? AL_RIGHT
                             : fList->fAlignment == kDropDownAlignCenter ? AL_CENTER
                                                                         : AL_LEFT;
    for (sLONG i = fList->fFirst; i < fList->fFirst + rows && i < fList->CountItems(); ++i) {
      VRect r = fList->GetItemBounds(i);
      const bool lit = i == fList->fCurrent;
      if (lit) {
        gc->SetFillColor(VColor(51, 120, 214));
        gc->FillRect(r);
      }
      gc->SetTextColor(lit ? VColor(255, 255, 255) : fList->fTextColor);
      r.Inset(4, 0);
      gc->DrawTextBox(fList->fItems[size_t(i)], align, AL_CENTER, r);
    }
    if (fList->fScrollBar && fList->CountItems() > rows) {
      // Where the rows shown stand in the whole list.
      const GReal track = h - 2;
      const GReal length = std::max<GReal>(track * rows / fList->CountItems(), 8);
      const GReal top = 1 + (track - length) * fList->fFirst / std::max<sLONG>(fList->CountItems() - rows, 1);
      gc->SetFillColor(VColor(235, 235, 235));
      gc->FillRect(VRect(w - 1 - kBarWidth, 1, kBarWidth, track));
      gc->SetFillColor(VColor(160, 160, 160));
      gc->FillRect(VRect(w - kBarWidth, top, kBarWidth - 2, length));
    }
  }

 private:
  VDropDown* fList;
};

VDropDown::VDropDown(IDropDownListener* listener, const std::vector<VString>& items, const VString& current,
                     const VRect& globalBounds, bool closeOnChoice, bool scrollBar)
    : fListener(listener), fItems(items), fBox(globalBounds), fCloseOnChoice(closeOnChoice), fScrollBar(scrollBar),
      fFont(VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("Arial"), 0, 12))), fTextColor(0, 0, 0) {
  SetCurrentValue(current);
}

VDropDown::~VDropDown() {
  // Gone without a word to the listener: it is the one destroying the list.
  Close();
}

void VDropDown::SetFont(VFont* font) {
  if (font) fFont = VRefPtr<VFont>(font);
  if (fView) fView->Invalidate();
}

void VDropDown::SetValueList(const std::vector<VString>& items) {
  fItems = items;
  if (fCurrent >= CountItems()) fCurrent = -1;
  fFirst = std::clamp<sLONG>(fFirst, 0, std::max<sLONG>(CountItems() - VisibleRows(), 0));
  if (fView) fView->Invalidate();
}

void VDropDown::SetCurrentValue(const VString& text) {
  fCurrent = -1;
  for (sLONG i = 0; i < CountItems(); ++i)
    if (fItems[size_t(i)].EqualToStringRaw(text)) {
      fCurrent = i;
      break;
    }
  if (fView) fView->Invalidate();
}

sLONG VDropDown::VisibleRows() const { return std::min<sLONG>(std::max<sLONG>(CountItems(), 1), kMaxVisibleRows); }

VRect VDropDown::GetItemBounds(sLONG index) const {
  if (index < fFirst || index >= fFirst + VisibleRows() || index >= CountItems() || fWindow.IsNull()) return VRect();
  const GReal bar = fScrollBar && CountItems() > VisibleRows() ? kBarWidth : 0;
  return VRect(1, 1 + (index - fFirst) * kRowHeight, fWindow.GetBounds().GetWidth() - 2 - bar, kRowHeight);
}

bool VDropDown::Show(const VPoint& global, sLONG currentIndex, WindowID parent) {
  IWindowServer* server = GetWindowServer();
  if (!server || fItems.empty() || IsDropped()) return false;
  if (currentIndex >= 0 && currentIndex < CountItems()) fCurrent = currentIndex;
  if (fListener) fListener->GetDropDownWindow(fOwner);
  if (parent) fOwner = VWindow::FindByNativeWindow(parent);
  const GReal height = VisibleRows() * kRowHeight + 2;
  const bool hasBox = !fBox.IsEmpty();
  VRect bounds(hasBox ? fBox.GetX() : global.GetX(), hasBox ? fBox.GetBottom() : global.GetY(),
               std::max<GReal>(hasBox ? fBox.GetWidth() : 0, 80), height);
  std::vector<VRect> screens;
  server->GetScreenBounds(screens);
  for (const VRect& screen : screens) {
    if (!screen.HitTest(bounds.GetTopLeft()) && !screen.HitTest(global)) continue;
    if (bounds.GetBottom() > screen.GetBottom())
      bounds.SetY(std::max(screen.GetY(), (hasBox ? fBox.GetY() : global.GetY()) - height));
    if (bounds.GetRight() > screen.GetRight()) bounds.SetX(std::max(screen.GetX(), screen.GetRight() - bounds.GetWidth()));
    break;
  }
  fWindow = VWindow::Create(EWindowKind::Popup, bounds, VString("list"), fOwner);
  if (fWindow.IsNull()) return false;
  fView = VRefPtr<VDropDownView>::Adopt(new VDropDownView(VRect(0, 0, bounds.GetWidth(), height), this));
  fWindow.GetContentView()->AddChild(fView.Get());
  fFirst = 0;
  if (fCurrent >= VisibleRows()) fFirst = std::min(fCurrent, CountItems() - VisibleRows());
  fFirstRelease = true;
  fWindow.Show();
  // The release of a press that opened the list comes to the list, not to what was pressed.
  if (!fOwner.IsNull()) fOwner.SetTrackingFrame(nullptr);
  // A press anywhere must reach the list to close it.
  server->CaptureMouse(fWindow.GetNativeWindow());
  VApplication::PushEventDispatcher(this);
  return true;
}

void VDropDown::Close() {
  // Its window may have gone without it (all windows closed): it stops seeing events all the same.
  VApplication::RemoveEventDispatcher(this);
  if (fWindow.IsNull()) return;
  VWindow window = fWindow;
  fWindow = VWindow();
  fView = VRefPtr<VDropDownView>();
  IWindowServer* server = GetWindowServer();
  if (server && server->GetMouseCapture() == window.GetNativeWindow()) server->ReleaseMouse();
  window.Close();
}

void VDropDown::Cancel() {
  if (!IsDropped()) return;
  Close();
  if (fListener) fListener->DropDownClosed();
}

void VDropDown::Choose(sLONG index) {
  if (index < 0 || index >= CountItems()) return;
  SetCurrent(index);
  if (fCloseOnChoice) Close();
  if (fListener) fListener->DropDownItemSelected(index);
}

void VDropDown::ProcessIdle() {
  if (!IsDropped() || fOwner.IsNull()) return;
  // The window the list belongs to went behind another: the list goes.
  std::vector<VWindow> windows;
  VWindowMgr::Get()->GetWindows(windows);
  for (const VWindow& w : windows) {
    if (w == fWindow) continue;
    if (w.GetKind() != EWindowKind::Document && w.GetKind() != EWindowKind::Dialog) continue;
    if (w != fOwner) Cancel();
    return;
  }
}

void VDropDown::SetCurrent(sLONG index) {
  index = std::clamp<sLONG>(index, 0, std::max<sLONG>(CountItems() - 1, 0));
  if (index == fCurrent) return;
  fCurrent = index;
  // Kept in view.
  if (fCurrent < fFirst) ScrollTo(fCurrent);
  else if (fCurrent >= fFirst + VisibleRows()) ScrollTo(fCurrent - VisibleRows() + 1);
  if (fView) fView->Invalidate();
}

void VDropDown::ScrollTo(sLONG first) {
  first = std::clamp<sLONG>(first, 0, std::max<sLONG>(CountItems() - VisibleRows(), 0));
  if (first == fFirst) return;
  fFirst = first;
  if (fView) fView->Invalidate();
}

sLONG VDropDown::ItemAt(const VPoint& global) const {
  if (fWindow.IsNull()) return -1;
  const VRect bounds = fWindow.GetBounds();
  const VPoint local(global.GetX() - bounds.GetX(), global.GetY() - bounds.GetY());
  for (sLONG i = fFirst; i < fFirst + VisibleRows() && i < CountItems(); ++i)
    if (GetItemBounds(i).HitTest(local)) return i;
  return -1;
}

bool VDropDown::HandleKey(VKeyEvent* event) {
  if (!IsDropped() || !event->IsKeyDown()) return false;
  const sLONG page = std::max<sLONG>(VisibleRows() - 1, 1);
  switch (event->GetKeyCode()) {
    case kKeyUp: SetCurrent(fCurrent < 0 ? CountItems() - 1 : fCurrent - 1); return true;
    case kKeyDown: SetCurrent(fCurrent + 1); return true;
    case kKeyPageUp: SetCurrent(std::max<sLONG>(fCurrent, 0) - page); return true;
    case kKeyPageDown: SetCurrent(std::max<sLONG>(fCurrent, 0) + page); return true;
    case kKeyHome: SetCurrent(0); return true;
    case kKeyEnd: SetCurrent(CountItems() - 1); return true;
    case kKeyReturn:
    case kKeyEnter:
      if (fCurrent >= 0)
        Choose(fCurrent);
      else
        Cancel();
      return true;
    case kKeyEscape: Cancel(); return true;
    default: break;
  }
  // A letter goes to the next item starting with it.
  const std::u32string typed = CodePointsFromUTF8(event->GetText().ToUTF8());
  if (typed.size() != 1 || std::iswcntrl(wint_t(typed[0]))) return false;
  const wint_t want = std::towlower(wint_t(typed[0]));
  for (sLONG step = 1; step <= CountItems(); ++step) {
    const sLONG i = (std::max<sLONG>(fCurrent, -1) + step) % CountItems();
    const std::u32string text = CodePointsFromUTF8(fItems[size_t(i)].ToUTF8());
    if (!text.empty() && std::towlower(wint_t(text[0])) == want) {
      SetCurrent(i);
      return true;
    }
  }
  return true;
}

bool VDropDown::DispatchEvent(VEvent* event) {
  if (!IsDropped()) return false;
  if (auto* key = dynamic_cast<VKeyEvent*>(event)) {
    // The owner may take its keys from here too; what the list uses stops here.
    if (HandleKey(key)) return true;
    return VApplication::PassEventBelow(this, event);
  }
  auto* mouse = dynamic_cast<VMouseEvent*>(event);
  if (!mouse) return false;
  const VPoint global = mouse->GetGlobalPosition();
  const bool inside = fWindow.GetBounds().HitTest(global);
  const sLONG item = ItemAt(global);
  switch (mouse->GetKind()) {
    case kEventMouseMoved:
      if (item >= 0) SetCurrent(item);
      return true;
    case kEventMouseDown:
      fFirstRelease = false;
      if (!inside) Cancel();
      return true;
    case kEventMouseUp: {
      const bool first = fFirstRelease;
      fFirstRelease = false;
      if (item >= 0) Choose(item);
      else if (!inside && !first) Cancel();
      return true;
    }
    case kEventMouseWheel:
      if (inside) ScrollTo(fFirst + sLONG(mouse->GetWheelDeltaY()) * 3);
      return true;
    default:
      return true;
  }
}

}  // namespace nexa
