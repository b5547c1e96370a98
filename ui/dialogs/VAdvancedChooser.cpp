#include "ui/dialogs/VAdvancedChooser.h"

#include <algorithm>

#include "platform/fundus/VSystem.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

namespace {

constexpr sLONG kListRowHeight = 64;
// Ticks between two idle passes that may show a tip.
constexpr uLONG kIdleTicks = 10;

}  // namespace

// --- the grid --------------------------------------------------------------------------------

_VChooser::_VChooser(sWORD cellWidth, sWORD cellHeight, VChooserItems* items)
    : fCellWidth(cellWidth), fCellHeight(cellHeight) {
  SetItems(items);
}

void _VChooser::SetItems(VChooserItems* items) {
  fVirtualX = fVirtualY = 0;
  fItems = items;
  if (fItems) {
    UpdateVirtualSize();
    fCurrent = 0;
  } else {
    fVirtualWidth = fFrameWidth;
    fVirtualHeight = fFrameHeight;
    fCurrent = -1;
  }
}

void _VChooser::SetCellSize(sWORD width, sWORD height) {
  fCellWidth = std::max<sWORD>(width, 1);
  fCellHeight = std::max<sWORD>(height, 1);
  UpdateVirtualSize();
}

void _VChooser::SetOrientation(sWORD orientation) {
  fOrientation = orientation;
  UpdateVirtualSize();
}

void _VChooser::SetFrameSize(sLONG width, sLONG height) {
  fFrameWidth = width;
  fFrameHeight = height;
  SetSize(GReal(width), GReal(height));
  UpdateVirtualSize();
}

void _VChooser::GetGridSize(sLONG& outLines, sLONG& outPerLine) const {
  const sLONG count = CountItems();
  if (count == 0) {
    outLines = outPerLine = 1;
    return;
  }
  const sLONG per = fOrientation == 0 ? std::max<sLONG>(fFrameWidth / fCellWidth, 1)
                                      : std::max<sLONG>(fFrameHeight / fCellHeight, 1);
  const sLONG lines = (count + per - 1) / per;
  if (fOrientation == 0) {
    outLines = lines;
    outPerLine = per;
  } else {
    outLines = per;
    outPerLine = lines;
  }
}

void _VChooser::UpdateVirtualSize() {
  if (CountItems() == 0) {
    if (fOrientation == 0)
      fVirtualWidth = fFrameWidth;
    else
      fVirtualHeight = fFrameHeight;
    return;
  }
  sLONG a = 0, b = 0;
  GetGridSize(a, b);
  if (fOrientation == 0) {
    fVirtualWidth = fFrameWidth;
    fVirtualHeight = fCellHeight * a;
  } else {
    fVirtualHeight = fFrameHeight;
    fVirtualWidth = fCellWidth * b;
  }
}

sLONG _VChooser::ItemIndexAt(sLONG x, sLONG y) const {
  if (!fItems) return 0;
  if (x < 0 || y < 0) return -1;
  sLONG index;
  if (fOrientation == 0) {
    const sLONG per = std::max<sLONG>(fFrameWidth / fCellWidth, 1);
    const sLONG column = x / fCellWidth;
    if (column >= per) return -1;
    index = column + per * (y / fCellHeight);
  } else {
    const sLONG per = std::max<sLONG>(fFrameHeight / fCellHeight, 1);
    const sLONG row = y / fCellHeight;
    if (row >= per) return -1;
    index = row + per * (x / fCellWidth);
  }
  return index < CountItems() ? index : -1;
}

void _VChooser::ScrollToVirtual(sLONG x, sLONG y) {
  fVirtualX = std::max<sLONG>(0, x);
  fVirtualY = std::max<sLONG>(0, y);
  Redraw();
}

void _VChooser::SelectIndex(sLONG index, bool scrollIntoView) {
  if (!fItems || index == fCurrent) return;
  if (index < 0 || index >= CountItems()) {
    if (!fAllowNoCurrent) return;
    fCurrent = -1;
    Redraw();
    return;
  }
  if (scrollIntoView && index != 0) {
    sLONG lines = 0, per = 0;
    GetGridSize(lines, per);
    if (fOrientation == 0) {
      const sLONG top = (index / per) * fCellHeight;
      if (fVirtualY > top)
        fVirtualY = top;
      else if (top + fCellHeight > fVirtualY + fFrameHeight)
        fVirtualY = top + fCellHeight - fFrameHeight;
    } else {
      const sLONG left = (index / lines) * fCellWidth;
      if (fVirtualX > left)
        fVirtualX = left;
      else if (left + fCellWidth > fVirtualX + fFrameWidth)
        fVirtualX = left + fCellWidth - fFrameWidth;
    }
  }
  fCurrent = index;
  Redraw();
}

