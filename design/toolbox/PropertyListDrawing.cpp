// The property list's drawing pass (a row cursor walked in step with the cell
// view, which asks for its cells in ascending rows), its theme headers and its
// clicks.
#include <algorithm>

#include "design/ILayoutEditor.h"
#include "design/VLayoutDocument.h"
#include "design/toolbox/PropertyCatalogue.h"
#include "design/toolbox/PropertyList.h"
#include "legacy/compat/VQzPictureContainer.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/views/VClic.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VLookHandler.h"
#include "platform/win32/gdi/Gdi.h"

using namespace oldbox;

namespace {

// A click being handed on to the editor just placed (one for every list).
bool gPassingClick = false;

win32::COLORREF HeaderShade(const nexa::VColor& c, double factor) {
  // Products kept to their low 8 bits, as the look's table gives them.
  auto part = [&](uBYTE v) { return uBYTE(sLONG(v * factor) & 0xFF); };
  return win32::RGB(part(c.GetRed()), part(c.GetGreen()), part(c.GetBlue()));
}

win32::COLORREF Plain(const nexa::VColor& c) { return win32::RGB(c.GetRed(), c.GetGreen(), c.GetBlue()); }

void DrawImage(VPainter& painter, VQzPictureContainer* image, sLONG x, sLONG y) {
  if (image) image->DrawWithPainter(painter, x, y);
}

sLONG ImageWidth(VQzPictureContainer* image) { return image ? std::max<sLONG>(image->GetPictureWidth(), 0) : 0; }

}  // namespace

// --- the pass
// ------------------------------------------------------------------------------------

void PropertyList::BeginDrawingPass(VPainter& painter) {
  painter.SetLineColor(19);
  painter.SetLineWidth(1);
  painter.SetThemeFont(5);
  painter.SetTextColor(10);
  fRowCounter = 0;
  fThemeWalker = -1;
  fRowWalker = -1;
  fRowWalking = false;
  fWalking = true;
}

void PropertyList::EndDrawingPass(VPainter& painter) {
  painter.SetFillColor(0);
  painter.SetTextColor(10);
  painter.SetLineColor(10);
  fWalking = false;
  fThemeWalker = fRowWalker = -1;
  fRowWalking = false;
}

void PropertyList::DrawCell(VPainter& painter, sLONG column, sLONG n, sLONG x, sLONG y, sLONG width, sLONG height) {
  if (!fWalking) BeginDrawingPass(painter);
  auto nextShownTheme = [&] {
    for (++fThemeWalker; fThemeWalker < sLONG(fShownThemes.size()); ++fThemeWalker)
      if (fShownThemes[size_t(fThemeWalker)]->IsShown()) return;
  };
  while (fRowCounter < n) {
    ++fRowCounter;
    ThemePropertyDisplayer* theme =
        fThemeWalker >= 0 && fThemeWalker < sLONG(fShownThemes.size()) ? fShownThemes[size_t(fThemeWalker)] : nullptr;
    if (!fRowWalking && fRowCounter > 1 && theme && theme->IsExpanded()) {
      fRowWalking = true;
      fRowWalker = -1;
    }
    if (fRowWalking && theme) {
      const auto& rows = theme->GetRows();
      sLONG k = fRowWalker + 1;
      while (k < sLONG(rows.size()) && !rows[size_t(k)]->IsShown()) ++k;
      fRowWalker = k;
      if (k >= sLONG(rows.size())) fRowWalking = false;
    } else {
      fRowWalking = false;
    }
    if (!fRowWalking) nextShownTheme();
  }
  if (fRowCounter != n) return;
  ThemePropertyDisplayer* theme =
      fThemeWalker >= 0 && fThemeWalker < sLONG(fShownThemes.size()) ? fShownThemes[size_t(fThemeWalker)] : nullptr;
  if (!theme) return;
  if (fRowWalking) {
    TruePropertyDisplayer* row = theme->GetRows()[size_t(fRowWalker)];
    if (column == 1)
      DrawNameCell(*row, painter, x, y, width, height, row == fCurrent);
    else
      DrawRowValue(*row, painter, x, y, width, height, row == fCurrent);
    return;
  }
  DrawThemeHeader(*theme, painter, column == 1 ? x : GetColLeft(1, true), y, GetCellAreaWidth(), height);
}

void PropertyList::DrawRowValue(TruePropertyDisplayer& row, VPainter& painter, sLONG x, sLONG y, sLONG width,
                                sLONG height, bool current) {
  row.DrawValue(painter, this, x, y, width, height, current);
}

