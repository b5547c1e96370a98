// A 3D column chart of 100 categories and 20 series (2,000 boxes, three faces each) drawn into a
// 1000 x 700 image through the chart code, next to Cairo filling the same 6,000 quadrilaterals
// directly in the same run. "vs_cairo" is the chart's CPU time over Cairo's.
// An area of 5,000 drawing objects (rectangles, ovals, arrowed lines and polygons, some turned):
// hit testing at 200 points through the objects' own drawing, next to a scan of their bounds,
// and their redraw at 150 %, next to Cairo drawing the same shapes. "vs_bounds" and "vs_cairo"
// are the ratios of CPU times.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/area/ObjectHits.h"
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

constexpr int kObjects = 5000, kProbes = 200;

std::unique_ptr<ChartObject> BenchObject(int i) {
  const int32_t x = (i * 37) % 960 * 1024, y = -((i * 53) % 660) * 1024, w = (8 + i % 30) * 1024, h = (6 + i % 20) * 1024;
  const uint8_t kinds[] = {kRectangle, kOval, kLine, kPolygon};
  const uint8_t kind = kinds[i % 4];
  auto o = NewChartObject(kind);
  o->rec[field::kPen] = 1;
  SetAt<int16_t>(o->rec.data(), field::kPen + 6, 10000);
  SetAt<int16_t>(o->rec.data(), field::kPenWidth, 1024);
  if (kind != kLine && i % 3 == 0) {
    o->rec[field::kFill] = 1;
    SetAt<uint32_t>(o->rec.data(), field::kFill + 2, 0x3060C000);
    SetAt<int16_t>(o->rec.data(), field::kFill + 6, 10000);
  }
  switch (kind) {
    case kOval:
      SetAt<int32_t>(o->rec.data(), field::kRadiusY, h / 2);
      SetAt<int32_t>(o->rec.data(), field::kRadiusX, w / 2);
      SetAt<int32_t>(o->rec.data(), field::kCenterY, y - h / 2);
      SetAt<int32_t>(o->rec.data(), field::kCenterX, x + w / 2);
      SetAt<int16_t>(o->rec.data(), field::kArcAngle, 360);
      break;
    case kLine:
      SetPointAt(*o, field::kStartPoint, {y, x});
      SetPointAt(*o, field::kEndPoint, {y - h, x + w});
      o->rec[field::kArrowStyle] = 1;
      o->rec[field::kArrowEnds] = 2;
      break;
    case kPolygon: o->points = {{y, x}, {y, x + w}, {y - h, x + w / 2}}; break;
    default: o->SetBounds({y, x, y - h, x + w}); break;
  }
  RecomputeBounds(*o);
  if (i % 7 == 0) SetRotation(*o, int16_t(i % 90));
  return o;
}

void BM_AreaObjects(benchmark::State& state) {
  ObjectList objects;
  for (int i = 0; i < kObjects; ++i) objects.push_back(BenchObject(i));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth * 3 / 2, kHeight * 3 / 2);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  DrawState hits;
  TimeSum hitting, scanning, drawing, reference;
  int found = 0, boxed = 0;
  for (auto _ : state) {
    {
      StTimed t(hitting);
      for (int p = 0; p < kProbes; ++p)
        found += ObjectAtPoint(hits, vuzorere::QDPoint{int16_t((p * 29) % kHeight), int16_t((p * 47) % kWidth)}, objects) != nullptr;
    }
    {
      StTimed t(scanning);
      for (int p = 0; p < kProbes; ++p) {
        const DocPoint world = hits.view.PixelToDocPoint({int16_t((p * 29) % kHeight), int16_t((p * 47) % kWidth)});
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
          const DocRect b = ObjectBoundingBox(**it);
          if (world[1] >= b[1] && world[1] <= b[3] && world[0] <= b[0] && world[0] >= b[2]) {
            ++boxed;
            break;
          }
        }
      }
    }
    {
      StTimed t(drawing);
      vuzorere::QDPort port(cr);
      DrawState s;
      s.port = &port;
      s.view.SetScale(0x18000);
      for (auto& o : objects) DrawObject(s, *o);
      cairo_surface_flush(surface);
    }
    {
      StTimed t(reference);
      cairo_set_line_width(cr, 1.5);
      for (const auto& o : objects) {
        const DocRect b = o->Bounds();
        const double left = b[1] * 1.5 / 1024, top = -b[0] * 1.5 / 1024;
        const double w = (double(b[3]) - b[1]) * 1.5 / 1024, h = (double(b[0]) - b[2]) * 1.5 / 1024;
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.75);
        switch (o->Kind()) {
          case kOval:
            cairo_save(cr);
            cairo_translate(cr, left + w / 2, top + h / 2);
            cairo_scale(cr, w / 2, h / 2);
            cairo_arc(cr, 0, 0, 1, 0, 6.2831853);
            cairo_restore(cr);
            break;
          case kLine:
            cairo_move_to(cr, left, top);
            cairo_line_to(cr, left + w, top + h);
            break;
          case kPolygon:
            cairo_move_to(cr, left, top);
            cairo_line_to(cr, left + w, top);
            cairo_line_to(cr, left + w / 2, top + h);
            cairo_close_path(cr);
            break;
          default: cairo_rectangle(cr, left, top, w, h); break;
        }
        cairo_stroke(cr);
      }
      cairo_surface_flush(surface);
    }
  }
  state.counters["vs_bounds"] = scanning.cpu > 0 ? hitting.cpu / scanning.cpu : 0;
  state.counters["vs_cairo"] = reference.cpu > 0 ? drawing.cpu / reference.cpu : 0;
  state.counters["hits_ms"] = hitting.cpu * 1000 / double(state.iterations());
  state.counters["redraw_ms"] = drawing.cpu * 1000 / double(state.iterations());
  state.counters["hit"] = double(found) / double(state.iterations());
  state.counters["boxed"] = double(boxed) / double(state.iterations());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  vuzorere::QDCairoReleaseFonts();
}
BENCHMARK(BM_AreaObjects)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
