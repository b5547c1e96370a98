#include "plugins/legacysampler/SamplerAreaWindow.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/vuzorere/Events.h"
#include "platform/vuzorere/Windows.h"
#include "platform/win32/Menus.h"
#include "platform/win32/gdi/Gdi.h"

namespace legacysampler {

using oldbox::sLONG;
using oldbox::uLONG;

namespace {

// The area's own limit: larger areas are drawn in part.
constexpr int32_t kMostSide = 8192;

// The windows of the pages of every area: none is ever over another's.
std::set<const vuzorere::WindowRecord*>& PageWindows() {
  static std::set<const vuzorere::WindowRecord*> windows;
  return windows;
}

// The strip a window server frames a window with a close box by, above its content.
constexpr sLONG kTitleHeight = 14;

constexpr uint16_t kPassedModifiers = vuzorere::shiftKey | vuzorere::cmdKey | vuzorere::optionKey | vuzorere::controlKey;

// The toolbox's key of a character the host gives (arrows 28 to 31, Enter 3, delete 127...):
// the code in bits 8-15, the character in 16-31 and its low byte, as the window server's are.
uintptr_t ToolboxKeyMessage(uint32_t character) {
  int16_t code = 0;
  switch (character) {
    case 28: code = 142; break;
    case 29: code = 143; break;
    case 30: code = 144; break;
    case 31: code = 145; break;
    case 8: code = 149; break;
    case 127: code = 150; break;
    case 3: code = 152; break;
    case 27: code = 153; break;
    case 9:
    case 13:
    case 32: code = int16_t(character); break;
    default: break;
  }
  const uint32_t shown = code >= 128 ? 0 : character;
  return uintptr_t(shown) << 16 | uintptr_t(uint8_t(code)) << 8 | (shown & 0xFF);
}

// What a window shows where none of its views is: the dialog colour, as a native window's own
// background is erased.
class BackgroundFrame final : public oldbox::VFrame {
 public:
  BackgroundFrame(oldbox::VView* parent, sLONG width, sLONG height) : VFrame(parent, 0, 0, width, height) {}
  void Draw(oldbox::VPainter& painter) override {
    painter.SetFillRGB3(240, 240, 240);
    painter.FillRect(0, 0, fWidth, fHeight);
  }
  // Clicks go through to the views above, never to it.
  oldbox::VFrame* FindFrameAt(sLONG, sLONG) override { return nullptr; }
};

}  // namespace

// The mouse as the host's passes report it, in the area's pixels (the window's screen is the
// area), installed for the length of one of the area's events: only then does the host answer.
class SamplerAreaWindow::AreaTracker final : public oldbox::VMouseTracker {
 public:
  explicit AreaTracker(SamplerAreaWindow& owner) : fOwner(owner) {}
  ~AreaTracker() override { End(); }
  AreaTracker(const AreaTracker&) = delete;
  AreaTracker& operator=(const AreaTracker&) = delete;

  // The event's place and modifiers; a press asks the host where things stand (no turn), for
  // the clock.
  void Begin(const QzAreaEventBlock& block, bool press) {
    const QzAreaEvent& e = *block.event;
    fTop = block.rect ? block.rect[0] : 0;
    fLeft = block.rect ? block.rect[1] : 0;
    // A key has no place: the mouse stays where it was seen last.
    if (e.what != QZ_AREA_KEY && e.what != 5) {
      fX = e.whereH - fLeft;
      fY = e.whereV - fTop;
    }
    fModifiers = e.modifiers;
    if (e.what == QZ_AREA_IDLE || e.what == QZ_AREA_MOUSE_OVER) fTicks = fHostTicks = e.when;
    fInEvent = true;
    fDown = press;
    Install(this);
    fOwner.ShowMenusHere(true);
    if (!press) return;
    Ask(-1);
    fTicks = fHostTicks;
  }
  void End() {
    if (!fInEvent) return;
    fInEvent = false;
    fDown = false;
    Install(nullptr);
    fOwner.ShowMenusHere(false);
  }
  uint16_t Modifiers() const { return fModifiers; }
  bool InEvent() const { return fInEvent; }
  void Where(sLONG& x, sLONG& y) const { x = fX, y = fY; }

