#include "legacy/toolbox/docking/VToolBar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/controls/VDragArea.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/docking/VBarItems.h"
#include "legacy/toolbox/docking/VDockView.h"
#include "legacy/toolbox/docking/VSpace.h"
#include "legacy/toolbox/docking/VToolBarWindow.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/menus/VTextMenu.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VClic.h"

namespace oldbox {

namespace {

constexpr sLONG kSpacerLength = 8;
constexpr sLONG kOutOfSight = 1000;
constexpr sLONG kMostItemExtent = 32767;
constexpr size_t kMostItems = size_t(kMostItemExtent / kSpacerLength + 1);
constexpr size_t kShapeSearchVisits = size_t(1) << 20;

bool IsSpacer(const VFrame* frame) { return frame->GetKind() == kKindSpace; }

}  // namespace

VToolBar::VToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, sWORD number)
    : VView(dock, 0, 0, 0, 0), fOwnerProcess(CurrentEngineProcess()), fResourceID(number) {
  SetID(number);
  ReadRecord(dock, painter, file, kTypeBar, number, 42, false);
}

bool VToolBar::ReadRecord(VDockView* dock, VPainter* painter, VResourceFile* file, uLONG type, sWORD number,
                          sLONG itemsAt, bool menuBar) {
  VControlRecord record;
  if (!record.Read(file, type, number, itemsAt + 2)) return false;
  fDockSide = uBYTE(std::min<uBYTE>(record.Byte(0), kDockBottom));
  const uBYTE flags = record.Byte(1);
  const sLONG x = record.Long(2), y = record.Long(6);
  SetPosition(x, y, 1);
  fHasGrip = (flags & 0x20) ? 1 : 0;
  fResourceFlag6 = (flags & 0x40) ? 1 : 0;
  fStretch = menuBar || (flags & 0x10) ? 1 : 0;
  VStr<255> title;
  record.Title(title, 10, 32);
  if (menuBar) StripPercentCode(title);
  if (title.GetLength() > 0) SetTitle(title);
  fDrawMode = 255;
  CreateItems(painter, file, ReadBarItems(record, itemsAt));
  fDrawMode = 0;
  Layout();
  SetVisible((flags & 0x80) != 0);
  SetDisplayed((flags & 0x80) != 0);
  if (dock) dock->AddBar(this, fDockSide, x, y, false);
  return true;
}

VToolBar::VToolBar(VView* parent, sLONG ownerProcess) : VView(parent, 0, 0, 0, 0), fOwnerProcess(ownerProcess) {}

VToolBar::VToolBar(VView* parent, VPainter* painter, VToolBar* model, sLONG ownerProcess)
    : VView(parent, 0, 0, 0, 0), fOwnerProcess(ownerProcess) {
  fDrawMode = 255;
  CopyFrom(parent, model, painter);
  fDrawMode = 0;
  Layout();
}

VToolBar::~VToolBar() {
  CloseFloatingWindow();
  delete fFloatingWindow;
  fFloatingWindow = nullptr;
  if (fPendingMessage) {
    fPendingMessage->answered = true;
    if (!fPendingMessage->waited) delete fPendingMessage;
  }
}

VDockView* VToolBar::GetDock() const { return dynamic_cast<VDockView*>(fParent); }

VDragArea* VToolBar::GetGrip() const { return fGripPending ? nullptr : fGrip; }

// ---- Geometry

void VToolBar::SetPosition(sLONG x, sLONG y, sLONG mode) {
  if (fStretch && fParent && (fDockSide == kDockTop || fDockSide == kDockBottom)) {
    VView::SetSize(fParent->GetWidth(), fHeight, 0);
    x = 0;
  }
  VView::SetPosition(x, y, mode);
}

void VToolBar::SetSize(sLONG width, sLONG height, sLONG mode) {
  if (!fParent) return;
  if (IsMenuToolBar()) width = std::max(width, MaxItemWidth());
  switch (fDockSide) {
    case kDockFloating:
      if (width == 0 && height == 0) BestFloatingShape(width, height);
      break;
    case kDockLeft:
    case kDockRight:
      height = ColumnLength();
      width = MaxItemWidth();
      break;
    default:
      width = fStretch ? fParent->GetWidth() : RowLength();
      height = MaxItemHeight();
      break;
  }
  if (width == fWidth && height == fHeight) return;
  VView::SetSize(width, height, 0);
  Layout();
  Invalidate(mode);
}

