#include "platform/fenestra/VMenuTracker.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VView.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {

namespace {

// The trackings under way, the latest last. Those of different processes may end in any order.
std::vector<VMenuTracker*> gTrackers;
constexpr GReal kBorder = 1;
constexpr GReal kMarkWidth = 22;   // the check mark's column
constexpr GReal kArrowWidth = 18;  // the sub-menu arrow's column
constexpr GReal kIconSide = 16;    // an item's picture before its title

VFont* RetainMenuFont() { return VFont::RetainFont(VString("Arial"), 0, 12); }

std::string ShortcutText(const VMenuItem& item) {
  if (!item.GetShortcutKey()) return std::string();
  std::string text;
  if (item.GetShortcutModifiers() & kWSModControl) text += "Ctrl+";
  if (item.GetShortcutModifiers() & kWSModAlt) text += "Alt+";
  if (item.GetShortcutModifiers() & kWSModShift) text += "Shift+";
  if (item.GetShortcutModifiers() & kWSModMeta) text += "Meta+";
  return text + KeyNameFromCode(item.GetShortcutKey());
}

}  // namespace

// The items of one level, in its pop-up window.
class VMenuItemsView;

struct VMenuTracker::Level {
  VRefPtr<VMenu> menu;
  VWindow window;
  VRefPtr<VMenuItemsView> view;
  std::vector<VRect> rects;  // by item; empty for those that do not show
  sLONG highlighted = -1;
};

class VMenuItemsView : public VUserFrame {
 public:
  VMenuItemsView(const VRect& bounds, VMenuTracker::Level* level) : VUserFrame(bounds), fLevel(level) {
    SetAcceptsFocus(false);
  }
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    const GReal w = GetBounds().GetWidth(), h = GetBounds().GetHeight();
    gc->SetFillColor(VColor(150, 150, 150));
    gc->FillRect(VRect(0, 0, w, h));
    gc->SetFillColor(VColor(250, 250, 250));
    gc->FillRect(VRect(kBorder, kBorder, w - 2 * kBorder, h - 2 * kBorder));
    VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(RetainMenuFont());
    gc->SetFont(font.Get());
    for (sLONG i = 0; i < fLevel->menu->CountItems(); ++i) {
      const VRect& r = fLevel->rects[size_t(i)];
      if (r.IsEmpty()) continue;
      const VMenuItem* item = fLevel->menu->GetItem(i);
      if (IMenuItemOwnerDraw* drawer = item->GetOwnerDraw()) {
        drawer->Draw(gc, r, i == fLevel->highlighted && item->IsSelectable());
        continue;
      }
      if (item->IsSeparator()) {
        gc->SetFillColor(VColor(210, 210, 210));
        gc->FillRect(VRect(r.GetX() + 4, r.GetY() + r.GetHeight() / 2, r.GetWidth() - 8, 1));
        continue;
      }
      const bool lit = i == fLevel->highlighted && item->IsSelectable();
      if (lit) {
        gc->SetFillColor(VColor(51, 120, 214));
        gc->FillRect(r);
      }
      gc->SetTextColor(lit ? VColor(255, 255, 255) : item->IsSelectable() ? VColor(0, 0, 0) : VColor(150, 150, 150));
      if (item->IsChecked())
        gc->DrawTextBox(VString("\xE2\x9C\x93"), AL_CENTER, AL_CENTER, VRect(r.GetX(), r.GetY(), kMarkWidth, r.GetHeight()));
      VRect text(r.GetX() + kMarkWidth, r.GetY(), r.GetWidth() - kMarkWidth - kArrowWidth, r.GetHeight());
      if (const VPicture* icon = item->GetIcon()) {
        const GReal side = std::min<GReal>(kIconSide, r.GetHeight() - 2);
        gc->DrawPicture(*icon, VRect(text.GetX(), r.GetY() + (r.GetHeight() - side) / 2, side, side));
        text.SetLeft(text.GetLeft() + kIconSide + 4);
      }
      if (item->GetFont()) gc->SetFont(item->GetFont());
      gc->DrawTextBox(item->GetTitle(), AL_LEFT, AL_CENTER, text);
      if (item->GetFont()) gc->SetFont(font.Get());
      const std::string shortcut = ShortcutText(*item);
      if (!shortcut.empty()) gc->DrawTextBox(VString(shortcut.c_str()), AL_RIGHT, AL_CENTER, text);
      if (item->GetSubMenu())
        gc->DrawTextBox(VString("\xE2\x96\xB8"), AL_CENTER, AL_CENTER,
                        VRect(r.GetRight() - kArrowWidth, r.GetY(), kArrowWidth, r.GetHeight()));
    }
  }

 private:
  VMenuTracker::Level* fLevel;
};