  bool IsButtonDown() override { return fDown; }
  void GetMouse(sLONG& x, sLONG& y) override { x = fX, y = fY; }
  bool IsShiftDown() override { return fModifiers & QZ_AREA_MOD_SHIFT; }
  bool IsControlDown() override { return fModifiers & QZ_AREA_MOD_CONTROL; }
  bool IsAltDown() override { return fModifiers & QZ_AREA_MOD_OPTION; }
  uLONG GetTicks() override { return fTicks; }
  // A pass ends once something changed: the mouse, the button, the modifiers or the clock, and
  // the clock the loop reads moves on one tick a pass at most, so that what a loop does per pass
  // (an auto-repeat's reports) comes once a tick of the program's clock, however slow the passes
  // (event scripts move that clock by exactly their waits while they hold the button).
  void Pass() override {
    if (!fInEvent) {
      fDown = false;
      return;
    }
    // With the button up (a list left open by a click), the pass waits a moment for the next
    // press; a key that comes meanwhile goes to the window. Once the host answers no more (its
    // window or process went), a press far outside everything ends what waits for one.
    if (!fDown) {
      if (!Ask(1, QZ_TRACK_WAIT_PRESS | 1 << QZ_TRACK_KEY_DOWN)) {
        fX = fY = INT16_MIN;
        fDown = true;
      }
      if (int32_t(fHostTicks - fTicks) > 0) fTicks = fHostTicks;
      return;
    }
    if (Behind()) {
      ++fTicks;
      return;
    }
    const sLONG x = fX, y = fY;
    const uint16_t modifiers = fModifiers;
    do Ask(1);
    while (fInEvent && fDown && fX == x && fY == y && fModifiers == modifiers && !Behind());
    if (Behind()) ++fTicks;
  }

 private:
  // False when the host answered no pass.
  bool Ask(int32_t waitTicks, int32_t mask = 0) {
    QzTrackPass pass{};
    pass.area = fOwner.fReference;
    pass.eventMask = mask;
    const bool painted = waitTicks >= 0 && (fOwner.Paint() || fOwner.fOverlay);
    const std::vector<uint32_t>& pixels = fOwner.fOverlay ? *fOwner.fOverlay : fOwner.fPixels;
    const QzAreaOffscreen shown{const_cast<uint32_t*>(pixels.data()), fOwner.fWidth, fOwner.fWidth, fOwner.fHeight};
    pass.pixels = painted ? &shown : nullptr;
    pass.waitTicks = waitTicks;
    QzHostCallBlock block{};
    block.handle = &pass;
    // Services are asked with negative selectors.
    if (fOwner.fHost) fOwner.fHost(int16_t(-QZ_HOST_TRACK_PASS), &block);
    if (!fOwner.fHost || block.error != 0 || pass.ended) {
      // No pass: the press ends here, where it was.
      fDown = false;
      return false;
    }
    fX = pass.whereH - fLeft;
    fY = pass.whereV - fTop;
    fModifiers = pass.modifiers;
    fHostTicks = pass.ticks;
    fDown = pass.buttonDown != 0;
    if (pass.eventWhat == QZ_TRACK_MOUSE_DOWN) {
      fX = pass.eventH - fLeft;
      fY = pass.eventV - fTop;
    } else if (pass.eventWhat == QZ_TRACK_KEY_DOWN) {
      fOwner.Post(vuzorere::keyDown, ToolboxKeyMessage(uint32_t(pass.eventMessage)));
    }
    return true;
  }

  SamplerAreaWindow& fOwner;
  sLONG fTop = 0, fLeft = 0, fX = 0, fY = 0;
  bool Behind() const { return int32_t(fHostTicks - fTicks) > 0; }

