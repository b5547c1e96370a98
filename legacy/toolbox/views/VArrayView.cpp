#include "legacy/toolbox/views/VArrayView.h"

#include <algorithm>

#include "legacy/toolbox/collections/VArrayValue.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "legacy/toolbox/views/VViewScroller.h"

namespace oldbox {

VArrayView::VArrayView(VViewScroller* parent, sLONG selectMessage, sLONG activateMessage)
    : VScrolledView(parent), fSelectMessage(selectMessage), fActivateMessage(activateMessage) {
  SetEnabled(true);
  SetWidthFollowsFrame(!(parent && parent->HasVisibleHorizontalBar()), 1);
}

VArrayView::~VArrayView() = default;

void VArrayView::SetSize(sLONG width, sLONG height, sLONG mode) {
  VScrolledView::SetSize(width, height, mode);
  Recalculate(mode);
}

void VArrayView::SetRowHeight(sWORD height) {
  fRowHeight = height > 0 ? height : 1;
  Recalculate(1);
}

bool VArrayView::ColumnClicked(VArrayValue*, sLONG, VArrayValue*, sLONG) { return false; }

void VArrayView::AddColumn(VArrayValue* array, sWORD width, bool flexible) {
  fColumns.push_back(Column{array, width, flexible});
  if (!fCurrentColumn) fCurrentColumn = array;
  Recalculate(1);
}

void VArrayView::RemoveColumn(VArrayValue* array) {
  auto at = std::find_if(fColumns.begin(), fColumns.end(), [&](const Column& c) { return c.array == array; });
  if (at != fColumns.end()) fColumns.erase(at);
  if (fCurrentColumn == array) fCurrentColumn = nullptr;
  if (!fCurrentColumn) fCurrentColumn = fColumns.empty() ? nullptr : fColumns.front().array;
  Recalculate(1);
}

void VArrayView::RemoveAllColumns() {
  fColumns.clear();
  fCurrentColumn = nullptr;
  Recalculate(1);
}

VArrayValue* VArrayView::GetColumnArray(sLONG index) const {
  return index >= 1 && index <= sLONG(fColumns.size()) ? fColumns[size_t(index - 1)].array : nullptr;
}

sWORD VArrayView::GetColumnWidth(sLONG index) const {
  return index >= 1 && index <= sLONG(fColumns.size()) ? fColumns[size_t(index - 1)].width : 0;
}

void VArrayView::EndUpdate() {
  if (--fUpdateLock == 0) Recalculate(1);
}

void VArrayView::SetTwoColumns(VArrayValue* first, VArrayValue* second) {
  BeginUpdate();
  RemoveAllColumns();
  AddColumn(first, 20, false);
  AddColumn(second, sWORD(fWidth - 20), true);
  EndUpdate();
}

void VArrayView::Recalculate(sLONG mode) {
  if (fUpdateLock != 0) return;
  ++fUpdateLock;
  if (!fColumns.empty()) {
    sLONG rows = 0, total = 0, flexibles = 0;
    for (const Column& c : fColumns) {
      rows = std::max(rows, c.array ? c.array->GetCount() : 0);
      total += c.width;
      flexibles += c.flexible;
    }
    if (fWidthFollowsFrame && total != fWidth && flexibles > 0) {
      const sLONG difference = fWidth - total, share = difference / flexibles;
      sLONG given = 0;
      for (Column& c : fColumns)
        if (c.flexible) c.width = sWORD(c.width + share), given += share;
      if (fColumns.back().flexible) fColumns.back().width = sWORD(fColumns.back().width + difference - given);
    } else if (total != fContentWidth) {
      // Columns that do not fill the frame make the content as wide as they are; the width
      // keeps following the frame when it did.
      SetContentWidth(total, false, mode);
      LayoutParent(mode);
    }
    SetContentHeight(rows * fRowHeight, true, mode);
  }
  --fUpdateLock;
}

void VArrayView::Draw(VPainter& painter) {
  painter.SetFillColor(27);
  painter.FillRect(fOriginX, fOriginY, fWidth, fHeight);
  const sLONG first = std::max<sLONG>(1, fOriginY / fRowHeight);
  const sLONG last = (fOriginY + fHeight + fRowHeight) / fRowHeight;
  sLONG x = 0;
  for (const Column& c : fColumns) {
    VArrayValue* array = c.array;
    if (!array) {
      x += c.width;
      continue;
    }
    const sLONG count = array->GetCount();
    sLONG selected = array->GetSelectedIndex();
    if (selected < first || selected > last) selected = 0;
    if (array->GetElementKind() == kValueBoolean) {
      painter.PushOrigin(x, 0);
      for (sLONG i = first; i <= last && i <= count; ++i)
        painter.DrawThemeFrame(13, array->GetBoolean(i) ? 1 : 0, 0, (i - 1) * fRowHeight, c.width, fRowHeight, nullptr,
                               nullptr);
      painter.PopOrigin();
    } else if (count >= first) {
      painter.SetThemeFont(5);
      painter.PushOrigin(x, 0);
      VStr<255> text;
      for (sLONG i = first; i <= last && (i <= count || i <= selected); ++i) {
        text.Clear();
        if (i <= count) array->GetString(text, nullptr, i);
        DrawLook(painter, 3, i == selected ? -100 : 0, VRect(0, (i - 1) * fRowHeight, c.width, fRowHeight), &text,
                 nullptr);
      }
      painter.PopOrigin();
    }
    x += c.width;
  }
}

void VArrayView::NotifySelection(VArrayValue* column) {
  if (fSelectMessage != 0) Notify(this, fSelectMessage, column);
}

bool VArrayView::MouseDown(VClic& click) {
  if (fColumns.empty()) return true;
  if (fActivateMessage != 0 && click.fClickCount > 1) {
    Notify(this, fActivateMessage, fCurrentColumn);
    return true;
  }
  VArrayValue* previous = fCurrentColumn;
  fCurrentColumn = nullptr;
  const sLONG row = click.GetY() / fRowHeight + 1;
  sLONG remaining = click.GetX();
  bool changed = false;
  sLONG previousRow = 0;
  for (const Column& c : fColumns) {
    // A click at x 0, or right of the last column, hits none (a remainder gone negative too).
    if (remaining > 0 && remaining <= c.width) {
      fCurrentColumn = c.array;
      remaining = 0;
    } else {
      remaining -= c.width;
    }
    if (!c.array) continue;
    if (!changed) {
      previousRow = c.array->GetSelectedIndex();
      changed = row != previousRow;
    }
    c.array->SetSelectedIndex(row);
    if (c.array == fCurrentColumn) changed = ColumnClicked(fCurrentColumn, row, previous, previousRow) || changed;
  }
  if (changed) {
    Invalidate(2);
    NotifySelection(fCurrentColumn);
  }
  return true;
}

void VArrayView::SelectRow(sLONG row) {
  for (const Column& c : fColumns)
    if (c.array) c.array->SetSelectedIndex(row);
  const sLONG top = (row - 1) * fRowHeight;
  if (top >= fOriginY && top + fRowHeight <= fOriginY + fHeight) Invalidate(2);
  else if (top + fRowHeight < fOriginY) ScrollTo(fOriginX, top, true, 1);
  else ScrollTo(fOriginX, top + fRowHeight - fHeight, true, 1);
}

sLONG VArrayView::KeyDown(VKeySwitch& key) {
  switch (key.GetKeyCode()) {
    case kKeyReturn:
    case kKeyEnter:
      if (fActivateMessage == 0) return 1;
      Notify(this, fActivateMessage, fCurrentColumn);
      return 0;
    case kKeyUp:
    case kKeyDown: {
      VArrayValue* array = GetColumnArray(1);
      if (!array) return 0;
      const sLONG current = array->GetSelectedIndex(), count = array->GetCount();
      if (key.GetKeyCode() == kKeyDown && current < count) SelectRow(current + 1);
      else if (key.GetKeyCode() == kKeyUp && current > 1) SelectRow(current - 1);
      else return 0;
      NotifySelection(fCurrentColumn);
      return 0;
    }
    default: return 1;
  }
}

bool VCheckList::ColumnClicked(VArrayValue* array, sLONG row, VArrayValue*, sLONG) {
  if (array != GetColumnArray(1)) return false;
  array->FromBoolean(!array->GetBoolean(row), row);
  return true;
}

sLONG VCheckList::KeyDown(VKeySwitch& key) {
  if (key.GetKeyCode() != kKeySpace && key.GetCharacter() != ' ') return VArrayView::KeyDown(key);
  VArrayValue* array = GetColumnArray(1);
  if (array && array->GetSelectedIndex() != 0) {
    const sLONG row = array->GetSelectedIndex();
    array->FromBoolean(!array->GetBoolean(row), row);
    Invalidate(2);
    NotifySelection(array);
  }
  return 0;
}

}  // namespace oldbox
