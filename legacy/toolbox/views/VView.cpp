#include "legacy/toolbox/views/VView.h"

#include <algorithm>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/views/VClic.h"

namespace oldbox {

VView::VView(VView* parent) : VFrame(parent) {}

VView::VView(VView* parent, sLONG x, sLONG y, sLONG width, sLONG height) : VFrame(parent, x, y, width, height) {}

VView::~VView() {
  // Each child's destructor takes it out of the list.
  while (!fChildren.empty()) delete fChildren.back();
}

void VView::UpdateGlobalPosition(bool parentIsScrolled) {
  VFrame::UpdateGlobalPosition(parentIsScrolled);
  const bool scrolled = IsScrolled();
  for (VFrame* child : fChildren) child->UpdateGlobalPosition(scrolled);
}

VFrame* VView::GetChild(sLONG index) const {
  return index >= 1 && index <= CountChildren() ? fChildren[size_t(index - 1)] : nullptr;
}

void VView::AddChild(VFrame* frame) {
  if (frame && std::find(fChildren.begin(), fChildren.end(), frame) == fChildren.end()) fChildren.push_back(frame);
}

void VView::RemoveChild(VFrame* frame) {
  auto at = std::find(fChildren.begin(), fChildren.end(), frame);
  if (at != fChildren.end()) fChildren.erase(at);
}

VFrame* VView::FindFrameAt(sLONG x, sLONG y) {
  if (!IsVisible()) return nullptr;
  for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
    VFrame* child = *it;
    if (!child->IsVisible()) continue;
    if (VFrame* found = child->FindFrameAt(x - child->GetX(), y - child->GetY())) return found;
  }
  return ContainsLocal(x, y) ? this : nullptr;
}

VFrame* VView::FindDropTarget(VDragger& dragger, sLONG x, sLONG y) {
  if (!IsVisible()) return nullptr;
  for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
    VFrame* child = *it;
    if (!child->IsVisible()) continue;
    if (VFrame* found = child->FindDropTarget(dragger, x - child->GetX(), y - child->GetY())) return found;
  }
  return VFrame::FindDropTarget(dragger, x, y);
}

VFrame* VView::FindClickTarget(sLONG x, sLONG y, bool clickableOnly) {
  if (!IsVisible()) return nullptr;
  for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
    VFrame* child = *it;
    if (!child->IsVisible() || !child->ContainsInParent(x, y)) continue;
    if (VFrame* found = child->FindClickTarget(x - child->GetX(), y - child->GetY(), clickableOnly)) return found;
  }
  if (clickableOnly && !IsClickable()) return nullptr;
  return this;
}

void VView::Close() {
  while (!fChildren.empty()) {
    VFrame* child = fChildren.front();
    child->Close();
    delete child;
  }
  VFrame::Close();
}

void VView::ActivateAll(bool active) {
  Activate(active);
  const std::vector<VFrame*> children = fChildren;
  for (VFrame* child : children) child->ActivateAll(active);
}

void VView::Update(VPainter& painter) {
  if (!IsVisible() || !painter.IsFrameRectVisible(this, nullptr)) return;
  const sWORD look = fLookKind == -2 ? painter.GetLook() : fLookKind;
  painter.SaveClip(false);
  painter.SetClipToFrame(this, nullptr, true);
  painter.SetLook(look);
  Draw(painter);
  UpdateChildren(painter, look);
  painter.SetLook(look);
  painter.RestoreClip();
}

void VView::UpdateChildren(VPainter& painter, sWORD look) {
  for (VFrame* child : fChildren) {
    if (!child->IsVisible()) continue;
    painter.PushOrigin(child->GetX(), child->GetY());
    painter.SetLook(look);
    child->Update(painter);
    painter.PopOrigin();
  }
}

void VView::IdleAll(bool mouseDown) {
  if (!IsVisible()) return;
  Idle(mouseDown);
  const std::vector<VFrame*> children = fChildren;
  for (VFrame* child : children) child->IdleAll(mouseDown);
}

bool VView::DispatchClick(VClic& click) {
  for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
    VFrame* child = *it;
    if (!child->IsClickable() || !child->IsVisible() || !child->ContainsInParent(click.GetX(), click.GetY())) continue;
    click.Offset(-child->GetX(), -child->GetY());
    if (child->DispatchClick(click)) return true;
    click.Offset(child->GetX(), child->GetY());
  }
  return VFrame::DispatchClick(click);
}