  uint16_t fModifiers = 0;
  uLONG fTicks = 0, fHostTicks = 0;  // the loop's clock, and the host's
  bool fInEvent = false, fDown = false;
};

// The page's pop-up menus, drawn over it in the area: a frame of the menu's items (text,
// separators, and those the menu's owner measures and draws), the item under the mouse
// highlighted, the owner told of the mouse each round (a colour grid highlights its own cells).
// A press held from before the menu opened chooses at its release; a menu opened by a click
// chooses with the next click, and a press outside it closes it.
class SamplerAreaWindow::AreaMenuTracker final : public win32::IMenuTracker {
 public:
  explicit AreaMenuTracker(SamplerAreaWindow& owner) : fOwner(owner) {}

  win32::UINT Track(win32::HMENU menu, win32::UINT, int x, int y, win32::IMenuOwner* owner) override {
    AreaTracker& mouse = *fOwner.fTracker;
    std::vector<Item> items = Lay(menu, owner);
    if (items.empty() || fWidth <= 0 || fHeight <= 0) return 0;
    const sLONG left = std::clamp<sLONG>(x, 0, std::max<sLONG>(0, fOwner.fWidth - fWidth));
    const sLONG top = std::clamp<sLONG>(y, 0, std::max<sLONG>(0, fOwner.fHeight - fHeight));
    nexa::VRefPtr<nexa::VDrawSurface> popup =
        nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(fWidth, fHeight));
    win32::HDC dc = popup ? win32::CreateSurfaceDC(popup.Get()) : nullptr;
    if (!dc) return 0;
    {
      oldbox::VScreenPainter painter(dc);
      painter.SetFillRGB3(255, 255, 255);
      painter.FillRect(0, 0, fWidth, fHeight);
      painter.SetLineRGB3(128, 128, 128);
      painter.FrameRect(0, 0, fWidth, fHeight);
    }
    for (size_t i = 0; i < items.size(); ++i) DrawItem(items[i], dc, owner, false);
    std::vector<uint32_t> shown;
    fOwner.fOverlay = &shown;
    const bool startedDown = mouse.IsButtonDown();
    bool pressed = false;
    int hot = -1;
    win32::UINT chosen = 0;
    for (;;) {
      sLONG mx = 0, my = 0;
      mouse.GetMouse(mx, my);
      const bool inside = mx >= left && mx < left + fWidth && my >= top && my < top + fHeight;
      int under = -1;
      for (size_t i = 0; inside && i < items.size(); ++i)
        if (my - top >= items[i].top && my - top < items[i].top + items[i].height && items[i].Choosable()) under = int(i);
      // One item alone draws itself whole (a grid): the owner highlights within it.
      if (under != hot && items.size() > 1) {
        if (hot >= 0) DrawItem(items[size_t(hot)], dc, owner, false);
        if (under >= 0) DrawItem(items[size_t(under)], dc, owner, true);
      }
      hot = under;
      if (owner) owner->EnterIdle(menu, dc, fWidth, fHeight, mx - left, my - top, inside);
      fOwner.Paint();
      shown = fOwner.fPixels;
      CopyInto(shown, *popup, left, top);
      const bool down = mouse.IsButtonDown();
      if (!down && (startedDown || pressed)) {
        chosen = hot >= 0 ? items[size_t(hot)].id : 0;
        break;
      }
      if (down && !startedDown && !pressed) {
        pressed = true;
        if (!inside) break;
      }
      mouse.Pass();
      if (!mouse.InEvent()) break;
    }
    win32::DeleteDC(dc);
    fOwner.fOverlay = nullptr;
    // What the menu covered is drawn again.
    if (fOwner.fWindow) vuzorere::InvalidateNative(static_cast<vuzorere::NativeWindow*>(fOwner.fWindow->GetNativeWindow()), nullptr);
    return chosen;
  }

 private:
  struct Item {
    win32::UINT id = 0, type = 0, state = 0;
    uintptr_t data = 0;
    std::string text;
    sLONG top = 0, height = 0;
    bool Choosable() const { return !(type & win32::MFT_SEPARATOR) && (state & win32::MFS_GRAYED) != win32::MFS_GRAYED; }
  };