void _VChooser::SelectItem(VAdvancedChooserItem* item, bool scrollIntoView) {
  if (!fItems) return;
  const auto found = std::find(fItems->begin(), fItems->end(), item);
  SelectIndex(found == fItems->end() ? -1 : sLONG(found - fItems->begin()), scrollIntoView);
}

VAdvancedChooserItem* _VChooser::GetSelectedItem() const {
  return fCurrent >= 0 && fCurrent < CountItems() ? (*fItems)[size_t(fCurrent)] : nullptr;
}

void _VChooser::SetBackground(bool transparent, const VColor& color) {
  fTransparent = transparent;
  fBackground = color;
  Redraw();
}

void _VChooser::Redraw() {
  if (IsVisible()) Invalidate();
}

void _VChooser::DoDraw(VGraphicContext* gc, const VRect&) {
  VRect bounds = GetWindowBounds();
  if (!fTransparent) {
    gc->SetFillColor(fBackground);
    gc->FillRect(bounds);
  }
  const sLONG count = CountItems();
  if (count == 0) return;
  sLONG lines = 0, per = 0;
  GetGridSize(lines, per);
  const sLONG itemsPerLine = fOrientation == 0 ? per : lines;
  const sLONG lineCount = fOrientation == 0 ? lines : per;
  for (sLONG line = 0; line < lineCount; ++line) {
    // Lines wholly before the visible part are skipped; the first one after it ends the walk.
    const sLONG start = fOrientation == 0 ? line * fCellHeight : line * fCellWidth;
    const sLONG extent = fOrientation == 0 ? fCellHeight : fCellWidth;
    const sLONG visibleStart = fOrientation == 0 ? fVirtualY : fVirtualX;
    const sLONG visibleSize = fOrientation == 0 ? fFrameHeight : fFrameWidth;
    if (start + extent <= visibleStart) continue;
    if (start >= visibleStart + visibleSize) break;
    for (sLONG i = 0; i < itemsPerLine; ++i) {
      const sLONG index = line * itemsPerLine + i;
      if (index >= count) break;
      const sLONG x = fOrientation == 0 ? i * fCellWidth : start;
      const sLONG y = fOrientation == 0 ? start : i * fCellHeight;
      VRect cell(bounds.GetX() + GReal(x - fVirtualX), bounds.GetY() + GReal(y - fVirtualY), fCellWidth, fCellHeight);
      DrawItem(gc, cell, (*fItems)[size_t(index)], index == fCurrent);
    }
  }
}

void _VChooser::DrawItem(VGraphicContext*, const VRect&, VAdvancedChooserItem*, bool) {}

// --- the advanced chooser --------------------------------------------------------------------

VAdvancedChooser::VAdvancedChooser(sWORD cellWidth, sWORD cellHeight, VChooserItems* items, bool allowNoCurrent)
    : _VChooser(cellWidth, cellHeight, items), fDefaultCellWidth(cellWidth), fDefaultCellHeight(cellHeight) {
  fAllowNoCurrent = allowNoCurrent;
  fLastIdle = VSystem::GetCurrentTicks();
  SetAcceptsFocus(true);
  SetDisplayMode(2);
}

void VAdvancedChooser::SetDisplayMode(sWORD mode) {
  if (mode == fDisplayMode) return;
  fDisplayMode = mode;
  if (mode == 1)
    SetCellSize(sWORD(std::max<sLONG>(fFrameWidth, 1)), kListRowHeight);
  else if (mode == 2)
    SetCellSize(fDefaultCellWidth, fDefaultCellHeight);
  Redraw();
}

void VAdvancedChooser::SetDefaultCellSize(sWORD width, sWORD height) {
  fDefaultCellWidth = width;
  fDefaultCellHeight = height;
  if (fDisplayMode == 2) SetCellSize(width, height);
}

void VAdvancedChooser::SetSpacing(sLONG spacing) {
  fSpacing = std::max<sLONG>(spacing, 0);
  Redraw();
}