VMenuTracker::VMenuTracker(VMenu* menu, WindowID owner, bool mouseHeld)
    : fMenu(menu), fOwner(owner), fFirstRelease(mouseHeld) {}

VMenuTracker::~VMenuTracker() { CloseLevelsFrom(0); }

VMenuTracker* VMenuTracker::GetCurrent() { return gTrackers.empty() ? nullptr : gTrackers.back(); }

void VMenuTracker::Cancel() {
  fDone = true;
  // Its loop may be parked while another process runs.
  VApplication::WakeModalLoops();
}

VMenu* VMenuTracker::GetMenu(sLONG level) const {
  return level >= 0 && level < CountLevels() ? fLevels[size_t(level)]->menu.Get() : nullptr;
}

VWindow VMenuTracker::GetWindow(sLONG level) const {
  return level >= 0 && level < CountLevels() ? fLevels[size_t(level)]->window : VWindow();
}

sLONG VMenuTracker::GetHighlighted(sLONG level) const {
  return level >= 0 && level < CountLevels() ? fLevels[size_t(level)]->highlighted : -1;
}

VRect VMenuTracker::GetItemBounds(sLONG level, sLONG index) const {
  if (level < 0 || level >= CountLevels()) return VRect();
  const Level& l = *fLevels[size_t(level)];
  return index >= 0 && index < sLONG(l.rects.size()) ? l.rects[size_t(index)] : VRect();
}

VRefPtr<VMenuItem> VMenuTracker::Run(const VPoint& global) {
  IWindowServer* server = GetWindowServer();
  if (!server || !fMenu) return VRefPtr<VMenuItem>();
  gTrackers.push_back(this);
  // Taken out however the tracking ends.
  struct Listed {
    VMenuTracker* tracker;
    ~Listed() {
      if (auto it = std::find(gTrackers.begin(), gTrackers.end(), tracker); it != gTrackers.end()) gTrackers.erase(it);
    }
  } listed{this};
  OpenLevel(fMenu.Get(), global, -1);
  if (!fLevels.empty()) {
    if (fInitialHighlight >= 0) {
      fLevels.front()->highlighted = fInitialHighlight - 1;
      MoveHighlight(1);
    }
    server->CaptureMouse(fLevels.front()->window.GetNativeWindow());
    VApplication::RunModalLoop(
        [this] {
          if (!fDone && GetWindowServer()) TellOwnerDrawnItems();
          return fDone || !GetWindowServer();
        },
        this);
  }
  CloseLevelsFrom(0);
  if (GetWindowServer() == server) server->ReleaseMouse();
  // A press that opened the menu ended in it: nothing in the owner tracks it any more.
  if (VWindow owner = VWindow::FindByNativeWindow(fOwner); !owner.IsNull()) owner.SetTrackingFrame(nullptr);
  return fChosen;
}