  std::vector<Item> Lay(win32::HMENU menu, win32::IMenuOwner* owner) {
    std::vector<Item> items;
    const int check = win32::GetSystemMetrics(win32::SM_CXMENUCHECK), row = win32::GetSystemMetrics(win32::SM_CYMENU);
    fWidth = 60;
    sLONG y = 1;
    for (int i = 0; i < win32::GetMenuItemCount(menu); ++i) {
      win32::MENUITEMINFOA info;
      info.fMask = win32::MIIM_TYPE | win32::MIIM_ID | win32::MIIM_STATE | win32::MIIM_DATA;
      if (!win32::GetMenuItemInfoA(menu, win32::UINT(i), true, &info)) continue;
      Item item;
      item.id = info.wID, item.type = info.fType, item.state = info.fState, item.data = info.dwItemData;
      if (info.dwTypeData) item.text = info.dwTypeData;
      if ((info.fType & win32::MFT_OWNERDRAW) && owner) {
        int w = 0, h = 0;
        owner->MeasureItem(info.dwItemData, w, h);
        item.height = h;
        fWidth = std::max<sLONG>(fWidth, w + check + 2);
      } else if (info.fType & win32::MFT_SEPARATOR) {
        item.height = 8;
      } else {
        item.height = row;
        fWidth = std::max<sLONG>(fWidth, sLONG(item.text.size()) * 7 + check + 18);
      }
      item.top = y;
      y += item.height;
      items.push_back(item);
    }
    fHeight = y + 1;
    return items;
  }

  void DrawItem(const Item& item, win32::HDC dc, win32::IMenuOwner* owner, bool selected) {
    if ((item.type & win32::MFT_OWNERDRAW) && owner) {
      owner->DrawItem(item.data, dc, 1, item.top, fWidth - 1, item.top + item.height, selected);
      return;
    }
    oldbox::VScreenPainter painter(dc);
    if (item.type & win32::MFT_SEPARATOR) {
      painter.SetLineRGB3(200, 200, 200);
      painter.DrawLine(4, item.top + 4, fWidth - 5, item.top + 4);
      return;
    }
    if (selected) painter.SetFillRGB3(0, 120, 215);
    else painter.SetFillRGB3(255, 255, 255);
    painter.FillRect(1, item.top, fWidth - 2, item.height);
    oldbox::VStr<255> text;
    text.SetCString(item.text.c_str(), oldbox::kCharSetMac);
    oldbox::VStr<31> font;
    font.SetCString("DejaVu Sans", oldbox::kCharSetMac);
    painter.SetFontName(font);
    painter.SetFontSize(11, false);
    painter.SetTextRGB(selected ? win32::RGB(255, 255, 255) : win32::RGB(0, 0, 0));
    painter.DrawStringInRect(text, 0, 1, win32::GetSystemMetrics(win32::SM_CXMENUCHECK) + 2, item.top, fWidth, item.height, true);
  }

  void CopyInto(std::vector<uint32_t>& to, const nexa::VDrawSurface& from, sLONG left, sLONG top) const {
    const uint8_t* pixels = from.GetPixels();
    const sLONG stride = from.GetStride();
    for (sLONG y = 0; y < fHeight && top + y < fOwner.fHeight; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
      for (sLONG x = 0; x < fWidth && left + x < fOwner.fWidth; ++x)
        to[size_t(top + y) * size_t(fOwner.fWidth) + size_t(left + x)] = row[x] & 0x00FFFFFFu;
    }
  }

  SamplerAreaWindow& fOwner;
  sLONG fWidth = 0, fHeight = 0;
};

void SamplerAreaWindow::ShowMenusHere(bool on) {
  if (on) {
    fMenusBefore = win32::GetMenuTracker();
    win32::SetMenuTracker(fMenuTracker.get());
  } else {
    win32::SetMenuTracker(fMenusBefore);
    fMenusBefore = nullptr;
  }
}

SamplerAreaWindow::SamplerAreaWindow(QzHostCallbackProc host, int32_t reference)
    : fHost(host),
      fReference(reference),
      fTracker(std::make_unique<AreaTracker>(*this)),
      fMenuTracker(std::make_unique<AreaMenuTracker>(*this)) {}

SamplerAreaWindow::~SamplerAreaWindow() { DisposeWindow(); }