void VAdvancedChooser::SetPictureCells(sWORD width, sWORD height, const VPicture& picture, const VPicture& secondPicture,
                                       const VRect& pictureRect, const VRect& textRect, sWORD extraWidth,
                                       sWORD extraHeight) {
  fCellPicture = picture;
  fSecondCellPicture = secondPicture;
  fPictureRect = pictureRect;
  fTextRect = textRect;
  fDisplayMode = 3;
  SetCellSize(sWORD(width + extraWidth), sWORD(height + extraHeight));
  Redraw();
}

sLONG VAdvancedChooser::IndexOf(const VAdvancedChooserItem* item) const {
  if (!fItems) return -1;
  const auto found = std::find(fItems->begin(), fItems->end(), item);
  return found == fItems->end() ? -1 : sLONG(found - fItems->begin());
}

void VAdvancedChooser::MarkRange(sLONG from, sLONG to, bool mark) {
  for (sLONG i = std::max<sLONG>(from, 0); i <= to && i < CountItems(); ++i) (*fItems)[size_t(i)]->SetMark(mark);
}

void VAdvancedChooser::ClearMarks() {
  if (fCount > 0 && fItems)
    for (VAdvancedChooserItem* item : *fItems) item->SetMark(false);
  fFirst = fLast = fAnchor = fCount = 0;
}

void VAdvancedChooser::MarkItem(VAdvancedChooserItem* item, bool extend) {
  const sLONG index = IndexOf(item);
  if (index < 0) return;
  if (extend && fCount > 0) {
    if (item->IsMarked()) return;
    if (index < fFirst)
      fFirst = index;
    else if (index > fLast)
      fLast = index;
    ++fCount;
  } else {
    ClearMarks();
    fFirst = fLast = fAnchor = index;
    fCount = 1;
  }
  item->SetMark(true);
}

sLONG VAdvancedChooser::CollectMarkedItems(VChooserItems& out) const {
  out.clear();
  if (!fItems) return 0;
  for (VAdvancedChooserItem* item : *fItems) {
    if (sLONG(out.size()) >= fCount) break;
    if (item->IsMarked()) out.push_back(item);
  }
  return sLONG(out.size());
}

bool VAdvancedChooser::HasSelectionChanged() {
  if (fFirst == fSavedFirst && fLast == fSavedLast && fCount == fSavedCount) return false;
  fSavedFirst = fFirst;
  fSavedLast = fLast;
  fSavedCount = fCount;
  return true;
}

void VAdvancedChooser::RecountMarks() {
  fCount = 0;
  fFirst = fLast = 0;
  for (sLONG i = 0; i < CountItems(); ++i) {
    if (!(*fItems)[size_t(i)]->IsMarked()) continue;
    if (fCount == 0) fFirst = i;
    fLast = i;
    ++fCount;
  }
}

void VAdvancedChooser::Click(sLONG x, sLONG y, bool shift, bool control) {
  const sLONG i = ItemIndexAt(x + fVirtualX, y + fVirtualY);
  if (i >= 0 && fItems) {
    VAdvancedChooserItem* item = (*fItems)[size_t(i)];
    if (shift && fMultipleAllowed) {
      const sLONG a = fAnchor;
      if (i != a) {
        MarkRange(fFirst, fLast, false);
        fFirst = std::min(i, a);
        fLast = std::max(i, a);
        MarkRange(fFirst, fLast, true);
        fCount = fLast - fFirst + 1;
      }
    } else if (!control || !fMultipleAllowed) {
      ClearMarks();
      item->SetMark(true);
      fFirst = fLast = fAnchor = i;
      fCount = 1;
    } else if (item->IsMarked()) {
      item->SetMark(false);
      if (--fCount == 0) {
        fFirst = fLast = 0;
      } else {
        if (i == fFirst)
          for (sLONG n = i + 1; n < CountItems(); ++n)
            if ((*fItems)[size_t(n)]->IsMarked()) {
              fFirst = n;
              break;
            }
        if (i == fLast)
          for (sLONG n = i - 1; n >= 0; --n)
            if ((*fItems)[size_t(n)]->IsMarked()) {
              fLast = n;
              break;
            }
      }
      fAnchor = i;
    } else {
      if (fCount == 0) {
        fFirst = fLast = i;
      } else if (i < fFirst) {
        fFirst = i;
      } else if (i > fLast) {
        fLast = i;
      }
      ++fCount;
      item->SetMark(true);
      fAnchor = i;
    }
  } else if (fAllowNoCurrent) {
    ClearMarks();
  }
  if (fItems && i != fCurrent) SelectIndex(i, true);
  Redraw();
}