// ---- Measures

std::vector<VToolBar::Item> VToolBar::Items(bool skipOverflow) const {
  std::vector<Item> items;
  const VFrame* overflow = skipOverflow ? GetOverflowButton() : nullptr;
  for (VFrame* child : fChildren) {
    if (child == fGrip || (overflow && child == overflow)) continue;
    items.push_back(Item{child, IsSpacer(child)});
  }
  return items;
}

// 4, 10 for a counted grip, 8 a spacer that is not leading, and each other item's extent.
sLONG VToolBar::Length(bool heights) {
  sLONG length = 4 + (fHasGrip ? 10 : 0);
  bool leading = true;
  for (const Item& item : Items(heights)) {
    if (item.spacer) {
      if (!leading) length += kSpacerLength;
      continue;
    }
    leading = false;
    length += heights ? item.frame->GetHeight() : item.frame->GetWidth();
  }
  return length;
}

sLONG VToolBar::RowLength() { return Length(false); }

sLONG VToolBar::ColumnLength() { return Length(true); }

sLONG VToolBar::MaxItemWidth() {
  sLONG widest = 0;
  bool leading = true;
  for (const Item& item : Items(false)) {
    if (item.spacer && leading) continue;
    leading = false;
    widest = std::max(widest, item.frame->GetWidth());
  }
  return std::max<sLONG>(widest + 4, 24);
}

sLONG VToolBar::MaxItemHeight() {
  sLONG tallest = 0;
  bool leading = true;
  for (const Item& item : Items(true)) {
    if (item.spacer && leading) continue;
    leading = false;
    tallest = std::max(tallest, item.frame->GetHeight());
  }
  return std::max<sLONG>(tallest + 4, 16);
}

// Items wrapped at a limit along rows (the height for a width) or columns (the width for a
// height): a new line starts where an item would pass the limit less the margin.
sLONG VToolBar::Wrapped(sLONG limit, bool rows) {
  const std::vector<Item> items = Items(rows);
  for (const Item& item : items)
    if (item.spacer) item.frame->SetSize(kSpacerLength, 22, 0);
  const sLONG margin = rows ? 4 : 2, gap = rows ? 2 : 0;
  sLONG along = 2 + (fHasGrip ? 10 : 0), across = 4, line = 0;
  bool leading = true;
  for (const Item& item : items) {
    if (item.spacer && leading) continue;
    leading = false;
    const sLONG itemAlong = rows ? item.frame->GetWidth() : item.frame->GetHeight();
    const sLONG itemAcross = rows ? item.frame->GetHeight() : item.frame->GetWidth();
    if (limit < along + margin + itemAlong) {
      along = fHasGrip ? 14 : 2;
      across += gap + line;
      line = 0;
    }
    line = std::max(line, itemAcross);
    along += itemAlong;
  }
  return std::max<sLONG>(across + line, 24);
}

sLONG VToolBar::HeightForWidth(sLONG width) { return Wrapped(width, true); }

sLONG VToolBar::WidthForHeight(sLONG height) { return Wrapped(height, false); }

void VToolBar::RowWidthForWrap(sLONG width, sLONG& outWidth, sLONG& outHeight) {
  sLONG x = 4, widest = 0;
  bool rowStart = true;
  for (const Item& item : Items(false)) {
    if (item.spacer && rowStart) continue;
    const sLONG w = item.frame->GetWidth();
    if (width < x + w) {
      // The item that does not fit is left out of the new row, which starts afresh.
      widest = std::max(widest, x);
      x = 4;
      rowStart = true;
      continue;
    }
    rowStart = false;
    x += w;
  }
  outWidth = std::max(widest, MaxItemWidth());
  outHeight = HeightForWidth(outWidth);
}