void SamplerAreaWindow::DisposeWindow() {
  if (fWindow) PageWindows().erase(fWindow->GetToolboxWindow());
  delete fWindow;
  fWindow = nullptr;
  fShownAbove.clear();
  fPressedOn = fClosing = nullptr;
}

void SamplerAreaWindow::Draw(const QzAreaEventBlock&, const QzAreaOffscreen& offscreen) {
  const int32_t width = std::min(offscreen.width, kMostSide), height = std::min(offscreen.height, kMostSide);
  if (!offscreen.pixels || width <= 0 || height <= 0 || offscreen.rowPixels < width) return;
  if (!fWindow || width != fWidth || height != fHeight) {
    // A new size makes the page again: the sampler's areas keep theirs as the form has it.
    DisposeWindow();
    fWidth = width;
    fHeight = height;
    fPixels.assign(size_t(width) * size_t(height), 0x00FFFFFFu);
    oldbox::VWindowHandler* handler = Handler();
    fWindow = handler ? new oldbox::VWindow(handler, 5, false, false, false)
                      : new oldbox::VWindow(static_cast<oldbox::VFrame*>(nullptr), 5, false, false, false);
    PageWindows().insert(fWindow->GetToolboxWindow());
    // The page's pop-ups open within the area, its screen.
    oldbox::VSystem::SetScreenWithoutServer(width, height);
    fWindow->SetPosition(0, 0, 0);
    fWindow->SetSize(width, height, 0);
    new BackgroundFrame(fWindow, width, height);
    Build(*fWindow, width, height);
    fWindow->SetVisible(true);
    fWindow->TakeFocus();
  }
  Paint();
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(offscreen.pixels + size_t(y) * size_t(offscreen.rowPixels), fPixels.data() + size_t(y) * size_t(width),
                size_t(width) * sizeof(uint32_t));
}

namespace {

// The toolbox window drawn on a white surface of its size; null when it cannot be.
nexa::VDrawSurface* PaintedWindow(vuzorere::WindowRecord* record, sLONG width, sLONG height) {
  nexa::VDrawSurface* surface = nexa::VDrawSurface::Create(width, height);
  if (!surface) return nullptr;
  uint8_t* out = surface->GetPixelsForWrite();
  const sLONG stride = surface->GetStride();
  for (sLONG y = 0; y < height; ++y) std::memset(out + size_t(y) * size_t(stride), 0xFF, size_t(width) * 4);
  surface->MarkDirty();
  if (win32::HDC dc = win32::CreateSurfaceDC(surface)) {
    oldbox::VWindow::PaintToolboxWindow(record, dc, nullptr);
    win32::DeleteDC(dc);
  }
  vuzorere::ValidateNative(&record->native, nullptr);
  return surface;
}

}  // namespace

std::vector<SamplerAreaWindow::Shown> SamplerAreaWindow::ShownAbove() const {
  // The layer's list runs front to back; the windows over the page's are those before it.
  std::vector<Shown> above;
  vuzorere::WindowRecord* own = fWindow->GetToolboxWindow();
  for (vuzorere::WindowRecord* w = vuzorere::FrontWindow(); w && w != own; w = w->nextWindow)
    if (w->visible && !PageWindows().count(w) && oldbox::VWindow::FindWindow(&w->native))
      above.push_back({w, w->native.x, w->native.y, w->native.width, w->native.height, w->goAwayFlag});
  return above;
}

namespace {

bool InTitle(sLONG x, sLONG y, sLONG left, sLONG top, sLONG width) {
  return x >= left && x < left + width && y >= top - kTitleHeight && y < top;
}

// The close box: a square at the title strip's right end.
bool InCloseBox(sLONG x, sLONG y, sLONG left, sLONG top, sLONG width) {
  return x >= left + width - kTitleHeight && x < left + width && y >= top - kTitleHeight && y < top;
}

}  // namespace

