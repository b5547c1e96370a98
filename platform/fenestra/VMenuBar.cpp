#include "platform/fenestra/VMenuBar.h"

#include <cmath>

#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

namespace {

constexpr GReal kTitlePadding = 10;

VMenuBar* FindBar(VFrame* frame) {
  if (auto* bar = dynamic_cast<VMenuBar*>(frame)) return bar;
  if (auto* view = dynamic_cast<VView*>(frame))
    for (sLONG i = 0; i < view->CountChildren(); ++i)
      if (VMenuBar* bar = FindBar(view->GetChild(i))) return bar;
  return nullptr;
}

}  // namespace

VMenuBar::VMenuBar(GReal width) : VUserFrame(VRect(0, 0, width, kHeight)) { SetAcceptsFocus(false); }
VMenuBar::~VMenuBar() = default;

VMenuBar* VMenuBar::FindInWindow(const VWindow& window) {
  VContentView* content = window.GetContentView();
  return content ? FindBar(content) : nullptr;
}

void VMenuBar::AppendMenu(VMenu* menu) {
  if (!menu) return;
  fMenus.push_back(VRefPtr<VMenu>(menu));
  fTitlesDirty = true;
  Invalidate();
}

void VMenuBar::RemoveAllMenus() {
  fMenus.clear();
  fTitlesDirty = true;
  Invalidate();
}

VMenu* VMenuBar::GetMenu(sLONG index) const {
  return index >= 0 && index < CountMenus() ? fMenus[size_t(index)].Get() : nullptr;
}

sLONG VMenuBar::FindMenuByTitle(const VString& title) const {
  for (sLONG i = 0; i < CountMenus(); ++i)
    if (fMenus[size_t(i)]->GetTitle().EqualToStringRaw(title)) return i;
  return -1;
}

void VMenuBar::LayoutTitles() const {
  if (!fTitlesDirty) return;
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("Arial"), 0, 12));
  VFontMetrics metrics(font.Get());
  fTitles.clear();
  GReal x = 4;
  for (const auto& menu : fMenus) {
    const GReal w = std::ceil(metrics.GetTextWidth(menu->GetTitle())) + 2 * kTitlePadding;
    fTitles.push_back(VRect(x, 0, w, kHeight));
    x += w;
  }
  fTitlesDirty = false;
}

VRect VMenuBar::GetTitleBounds(sLONG index) const {
  LayoutTitles();
  return index >= 0 && index < sLONG(fTitles.size()) ? fTitles[size_t(index)] : VRect();
}

void VMenuBar::DoDraw(VGraphicContext* gc, const VRect&) {
  LayoutTitles();
  const GReal w = GetBounds().GetWidth();
  gc->SetFillColor(VColor(240, 240, 240));
  gc->FillRect(VRect(0, 0, w, kHeight));
  gc->SetFillColor(VColor(200, 200, 200));
  gc->FillRect(VRect(0, kHeight - 1, w, 1));
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("Arial"), 0, 12));
  gc->SetFont(font.Get());
  for (sLONG i = 0; i < CountMenus(); ++i) {
    const VRect& r = fTitles[size_t(i)];
    if (i == fOpen) {
      gc->SetFillColor(VColor(51, 120, 214));
      gc->FillRect(VRect(r.GetX(), 0, r.GetWidth(), kHeight - 1));
    }
    gc->SetTextColor(i == fOpen ? VColor(255, 255, 255) : VColor(0, 0, 0));
    gc->DrawTextBox(fMenus[size_t(i)]->GetTitle(), AL_CENTER, AL_CENTER, r);
  }
}

bool VMenuBar::DoMouseDown(const VPoint& pos, VMouseEvent* event) {
  if (event->GetButton() != VMouseEvent::kMainButton) return false;
  LayoutTitles();
  for (sLONG i = 0; i < sLONG(fTitles.size()); ++i) {
    if (!fTitles[size_t(i)].HitTest(pos)) continue;
    OpenMenu(i, true);
    return true;
  }
  return false;
}

VRefPtr<VMenuItem> VMenuBar::OpenMenu(sLONG index, bool mouseHeld) {
  VRefPtr<VMenuItem> chosen;
  VRefPtr<VMenuBar> keep(this);
  VWindow window = GetWindow();
  if (window.IsNull()) return chosen;
  while (index >= 0 && index < CountMenus() && !chosen) {
    fOpen = index;
    InvalidateRect(GetTitleBounds(index));
    Update();
    // Below the title, in global coordinates.
    VPoint corner(GetTitleBounds(index).GetX(), kHeight);
    FrameToHwnd(corner);
    window.LocalToGlobal(corner);
    VMenuTracker tracker(fMenus[size_t(index)].Get(), window.GetNativeWindow(), mouseHeld);
    sLONG over = -1;
    tracker.SetLeaveTest([this, &window, &over, index](const VPoint& global) {
      VPoint local = global;
      window.GlobalToLocal(local);
      HwndToFrame(local);
      for (sLONG i = 0; i < sLONG(fTitles.size()); ++i)
        if (fTitles[size_t(i)].HitTest(local)) {
          over = i;
          return i != index;
        }
      over = -1;
      return false;
    });
    if (!mouseHeld) tracker.SetInitialHighlight(0);  // opened by a key
    chosen = tracker.Run(corner);
    InvalidateRect(GetTitleBounds(index));
    if (chosen) break;
    if (tracker.EndedByLeaveTest() && over >= 0) {
      index = over;  // the mouse went to another title: its menu opens, the press still held
      continue;
    }
    if (tracker.GetSidewaysKey() != 0 && CountMenus() > 0) {
      index = (index + tracker.GetSidewaysKey() + CountMenus()) % CountMenus();
      mouseHeld = false;
      continue;
    }
    break;
  }
  fOpen = -1;
  Invalidate();
  // The press that opened the menu was ended inside it: nothing tracks it any more.
  if (window.GetTrackingFrame() == this) window.SetTrackingFrame(nullptr);
  if (chosen) Deliver(chosen.Get());
  return chosen;
}

void VMenuBar::Deliver(VMenuItem* item) {
  if (IMenuDelegate* delegate = item->GetDelegate() ? item->GetDelegate() : fDelegate) delegate->DoMenuItemChosen(item);
}

bool VMenuBar::DoShortcut(VKeyEvent* event) {
  if (!event->IsKeyDown() || !(event->GetModifiers() & (kWSModControl | kWSModMeta))) return false;
  for (const auto& menu : fMenus) {
    if (VMenuItem* item = menu->FindItemByShortcut(event->GetKeyCode(), event->GetModifiers())) {
      VRefPtr<VMenuItem> keep(item);
      Deliver(item);
      return true;
    }
  }
  return false;
}

}  // namespace nexa