bool VAdvancedChooser::KeyDown(uLONG keyCode, bool shift) {
  const sLONG n = CountItems();
  if (n == 0) return true;
  const sLONG c = fCurrent;
  sLONG lines = 0, s = 0;
  GetGridSize(lines, s);
  sLONG target = -2;  // -2: not the chooser's key; -3: refused
  switch (keyCode) {
    case 9:
      target = shift ? (c < 1 ? -3 : c - 1) : (c + 1 > n - 1 ? -3 : c + 1);
      break;
    case 39:
      target = c + 1 > n - 1 ? -3 : c + 1;
      break;
    case 37:
      target = c < 1 ? -3 : c - 1;
      break;
    case 40:
      target = c + s > n - 1 ? -3 : c + s;
      break;
    case 38:
      target = c < s ? -3 : c - s;
      break;
    case 33:
      target = c == 0 ? -3 : 0;
      break;
    case 34:
      target = c == n - 1 ? -3 : n - 1;
      break;
    case 13:
    case 43:
      return true;
    default:
      return false;
  }
  if (target == -3) return true;
  SelectIndex(target, true);
  if (VAdvancedChooserItem* item = GetSelectedItem()) {
    ClearMarks();
    item->SetMark(true);
    fFirst = fLast = fAnchor = fCurrent;
    fCount = 1;
    Redraw();
  }
  return true;
}

void VAdvancedChooser::MouseMoved(sLONG x, sLONG y) {
  const sLONG i = ItemIndexAt(x + fVirtualX, y + fVirtualY);
  if (i == fHovered) return;
  if (fTipsEnabled) {
    fShownTip.Clear();
    fTipPending = i >= 0;
  }
  fHovered = i;
}

void VAdvancedChooser::MouseLeft() {
  fHovered = -1;
  fTipPending = false;
  fShownTip.Clear();
}

void VAdvancedChooser::Idle(uLONG now) {
  if (now - fLastIdle < kIdleTicks) return;
  fLastIdle = now;
  if (!fTipsEnabled || !fTipPending || fHovered < 0 || fHovered >= CountItems()) return;
  VAdvancedChooserItem* item = (*fItems)[size_t(fHovered)];
  VString tip;
  if (fItemDelegate)
    fItemDelegate->GetItemTip(tip, this, item);
  else
    item->GetTip(tip);
  if (!tip.IsEmpty()) fShownTip = tip;
  fTipPending = false;
}

bool VAdvancedChooser::DoMouseDown(const VPoint& pos, VMouseEvent* event) {
  VPoint local = pos;
  HwndToFrame(local);
  Click(sLONG(local.GetX()), sLONG(local.GetY()), event && event->IsShiftKeyDown(), event && event->IsControlKeyDown());
  TakeFocus();
  return true;
}

bool VAdvancedChooser::DoKeyDown(VKeyEvent* event) {
  return event && KeyDown(event->GetKeyCode(), event->IsShiftKeyDown());
}

// --- edit commands ---------------------------------------------------------------------------

bool VAdvancedChooser::DoCopy(sLONG argument) {
  if (!fDragDelegate) return false;
  VChooserItems marked;
  if (CollectMarkedItems(marked) > 0) fDragDelegate->PutItemsOnScrap(this, marked, argument);
  return true;
}

bool VAdvancedChooser::DoCut(sLONG argument) {
  if (!fDragDelegate) return false;
  VChooserItems marked;
  if (CollectMarkedItems(marked) > 0) {
    fDragDelegate->PutItemsOnScrap(this, marked, argument);
    fDragDelegate->DeleteItems(this, marked);
  }
  return true;
}

bool VAdvancedChooser::DoClear() {
  if (!fDragDelegate) return false;
  VChooserItems marked;
  if (CollectMarkedItems(marked) > 0) fDragDelegate->DeleteItems(this, marked);
  return true;
}

bool VAdvancedChooser::DoPaste(sLONG argument) {
  if (!fDragDelegate) return false;
  fDragDelegate->Paste(this, argument);
  return true;
}

bool VAdvancedChooser::DoSelectAll() {
  const sLONG n = CountItems();
  MarkRange(0, n - 1, true);
  fFirst = 0;
  fLast = n > 0 ? n - 1 : 0;
  fAnchor = 0;
  fCount = n;
  Redraw();
  return true;
}

bool VAdvancedChooser::GetEditCommandFlags(uLONG& bits) {
  if (!fDragDelegate) return false;
  VChooserItems marked;
  CollectMarkedItems(marked);
  fDragDelegate->GetEditCommandFlags(this, marked, bits);
  return true;
}