const SamplerAreaWindow::Shown* SamplerAreaWindow::ShownAt(sLONG x, sLONG y) const {
  for (const Shown& s : fShownAbove) {
    if (!IsShownAbove(s.record)) continue;
    if (x >= s.x && x < s.x + s.width && y >= s.y && y < s.y + s.height) return &s;
    if (s.closeBox && InTitle(x, y, s.x, s.y, s.width)) return &s;
  }
  return nullptr;
}

bool SamplerAreaWindow::IsShownAbove(const vuzorere::WindowRecord* record) const {
  if (!record || !fWindow) return false;
  for (const Shown& s : ShownAbove())
    if (s.record == record) return true;
  return false;
}

void SamplerAreaWindow::PaintTitle(const Shown& shown) {
  if (shown.width <= 0 || shown.width > kMostSide) return;
  nexa::VRefPtr<nexa::VDrawSurface> strip =
      nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(shown.width, kTitleHeight));
  win32::HDC dc = strip ? win32::CreateSurfaceDC(strip.Get()) : nullptr;
  if (!dc) return;
  {
    oldbox::VScreenPainter painter(dc);
    painter.SetFillRGB3(200, 200, 200);
    painter.FillRect(0, 0, shown.width, kTitleHeight);
    painter.SetLineRGB3(128, 128, 128);
    painter.FrameRect(0, 0, shown.width, kTitleHeight + 1);
    oldbox::VStr<255> title;
    std::string text;
    for (char16_t c : shown.record->native.text) text.push_back(c < 128 ? char(c) : '?');
    title.SetCString(text.c_str(), oldbox::kCharSetMac);
    oldbox::VStr<31> font;
    font.SetCString("DejaVu Sans", oldbox::kCharSetMac);
    painter.SetFontName(font);
    painter.SetFontSize(9, false);
    painter.SetTextRGB(win32::RGB(0, 0, 0));
    painter.DrawStringInRect(title, 0, 1, 3, 0, shown.width - kTitleHeight - 3, kTitleHeight, true);
    // The close box: a cross in a square.
    const sLONG box = shown.width - kTitleHeight + 2, side = kTitleHeight - 4;
    painter.SetLineRGB3(64, 64, 64);
    painter.FrameRect(box, 2, side, side);
    painter.DrawLine(box + 2, 4, box + side - 3, side - 1);
    painter.DrawLine(box + side - 3, 4, box + 2, side - 1);
  }
  win32::DeleteDC(dc);
  CopyPixels(*strip, shown.x, shown.y - kTitleHeight);
}

bool SamplerAreaWindow::Paint() {
  if (!fWindow) return false;
  auto* native = static_cast<vuzorere::NativeWindow*>(fWindow->GetNativeWindow());
  if (!native) return false;
  // The pop-ups the page opens (a drop-down's list) are toolbox windows of their own over it, at
  // their places on the area's screen.
  const std::vector<Shown> above = ShownAbove();
  bool changed = !native->update.IsEmpty() || above != fShownAbove;
  for (const Shown& s : above) changed = changed || !s.record->native.update.IsEmpty();
  if (!changed) return false;
  fShownAbove = above;
  nexa::VRefPtr<nexa::VDrawSurface> surface =
      nexa::VRefPtr<nexa::VDrawSurface>::Adopt(PaintedWindow(fWindow->GetToolboxWindow(), fWidth, fHeight));
  if (!surface) return false;
  CopyPixels(*surface, 0, 0);
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    if (it->width <= 0 || it->height <= 0 || it->width > kMostSide || it->height > kMostSide) continue;
    nexa::VRefPtr<nexa::VDrawSurface> popup =
        nexa::VRefPtr<nexa::VDrawSurface>::Adopt(PaintedWindow(it->record, it->width, it->height));
    if (popup) CopyPixels(*popup, it->x, it->y);
    if (it->closeBox) PaintTitle(*it);
  }
  return true;
}

void SamplerAreaWindow::CopyPixels(const nexa::VDrawSurface& from, sLONG left, sLONG top) {
  const uint8_t* pixels = from.GetPixels();
  const sLONG stride = from.GetStride(), width = from.GetPixelWidth(), height = from.GetPixelHeight();
  for (sLONG y = std::max<sLONG>(0, -top); y < height && top + y < fHeight; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
    uint32_t* to = fPixels.data() + size_t(top + y) * size_t(fWidth);
    for (sLONG x = std::max<sLONG>(0, -left); x < width && left + x < fWidth; ++x) to[left + x] = row[x] & 0x00FFFFFFu;
  }
}