void VToolBar::BestFloatingShape(sLONG& outWidth, sLONG& outHeight) {
  const uBYTE grip = fHasGrip;
  fHasGrip = 0;
  if (IsMenuToolBar()) {
    outWidth = MaxItemWidth();
    outHeight = HeightForWidth(outWidth);
    fHasGrip = grip;
    return;
  }
  sLONG bestWidth = RowLength();
  sLONG bestHeight = HeightForWidth(bestWidth);
  double bestRatio = bestHeight ? double(bestWidth) / bestHeight : 0;
  sLONG current = bestWidth;
  // Each shape tried walks every item: a bar of thousands of items would try thousands of
  // shapes, one an item narrower than the last. Past a budget of item visits (which the bars
  // people make never reach) the shapes tried close in on the narrowest by a share of what is
  // left, a bounded number of them.
  const size_t count = Items(false).size();
  size_t visits = 0;
  for (;;) {
    // No narrower shape comes below the widest item: once it is as wide as the current shape the
    // scan below would find none, after a step for every 5 pixels of a width the bar's data set.
    const sLONG narrowest = MaxItemWidth();
    if (narrowest >= current) break;
    visits += count;
    const sLONG step = visits > kShapeSearchVisits ? std::max<sLONG>(5, (current - narrowest) / 16) : 5;
    sLONG w = 0, h = 0, t = current - step;
    bool found = false;
    for (; t >= 0; t -= 5) {
      RowWidthForWrap(t, w, h);
      if (w < current) {
        found = true;
        break;
      }
    }
    if (!found || t < 1) break;
    current = w;
    const double ratio = h ? double(w) / h : 0;
    if (std::fabs(ratio - 1.33) < std::fabs(bestRatio - 1.33)) {
      bestWidth = w;
      bestHeight = h;
      bestRatio = ratio;
    }
  }
  fHasGrip = grip;
  outWidth = bestWidth;
  outHeight = bestHeight;
}

// ---- Layout

void VToolBar::PositionGrip() {
  if (!fGrip && !fGripPending) {
    fGripPending = true;
    fGrip = new VDragArea(this, nullptr);
    fGripPending = false;
    // The grip is always the first child.
    fChildren.erase(std::find(fChildren.begin(), fChildren.end(), fGrip));
    fChildren.insert(fChildren.begin(), fGrip);
  }
  if (!fGrip || fGripPending) return;
  switch (fDockSide) {
    case kDockFloating:
      fGrip->SetPosition(kOutOfSight, kOutOfSight, 0);
      break;
    case kDockTop:
    case kDockBottom:
      fGrip->SetPosition(2, 2, 0);
      fGrip->SetSize(8, fHeight - 4, 0);
      break;
    default:
      fGrip->SetPosition(2, 2, 0);
      fGrip->SetSize(fWidth - 4, 8, 0);
      break;
  }
}

void VToolBar::Layout() {
  PositionGrip();
  const std::vector<Item> items = Items(false);
  if (fDockSide == kDockFloating) {
    LayoutFloating(items);
    return;
  }
  const bool column = fDockSide == kDockLeft || fDockSide == kDockRight;
  sLONG x = 2, y = 2;
  if (fHasGrip && fGrip) {
    if (column) y += 8;
    else x += 8;
  }
  sLONG rowHeight = 0;
  if (!column)
    for (const Item& item : items)
      if (!item.spacer) rowHeight = std::max(rowHeight, item.frame->GetHeight());
  bool leading = true;
  // The column's width, measured at its first spacer: the spacers then take the widest item's
  // width, which leaves the measure as it is, so once is enough however many spacers follow.
  sLONG columnWidth = -1;
  for (const Item& item : items) {
    VFrame* frame = item.frame;
    if (item.spacer) {
      if (leading) {
        frame->SetPosition(kOutOfSight, kOutOfSight, 0);
        continue;
      }
      if (column) {
        if (columnWidth < 0) {
          columnWidth = MaxItemWidth();
          VView::SetSize(columnWidth, fHeight, 0);
        }
        frame->SetSize(fWidth - 4, kSpacerLength, 0);
      } else {
        frame->SetSize(kSpacerLength, rowHeight, 0);
      }
    }
    leading = false;
    if (column) {
      frame->SetPosition(2, y, 0);
      y += frame->GetHeight();
    } else {
      frame->SetPosition(x, 2 + (rowHeight - frame->GetHeight()) / 2, 0);
      x += frame->GetWidth();
    }
  }
}