void VAdvancedChooser::RemoveItem(VAdvancedChooserItem* item, bool destroy) {
  const sLONG index = IndexOf(item);
  if (index < 0) return;
  fItems->erase(fItems->begin() + index);
  if (destroy) delete item;
  // The current item and the marks keep naming the same items.
  const sLONG n = CountItems();
  if (fCurrent > index)
    --fCurrent;
  else if (fCurrent == index)
    fCurrent = n == 0 ? -1 : std::min(index, n - 1);
  if (fAnchor > index) --fAnchor;
  RecountMarks();
  if (fCount == 0 || fAnchor >= n) fAnchor = fFirst;
  UpdateVirtualSize();
  Redraw();
}

void VAdvancedChooser::SortItems() {
  if (!fItems || fItems->empty() || !fItemDelegate) return;
  VAdvancedChooserItem* current = GetSelectedItem();
  std::stable_sort(fItems->begin(), fItems->end(), [this](VAdvancedChooserItem* a, VAdvancedChooserItem* b) {
    return fItemDelegate->CompareItems(this, a, b) < 0;
  });
  // The marks live in the items; their summary and the current index follow the new order.
  RecountMarks();
  fAnchor = fFirst;
  if (current) fCurrent = IndexOf(current);
  Redraw();
}

// --- drawing ---------------------------------------------------------------------------------

void VAdvancedChooser::DrawPictureCell(VGraphicContext* gc, const VRect& cell, VAdvancedChooserItem* item,
                                       bool current) {
  const VPicture& ground = (item->IsMarked() || current) && !fSecondCellPicture.IsEmpty() ? fSecondCellPicture
                                                                                         : fCellPicture;
  if (!ground.IsEmpty()) ground.Draw(gc, cell);
  const VString* text = fItemDelegate ? fItemDelegate->GetItemText(this, item) : item->GetText();
  if (!text && fItemDelegate) text = item->GetText();
  if (!text) return;
  // The text's rectangle is within the cell; without one, the cell's lower quarter.
  VRect box = fTextRect;
  if (box.GetWidth() <= 0 || box.GetHeight() <= 0)
    box = VRect(0, cell.GetHeight() * 0.75, cell.GetWidth(), cell.GetHeight() * 0.25);
  box.Offset(cell.GetX(), cell.GetY());
  gc->SetTextColor(VColor(0, 0, 0));
  gc->DrawTextBox(*text, AL_CENTER, AL_DEFAULT, box);
}

void VAdvancedChooser::DrawItem(VGraphicContext* gc, const VRect& cell, VAdvancedChooserItem* item, bool current) {
  if (!fShown || fDisplayMode == 1) return;
  VRect content = cell;
  content.Inset(GReal(3 + fSpacing), GReal(3 + fSpacing));
  if (fDisplayMode == 3) {
    DrawPictureCell(gc, cell, item, current);
    return;
  }
  if (item->IsMarked() || current) {
    gc->SetFillColor(VColor(196, 216, 240));
    gc->SetLineColor(VColor(96, 128, 192));
    gc->FillRoundRect(content, 4, 4);
    gc->FrameRoundRect(content, 4, 4);
  }
  const VString* text = fItemDelegate ? fItemDelegate->GetItemText(this, item) : item->GetText();
  if (!text && fItemDelegate) text = item->GetText();
  if (!text) return;
  // The picture's square above, the text under it.
  const GReal pictureSide = content.GetWidth();
  VPicture picture;
  item->GetPicture(picture, sLONG(pictureSide * 0.72));
  if (!picture.IsEmpty()) {
    // Centred in the square, never larger than it.
    const GReal side = pictureSide * 0.72;
    const GReal scale = std::min<GReal>(1, std::min(side / std::max<GReal>(1, picture.GetWidth()),
                                                    side / std::max<GReal>(1, picture.GetHeight())));
    const GReal width = picture.GetWidth() * scale, height = picture.GetHeight() * scale;
    picture.Draw(gc, VRect(content.GetX() + (content.GetWidth() - width) / 2,
                           content.GetY() + (pictureSide * 0.76 - height) / 2, width, height));
  }
  VRect box(content.GetX() + 1, content.GetY() + pictureSide * 0.76, content.GetWidth() - 2,
            content.GetHeight() - pictureSide * 0.76);
  box.Inset(2, 0);
  gc->SetTextColor(VColor(0, 0, 0));
  gc->DrawTextBox(*text, AL_CENTER, AL_DEFAULT, box);
}
