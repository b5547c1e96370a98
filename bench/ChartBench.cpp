// A 3D column chart of 100 categories and 20 series (2,000 boxes, three faces each) drawn into a
// 1000 x 700 image through the chart code, next to Cairo filling the same 6,000 quadrilaterals
// directly in the same run. "vs_cairo" is the chart's CPU time over Cairo's.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/render/ChartGraphs.h"

using namespace qzchart;

namespace {

constexpr int kWidth = 1000, kHeight = 700, kCategories = 100, kSeries = 20;

std::unique_ptr<GraphRecord> BenchGraph() {
  std::vector<std::string> categories, names;
  std::vector<DataArray> series;
  for (int c = 0; c < kCategories; ++c) categories.push_back(std::to_string(c + 1));
  for (int s = 0; s < kSeries; ++s) {
    names.push_back(std::to_string(100 + s));
    std::vector<double> values;
    for (int c = 0; c < kCategories; ++c) values.push_back(5 + (c * 37 + s * 11) % 50);
    series.push_back(DataArray::Reals(values));
  }
  return NewGraph(100, DataArray::Strings(categories), DataArray::Strings(names), series, kWidth, kHeight);
}

void BM_Column3D(benchmark::State& state) {
  auto g = BenchGraph();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // The faces the chart fills, recorded once: the reference fills the same quadrilaterals.
  vuzorere::QDPort recorder;
  recorder.OpenPicture({0, 0, kHeight, kWidth});
  DrawGraph(recorder, *g, 0, 0);
  const auto picture = recorder.ClosePicture();
  std::vector<std::vector<vuzorere::QDPoint>> quads;
  for (const auto& op : picture->ops)
    if (op.shape == vuzorere::QDShape::kPoly && op.verb == vuzorere::QDVerb::kFill && op.points.size() == 5 &&
        quads.size() < size_t(3 * kCategories * kSeries))
      quads.push_back(op.points);
  TimeSum ours, reference;
  for (auto _ : state) {
    {
      StTimed t(ours);
      vuzorere::QDPort port(cr);
      DrawGraph(port, *g, 0, 0);
      cairo_surface_flush(surface);
    }
    {
      StTimed t(reference);
      for (const auto& q : quads) {
        cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
        cairo_move_to(cr, q[0].h, q[0].v);
        for (size_t i = 1; i < 4; ++i) cairo_line_to(cr, q[i].h, q[i].v);
        cairo_close_path(cr);
        cairo_fill(cr);
      }
      cairo_surface_flush(surface);
    }
  }
  state.counters["vs_cairo"] = reference.cpu > 0 ? ours.cpu / reference.cpu : 0;
  state.counters["chart_ms"] = ours.cpu * 1000 / double(state.iterations());
  state.counters["cairo_ms"] = reference.cpu * 1000 / double(state.iterations());
  state.counters["quads"] = double(quads.size());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  vuzorere::QDCairoReleaseFonts();
}
BENCHMARK(BM_Column3D)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
