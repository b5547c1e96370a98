#include "platform/fenestra/VListHeader.h"

#include <algorithm>
#include <cmath>

#include "platform/fenestra/VFrameDragger.h"
#include "platform/fenestra/VLookHandler.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

// Resizes an item by its right edge, within its limits.
class VListHeaderResizer : public VFrameDragger {
 public:
  VListHeaderResizer(VListHeader* header, sLONG id) : VFrameDragger(header), fHeader(header), fID(id) {}

 protected:
  bool DoStart(VMouseEvent*) override {
    const VListHeaderItem* item = fHeader->GetItem(fID);
    if (!item) return false;
    fStartWidth = item->width;
    return true;
  }
  bool DoMove(VMouseEvent*) override {
    const GReal width = fStartWidth + GetMousePoint().GetX() - GetStartPoint().GetX();
    fHeader->SetItemWidth(fID, width);
    return true;
  }
  void DoComplete(VMouseEvent*) override {
    const VListHeaderItem* item = fHeader->GetItem(fID);
    if (item && item->width != fStartWidth && fHeader->fDelegate) fHeader->fDelegate->DoHeaderItemResized(fID, item->width);
  }
  void DoCancel() override { fHeader->SetItemWidth(fID, fStartWidth); }

 private:
  VListHeader* fHeader;
  sLONG fID;
  GReal fStartWidth = 0;
};

// Moves a movable item among the movable ones to where it is released; a release that did not
// go past the drag threshold is a click.
class VListHeaderMover : public VFrameDragger {
 public:
  VListHeaderMover(VListHeader* header, sLONG id) : VFrameDragger(header), fHeader(header), fID(id) {}
  bool moved = false;

 protected:
  bool DoMove(VMouseEvent*) override {
    moved |= std::abs(GetMousePoint().GetX() - GetStartPoint().GetX()) >= 4;
    return true;
  }
  void DoComplete(VMouseEvent*) override {
    if (!moved) return;
    const sLONG from = fHeader->GetItemPosition(fID);
    sLONG to = fHeader->HitItem(GetMouseInFrame().GetX());
    if (to < 0) to = GetMouseInFrame().GetX() < 0 ? 0 : fHeader->CountItems() - 1;
    // Only among movable items: the fixed ones keep their places.
    const VListHeaderItem* there = fHeader->GetItemAt(to);
    if (from < 0 || to == from || !there || !there->movable) return;
    fHeader->MoveItem(fID, to);
    if (fHeader->fDelegate) fHeader->fDelegate->DoHeaderItemMoved(fID, to);
  }

 private:
  VListHeader* fHeader;
  sLONG fID;
};

VListHeader::VListHeader(const VRect& bounds) : VUserFrame(bounds) {}
VListHeader::~VListHeader() = default;

sLONG VListHeader::AppendItem(const VString& title, GReal width, bool resizable, bool movable, GReal minWidth, GReal maxWidth,
                              bool visible) {
  VListHeaderItem item;
  item.id = fNextID++;
  item.title = title;
  item.minWidth = minWidth;
  item.maxWidth = std::max(minWidth, maxWidth);
  item.width = std::clamp(width, item.minWidth, item.maxWidth);
  item.resizable = resizable;
  item.movable = movable;
  item.visible = visible;
  fItems.push_back(item);
  Invalidate();
  return item.id;
}

void VListHeader::RemoveAllItems() {
  fItems.clear();
  Invalidate();
}

void VListHeader::DeleteItem(sLONG id) {
  const sLONG at = GetItemPosition(id);
  if (at < 0) return;
  fItems.erase(fItems.begin() + at);
  Invalidate();
}

VListHeaderItem* VListHeader::Find(sLONG id) {
  for (VListHeaderItem& item : fItems)
    if (item.id == id) return &item;
  return nullptr;
}

const VListHeaderItem* VListHeader::GetItem(sLONG id) const { return const_cast<VListHeader*>(this)->Find(id); }

const VListHeaderItem* VListHeader::GetItemAt(sLONG position) const {
  return position >= 0 && position < CountItems() ? &fItems[size_t(position)] : nullptr;
}

sLONG VListHeader::GetItemPosition(sLONG id) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].id == id) return sLONG(i);
  return -1;
}

// An item that is gone is left alone.
#define QZ_HEADER_SET(body)          \
  VListHeaderItem* item = Find(id); \
  if (!item) return;                \
  body;                             \
  Invalidate();