void VMenuTracker::OpenLevel(VMenu* menu, const VPoint& global, GReal avoidLeft) {
  // The owners enable and check their items first.
  std::vector<IMenuDelegate*> told;
  for (sLONG i = 0; i < menu->CountItems(); ++i) {
    IMenuDelegate* d = menu->GetItem(i)->GetDelegate();
    if (d && std::find(told.begin(), told.end(), d) == told.end()) {
      told.push_back(d);
      d->DoMenuWillShow(menu);
    }
  }
  auto level = std::make_unique<Level>();
  level->menu = VRefPtr<VMenu>(menu);
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(RetainMenuFont());
  VFontMetrics metrics(font.Get());
  GReal width = 120, y = kBorder;
  for (sLONG i = 0; i < menu->CountItems(); ++i) {
    const VMenuItem* item = menu->GetItem(i);
    if (item->IsHidden()) continue;
    if (IMenuItemOwnerDraw* drawer = item->GetOwnerDraw()) {
      GReal w = 0, h = 0;
      drawer->Measure(w, h);
      width = std::max(width, std::ceil(w));
    } else if (!item->IsSeparator()) {
      GReal w = kMarkWidth + kArrowWidth + 8 + (item->GetIcon() ? kIconSide + 4 : 0);
      w += item->GetFont() ? VFontMetrics(item->GetFont()).GetTextWidth(item->GetTitle()) : metrics.GetTextWidth(item->GetTitle());
      const std::string shortcut = ShortcutText(*item);
      if (!shortcut.empty()) w += metrics.GetTextWidth(VString(shortcut.c_str())) + 16;
      width = std::max(width, std::ceil(w));
    }
  }
  level->rects.resize(size_t(menu->CountItems()));
  for (sLONG i = 0; i < menu->CountItems(); ++i) {
    const VMenuItem* item = menu->GetItem(i);
    if (item->IsHidden()) continue;
    GReal h = item->IsSeparator() ? kSeparatorHeight : kItemHeight;
    if (IMenuItemOwnerDraw* drawer = item->GetOwnerDraw()) {
      GReal w = 0;
      drawer->Measure(w, h);
    }
    level->rects[size_t(i)] = VRect(kBorder, y, width, h);
    y += h;
  }
  const VRect size(0, 0, width + 2 * kBorder, std::max<GReal>(y + kBorder, kItemHeight));
  // Kept on the screen that holds the point; a sub-menu with no room at the right opens leftward.
  VRect bounds(global.GetX(), global.GetY(), size.GetWidth(), size.GetHeight());
  std::vector<VRect> screens;
  GetWindowServer()->GetScreenBounds(screens);
  for (const VRect& screen : screens) {
    if (!screen.HitTest(global)) continue;
    if (bounds.GetRight() > screen.GetRight())
      bounds.SetX(avoidLeft >= 0 ? avoidLeft - bounds.GetWidth() : screen.GetRight() - bounds.GetWidth());
    if (bounds.GetBottom() > screen.GetBottom()) bounds.SetY(screen.GetBottom() - bounds.GetHeight());
    bounds.SetPosTo(std::max(bounds.GetX(), screen.GetX()), std::max(bounds.GetY(), screen.GetY()));
    break;
  }
  level->window = VWindow::Create(EWindowKind::Popup, bounds, menu->GetTitle().IsEmpty() ? VString("menu") : menu->GetTitle(),
                                  VWindow::FindByNativeWindow(fOwner));
  if (level->window.IsNull()) return;
  level->view = VRefPtr<VMenuItemsView>::Adopt(new VMenuItemsView(size, level.get()));
  level->window.GetContentView()->AddChild(level->view.Get());
  level->window.Show();
  fLevels.push_back(std::move(level));
}

void VMenuTracker::TellOwnerDrawnItems() {
  const VPoint global = GetWindowServer()->GetPointerPosition();
  for (const auto& level : fLevels) {
    const VRect bounds = level->window.GetBounds();
    for (sLONG i = 0; i < sLONG(level->rects.size()); ++i) {
      IMenuItemOwnerDraw* drawer = level->menu->GetItem(i)->GetOwnerDraw();
      const VRect& r = level->rects[size_t(i)];
      if (!drawer || r.IsEmpty()) continue;
      const VPoint local(global.GetX() - bounds.GetX() - r.GetX(), global.GetY() - bounds.GetY() - r.GetY());
      const bool inside = local.GetX() >= 0 && local.GetY() >= 0 && local.GetX() < r.GetWidth() && local.GetY() < r.GetHeight();
      if (drawer->Idle(local, r, inside)) level->view->Invalidate();
    }
  }
}