void VToolBar::LayoutFloating(const std::vector<Item>& items) {
  // One height per wrapped row; the table grows with the rows (however many the items make).
  std::vector<sLONG> rowHeights(1, 0);
  sLONG x = 2;
  bool rowStart = true;
  for (const Item& item : items) {
    if (item.spacer) item.frame->SetSize(kSpacerLength, item.frame->GetHeight(), 0);
    const sLONG w = item.frame->GetWidth();
    if (fWidth < x + w + 2) {
      x = 2;
      rowHeights.push_back(0);
      rowStart = true;
    }
    if (item.spacer && rowStart) continue;
    rowStart = false;
    rowHeights.back() = std::max(rowHeights.back(), item.frame->GetHeight());
    x += w;
  }
  size_t row = 0;
  sLONG y = 2;
  x = 2;
  rowStart = true;
  for (const Item& item : items) {
    VFrame* frame = item.frame;
    const sLONG w = frame->GetWidth();
    if (fWidth < x + w + 2 && row + 1 < rowHeights.size()) {
      y += rowHeights[row] + 2;
      ++row;
      x = 2;
      rowStart = true;
    }
    const sLONG rowHeight = rowHeights[row];
    if (item.spacer) {
      if (rowStart) {
        // Only the first of the spacers that start a row goes out of sight.
        frame->SetPosition(kOutOfSight, kOutOfSight, 0);
        rowStart = false;
        continue;
      }
      frame->SetSize(w, rowHeight, 0);
    }
    rowStart = false;
    frame->SetPosition(x, y + (rowHeight - frame->GetHeight()) / 2, 0);
    x += w;
  }
}

// ---- Drawing, visibility and events

void VToolBar::Draw(VPainter& painter) {
  const VRect whole(0, 0, fWidth, fHeight);
  DrawLook(painter, 0, 0, whole, nullptr, nullptr);
  DrawLook(painter, 16, 0, whole, nullptr, nullptr);
}

void VToolBar::SetVisible(bool flag) {
  if (fDockSide == kDockFloating && fFloatingWindow) fFloatingWindow->SetVisible(flag);
  else VView::SetVisible(flag);
}

bool VToolBar::IsVisible() const {
  if (fDockSide == kDockFloating && fFloatingWindow) return fFloatingWindow->IsVisible();
  return VView::IsVisible();
}

bool VToolBar::ContextClick(VClic& click) {
  if (fMenuEnabled && (fDockSide == kDockFloating || fHasGrip)) {
    VResourceFile* file = GetToolboxResources();
    VTextMenu menu(this, nullptr, 0, file, fDockSide == kDockFloating ? 9000 : 9001);
    sLONG sx = 0, sy = 0;
    GetScreenPosition(sx, sy);
    menu.PopUp(sx + click.GetX(), sy + click.GetY(), false);
  }
  return true;
}

intptr_t VToolBar::Notify(VFrame* sender, sLONG message, void* data) {
  if (message == kMsgGripDragBegins) {
    VDockView* dock = GetDock();
    if (!fHasGrip || !dock || !data) return 0;
    dock->DragBar(this, *static_cast<VClic*>(data));
    return 1;
  }
  if (message == kCommandHideBar && fDockSide != kDockFloating) {
    if (VDockView* dock = GetDock()) {
      SetVisible(false);
      SetDisplayed(false);
      dock->LayoutBars();
    }
    Notify(this, kMsgBarsChanged, nullptr);
    return 1;
  }
  return fParent ? fParent->Notify(sender, message, data) : 0;
}

void VToolBar::Close() {
  CloseFloatingWindow();
  VView::Close();
}

void VToolBar::IdleAll(bool mouseDown) {
  if (fDrawMode != 0) return;
  if (fShown && !fHidden) VView::IdleAll(mouseDown);
  else Idle(mouseDown);
}

bool VToolBar::DispatchClick(VClic& click) {
  if (VView::DispatchClick(click)) return true;
  if (click.fRightButton && !click.fButtonUp) return ContextClick(click);
  return false;
}

// ---- Copies

VFrame* VToolBar::Clone(VView* parent, VPainter* painter) { return new VToolBar(parent, painter, this, fOwnerProcess); }