void PropertyList::DrawNameCell(TruePropertyDisplayer& row, VPainter& painter, sLONG x, sLONG y, sLONG width,
                                sLONG height, bool current) {
  painter.SetBackColor(current ? 30 : 27);
  painter.EraseRect(x, y, width, height);
  VStr<255> name;
  row.GetName(name);
  if (name.GetLength() > 0) {
    painter.SetThemeFont(5);
    painter.SetTextColor(!row.IsEnabled() ? 29 : current ? 28 : 25);
    painter.DrawStringInRect(name, 0, 1, x + 2, y, width - 3, height - 1, true);
    painter.SetTextColor(25);
  }
  DrawCellGridLines(painter, x, y, width, height);
}

void PropertyList::DrawThemeHeader(ThemePropertyDisplayer& theme, VPainter& painter, sLONG x, sLONG y, sLONG w,
                                   sLONG h) {
  nexa::VLookHandler* look = nexa::VLookHandler::GetDefaultLookHandler();
  const nexa::VColor c20 = look ? look->GetColor(20) : nexa::VColor(220, 220, 220);
  const nexa::VColor c21 = look ? look->GetColor(21) : nexa::VColor(160, 160, 160);
  const nexa::VColor c23 = look ? look->GetColor(23) : nexa::VColor(235, 235, 235);
  const win32::COLORREF light = HeaderShade(c21, 1.25), highlight = HeaderShade(c20, 0.96), edge = Plain(c21);
  const win32::COLORREF top = Plain(c23), bottom = HeaderShade(c23, 0.88);
  const sLONG r = theme.GetRow();
  PropertyDisplayer* above = r > 1 ? FindRow(r - 1) : nullptr;
  const bool separator = r == 1 || (above && !above->IsTheme());
  for (sLONG i = 0; i < h - 2; ++i) {
    const float t = float(i) / float(h - 2);
    auto mix = [&](sLONG a, sLONG b) { return uBYTE(sLONG(float(b) * t + float(a) * (1 - t))); };
    painter.SetBackRGB(win32::RGB(mix(win32::GetRValue(top), win32::GetRValue(bottom)),
                                  mix(win32::GetGValue(top), win32::GetGValue(bottom)),
                                  mix(win32::GetBValue(top), win32::GetBValue(bottom))));
    painter.EraseRect(x, y + 1 + i, w + 1, 1);
  }
  const sLONG k = r == 1 ? 1 : 0;
  if (separator) {
    painter.SetBackRGB(light);
    painter.EraseRect(x, y + k - 1, w + 1, 1);
    painter.SetBackRGB(highlight);
    painter.EraseRect(x, y + k, w + 1, 1);
  }
  VQzPictureContainer* arrow = GetPropertyListImage(theme.IsExpanded() ? kImageCollapse : kImageExpand);
  DrawImage(painter, arrow, x + 4, y + 4);
  if (VQzPictureContainer* icon = theme.GetIcon())
    DrawImage(painter, icon, x + ImageWidth(arrow) + 8, y + (h - icon->GetPictureHeight()) / 2);
  if (theme.GetLockState() == ThemePropertyDisplayer::kLockClosed ||
      theme.GetLockState() == ThemePropertyDisplayer::kLockOpen) {
    VQzPictureContainer* lock = GetPropertyListImage(
        theme.GetLockState() == ThemePropertyDisplayer::kLockClosed ? kImageLockerClosed : kImageLockerOpened);
    DrawImage(painter, lock, x + w - ImageWidth(lock) - 4, y + 4);
  }
  VStr<255> title;
  theme.GetName(title);
  painter.SetThemeFont(5);
  painter.SetBold(true);
  painter.SetTextColor(10);
  painter.SetTextPosition(42, y + (r == 1 ? 2 : 1) + painter.GetFontAscent(), true);
  painter.DrawVString(title);
  painter.SetBold(false);
  painter.SetBackRGB(edge);
  painter.EraseRect(x, y + h - 1, w + 1, 1);
  painter.SetLineColor(19);
}

// --- the cell view's hooks
// -----------------------------------------------------------------------

bool PropertyList::IsWholeRowCell(sLONG row) {
  PropertyDisplayer* r = FindRow(row);
  return r && r->IsTheme();
}

void PropertyList::DoPaintCellPrepare(VPainter& painter, VRegion*, VSplittedPane*, sLONG, sLONG, sLONG, sLONG, sLONG,
                                      bool) {
  BeginDrawingPass(painter);
}