void VMenuTracker::CloseLevelsFrom(sLONG level) {
  while (CountLevels() > std::max<sLONG>(level, 0)) {
    fLevels.back()->window.Close();
    fLevels.pop_back();
  }
  if (level > 0 && level <= CountLevels()) {
    // The item whose sub-menu closed stays lit.
    fLevels[size_t(level - 1)]->view->Invalidate();
  }
}

bool VMenuTracker::FindAt(const VPoint& global, sLONG& level, sLONG& index) const {
  // The innermost level first: sub-menus may cover their parents.
  for (sLONG l = CountLevels() - 1; l >= 0; --l) {
    const Level& lv = *fLevels[size_t(l)];
    const VRect bounds = lv.window.GetBounds();
    if (!bounds.HitTest(global)) continue;
    level = l;
    index = -1;
    const VPoint local(global.GetX() - bounds.GetX(), global.GetY() - bounds.GetY());
    for (sLONG i = 0; i < sLONG(lv.rects.size()); ++i)
      if (!lv.rects[size_t(i)].IsEmpty() && lv.rects[size_t(i)].HitTest(local)) index = i;
    return true;
  }
  return false;
}

void VMenuTracker::Highlight(sLONG level, sLONG index) {
  Level& lv = *fLevels[size_t(level)];
  if (lv.highlighted == index) return;
  lv.highlighted = index;
  lv.view->Invalidate();
}

void VMenuTracker::OpenSubMenu(sLONG level, bool highlightFirst) {
  Level& lv = *fLevels[size_t(level)];
  VMenuItem* item = lv.menu->GetItem(lv.highlighted);
  if (!item || !item->GetSubMenu() || !item->IsSelectable()) return;
  if (CountLevels() > level + 1 && fLevels[size_t(level + 1)]->menu.Get() == item->GetSubMenu()) return;
  CloseLevelsFrom(level + 1);
  const VRect bounds = lv.window.GetBounds();
  const VRect& r = lv.rects[size_t(lv.highlighted)];
  OpenLevel(item->GetSubMenu(), VPoint(bounds.GetRight() - 2, bounds.GetY() + r.GetY() - kBorder), bounds.GetX() + 2);
  if (highlightFirst && CountLevels() > level + 1) {
    fLevels.back()->highlighted = -1;
    MoveHighlight(1);
  }
}

void VMenuTracker::Choose(sLONG level, sLONG index) {
  VMenuItem* item = fLevels[size_t(level)]->menu->GetItem(index);
  if (!item || !item->IsSelectable()) return;
  if (item->GetSubMenu()) {
    Highlight(level, index);
    OpenSubMenu(level, true);
    return;
  }
  fChosen = VRefPtr<VMenuItem>(item);
  fDone = true;
}

void VMenuTracker::MoveHighlight(sLONG delta) {
  if (fLevels.empty()) return;
  const sLONG level = CountLevels() - 1;
  Level& lv = *fLevels.back();
  const sLONG n = lv.menu->CountItems();
  sLONG i = lv.highlighted;
  for (sLONG step = 0; step < n; ++step) {
    i = i < 0 ? (delta > 0 ? 0 : n - 1) : (i + delta + n) % n;
    if (lv.menu->GetItem(i)->IsSelectable()) {
      Highlight(level, i);
      return;
    }
  }
}