void VListHeader::SetItemTitle(sLONG id, const VString& title) { QZ_HEADER_SET(item->title = title) }
void VListHeader::SetItemWidth(sLONG id, GReal width) { QZ_HEADER_SET(item->width = std::clamp(width, item->minWidth, item->maxWidth)) }
void VListHeader::SetItemLimits(sLONG id, GReal minWidth, GReal maxWidth) {
  QZ_HEADER_SET(item->minWidth = minWidth; item->maxWidth = std::max(minWidth, maxWidth);
                item->width = std::clamp(item->width, item->minWidth, item->maxWidth))
}
void VListHeader::SetItemResizable(sLONG id, bool resizable) { QZ_HEADER_SET(item->resizable = resizable) }
void VListHeader::SetItemMovable(sLONG id, bool movable) { QZ_HEADER_SET(item->movable = movable) }
void VListHeader::SetItemVisible(sLONG id, bool visible) { QZ_HEADER_SET(item->visible = visible) }
void VListHeader::SetItemSortIndicator(sLONG id, sLONG sort) { QZ_HEADER_SET(item->sort = sort) }
void VListHeader::SetItemSelected(sLONG id, bool selected) { QZ_HEADER_SET(item->selected = selected) }
void VListHeader::SetItemTextColor(sLONG id, const VColor& color) { QZ_HEADER_SET(item->textColor = color) }
void VListHeader::SetItemAlignment(sLONG id, sLONG align) { QZ_HEADER_SET(item->align = align) }

#undef QZ_HEADER_SET

void VListHeader::MoveItem(sLONG id, sLONG newPosition) {
  const sLONG at = GetItemPosition(id);
  if (at < 0) return;
  newPosition = std::clamp<sLONG>(newPosition, 0, CountItems() - 1);
  const VListHeaderItem item = fItems[size_t(at)];
  fItems.erase(fItems.begin() + at);
  fItems.insert(fItems.begin() + newPosition, item);
  Invalidate();
}

VRect VListHeader::GetItemBounds(sLONG id) const {
  GReal x = 0;
  for (const VListHeaderItem& item : fItems) {
    if (!item.visible) continue;
    if (item.id == id) return VRect(x, 0, item.width, GetBounds().GetHeight());
    x += item.width;
  }
  return VRect();
}

sLONG VListHeader::HitItem(GReal x) const {
  GReal left = 0;
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (!fItems[i].visible) continue;
    if (x >= left && x < left + fItems[i].width) return sLONG(i);
    left += fItems[i].width;
  }
  return -1;
}

sLONG VListHeader::HitResizeEdge(GReal x) const {
  GReal right = 0;
  sLONG found = -1;
  for (const VListHeaderItem& item : fItems) {
    if (!item.visible) continue;
    right += item.width;
    // The last edge within reach wins, so a zero-width neighbour can still be widened.
    if (item.resizable && std::abs(x - right) <= kEdgeSlop) found = item.id;
  }
  return found;
}

void VListHeader::DoDraw(VGraphicContext* gc, const VRect&) {
  const GReal h = GetBounds().GetHeight();
  GReal x = 0;
  for (const VListHeaderItem& item : fItems) {
    if (!item.visible) continue;
    const VRect r(x, 0, item.width, h);
    x += item.width;
    const sLONG state = item.id == fPressed ? kPaintPressed : item.selected ? kPaintHover : kPaintNormal;
    VLookHelper::DrawListHeader(gc, r, VString(), state);
    const GReal arrow = item.sort != kHeaderSortNone ? 12 : 0;
    if (!item.title.IsEmpty()) {
      VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("Arial"), 0, 12));
      gc->SetFont(font.Get());
      gc->SetTextColor(item.textColor);
      gc->DrawTextBox(item.title, AlignStyle(item.align), AL_CENTER,
                      VRect(r.GetX() + 4, 0, std::max<GReal>(r.GetWidth() - 8 - arrow, 0), h));
    }
    if (arrow > 0 && r.GetWidth() > arrow + 4) {
      // A small triangle at the right: up ascending, down descending.
      const GReal cx = r.GetRight() - 10, cy = h / 2;
      gc->SetFillColor(VColor(90, 90, 90));
      for (GReal row = 0; row < 4; ++row) {
        const GReal half = item.sort == kHeaderSortAscending ? row : 3 - row;
        gc->FillRect(VRect(cx - half, cy - 2 + row, 2 * half + 1, 1));
      }
    }
  }
}

bool VListHeader::DoMouseDown(const VPoint& pos, VMouseEvent* event) {
  if (event->GetButton() != VMouseEvent::kMainButton) return false;
  const sLONG edge = HitResizeEdge(pos.GetX());
  if (edge >= 0) {
    VRefPtr<VListHeaderResizer> resizer = VRefPtr<VListHeaderResizer>::Adopt(new VListHeaderResizer(this, edge));
    resizer->Run(event);
    return true;
  }
  const sLONG at = HitItem(pos.GetX());
  if (at < 0) return true;
  const sLONG id = fItems[size_t(at)].id;
  fPressed = id;
  Invalidate();
  bool moved = false;
  if (fItems[size_t(at)].movable) {
    VRefPtr<VListHeaderMover> mover = VRefPtr<VListHeaderMover>::Adopt(new VListHeaderMover(this, id));
    mover->Run(event);
    moved = mover->moved;
  }
  fPressed = -1;
  Invalidate();
  if (!moved && fDelegate && GetItem(id)) fDelegate->DoHeaderItemClicked(id, event);
  return true;
}

bool VListHeader::DoMouseMoved(const VPoint& pos, VMouseEvent*) {
  SetCursorID(HitResizeEdge(pos.GetX()) >= 0 ? ECursor::ResizeLeftRight : ECursor::Arrow);
  return false;
}

}  // namespace nexa
