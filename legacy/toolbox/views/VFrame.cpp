#include "legacy/toolbox/views/VFrame.h"

#include <cstdlib>

#include "legacy/toolbox/dragdrop/VCursor.h"
#include "legacy/toolbox/dragdrop/VDragDropProperties.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VFocusMgr.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VView.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/vuzorere/Windows.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

namespace {

int16_t ClampToWord(sLONG v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

VFrame::VFrame(VView* parent, sLONG x, sLONG y, sLONG width, sLONG height)
    : fParent(parent), fX(x), fY(y), fWidth(width), fHeight(height) {
  if (fParent) fParent->AddChild(this);
  UpdateGlobalPosition(fParent && fParent->IsScrolled());
}

VFrame::VFrame(VView* parent) : fParent(parent) {
  if (fParent) {
    fWidth = fParent->GetWidth();
    fHeight = fParent->GetHeight();
    fParent->AddChild(this);
  }
  UpdateGlobalPosition(fParent && fParent->IsScrolled());
}

VFrame::~VFrame() {
  if (fParent) {
    Notify(this, kMsgFrameGoes, nullptr);
    EndComposition(true);
    fParent->RemoveChild(this);
  }
  VFocusMgr::ForgetEverywhere(this);
  delete fTitle;
}

// ---- Geometry

void VFrame::SetPosition(sLONG x, sLONG y, sLONG mode) {
  if (x == fX && y == fY) return;
  if (fParent) {
    if (mode != 0) Invalidate(1);
    fX = x;
    fY = y;
    UpdateGlobalPosition(fParent->IsScrolled());
    Invalidate(mode);
    if (fImeCaretX >= 0 && fFocused) PlaceComposition();
  } else {
    fX = x;
    fY = y;
    if (!IsWindow()) {
      fWindowX = x;
      fWindowY = y;
    }
  }
}

void VFrame::SetSize(sLONG width, sLONG height, sLONG mode) {
  if (width == fWidth && height == fHeight) return;
  if (IsVisible() && mode != 0) Invalidate(1);
  fWidth = width;
  fHeight = height;
  if (IsVisible()) Invalidate(mode);
}

void VFrame::UpdateGlobalPosition(bool parentIsScrolled) {
  if (!fParent) {
    if (IsWindow()) fWindowX = fWindowY = 0;
    else fWindowX = fX, fWindowY = fY;
    return;
  }
  sLONG px = 0, py = 0;
  fParent->GetWindowPosition(px, py);
  if (parentIsScrolled) {
    sLONG ox = 0, oy = 0;
    fParent->GetScrollPosition(ox, oy);
    px -= ox;
    py -= oy;
  }
  fWindowX = sLONG(int64_t(px) + fX);
  fWindowY = sLONG(int64_t(py) + fY);
}

bool VFrame::ContainsLocal(sLONG x, sLONG y) const { return x >= 0 && x < fWidth && y >= 0 && y < fHeight; }

bool VFrame::ContainsInParent(sLONG x, sLONG y) const {
  return x >= fX && x < fX + fWidth && y >= fY && y < fY + fHeight;
}

void VFrame::GetScreenPosition(sLONG& x, sLONG& y) const {
  x = fWindowX;
  y = fWindowY;
  const VFrame* top = this;
  while (top->fParent) top = top->fParent;
  if (top->IsWindow()) {
    x += top->fX;
    y += top->fY;
  }
}

void VFrame::GetMousePosition(sLONG& x, sLONG& y) const {
  sLONG mx = 0, my = 0, sx = 0, sy = 0;
  VMouseTracker::Get().GetMouse(mx, my);
  GetScreenPosition(sx, sy);
  auto* self = const_cast<VFrame*>(this);
  auto* native = static_cast<vuzorere::NativeWindow*>(self->GetNativeWindow());
  x = native && native->rightToLeft ? sx - mx : mx - sx;
  y = my - sy;
}

// ---- Drawing and invalidation

void VFrame::Draw(VPainter& painter) {
  if (fTransparent) return;
  painter.SetLineWidth(1);
  painter.SetLineColor(10);
  painter.SetFillColor(0);
  painter.PaintRect(0, 0, fWidth, fHeight);
}

void VFrame::Update(VPainter& painter) {
  if (!IsVisible() || !painter.IsFrameRectVisible(this, nullptr)) return;
  painter.SaveClip(false);
  painter.SetClipToFrame(this, nullptr, true);
  painter.SetLook(fLookKind);
  Draw(painter);
  painter.RestoreClip();
}

void VFrame::Invalidate(sLONG mode) {
  if (mode == 3) InvalidateLater(this);
  else VFrame::InvalidateRect(0, 0, fWidth, fHeight, mode);
}

void VFrame::InvalidateRect(sLONG x, sLONG y, sLONG width, sLONG height, sLONG mode) {
  void* native = GetNativeWindow();
  if (mode == 0 || !native) return;
  if (mode == 3) {
    InvalidateLaterRect(VRect(x, y, width, height));
    return;
  }
  if (mode == 2) {
    VRegion visible;
    GetVisibleRegion(visible);
    if (visible.IsEmpty()) return;
    VPainter* painter = GetPainter();
    if (!painter) {
      // A window shown by the window server's window draws what is invalid at once instead.
      const VRect inWindow(x + fWindowX, y + fWindowY, width, height);
      SetNativeAreaValid(native, &inWindow, false);
      vuzorere::UpdateNativeWindow(static_cast<vuzorere::NativeWindow*>(native));
      return;
    } else {
      painter->SaveClip(false);
      painter->SetClipRegionDevice(visible, false);
      if (fTransparent && fParent) {
        painter->PushOrigin(-fX, -fY);
        painter->BeginOffscreen(fParent);
        painter->SetClipToFrame(this, nullptr, true);
        fParent->Update(*painter);
        const VRect inParent(fX, fY, fWidth, fHeight);
        painter->EndOffscreenRect(&inParent, false);
        painter->PopOrigin();
      } else {
        if (IsScrolled()) {
          sLONG ox = 0, oy = 0;
          GetScrollPosition(ox, oy);
          painter->PushOrigin(ox, oy);
        }
        painter->BeginOffscreen(this);
        Update(*painter);
        painter->EndOffscreen(false);
        if (IsScrolled()) painter->PopOrigin();
      }
      painter->RestoreClip();
      win32::GdiFlush();
      ReleasePainter();
    }
  }
  const VRect inWindow(x + fWindowX, y + fWindowY, width, height);
  SetNativeAreaValid(native, &inWindow, mode == 2);
}

void VFrame::InvalidateLaterRect(const VRect& rect) {
  if (fParent) fParent->InvalidateLaterRect(rect);
}

void VFrame::InvalidateLater(VFrame* frame) {
  if (fParent) fParent->InvalidateLater(frame);
  else if (frame) frame->Invalidate(1);
}

void VFrame::GetVisibleRegion(VRegion& region) {
  if (!fParent) {
    region.Set(VRect(fWindowX, fWindowY, fWidth, fHeight));
    return;
  }
  fParent->GetVisibleRegion(region);
  if (region.IsEmpty()) return;
  region.Intersect(VRect(fWindowX, fWindowY, fWidth, fHeight));
  fParent->SubtractChildrenAbove(this, region);
}

VPainter* VFrame::GetPainter() {
  if (!fParent) return nullptr;
  VPainter* painter = fParent->GetPainter();
  if (!painter) return nullptr;
  if (fLookKind != -2) painter->SetLook(fLookKind);
  painter->PushOrigin(fX, fY);
  return painter;
}

void VFrame::ReleasePainter() {
  if (fParent) fParent->ReleasePainter();
}

void VFrame::SetNativeAreaValid(void* nativeWindow, const VShape* shape, bool valid) {
  if (fParent) {
    fParent->SetNativeAreaValid(nativeWindow, shape, valid);
    return;
  }
  auto* native = static_cast<vuzorere::NativeWindow*>(nativeWindow);
  vuzorere::QDRect r;
  if (shape)
    r = vuzorere::QDRect{ClampToWord(shape->GetTop()), ClampToWord(shape->GetLeft()), ClampToWord(shape->GetBottom()),
                         ClampToWord(shape->GetRight())};
  if (valid) vuzorere::ValidateNative(native, shape ? &r : nullptr);
  else vuzorere::InvalidateNative(native, shape ? &r : nullptr);
}

void VFrame::ScrollContents(sLONG dx, sLONG dy, VRegion& uncovered) {
  if (std::abs(dx) >= fWidth || std::abs(dy) >= fHeight) {
    uncovered.Set(VRect(0, 0, fWidth, fHeight));
    return;
  }
  // The pixels move inside the window's back surface; what they leave is the frame less its
  // moved copy.
  VRegion visible;
  GetVisibleRegion(visible);
  VWindow* window = GetWindowFrame();
  if (window && !visible.IsEmpty()) {
    if (VPainter* painter = window->GetPainter()) {
      if (win32::HDC dc = painter->GetDC()) {
        const sLONG sx = fWindowX + (dx < 0 ? -dx : 0), sy = fWindowY + (dy < 0 ? -dy : 0);
        win32::BitBlt(dc, sx + dx, sy + dy, fWidth - std::abs(dx), fHeight - std::abs(dy), dc, sx, sy,
                      win32::SRCCOPY);
      }
      window->ReleasePainter();
    }
  }
  uncovered.Set(VRect(0, 0, fWidth, fHeight));
  uncovered.Subtract(VRect(dx, dy, fWidth, fHeight));
}

sLONG VFrame::DrawLook(VPainter& painter, uLONG part, sLONG state, const VRect& rect, const VString* title,
                       VObject* extra) {
  return painter.DrawThemeFrame(part, state, rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(), title,
                                extra);
}

VLookHandler* VFrame::GetLookHandler() const {
  const VFrame* f = this;
  while (f && f->fLookKind == -2) f = f->fParent;
  return GetLookHandlerForKind(f ? f->fLookKind : 6);
}

// ---- Flags and title

void VFrame::SetVisible(bool flag) {
  if (flag == fShown) return;
  fShown = flag;
  SetHidden(!flag);
  Invalidate(1);
}

bool VFrame::IsActive() const {
  if (!fInheritActive) return fOwnActive;
  return fParent ? fParent->IsActive() : false;
}

void VFrame::SetTitle(const VString& title) {
  if (!fTitle) fTitle = new VStr<255>;
  fTitle->AssignValue(title);
  if (IsVisible()) Invalidate(1);
}

void VFrame::SetTitleCString(const char* text) {
  VStr<255> title;
  title.SetCString(text ? text : "", kCharSetMac);
  SetTitle(title);
}

VString* VFrame::GetTitle() { return fTitle; }

// ---- Mouse and keys

bool VFrame::MouseDown(VClic&) { return false; }
bool VFrame::MouseUp(VClic&) { return false; }
bool VFrame::ContextClick(VClic&) { return false; }
bool VFrame::ContextMouseUp(VClic&) { return false; }

void VFrame::MouseWheel(VClic& click) {
  if (fHeight < 6) return;
  Notify(this, kMsgLiveScrollBegins, nullptr);
  const sLONG d = -(sLONG(click.fWheel) * 48);
  Notify(this, click.fShift ? kMsgScrollHorizontally : kMsgScrollVertically, MessageData(d));
  Notify(this, kMsgLiveScrollEnds, nullptr);
}

bool VFrame::DispatchClick(VClic& click) {
  if (click.fButtonUp) return click.fContext ? ContextMouseUp(click) : MouseUp(click);
  return click.fContext ? ContextClick(click) : MouseDown(click);
}

void VFrame::DispatchWheel(VClic& click) { MouseWheel(click); }

void VFrame::DispatchStillDown(VClic& click) { MouseStillDown(click); }

void VFrame::MouseStillDown(VClic&) {}

void VFrame::MouseOver(VClic& click, bool entered) {
  if (entered) UpdateCursor(click);
  else MouseMove(click);
}

void VFrame::MouseMove(VClic& click) { UpdateCursor(click); }

void VFrame::UpdateCursor(VClic& click) {
  if (VCursor* cursor = VCursor::GetProcessCursor()) cursor->Set(GetCursorID(click), false);
}

sLONG VFrame::GetCursorID(VClic&) { return fCursorID; }

sLONG VFrame::KeyDown(VKeySwitch&) { return 1; }

sLONG VFrame::PassKey(VKeySwitch& key) {
  sLONG answer = KeyDown(key);
  if (answer == 1 && fNextKeyHandler && fNextKeyHandler != this) answer = fNextKeyHandler->PassKey(key);
  return answer;
}

VFrame* VFrame::FindFrameAt(sLONG x, sLONG y) {
  if (!IsVisible()) return nullptr;
  return ContainsLocal(x, y) ? this : nullptr;
}

VFrame* VFrame::FindClickTarget(sLONG, sLONG, bool clickableOnly) {
  if (!IsVisible() || (clickableOnly && !fClickable)) return nullptr;
  return this;
}

// ---- Focus

void VFrame::SetEnabled(bool flag) {
  if (flag == fEnabled) return;
  Notify(this, kMsgEnableFocus, MessageData(flag));
  fEnabled = flag;
}

bool VFrame::RequestFocus() {
  if (fFocused) return true;
  fFocused = Notify(this, kMsgRequestFocus, nullptr) != 0;
  return fFocused;
}

void VFrame::TakeFocus() {
  fFocused = true;
  Notify(this, kMsgTakeFocus, nullptr);
}

void VFrame::SetInputMethodFont(const VString&, sLONG, bool, bool, sLONG caretX, sLONG caretY) {
  fImeCaretX = caretX;
  fImeCaretY = caretY;
  PlaceComposition();
}

void VFrame::PlaceComposition() {
  if (fImeCaretX < 0 || fImeCaretY < 0) return;
  auto* native = static_cast<vuzorere::NativeWindow*>(GetNativeWindow());
  if (native) vuzorere::SetNativeCompositionSpot(native, fWindowX + fImeCaretX - 1, fWindowY + fImeCaretY);
}

void VFrame::EndComposition(bool keep) {
  if (fImeCaretX < 0) return;
  if (auto* native = static_cast<vuzorere::NativeWindow*>(GetNativeWindow())) vuzorere::EndNativeComposition(native, keep);
}

void VFrame::LoseFocus(VFrame* newFocus) {
  EndComposition(false);
  fFocused = false;
  Notify(this, kMsgLoseFocus, newFocus);
}

void VFrame::ListenToFocus(bool flag) { Notify(this, kMsgListenToFocus, MessageData(flag)); }

VFocusMgr* VFrame::GetFocusManager() {
  VFocusMgr* out = nullptr;
  return Notify(this, kMsgGetFocusManager, &out) ? out : nullptr;
}

void VFrame::MakeDefaultFocus() { Notify(this, kMsgMakeDefaultFocus, nullptr); }

VFrame* VFrame::GetDefaultFocus() {
  VFrame* out = nullptr;
  return Notify(this, kMsgGetDefaultFocus, &out) ? out : nullptr;
}

VFrame* VFrame::GetFocus() {
  VFrame* out = nullptr;
  return Notify(this, kMsgGetFocus, &out) ? out : nullptr;
}

// ---- The tree

intptr_t VFrame::Notify(VFrame* sender, sLONG message, void* data) {
  return fParent ? fParent->Notify(sender, message, data) : 0;
}

VCommand* VFrame::FindCommand(sLONG number) { return fParent ? fParent->FindCommand(number) : nullptr; }
VShortcut* VFrame::FindShortcut(sLONG number) { return fParent ? fParent->FindShortcut(number) : nullptr; }

VWindow* VFrame::GetWindowFrame() { return fParent ? fParent->GetWindowFrame() : nullptr; }

void* VFrame::GetPort() {
  VWindow* window = GetWindowFrame();
  return window ? window->GetPort() : nullptr;
}

void* VFrame::GetNativeWindow() {
  VWindow* window = GetWindowFrame();
  return window ? window->GetNativeWindow() : nullptr;
}

void VFrame::SetParent(VView* view) {
  if (view == fParent) return;
  if (fParent) {
    Notify(this, kMsgFrameGoes, nullptr);
    fParent->RemoveChild(this);
    Invalidate(1);
  }
  fParent = view;
  if (!view) return;
  view->AddChild(this);
  UpdateGlobalPosition(view->IsScrolled());
  Invalidate(1);
}

void VFrame::SetParentQuietly(VView* view) {
  if (view == fParent) return;
  if (fParent) fParent->RemoveChild(this);
  fParent = view;
  if (!view) return;
  view->AddChild(this);
  UpdateGlobalPosition(view->IsScrolled());
}

void VFrame::Close() {
  fClosing = true;
  EndComposition(true);
}

void VFrame::CopyFrom(VView*, VFrame* source, VPainter*) {
  fX = source->fX, fY = source->fY;
  fWidth = source->fWidth, fHeight = source->fHeight;
  fShown = source->fShown, fHidden = source->fHidden, fDisplayed = source->fDisplayed;
  fTransparent = source->fTransparent, fClickable = source->fClickable;
  fLookKind = source->fLookKind;
  fCursorID = source->fCursorID;
  fID = source->fID;
  fInheritActive = source->fInheritActive, fOwnActive = source->fOwnActive;
  if (fParent) UpdateGlobalPosition(fParent->IsScrolled());
}

// ---- Drag and drop

VFrame* VFrame::FindDropTarget(VDragger& dragger, sLONG x, sLONG y) {
  if (!IsVisible()) return nullptr;
  VDragDropProperties* properties = GetDragDropProperties();
  if (!properties || properties->GetKinds() == 0) return nullptr;
  sLONG left = 0, top = 0, widthExtra = 0, heightExtra = 0;
  properties->GetMargins(left, top, widthExtra, heightExtra);
  if (x < -left || y < -top || x >= -left + fWidth + widthExtra || y >= -top + fHeight + heightExtra) return nullptr;
  return AcceptsDrag(dragger, x, y) ? this : nullptr;
}

bool VFrame::AcceptsDrag(VDragger& dragger, sLONG, sLONG) {
  VDragDropProperties* properties = GetDragDropProperties();
  return properties && properties->AcceptsDragOf(dragger);
}

}  // namespace oldbox