void VMenuTracker::JumpToLetter(const VString& text) {
  if (fLevels.empty() || text.IsEmpty()) return;
  const std::u32string typed = CodePointsFromUTF8(text.ToUTF8());
  if (typed.empty()) return;
  const wint_t want = std::towlower(wint_t(typed[0]));
  const sLONG level = CountLevels() - 1;
  Level& lv = *fLevels.back();
  const sLONG n = lv.menu->CountItems();
  for (sLONG step = 1; step <= n; ++step) {
    const sLONG i = ((lv.highlighted < 0 ? -1 : lv.highlighted) + step + n) % n;
    const VMenuItem* item = lv.menu->GetItem(i);
    const std::u32string title = CodePointsFromUTF8(item->GetTitle().ToUTF8());
    if (item->IsSelectable() && !title.empty() && std::towlower(wint_t(title[0])) == want) {
      Highlight(level, i);
      return;
    }
  }
}

bool VMenuTracker::DispatchEvent(VEvent* event) {
  if (auto* mouse = dynamic_cast<VMouseEvent*>(event)) return HandleMouse(mouse);
  if (auto* key = dynamic_cast<VKeyEvent*>(event)) return HandleKey(key);
  return false;
}

bool VMenuTracker::HandleMouse(VMouseEvent* event) {
  if (fDone) return true;
  const VPoint global = event->GetGlobalPosition();
  sLONG level = -1, index = -1;
  const bool inside = FindAt(global, level, index);
  switch (event->GetKind()) {
    case kEventMouseMoved:
      if (!inside) {
        if (fLeaveTest && fLeaveTest(global)) {
          fLeft = true;
          fDone = true;
        }
        break;
      }
      if (index < 0 || !fLevels[size_t(level)]->menu->GetItem(index)->IsSelectable()) {
        // Over a separator or a disabled item nothing is lit, and what it opened closes.
        Highlight(level, -1);
        CloseLevelsFrom(level + 1);
        break;
      }
      Highlight(level, index);
      if (fLevels[size_t(level)]->menu->GetItem(index)->GetSubMenu())
        OpenSubMenu(level, false);
      else
        CloseLevelsFrom(level + 1);
      break;
    case kEventMouseDown:
      fFirstRelease = false;
      if (!inside) fDone = true;  // a press elsewhere dismisses the menus
      break;
    case kEventMouseUp: {
      const bool first = fFirstRelease;
      fFirstRelease = false;
      if (inside && index >= 0) {
        const VMenuItem* item = fLevels[size_t(level)]->menu->GetItem(index);
        if (!item->GetSubMenu()) Choose(level, index);
      } else if (!inside && !first && fLeaveTest && fLeaveTest(global)) {
        fDone = true;  // released back over what opened it: closes, as a second click there does
      }
      break;
    }
    default:
      break;
  }
  return true;
}

bool VMenuTracker::HandleKey(VKeyEvent* event) {
  if (!event->IsKeyDown() || fDone) return true;
  const sLONG deepest = CountLevels() - 1;
  switch (event->GetKeyCode()) {
    case kKeyUp: MoveHighlight(-1); break;
    case kKeyDown: MoveHighlight(1); break;
    case kKeyRight: {
      const VMenuItem* item = deepest >= 0 ? fLevels.back()->menu->GetItem(fLevels.back()->highlighted) : nullptr;
      if (item && item->GetSubMenu() && item->IsSelectable()) {
        OpenSubMenu(deepest, true);
      } else if (fLeaveTest) {
        fSideways = 1;
        fDone = true;
      }
      break;
    }
    case kKeyLeft:
      if (deepest > 0) {
        CloseLevelsFrom(deepest);
      } else if (fLeaveTest) {
        fSideways = -1;
        fDone = true;
      }
      break;
    case kKeyReturn:
    case kKeyEnter:
    case kKeySpace:
      if (deepest >= 0 && fLevels.back()->highlighted >= 0) Choose(deepest, fLevels.back()->highlighted);
      break;
    case kKeyEscape:
      if (deepest > 0)
        CloseLevelsFrom(deepest);
      else
        fDone = true;
      break;
    default:
      JumpToLetter(event->GetText());
      break;
  }
  return true;
}

}  // namespace nexa
