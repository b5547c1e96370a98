// The legacy painter next to straight Cairo and Pango calls on the same pixels in the same run:
// 2,000 filled and framed rectangles, 300 runs of one text, and 300 runs of texts each drawn
// for the first time, each into a 32-bit bitmap of 400 x 400. Each "vs_cairo" counter is the
// painter's CPU time over the direct calls'.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>

#include "bench/BenchTimer.h"
#include "bench/BenchToolbox.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/PictorSetup.h"

using namespace oldbox;

namespace {

constexpr int kSide = 400;
constexpr int kRectangles = 2000;
constexpr int kRuns = 300;

void LegacyPainterRatio(benchmark::State& state, const TimeSum& ours, const TimeSum& reference) {
  state.counters["vs_cairo"] = reference.cpu > 0 ? ours.cpu / reference.cpu : 0;
  state.counters["painter_ms"] = ours.cpu * 1000 / double(state.iterations());
  state.counters["cairo_ms"] = reference.cpu * 1000 / double(state.iterations());
}

// The pixels that are not white: a figure for a painter that drew nothing means nothing.
int CountInk(VOffscreenPainter& painter) {
  int ink = 0;
  for (int y = 0; y < painter.GetBufferHeight(); ++y)
    for (int x = 0; x < painter.GetBufferWidth(); ++x) ink += win32::GetPixel(painter.GetDC(), x, y) != win32::RGB(255, 255, 255);
  return ink;
}

void BM_PainterRectangles(benchmark::State& state) {
  LegacyToolboxBenchSetUp();
  VOffscreenPainter painter(kSide, kSide, 32);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  TimeSum ours, reference;
  for (auto _ : state) {
    {
      StTimed timed(ours);
      for (int i = 0; i < kRectangles; ++i) {
        const int x = (i * 37) % (kSide - 40), y = (i * 53) % (kSide - 40);
        painter.SetFillRGB(win32::RGB(uBYTE(i), uBYTE(i * 3), uBYTE(i * 7)));
        painter.FillRect(x, y, 30, 20);
        painter.FrameRect(x, y, 30, 20);
      }
    }
    {
      StTimed timed(reference);
      for (int i = 0; i < kRectangles; ++i) {
        const int x = (i * 37) % (kSide - 40), y = (i * 53) % (kSide - 40);
        cairo_set_source_rgb(cr, uBYTE(i) / 255.0, uBYTE(i * 3) / 255.0, uBYTE(i * 7) / 255.0);
        cairo_rectangle(cr, x, y, 30, 20);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, x + 0.5, y + 0.5, 29, 19);
        cairo_stroke(cr);
      }
      cairo_surface_flush(surface);
    }
  }
  LegacyPainterRatio(state, ours, reference);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Pango's drawing of lines of text on an image as large as the painter's, the reference the
// painter's text is timed against: 16-pixel Segoe UI without antialiasing.
struct PangoReference {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Segoe UI");
  cairo_font_options_t* options = cairo_font_options_create();

  PangoReference() {
    pango_font_description_set_absolute_size(font, 16 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    pango_layout_context_changed(layout);
  }
  ~PangoReference() {
    cairo_font_options_destroy(options);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  PangoReference(const PangoReference&) = delete;
  PangoReference& operator=(const PangoReference&) = delete;

  // The layout's text as line i of a run.
  void ShowLine(int i) {
    cairo_move_to(cr, 4, (i * 13) % (kSide - 20));
    pango_cairo_show_layout(cr, layout);
  }
};

void BM_PainterText(benchmark::State& state) {
  LegacyToolboxBenchSetUp();
  VOffscreenPainter painter(kSide, kSide, 32);
  painter.SetFillRGB(win32::RGB(255, 255, 255));
  painter.FillRect(0, 0, kSide, kSide);
  painter.SetFontSize(12, false);
  // Given as UTF-16: an ANSI text needs the international tables, which no bench loads, and
  // would come out empty, timing nothing.
  VStr<64> text;
  text.SetUniCString(reinterpret_cast<const UniChar*>(u"The quick brown fox jumps over the lazy dog"));
  PangoReference pango;
  pango_layout_set_text(pango.layout, "The quick brown fox jumps over the lazy dog", -1);
  TimeSum ours, reference;
  for (auto _ : state) {
    {
      StTimed timed(ours);
      for (int i = 0; i < kRuns; ++i) {
        painter.SetTextPosition(4, 14 + (i * 13) % (kSide - 20), true);
        painter.DrawVString(text);
      }
    }
    {
      StTimed timed(reference);
      for (int i = 0; i < kRuns; ++i) {
        pango.ShowLine(i);
      }
      cairo_surface_flush(pango.surface);
    }
  }
  if (CountInk(painter) == 0) state.SkipWithError("the painter drew no text");
  LegacyPainterRatio(state, ours, reference);
}

// Every run a text not drawn before, so that nothing laid out or inked earlier serves again:
// the direct calls lay out each text as well.
void BM_PainterFreshText(benchmark::State& state) {
  LegacyToolboxBenchSetUp();
  VOffscreenPainter painter(kSide, kSide, 32);
  painter.SetFillRGB(win32::RGB(255, 255, 255));
  painter.FillRect(0, 0, kSide, kSide);
  painter.SetFontSize(12, false);
  PangoReference pango;
  TimeSum ours, reference;
  long serial = 0;
  for (auto _ : state) {
    const long first = serial;
    {
      StTimed timed(ours);
      for (int i = 0; i < kRuns; ++i) {
        const std::u16string line = u"Line " + [](long n) {
          std::u16string digits;
          do digits.insert(digits.begin(), char16_t(u'0' + n % 10)); while ((n /= 10) > 0);
          return digits;
        }(serial++) + u": the quick brown fox";
        VStr<64> text;
        text.SetUniCString(reinterpret_cast<const UniChar*>(line.c_str()));
        painter.SetTextPosition(4, 14 + (i * 13) % (kSide - 20), true);
        painter.DrawVString(text);
      }
    }
    {
      StTimed timed(reference);
      for (int i = 0; i < kRuns; ++i) {
        const std::string line = "Line " + std::to_string(first + i) + ": the quick brown fox";
        pango_layout_set_text(pango.layout, line.c_str(), -1);
        pango.ShowLine(i);
      }
      cairo_surface_flush(pango.surface);
    }
  }
  if (CountInk(painter) == 0) state.SkipWithError("the painter drew no text");
  LegacyPainterRatio(state, ours, reference);
}

}  // namespace

BENCHMARK(BM_PainterRectangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterFreshText)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