void SamplerAreaWindow::Post(int16_t what, uintptr_t message, vuzorere::WindowRecord* window) {
  vuzorere::EventRecord e;
  e.what = what;
  e.message = message;
  e.when = fTracker->GetTicks();
  sLONG x = 0, y = 0;
  fTracker->Where(x, y);
  e.whereH = int16_t(std::clamp<sLONG>(x, INT16_MIN, INT16_MAX));
  e.whereV = int16_t(std::clamp<sLONG>(y, INT16_MIN, INT16_MAX));
  e.modifiers = uint16_t((fTracker->Modifiers() & kPassedModifiers) | (fTracker->IsButtonDown() ? vuzorere::btnState : 0));
  e.window = window ? window : fWindow->GetToolboxWindow();
  vuzorere::PostEvent(e);
  oldbox::VWindow::ProcessPendingEvents(0);
}

void SamplerAreaWindow::MouseDown(const QzAreaEventBlock& block) {
  if (!Ready()) return;
  fTracker->Begin(block, true);
  sLONG x = 0, y = 0;
  fTracker->Where(x, y);
  const Shown* on = ShownAt(x, y);
  fPressedOn = fClosing = nullptr;
  if (on && !(x >= on->x && x < on->x + on->width && y >= on->y && y < on->y + on->height)) {
    // The title strip: its close box closes the window at a release inside it.
    if (InCloseBox(x, y, on->x, on->y, on->width)) fClosing = on->record;
  } else {
    fPressedOn = on ? on->record : nullptr;
    const bool twice = block.event->modifiers & QZ_AREA_MOD_DOUBLE_CLICK;
    Post(vuzorere::mouseDown, twice ? 2 : 1, fPressedOn);
  }
  fTracker->End();
}

void SamplerAreaWindow::MouseUp(const QzAreaEventBlock& block) {
  if (!Ready()) return;
  fTracker->Begin(block, false);
  vuzorere::WindowRecord* closing = fClosing;
  vuzorere::WindowRecord* pressedOn = IsShownAbove(fPressedOn) ? fPressedOn : nullptr;
  fClosing = fPressedOn = nullptr;
  if (closing) {
    sLONG x = 0, y = 0;
    fTracker->Where(x, y);
    const Shown* on = ShownAt(x, y);
    // The window's close request, as the toolbox's event loop sends it for a close box.
    if (on && on->record == closing && InCloseBox(x, y, on->x, on->y, on->width))
      if (oldbox::VWindow* window = oldbox::VWindow::FindWindow(&closing->native)) {
        window->Notify(window, oldbox::kMsgCloseRequest, nullptr);
        oldbox::VWindow::ProcessPendingEvents(0);
      }
  } else {
    Post(vuzorere::mouseUp, 1, pressedOn);
  }
  fTracker->End();
}

void SamplerAreaWindow::MouseOver(const QzAreaEventBlock& block) {
  if (!Ready()) return;
  fTracker->Begin(block, false);
  sLONG x = 0, y = 0;
  fTracker->Where(x, y);
  const Shown* on = ShownAt(x, y);
  Post(vuzorere::nullEvent, 0, on ? on->record : nullptr);
  fTracker->End();
}

void SamplerAreaWindow::Wheel(const QzAreaEventBlock& block) {
  if (!Ready()) return;
  fTracker->Begin(block, false);
  Post(vuzorere::wheelEvt, uintptr_t(intptr_t(block.event->message)));
  fTracker->End();
}

bool SamplerAreaWindow::Key(const QzAreaEventBlock& block) {
  if (!Ready()) return false;
  fTracker->Begin(block, false);
  Post(vuzorere::keyDown, ToolboxKeyMessage(uint32_t(block.event->message)));
  fTracker->End();
  return true;
}

}  // namespace legacysampler
