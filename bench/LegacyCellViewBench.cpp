// Page-down through the legacy grid (26 columns, 1,000,000 rows) drawing every visible cell of
// each page, next to the same cells drawn straight with Cairo in the same run, and the same
// pages near row 10, near row 990,000 and through a grid of 100 rows. "vs_cairo" is the grid's
// CPU time over Cairo's; "far_vs_near" the cost of a page at row 990,000 over one at row 10;
// "million_vs_hundred" a page of the large grid over one of the small.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench/BenchTimer.h"
#include "bench/BenchToolbox.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/views/VCellView.h"
#include "legacy/toolbox/views/VViewSplitter.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/fundus/VString.h"

using namespace oldbox;

namespace {

constexpr sLONG kWidth = 640, kHeight = 400;
constexpr int kPages = 40;

// A grid of its own under a root view, with the painter its pane draws on.
struct Grid {
  explicit Grid(sLONG rows) : root(nullptr) {
    root.SetSize(kWidth + 16, kHeight + 16, 0);
    view = new VCellView(&root, true, true, false, false, 26, rows, false, false, false);
    view->SetPosition(0, 0, 0);
    view->SetSize(kWidth + 16, kHeight + 16, 0);
    area = view->GetCellArea(view->GetPane(1, 1));
  }
  ~Grid() {
    view->Close();
    delete view;
  }
  void ScrollToRow(sLONG row) {
    sLONG x = 0, y = 0;
    area->GetScrollPosition(x, y);
    view->ScrollPanes(0, view->GetRowTop(row, true) - y, 1, 1, 0, true, true);
  }
  sLONG FirstRow() const {
    sLONG x = 0, y = 0;
    area->GetScrollPosition(x, y);
    return view->FindRow(y, true);
  }
  // One page down, then every cell the pane shows drawn; the cells drawn.
  sLONG PageDown(VPainter& painter) {
    view->ScrollPanes(0, area->GetVerticalPageStep(false), 1, 1, 0, true, true);
    sLONG x = 0, y = 0;
    area->GetScrollPosition(x, y);
    painter.PushOrigin(-x, -y);
    area->DrawCells(painter, nullptr);
    painter.PopOrigin();
    return area->GetCellsDrawn();
  }
  VView root;
  VCellView* view = nullptr;
  VCellScrolledView* area = nullptr;
};

// The same cells with Cairo: white, a dotted bottom line and a dotted right line.
void CairoPage(cairo_t* cr, sLONG originY, sLONG cellsDown) {
  const double dash[] = {1.0, 1.0};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 1);
  const sLONG top = -(originY % 20);
  for (sLONG r = 0; r < cellsDown; ++r) {
    const double y = top + r * 20;
    for (sLONG c = 0; c < 26 && c * 80 < kWidth; ++c) {
      const double x = c * 80;
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, x, y, 80, 20);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, x, y + 19.5);
      cairo_line_to(cr, x + 79.5, y + 19.5);
      cairo_line_to(cr, x + 79.5, y);
      cairo_stroke(cr);
    }
  }
}

void BM_CellViewPageDown(benchmark::State& state) {
  LegacyToolboxBenchSetUp();
  Grid large(1000000), small(100);
  VOffscreenPainter painter(sWORD(kWidth), sWORD(kHeight), 32);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  TimeSum near, far, hundred, reference;
  sLONG cells = 0;
  for (auto _ : state) {
    large.ScrollToRow(10);
    {
      StTimed timed(near);
      for (int i = 0; i < kPages; ++i) cells += large.PageDown(painter);
    }
    large.ScrollToRow(990000);
    {
      StTimed timed(far);
      for (int i = 0; i < kPages; ++i) cells += large.PageDown(painter);
    }
    {
      StTimed timed(hundred);
      for (int i = 0; i < kPages; ++i) {
        if (small.FirstRow() + 2 * kHeight / 20 > 100) small.ScrollToRow(1);
        cells += small.PageDown(painter);
      }
    }
    {
      StTimed timed(reference);
      for (int i = 0; i < 3 * kPages; ++i) CairoPage(cr, i * (kHeight - 10), kHeight / 20 + 1);
      cairo_surface_flush(surface);
    }
  }
  if (cells == 0) state.SkipWithError("the grid drew no cell");
  if (large.FirstRow() < 990000) state.SkipWithError("the grid did not page down");
  const double grid = near.cpu + far.cpu + hundred.cpu;
  state.counters["vs_cairo"] = reference.cpu > 0 ? grid / reference.cpu : 0;
  state.counters["far_vs_near"] = near.cpu > 0 ? far.cpu / near.cpu : 0;
  state.counters["million_vs_hundred"] = hundred.cpu > 0 ? (near.cpu + far.cpu) / (2 * hundred.cpu) : 0;
  state.counters["page_ms"] = grid * 1000 / double(3 * kPages * state.iterations());
  state.counters["cells_per_page"] = double(cells) / double(3 * kPages * state.iterations());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

BENCHMARK(BM_CellViewPageDown)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