bool VView::DispatchWheelToChild(VClic& click) {
  for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
    VFrame* child = *it;
    if (!child->IsVisible() || !child->ContainsInParent(click.GetX(), click.GetY())) continue;
    click.Offset(-child->GetX(), -child->GetY());
    child->DispatchWheel(click);
    return true;
  }
  return false;
}

void VView::DispatchWheel(VClic& click) {
  if (!DispatchWheelToChild(click)) MouseWheel(click);
}

void VView::SetHidden(bool flag) {
  VFrame::SetHidden(flag);
  for (VFrame* child : fChildren) child->SetHidden(flag);
}

void VView::SetDisplayed(bool flag) {
  VFrame::SetDisplayed(flag);
  Invalidate(1);
  for (VFrame* child : fChildren) child->SetDisplayed(flag);
}

void VView::SubtractChildrenAbove(const VFrame* frame, VRegion& region) const {
  auto at = std::find(fChildren.begin(), fChildren.end(), frame);
  if (at == fChildren.end()) return;
  for (++at; at != fChildren.end() && !region.IsEmpty(); ++at) {
    const VFrame* sibling = *at;
    if (!sibling->IsVisible()) continue;
    sLONG wx = 0, wy = 0;
    sibling->GetWindowPosition(wx, wy);
    region.Subtract(VRect(wx, wy, sibling->GetWidth(), sibling->GetHeight()));
  }
}

// ---- VFrameIterator

VFrameIterator::~VFrameIterator() { DropSub(); }

void VFrameIterator::DropSub() {
  delete fSub;
  fSub = nullptr;
}

VFrame* VFrameIterator::ChildAt(sLONG index) const { return fRoot ? fRoot->GetChild(index) : nullptr; }

void VFrameIterator::Reset(VView* root, bool recursive) {
  fRoot = root;
  fRecursive = recursive;
  fStarted = false;
  fIndex = 0;
  fCurrent = nullptr;
  DropSub();
}

bool VFrameIterator::MakeSub() {
  if (!fRecursive || !fCurrent || !fCurrent->IsView()) return false;
  auto* view = static_cast<VView*>(fCurrent);
  if (view->CountChildren() == 0) return false;
  fSub = new VFrameIterator(view, true);
  return true;
}

VFrame* VFrameIterator::Current() {
  if (!fStarted) return First();
  if (fSub) return fSub->Current();
  return fCurrent;
}

VFrame* VFrameIterator::First() {
  DropSub();
  fStarted = true;
  fIndex = 1;
  fCurrent = ChildAt(fIndex);
  if (!fCurrent) fIndex = 0;
  while (fCurrent && !Accept(fCurrent)) Next();
  return Current();
}

VFrame* VFrameIterator::Next() {
  if (!fStarted) return First();
  if (fIndex == 0 && !fSub) return nullptr;
  do {
    VFrame* found = nullptr;
    if (fSub) {
      found = fSub->Next();
      if (!found) DropSub();
    } else if (MakeSub()) {
      found = fSub->First();
      if (!found) DropSub();
    }
    if (!found && !fSub) {
      ++fIndex;
      fCurrent = ChildAt(fIndex);
      if (!fCurrent) fIndex = 0;
    }
  } while (Current() && !Accept(Current()));
  return Current();
}

VFrame* VFrameIterator::Last() {
  DropSub();
  fStarted = true;
  fIndex = fRoot ? fRoot->CountChildren() : 0;
  fCurrent = ChildAt(fIndex);
  if (!fCurrent) {
    fIndex = 0;
    return nullptr;
  }
  if (MakeSub()) fSub->Last();
  while (Current() && !Accept(Current())) Previous();
  return Current();
}

VFrame* VFrameIterator::Previous() {
  if (!fStarted) return Last();
  if (fIndex == 0) return nullptr;
  do {
    if (fSub) {
      if (!fSub->Previous()) DropSub();  // the view itself comes before its children
    } else {
      --fIndex;
      fCurrent = ChildAt(fIndex);
      if (!fCurrent) {
        fIndex = 0;
        return nullptr;
      }
      if (MakeSub()) fSub->Last();
    }
  } while (Current() && !Accept(Current()));
  return Current();
}

}  // namespace oldbox
