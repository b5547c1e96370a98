// The "grid" page: a legacy window holding a cell view of 26 columns and 1,000,000 rows with
// column letters, row numbers and a footer, a coloured frame in each of the first 30 cells of
// column B, and the first column numbered. Presses select (Shift extends, Control adds), a
// column header's edge sizes its column, the split areas split the grid into panes.
#include <string>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VCellView.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/win32/gdi/Gdi.h"
#include "plugins/legacysampler/SamplerPages.h"

namespace legacysampler {

using namespace oldbox;

namespace {

constexpr sLONG kRows = 1000000;
constexpr sLONG kFramedColumn = 2, kFramedRows = 30;

class SwatchFrame : public VFrame {
 public:
  SwatchFrame(VView* parent, uBYTE green) : VFrame(parent, 0, 0, 10, 10), fGreen(green) {}
  void Draw(VPainter& painter) override {
    painter.SetFillRGB3(220, fGreen, 40);
    painter.FillRect(2, 2, fWidth - 4, fHeight - 4);
  }
  VFrame* Clone(VView* parent, VPainter*) override { return new SwatchFrame(parent, fGreen); }

 private:
  uBYTE fGreen;
};

class SamplerGrid : public VCellView {
 public:
  explicit SamplerGrid(VView* parent) : VCellView(parent, true, true, true, true, 26, kRows, true, true, true) {
    SetCellSelectionMode(9);
    SetSelectionVisible(true);
    SetCurrentCellVisible(true, false);
  }
  void DoClicInCell(VCellScrolledView* view, sLONG, sLONG, VClic& click) override { TrackSelection(view, click, false); }
  void DoClicInRowHeader(VCellScrolledView* view, sLONG, sLONG, VClic& click) override {
    TrackSelection(view, click, false);
  }
  void DoClicInColHeader(VCellScrolledView* view, sLONG, sLONG, VClic& click) override {
    sLONG column = 0, width = 0;
    if (TrackColResize(view, click, column, width)) SetColWidth(width, column, 2);
    else TrackSelection(view, click, false);
  }
  // The first column holds its row's number times ten: what scrolled is plain to see.
  void DoPaintCell(VPainter& painter, VRegion* region, VSplittedPane* pane, sLONG column, sLONG row, sLONG x, sLONG y,
                   sLONG width, sLONG height, bool activePane, sLONG pass, bool scaled) override {
    VCellView::DoPaintCell(painter, region, pane, column, row, x, y, width, height, activePane, pass, scaled);
    if (column != 1) return;
    VStr<31> text, font;
    text.FromLong(row * 10);
    font.SetCString("DejaVu Sans", kCharSetMac);
    painter.SetFontName(font);
    painter.SetFontSize(10, false);
    painter.SetTextRGB(win32::RGB(0, 0, 0));
    painter.DrawStringInRect(text, 2, 1, x + 2, y + 1, width - 6, height - 3, true);
  }
};

std::string CellName(sLONG column, sLONG row) {
  if (column <= 0 || row <= 0) return "none";
  VStr<31> letters;
  VCellView::ColumnNumberToString(letters, column);
  char text[32] = {};
  letters.ToCString(text, sizeof text, kCharSetMac);
  return text + std::to_string(row);
}

class GridPage final : public SamplerAreaWindow {
 public:
  using SamplerAreaWindow::SamplerAreaWindow;

  // "panes 2x1, selection B2:C14, current B2, column A 110, rows from 1 and 37" (each pane's
  // first shown row, top to bottom).
  std::string State() const override {
    if (!fGrid) return "no grid";
    std::string out = "panes " + std::to_string(fGrid->GetRowCount()) + "x" + std::to_string(fGrid->GetColumnCount());
    out += ", selection";
    for (auto* node = fGrid->GetSelection().FirstNode(); node; node = node->fNext) {
      const VCellRange& r = *node->fElement;
      out += " " + CellName(r.fLeft, r.fTop) + ":" + CellName(r.fRight, r.fBottom);
    }
    out += ", current " + CellName(fGrid->GetCurrentCol(), fGrid->GetCurrentRow());
    out += ", column A " + std::to_string(fGrid->GetColWidth(1, false));
    out += ", rows from";
    for (sLONG row = 1; row <= fGrid->GetRowCount(); ++row) {
      VCellScrolledView* cells = fGrid->GetCellArea(fGrid->GetPane(1, row));
      sLONG x = 0, y = 0;
      if (cells) cells->GetScrollPosition(x, y);
      out += (row > 1 ? " and " : " ") + std::to_string(fGrid->FindRow(y, true));
    }
    return out;
  }

 protected:
  void Build(VWindow& window, sLONG width, sLONG height) override {
    fGrid = new SamplerGrid(&window);
    fGrid->SetPosition(0, 0, 0);
    fGrid->SetSize(width, height, 0);
    for (sLONG row = 1; row <= kFramedRows; ++row)
      fGrid->SetCellFrameInPanes(kFramedColumn, row, new SwatchFrame(&window, uBYTE(row * 5)), false, true, 0);
  }

 private:
  SamplerGrid* fGrid = nullptr;
};

}  // namespace

std::unique_ptr<SamplerAreaWindow> MakeGridPage(QzHostCallbackProc host, int32_t reference) {
  return std::make_unique<GridPage>(host, reference);
}

}  // namespace legacysampler
