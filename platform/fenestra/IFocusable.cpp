#include "platform/fenestra/IFocusable.h"

#include <map>
#include <vector>

#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"

namespace nexa {

namespace {

std::map<WindowID, VRefPtr<VFrame>>& Remembered() {
  static std::map<WindowID, VRefPtr<VFrame>> frames;
  return frames;
}

void CollectFocusable(VFrame* frame, std::vector<VFrame*>& out) {
  if (!frame->IsVisible() || !frame->IsEnabled()) return;
  if (frame->AcceptsFocus()) out.push_back(frame);
  if (auto* view = dynamic_cast<VView*>(frame))
    for (sLONG i = 0; i < view->CountChildren(); ++i) CollectFocusable(view->GetChild(i), out);
}

}  // namespace

bool IFocusable::AllowTakeFocus() {
  VFrame* frame = GetFocusFrame();
  return frame && frame->AcceptsFocus();
}

bool IFocusable::HasFocus() {
  VFrame* frame = GetFocusFrame();
  return frame && frame->IsFocused();
}

bool IFocusable::Focus() {
  if (fSuper && fSuper != this) return fSuper->Focus();
  if (!AllowTakeFocus()) return false;
  return GetFocusFrame()->TakeFocus();
}

void IFocusable::RememberFocus(const VWindow& window) {
  if (VFrame* focus = window.GetFocusFrame())
    Remembered()[window.GetNativeWindow()] = VRefPtr<VFrame>(focus);
  else
    Remembered().erase(window.GetNativeWindow());
}

void IFocusable::RestoreFocus(const VWindow& window) {
  auto it = Remembered().find(window.GetNativeWindow());
  if (it == Remembered().end()) return;
  VRefPtr<VFrame> frame = it->second;
  Remembered().erase(it);
  // Only a frame still in that window gets it back.
  if (frame->GetWindow() == window) frame->TakeFocus();
}

bool IFocusable::SwitchFocus(const VWindow& window, bool forward) {
  VContentView* content = window.GetContentView();
  if (!content) return false;
  std::vector<VFrame*> frames;
  CollectFocusable(content, frames);
  if (frames.empty()) return false;
  const VFrame* current = window.GetFocusFrame();
  sLONG at = -1;
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i] == current) at = sLONG(i);
  const sLONG n = sLONG(frames.size());
  const sLONG next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : -1) + n) % n;
  return frames[size_t(next)]->TakeFocus();
}

}  // namespace nexa