void PropertyList::DoPaintCellRestore(VPainter& painter, VRegion*, VSplittedPane*, sLONG, sLONG, sLONG, sLONG, sLONG,
                                      bool) {
  EndDrawingPass(painter);
}

void PropertyList::DoPaintCell(VPainter& painter, VRegion*, VSplittedPane*, sLONG column, sLONG row, sLONG x, sLONG y,
                               sLONG width, sLONG height, bool, sLONG, bool) {
  DrawCell(painter, column, row, x, y, width, height);
}

bool PropertyList::HandleClicInCell(VCellScrolledView* view, VClic& click) { return ClickCell(view, click); }

bool PropertyList::DispatchClick(VClic& click) {
  // The legacy events read Control as the contextual click, which the cells never see: on a
  // theme header it is the control-click that sets every theme.
  VCellScrolledView* area = GetEditorArea();
  if (click.fContext && !click.fButtonUp && area) {
    sLONG lx = 0, ly = 0, ax = 0, ay = 0, ox = 0, oy = 0;
    GetWindowPosition(lx, ly);
    area->GetWindowPosition(ax, ay);
    area->GetScrollPosition(ox, oy);
    VClic inGrid(click);
    inGrid.SetCoords(click.GetX() - (ax - lx) + ox, click.GetY() - (ay - ly) + oy);
    inGrid.fContext = false;
    PropertyDisplayer* row = FindRow(VCellView::FindRow(inGrid.GetY(), true));
    if (row && row->IsTheme()) {
      fControlClick = true;
      ClickCell(area, inGrid);
      fControlClick = false;
      return true;
    }
  }
  return VCellView::DispatchClick(click);
}

// --- clicks
// --------------------------------------------------------------------------------------

bool PropertyList::ClickCell(VCellScrolledView* view, VClic& click) {
  if (click.fButtonUp || gPassingClick) return false;
  const sLONG n = VCellView::FindRow(click.GetY(), true);
  PropertyDisplayer* displayer = FindRow(n);
  if (!displayer) return false;
  if (auto* theme = dynamic_cast<ThemePropertyDisplayer*>(displayer)) {
    SelectRow(n, false, 1);
    bool rebuild = false;
    // The control key: the toolkit's state, or the legacy click's (Ctrl is its command key).
    if (nexa::VEventMgr::IsControlKeyDown() || fControlClick) {
      const bool to = !theme->IsExpanded();
      for (ThemePropertyDisplayer* t : fShownThemes) t->SetExpanded(to);
      rebuild = true;
    } else if (click.GetX() <= 23 || click.fClickCount >= 2) {
      theme->SetExpanded(!theme->IsExpanded());
      rebuild = true;
    } else if (click.GetX() >= GetCellAreaWidth() - 44 && theme->GetLockId() != 0) {
      if (!IsDocumentModifiable()) {
        PlayAlertSound();
        return true;
      }
      ILayoutEditor* editor = fDocument ? fDocument->GetEditor() : nullptr;
      if (!IsDocumentEndUser() && editor) {
        const sLONG state = theme->GetLockState() == ThemePropertyDisplayer::kLockClosed ? 1 : 0;
        if (editor->SetThemeLock(theme->GetLockId(), state)) {
          theme->SetLockState(state);
          if (VCommand* command = FindCommand(theme->GetLockId())) command->SetLongValue(nullptr, state, 1);
        }
        Invalidate(1);
      }
      return true;
    }
    if (rebuild) UpdateRows(nullptr, true, false);
    return true;
  }
  if (!displayer->IsEnabled() || displayer == fCurrent) return false;
  // A row the current editor would not leave keeps the click from the row clicked.
  if (SelectRow(n, false, 1) != displayer) return true;
  // The editor is placed hidden while the list lacks the focus: shown, it can take the click.
  if (auto* row = dynamic_cast<TruePropertyDisplayer*>(displayer); row && row->GetEditor()) {
    PlaceEditor(*row, row->GetRow(), true);
    if (!row->GetEditor()->IsVisible()) return true;
  }
  Invalidate(2);
  // The editor now placed over the cell takes the click.
  gPassingClick = true;
  sLONG x = 0, y = 0;
  view->GetScrollPosition(x, y);
  click.Offset(-x, -y);
  view->DispatchClick(click);
  gPassingClick = false;
  Invalidate(2);
  return true;
}