void VToolBar::CopyFrom(VView* parent, VFrame* source, VPainter* painter) {
  auto* model = dynamic_cast<VToolBar*>(source);
  if (!model) return;
  fDrawMode = model->fDrawMode == 0 ? fDrawMode : model->fDrawMode;
  fDockSide = model->fDockSide;
  fDisplayed = model->fDisplayed;
  fMenuEnabled = model->fMenuEnabled;
  fResourceFlag6 = model->fResourceFlag6;
  fStretch = model->fStretch;
  fPreviousSide = model->fPreviousSide;
  fPreviousX = model->fPreviousX;
  fPreviousY = model->fPreviousY;
  fOwnerProcess = model->fOwnerProcess;
  fResourceID = model->fResourceID;
  fGripPending = true;
  VView::CopyFrom(parent, source, painter);
  for (VFrame* child : model->fChildren) child->Clone(this, painter);
  fGripPending = false;
  fGrip = fChildren.empty() ? nullptr : dynamic_cast<VDragArea*>(fChildren.front());
}

void VToolBar::AddChild(VFrame* frame) {
  VView::AddChild(frame);
  if (fDrawMode == 0) Layout();
}

// ---- Items

void VToolBar::SetDrawMode(uBYTE mode) {
  fDrawMode = mode;
  for (VFrame* child : fChildren)
    if (child->IsControl()) static_cast<VControl*>(child)->SetDrawMode(mode);
}

void VToolBar::CreateItems(VPainter* painter, VResourceFile* file, const std::vector<std::pair<uLONG, sWORD>>& items) {
  const uBYTE mode = fDrawMode;
  fDrawMode = 1;
  PositionGrip();
  if (!fHasGrip && fGrip) fGrip->SetVisible(false);
  sLONG group = 0;
  bool groupDecided = false;
  VPushButton* previous = nullptr;
  // A record counts up to 32767 entries; the bar takes as many as the longest row holds of its
  // narrowest item (a spacer), which keeps every measure and layout of it quick.
  const size_t taken = std::min(items.size(), kMostItems);
  for (size_t i = 0; i < taken; ++i) {
    const auto& [kind, number] = items[i];
    if (kind == kKindGroup) {
      group = number;
      groupDecided = false;
      previous = nullptr;
      continue;
    }
    if (group && !groupDecided) {
      groupDecided = true;
      if (kind != kKindPushButton) group = 0;
    }
    if (group && kind != kKindPushButton) group = 0;
    VFrame* item = NewBarItem(this, painter, file, kind, number, true);
    if (!item) {
      if (VDockView* dock = GetDock()) item = dock->CreateBarItem(this, painter, file, kind, number);
      continue;
    }
    // The items' records set their extents: kept to what a screen holds, so that the bar's sums
    // of them (its rows, columns and shapes) stay in range.
    const sLONG width = std::clamp<sLONG>(item->GetWidth(), 0, kMostItemExtent);
    const sLONG height = std::clamp<sLONG>(item->GetHeight(), 0, kMostItemExtent);
    if (width != item->GetWidth() || height != item->GetHeight()) item->SetSize(width, height, 0);
    if (group) {
      auto* button = static_cast<VPushButton*>(item);
      if (previous) {
        previous->SetNextInGroup(button);
        button->SetPreviousInGroup(previous);
      }
      button->SetGroupCommand(group);
      previous = button;
    }
  }
  fDrawMode = mode == 255 ? mode : 0;
}

// ---- The record

void VToolBar::SetDockSide(uBYTE side) {
  fPreviousSide = fDockSide;
  fDockSide = side;
}

void VToolBar::SaveToResource(VResourceFile* file) { SaveToRecord(file, kTypeBar); }

void VToolBar::SaveToRecord(VResourceFile* file, uLONG type) {
  if (!file) return;
  bool copy = false;
  VHandle handle = file->GetResource(type, fResourceID, &copy);
  if (!handle) return;
  if (file->GetResourceSize(handle) >= 10) {
    if (char* data = file->LockResource(handle)) {
      auto* bytes = reinterpret_cast<uBYTE*>(data);
      bytes[1] = uBYTE((bytes[1] & 0x7F) | (fDisplayed ? 0x80 : 0));
      const bool floating = fDockSide == kDockFloating;
      const sLONG x = floating ? fPreviousX : fX, y = floating ? fPreviousY : fY;
      bytes[0] = floating ? fPreviousSide : fDockSide;
      std::memcpy(bytes + 2, &x, 4);
      std::memcpy(bytes + 6, &y, 4);
      file->UnlockResource(handle);
    }
    file->ChangedResource(handle);
  }
  file->ReleaseResource(handle);
}

}  // namespace oldbox
