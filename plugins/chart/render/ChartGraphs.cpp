#include "plugins/chart/render/ChartGraphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/render/ChartGeometry.h"
#include "plugins/chart/render/ChartGraphKit.h"

namespace qzchart {

using namespace vuzorere;
using namespace graph;

namespace {

constexpr int16_t kLabelFont = kFontApplication, kLabelSize = 9;
constexpr size_t kPieFirstAngle = 656;
constexpr size_t kXYScaleMode = 644, kXYAuto = 648, kXYDataMin = 652, kXYDataMax = 662, kXYAxisMin = 672,
                 kXYAxisMax = 682, kXYMinorUnit = 692, kXYMinorStep = 694, kXYMajorUnit = 704, kXYMajorStep = 706,
                 kXYPixels = 716, kXYFromCats = 740, kXYPointStyle = 750, kXYConnect = 751,
                 kXYRegression = 752;
constexpr size_t kLineOptions = 644;  // horizontal, stacked, marker style

std::array<uint8_t, kFillSize> FillOf(uint32_t colour) {
  std::array<uint8_t, kFillSize> f{};
  f[0] = 1;
  SetAt<uint32_t>(f.data(), 2, colour);
  SetAt<int16_t>(f.data(), 6, 10000);
  return f;
}

std::array<uint8_t, kPenSize> PenOf(uint32_t colour) {
  std::array<uint8_t, kPenSize> p{};
  p[0] = 1;
  SetAt<uint32_t>(p.data(), 2, colour);
  SetAt<int16_t>(p.data(), 6, 10000);
  SetAt<int16_t>(p.data(), 14, 256);
  return p;
}

}  // namespace

std::string Utf8(const std::string& macRoman) {
  return MacRomanToUTF8(reinterpret_cast<const uint8_t*>(macRoman.data()), macRoman.size());
}

std::string FormatTick(double v, double step) {
  char buf[64];
  if (!std::isfinite(v)) return "?";
  int decimals = 0;
  if (step > 0 && step < 1 && std::isfinite(step)) decimals = std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
  if (std::fabs(v) < step * 1e-9) v = 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

bool LegendShown(const GraphRecord& g) { return g.rec[kLegend] != 0; }

// Legend names: the categories for a pie, else the series names.
std::vector<std::string> LegendNames(const GraphRecord& g) {
  std::vector<std::string> names;
  const DataArray& source = g.Type() == kPieChart ? g.categories : g.seriesNames;
  const int32_t count = g.Type() == kPieChart ? g.categories.count
                        : IsXYType(g.Type()) && g.rec[kXYFromCats] == 0 ? g.SeriesCount() / 2
                                                                             : g.SeriesCount();
  if (g.Type() == kPolarChart) {
    // One entry per pair of series: the two names joined by a hyphen, or the one there is.
    for (int32_t i = 0; i + 1 < g.SeriesCount() && i + 1 < g.seriesNames.count; i += 2) {
      const std::string a = Utf8(g.seriesNames.Text(i)), b = Utf8(g.seriesNames.Text(i + 1));
      names.push_back(a.empty() ? b : b.empty() ? a : a + "-" + b);
    }
    return names;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t at = IsXYType(g.Type()) && g.rec[kXYFromCats] == 0 ? 2 * i + 1 : i;
    names.push_back(Utf8(source.Text(at)));
  }
  return names;
}

QDColor SeriesColor(const GraphRecord& g, size_t i) {
  if (i < g.fills.size()) return ColorFromPacked(GetAt<uint32_t>(g.fills[i].data(), 2));
  return ColorFromPacked(DefaultSeriesColor(i));
}

void SetLabelFont(QDPort& port) {
  port.TextFont(kLabelFont);
  port.TextSize(kLabelSize);
  port.TextFace(0);
  port.TextTurns(0);
  port.RGBForeColor(kColorBlack);
}

// The legend: a framed list of colour keys and names at the right of the frame.
int16_t LegendWidth(QDPort& port, const GraphRecord& g) {
  if (!LegendShown(g)) return 0;
  SetLabelFont(port);
  int16_t widest = 0;
  for (const std::string& name : LegendNames(g)) widest = std::max(widest, port.TextWidth(name));
  return int16_t(std::min(widest + 26, 200));
}

// Where the legend goes: its placement codes (side: 0 free, 1 left, 2 centred, 3 right;
// alignment: 1 above, 2 top, 3 middle, 4 bottom, 5 below) in the frame; the room left for the
// plot shrinks by what it takes. A free legend keeps its rectangle, relative to the plot.
QDRect PlaceLegend(QDPort& port, const GraphRecord& g, const QDRect& frame, QDRect& room) {
  const int16_t width = LegendWidth(port, g);
  if (!width) return QDRect{};
  const int32_t height = std::min<int32_t>(int32_t(LegendNames(g).size()) * 14 + 8, std::max(frame.Height() - 8, 8));
  const uint8_t side = g.rec[kLegend + 4], align = g.rec[kLegend + 5];
  int32_t left = frame.right - width - 4, top = frame.top + (frame.Height() - height) / 2;
  switch (side) {
    case 0: {
      const QDRect plot = PlotRectOf(g);
      return QDRect{QDClamp16(plot.top + g.I16(kLegend + 6)), QDClamp16(plot.left + g.I16(kLegend + 8)),
                    QDClamp16(plot.top + g.I16(kLegend + 6) + height), QDClamp16(plot.left + g.I16(kLegend + 8) + width)};
    }
    case 1:
      left = frame.left + 4;
      room.left = QDClamp16(room.left + width + 8);
      break;
    case 2:
      left = frame.left + (frame.Width() - width) / 2;
      if (align == 5) {
        top = frame.bottom - 4 - height;
        room.bottom = QDClamp16(room.bottom - height - 6);
      } else {
        top = frame.top + 4;
        room.top = QDClamp16(room.top + height + 6);
      }
      return QDRect{QDClamp16(top), QDClamp16(left), QDClamp16(top + height), QDClamp16(left + width)};
    default: room.right = QDClamp16(room.right - width - 8); break;
  }
  if (align == 2) top = room.top;
  else if (align == 4) top = room.bottom - height;
  return QDRect{QDClamp16(top), QDClamp16(left), QDClamp16(top + height), QDClamp16(left + width)};
}

void DrawLegend(QDPort& port, const GraphRecord& g, const QDRect& plot) {
  if (!LegendShown(g)) return;
  const std::vector<std::string> names = LegendNames(g);
  const int16_t lineHeight = 14;
  const QDRect box{QDClamp16(plot.top + g.I16(kLegend + 6)), QDClamp16(plot.left + g.I16(kLegend + 8)),
                   QDClamp16(plot.top + g.I16(kLegend + 10)), QDClamp16(plot.left + g.I16(kLegend + 12))};
  if (box.IsEmpty()) return;
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
  port.FrameRect(box);
  SetLabelFont(port);
  const QDFontInfo info = port.GetFontInfo();
  for (size_t i = 0; i < names.size(); ++i) {
    const int32_t top = box.top + 4 + int32_t(i) * lineHeight;
    if (top + lineHeight > box.bottom) break;
    const QDRect key{QDClamp16(top + 2), QDClamp16(box.left + 5), QDClamp16(top + 12), QDClamp16(box.left + 15)};
    port.RGBForeColor(SeriesColor(g, i));
    port.PaintRect(key);
    port.RGBForeColor(kColorBlack);
    port.FrameRect(key);
    port.MoveTo(QDClamp16(box.left + 20), QDClamp16(top + 7 + info.ascent / 2));
    port.DrawString(names[i]);
  }
}

namespace {

// The value axis: ticks and labels at the left of the plot, grid marks inside.
int16_t ValueLabelWidth(QDPort& port, const AxisScale& s) {
  SetLabelFont(port);
  int16_t widest = 0;
  for (double t : MajorTicks(s, 200))
    widest = std::max(widest, port.TextWidth(FormatTick(s.scaleMode == kScaleLog ? PowerOfTen(10, int(t)) : t,
                                                        s.scaleMode == kScaleLog ? 1 : s.majorStep)));
  return widest;
}

void DrawValueAxis(QDPort& port, const AxisScale& s, const QDRect& plot) {
  port.PenNormal();
  SetLabelFont(port);
  const QDFontInfo info = port.GetFontInfo();
  for (double t : MajorTicks(s, 200)) {
    const int32_t v = ValueToV(s, plot, t);
    port.MoveTo(QDClamp16(plot.left - 4), QDClamp16(v));
    port.LineTo(QDClamp16(plot.left - 1), QDClamp16(v));
    const std::string text =
        FormatTick(s.scaleMode == kScaleLog ? PowerOfTen(10, int(t)) : t, s.scaleMode == kScaleLog ? 1 : s.majorStep);
    port.MoveTo(QDClamp16(plot.left - 6 - port.TextWidth(text)), QDClamp16(v + info.ascent / 2 - 1));
    port.DrawString(text);
  }
}

void DrawXAxis(QDPort& port, const AxisScale& s, const QDRect& plot) {
  port.PenNormal();
  SetLabelFont(port);
  const QDFontInfo info = port.GetFontInfo();
  for (double t : MajorTicks(s, 200)) {
    const int32_t h = ValueToH(s, plot, t);
    port.MoveTo(QDClamp16(h), QDClamp16(plot.bottom));
    port.LineTo(QDClamp16(h), QDClamp16(plot.bottom + 3));
    const std::string text = FormatTick(s.scaleMode == kScaleLog ? PowerOfTen(10, int(t)) : t,
                                        s.scaleMode == kScaleLog ? 1 : s.majorStep);
    port.MoveTo(QDClamp16(h - port.TextWidth(text) / 2), QDClamp16(plot.bottom + 5 + info.ascent));
    port.DrawString(text);
  }
}

void DrawCategoryLabels(QDPort& port, const GraphRecord& g, const QDRect& plot, bool turned) {
  const int32_t C = g.CategoryCount();
  if (C <= 0 || C > 2000) return;
  SetLabelFont(port);
  const QDFontInfo info = port.GetFontInfo();
  const double slot = double(plot.Width()) / C;
  for (int32_t c = 0; c < C; ++c) {
    const std::string text = Utf8(g.categories.Text(c));
    const int32_t centre = plot.left + int32_t(slot * c + slot / 2);
    const int16_t w = port.TextWidth(text);
    if (turned) {
      port.TextTurns(1);
      port.MoveTo(QDClamp16(centre + info.ascent / 2 - 1), QDClamp16(plot.bottom + 4 + w));
    } else {
      port.MoveTo(QDClamp16(centre - w / 2), QDClamp16(plot.bottom + 4 + info.ascent));
    }
    port.DrawString(text);
  }
  port.TextTurns(0);
}

int16_t CategoryLabelHeight(QDPort& port, const GraphRecord& g, bool turned) {
  SetLabelFont(port);
  const QDFontInfo info = port.GetFontInfo();
  if (!turned) return int16_t(info.ascent + info.descent + 4);
  int16_t widest = 0;
  for (int32_t c = 0; c < std::min(g.CategoryCount(), 2000); ++c)
    widest = std::max(widest, port.TextWidth(Utf8(g.categories.Text(c))));
  return int16_t(std::min(widest + 6, 120));
}

}  // namespace

int32_t ValueToV(const AxisScale& s, const QDRect& plot, double v) {
  const double y = plot.bottom - (v - s.axisMinimum) * s.pixelsPerUnit;
  return int32_t(std::clamp(std::floor(y + 0.5), -30000.0, 30000.0));
}

int32_t ValueToH(const AxisScale& s, const QDRect& plot, double v) {
  const double x = plot.left + (v - s.axisMinimum) * s.pixelsPerUnit;
  return int32_t(std::clamp(std::floor(x + 0.5), -30000.0, 30000.0));
}

QDRect FrameOf(const GraphRecord& g) {
  return QDRect{g.I16(kFrame), g.I16(kFrame + 2), g.I16(kFrame + 4), g.I16(kFrame + 6)};
}

void SetPlotRect(GraphRecord& g, const QDRect& r) {
  g.SetI16(kPlotRect, r.top);
  g.SetI16(kPlotRect + 2, r.left);
  g.SetI16(kPlotRect + 4, r.bottom);
  g.SetI16(kPlotRect + 6, r.right);
}

QDRect PlotRectOf(const GraphRecord& g) {
  return QDRect{g.I16(kPlotRect), g.I16(kPlotRect + 2), g.I16(kPlotRect + 4), g.I16(kPlotRect + 6)};
}

namespace {

// The curves of an XY chart: (x values, y values) per curve.
std::vector<std::pair<std::vector<double>, std::vector<double>>> Curves(const GraphRecord& g) {
  std::vector<std::pair<std::vector<double>, std::vector<double>>> curves;
  const bool fromCategories = g.rec[kXYFromCats] != 0;
  const bool xLog = g.rec[kXYScaleMode] == kScaleLog, yLog = g.rec[kScaleMode] == kScaleLog;
  auto column = [](const DataArray& a, bool log) {
    std::vector<double> v(size_t(std::max(a.count, 0)));
    for (int32_t i = 0; i < a.count; ++i) {
      v[size_t(i)] = a.Number(i);
      if (log) v[size_t(i)] = v[size_t(i)] > 0 ? std::log10(v[size_t(i)]) : NAN;
    }
    return v;
  };
  if (fromCategories) {
    for (const SeriesEntry& s : g.series) curves.emplace_back(column(g.categories, xLog), column(s.values, yLog));
  } else {
    for (size_t i = 0; i + 1 < g.series.size(); i += 2)
      curves.emplace_back(column(g.series[i].values, xLog), column(g.series[i + 1].values, yLog));
  }
  return curves;
}

}  // namespace

QDColor ColorFromPacked(uint32_t packed) {
  return QDColor{uint16_t(((packed >> 24) & 0xFF) * 257), uint16_t(((packed >> 16) & 0xFF) * 257),
                 uint16_t(((packed >> 8) & 0xFF) * 257)};
}

uint32_t DefaultSeriesColor(size_t index) {
  static const uint32_t kColors[] = {0xD0202000, 0x2040C000, 0x20A04000, 0xE0C02000,
                                     0x9030B000, 0x20B0C000, 0xF0802000, 0x80808000};
  return kColors[index % 8];
}

bool IsValidGraphType(int type) { return (type >= 1 && type <= 8) || (type >= 100 && type <= 105); }

std::vector<std::vector<double>> SeriesValues(const GraphRecord& g, bool logarithmic) {
  std::vector<std::vector<double>> values;
  for (const SeriesEntry& s : g.series) {
    std::vector<double> v(size_t(std::max(s.values.count, 0)));
    for (int32_t i = 0; i < s.values.count; ++i) {
      v[size_t(i)] = s.values.Number(i);
      if (logarithmic) v[size_t(i)] = v[size_t(i)] > 0 ? std::log10(v[size_t(i)]) : NAN;
    }
    values.push_back(std::move(v));
  }
  return values;
}

namespace {

// Where a scale block lies in the record: the value scale in the common part, the XY chart's
// x scale after 644.
struct ScaleFields {
  size_t mode, autoFlags, dataMin, dataMax, axisMin, axisMax, minorUnit, minorStep, majorUnit, majorStep, pixels;
};
constexpr ScaleFields kValueScale{kScaleMode, kAutoMin, kDataMin, kDataMax, kAxisMin, kAxisMax,
                                  kMinorUnit, kMinorStep, kMajorUnit, kMajorStep, kPixelsPerUnit};
constexpr ScaleFields kXScale{kXYScaleMode, kXYAuto, kXYDataMin, kXYDataMax, kXYAxisMin, kXYAxisMax,
                              kXYMinorUnit, kXYMinorStep, kXYMajorUnit, kXYMajorStep, kXYPixels};

AxisScale ReadScale(const GraphRecord& g, const ScaleFields& f) {
  AxisScale s;
  s.scaleMode = g.rec[f.mode];
  s.autoMinimum = g.rec[f.autoFlags];
  s.autoMaximum = g.rec[f.autoFlags + 1];
  s.autoMinorStep = g.rec[f.autoFlags + 2];
  s.autoMajorStep = g.rec[f.autoFlags + 3];
  s.dataMinimum = g.Real(f.dataMin);
  s.dataMaximum = g.Real(f.dataMax);
  s.axisMinimum = g.Real(f.axisMin);
  s.axisMaximum = g.Real(f.axisMax);
  s.minorUnit = g.I16(f.minorUnit);
  s.minorStep = g.Real(f.minorStep);
  s.majorUnit = g.I16(f.majorUnit);
  s.majorStep = g.Real(f.majorStep);
  s.pixelsPerUnit = g.Real(f.pixels);
  return s;
}

void WriteScale(const AxisScale& s, GraphRecord& g, const ScaleFields& f) {
  g.rec[f.mode] = uint8_t(s.scaleMode);
  g.rec[f.autoFlags] = s.autoMinimum;
  g.rec[f.autoFlags + 1] = s.autoMaximum;
  g.rec[f.autoFlags + 2] = s.autoMinorStep;
  g.rec[f.autoFlags + 3] = s.autoMajorStep;
  g.SetReal(f.dataMin, s.dataMinimum);
  g.SetReal(f.dataMax, s.dataMaximum);
  g.SetReal(f.axisMin, s.axisMinimum);
  g.SetReal(f.axisMax, s.axisMaximum);
  g.SetI16(f.minorUnit, int16_t(s.minorUnit));
  g.SetReal(f.minorStep, s.minorStep);
  g.SetI16(f.majorUnit, int16_t(s.majorUnit));
  g.SetReal(f.majorStep, s.majorStep);
  g.SetReal(f.pixels, s.pixelsPerUnit);
}

bool HasXScale(const GraphRecord& g) { return IsXYType(g.Type()) && g.rec.size() >= 754; }

}  // namespace

AxisScale GetAxisScale(const GraphRecord& g) { return ReadScale(g, kValueScale); }
void PutAxisScale(const AxisScale& s, GraphRecord& g) { WriteScale(s, g, kValueScale); }
AxisScale GetXScale(const GraphRecord& g) { return HasXScale(g) ? ReadScale(g, kXScale) : AxisScale{}; }
void PutXScale(const AxisScale& s, GraphRecord& g) {
  if (HasXScale(g)) WriteScale(s, g, kXScale);
}

std::unique_ptr<GraphRecord> NewGraph(uint8_t type, DataArray categories, DataArray seriesNames,
                                      std::vector<DataArray> series, int16_t width, int16_t height) {
  if (!IsValidGraphType(type) && type != kXYFromCategories) return nullptr;
  auto g = std::make_unique<GraphRecord>();
  // Type 80 becomes an XY chart with its x values from the categories; it keeps the flat
  // layout, whose part after 644 holds the XY chart's own fields.
  const uint8_t stored = type == kXYFromCategories ? uint8_t(kXYChart) : type;
  const bool flat = stored <= 8;
  g->rec.assign((flat ? kFlatSize : kDeepSize) + TypeOptionsSize(stored), 0);
  uint8_t* r = g->rec.data();
  r[kType] = stored;
  r[kLayoutDirty] = 1;
  r[kFlat] = flat;
  const int16_t frame[4] = {0, 0, height, width};
  for (int i = 0; i < 4; ++i) g->SetI16(kFrame + 2 * size_t(i), frame[i]);
  const int16_t plot[4] = {0, 0, 100, 100};
  for (int i = 0; i < 4; ++i) g->SetI16(kPlotRect + 2 * size_t(i), plot[i]);
  r[kAutoMin] = r[kAutoMax] = r[kAutoMinor] = r[kAutoMajor] = 1;
  r[126] = r[127] = 1;
  SetAt<int32_t>(r, kOptionsVersion, 2);
  r[kTips] = stored == kPieChart ? 5 : 7;  // a pie's slices are its categories: no series name
  r[kTips + 1] = 1;
  // Legend: shown (graph creation shows it), placement codes, the default styles.
  r[kLegend] = 1;
  r[kLegend + 1] = 1;
  r[kLegend + 4] = 3;
  r[kLegend + 5] = 2;
  std::memcpy(r + kLegend + 14, PenOf(0).data(), kPenSize);
  std::memcpy(r + kLegend + 30, FillOf(0xFFFFFF00).data(), kFillSize);
  SetAt<int16_t>(r, kLegend + 44, 1);
  SetAt<int16_t>(r, kLegend + 46, 9);
  SetAt<int16_t>(r, kLegend + 54, 8);
  SetAt<int16_t>(r, kLegend + 56, 8);
  if (!series.empty() && series[0].kind == kTypeDate) r[kScaleMode] = kScaleDate;
  const size_t styled = type == kPieChart ? size_t(std::max(categories.count, 0)) : series.size();
  for (size_t i = 0; i < std::min<size_t>(styled, 32767); ++i) {
    g->fills.push_back(FillOf(DefaultSeriesColor(i)));
    g->pens.push_back(PenOf(0));
    LegendItem item;
    item.fill = g->fills.back();
    g->legendItems.push_back(item);
  }
  if (flat) {
    std::memcpy(r + kPlotFrameLine, PenOf(0).data(), kPenSize);
    std::memcpy(r + kPlotFill, FillOf(0xFFFFFF00).data(), kFillSize);
    // Axes, grids and labels: a line each, the value axis's major grid shown, labels on their
    // first side in the label font.
    for (size_t i = 0; i < 2; ++i) {
      r[400 + 30 * i + 1] = 3;
      std::memcpy(r + 400 + 30 * i + 2, PenOf(0).data(), kPenSize);
      std::memcpy(r + 460 + 36 * i + 2, PenOf(0).data(), kPenSize);
      std::memcpy(r + 460 + 36 * i + 20, PenOf(0).data(), kPenSize);
      r[532 + 26 * i] = 1;
      SetAt<int16_t>(r, 532 + 26 * i + 2, 1);
      SetAt<int16_t>(r, 532 + 26 * i + 4, 9);
    }
    r[514] = 1;
    if (stored == kPolarChart) r[478] = 1;
    g->partBlocks.resize(7);
  } else {
    SetAt<int32_t>(r, 334, 25 << 16);
    SetAt<int32_t>(r, 338, 10 << 16);
    g->partBlocks.resize(9);
  }
  g->categories = std::move(categories);
  g->seriesNames = std::move(seriesNames);
  for (DataArray& values : series) {
    SeriesEntry e;
    e.values = std::move(values);
    g->series.push_back(std::move(e));
  }
  uint8_t* o = g->rec.data() + g->BaseSize();
  switch (stored) {
    case kColumnChart: SetAt<int16_t>(o, 8, 25); break;
    case kPictureChart:
      // Pictures centred at the bottom of their columns, at their own width, stretched up.
      SetAt<int16_t>(o, 8, 25);
      o[10] = 1;
      o[11] = 2;
      o[12] = 0;
      o[13] = 1;
      g->seriesPictures.resize(g->series.size());
      break;
    case kLineChart:
    case kLineChart2: o[2] = 1; break;
    case kXYChart:
      g->rec[kXYFromCats] = type == kXYFromCategories;
      g->rec[kXYAuto] = g->rec[kXYAuto + 1] = g->rec[kXYAuto + 2] = g->rec[kXYAuto + 3] = 1;
      g->rec[kXYPointStyle] = 1;
      break;
    default: break;
  }
  LayoutGraph(*g);
  return g;
}

std::vector<int16_t> GetTypeOptions(const GraphRecord& g) {
  const uint8_t* o = g.rec.data() + g.BaseSize();
  if (g.rec.size() < g.BaseSize() + TypeOptionsSize(g.Type())) return {};
  switch (g.Type()) {
    case kColumnChart: return {o[4], o[5], GetAt<int16_t>(o, 6), GetAt<int16_t>(o, 8)};
    case kPictureChart:
      return {o[4], o[5], GetAt<int16_t>(o, 6), GetAt<int16_t>(o, 8), o[10], o[11], o[12], o[13]};
    case kAreaChart: return {o[0], o[1]};
    case kLineChart:
    case kLineChart2: return {o[0], o[1], o[2]};
    case kPieChart: return {g.I16(kPieFirstAngle)};
    case kPolarChart: return {GetAt<int16_t>(o, 0)};
    case kXYChart: return {g.rec[kXYPointStyle], g.rec[kXYConnect], g.rec[kXYRegression]};
    default: return {};
  }
}

bool SetTypeOptions(GraphRecord& g, const std::vector<int16_t>& v) {
  if (g.rec.size() < g.BaseSize() + TypeOptionsSize(g.Type()) || TypeOptionsSize(g.Type()) == 0) return false;
  uint8_t* o = g.rec.data() + g.BaseSize();
  auto at = [&](size_t i, int16_t fallback) { return i < v.size() ? v[i] : fallback; };
  switch (g.Type()) {
    case kColumnChart:
    case kPictureChart: {
      if (at(0, -1) >= 0) o[4] = at(0, 0) != 0;
      const int16_t stacking = at(1, -1);
      if (stacking == 0 || ((stacking == 1 || stacking == 2) && g.rec[kScaleMode] != kScaleDate)) o[5] = uint8_t(stacking);
      if (at(2, -1) >= 0 && at(2, -1) <= 100) SetAt<int16_t>(o, 6, at(2, 0));
      if (at(3, -1) >= 0 && at(3, -1) <= 100) SetAt<int16_t>(o, 8, at(3, 0));
      if (g.Type() == kPictureChart)
        for (size_t i = 0; i < 4; ++i)
          if (at(4 + i, -1) >= 0 && at(4 + i, -1) <= 2) o[10 + i] = uint8_t(at(4 + i, 0));
      break;
    }
    case kAreaChart:
      if (at(0, -1) >= 0) o[0] = at(0, 0) != 0;
      if (at(1, -1) >= 0 && at(1, -1) <= 2) o[1] = uint8_t(at(1, 0));
      break;
    case kLineChart:
    case kLineChart2:
      if (at(0, -1) >= 0) o[0] = at(0, 0) != 0;
      if (at(1, -1) >= 0) o[1] = at(1, 0) != 0;
      if (at(2, -1) >= 0 && at(2, -1) <= 3) o[2] = uint8_t(at(2, 0));
      break;
    case kPieChart:
      if (at(0, -1) >= 0 && at(0, -1) <= 359) g.SetI16(kPieFirstAngle, at(0, 0));
      break;
    case kPolarChart:
      // Kept, copied and saved; nothing in the drawing depends on it.
      if (!v.empty()) SetAt<int16_t>(o, 0, v[0]);
      break;
    case kXYChart: {
      int16_t point = at(0, g.rec[kXYPointStyle]), connect = at(1, g.rec[kXYConnect]);
      if (point < 0 || point > 3) point = 1;
      if (connect < 0 || connect > 2) connect = 0;
      if (point == 0 && connect == 0) point = 1;
      g.rec[kXYPointStyle] = uint8_t(point);
      g.rec[kXYConnect] = uint8_t(connect);
      g.rec[kXYRegression] = at(2, g.rec[kXYRegression]) == 1;
      break;
    }
    default: return false;
  }
  g.rec[kLayoutDirty] = 1;
  LayoutGraph(g);
  return true;
}

namespace {

int StackingOf(const GraphRecord& g) {
  const uint8_t* o = g.rec.data() + g.BaseSize();
  switch (g.Type()) {
    case kColumnChart:
    case kPictureChart: return o[5];
    case kAreaChart: return o[1];
    case kLineChart:
    case kLineChart2: return o[1] ? kStacked : kClustered;
    default: return kClustered;
  }
}

}  // namespace

namespace {
// Titles: the category axis's under the plot, the value axis's turned at its left, each in the
// strip the layout kept (its rectangle relative to the plot's top-left, at the record's +18).
constexpr size_t kTitleRecords[2] = {584, 614};

std::string TitleText(const GraphRecord& g, int which) {
  const size_t index = 4 + 2 * size_t(which);
  if (index >= g.partBlocks.size() || !g.partBlocks[index].present) return {};
  const Bytes& b = g.partBlocks[index].bytes;
  return Utf8(std::string(b.begin(), b.end()));
}

bool TitleShown(const GraphRecord& g, int which) {
  return g.rec[kTitleRecords[which]] != 0 && !TitleText(g, which).empty();
}

void LayoutPlot(GraphRecord& g, QDRect plot);
}  // namespace

void LayoutGraph(GraphRecord& g) {
  QDPort measure;
  const QDRect frame = FrameOf(g);
  QDRect room = QDInsetRect(frame, 10, 10);
  const QDRect legend = PlaceLegend(measure, g, frame, room);
  LayoutPlot(g, room);
  // The legend's rectangle is kept relative to the plot's top-left corner.
  const QDRect plot = PlotRectOf(g);
  const int16_t box[4] = {QDClamp16(legend.top - plot.top), QDClamp16(legend.left - plot.left),
                          QDClamp16(legend.bottom - plot.top), QDClamp16(legend.right - plot.left)};
  for (size_t i = 0; i < 4; ++i) g.SetI16(kLegend + 6 + 2 * i, legend.IsEmpty() ? 0 : box[i]);
}

namespace {

void LayoutPlot(GraphRecord& g, QDRect plot) {
  QDPort measure;
  if (g.Type() == kPolarChart) {
    LayoutPolar(g, plot);
    return;
  }
  if (!g.IsFlat()) {
    Layout3D(g, plot);
    return;
  }
  if (g.Type() == kPieChart) {
    const int32_t side = std::max(10, std::min(plot.Width(), plot.Height()));
    plot = QDRect{QDClamp16(plot.top + (plot.Height() - side) / 2), QDClamp16(plot.left + (plot.Width() - side) / 2), 0, 0};
    plot.bottom = QDClamp16(plot.top + side);
    plot.right = QDClamp16(plot.left + side);
    SetPlotRect(g, plot);
    g.rec[kLayoutDirty] = 0;
    return;
  }
  // The axis titles take a strip each: under the plot and at its left.
  SetLabelFont(measure);
  const QDFontInfo titleFont = measure.GetFontInfo();
  const int16_t titleHeight = int16_t(titleFont.ascent + titleFont.descent + 4);
  const QDRect room = plot;
  const bool categoryTitle = TitleShown(g, 0), valueTitle = TitleShown(g, 1);
  if (categoryTitle) plot.bottom = QDClamp16(plot.bottom - titleHeight);
  if (valueTitle) plot.left = QDClamp16(plot.left + titleHeight);
  AxisScale y = GetAxisScale(g);
  if (IsXYType(g.Type())) {
    const auto curves = Curves(g);
    std::vector<std::vector<double>> xs, ys;
    for (const auto& [x, yv] : curves) {
      xs.push_back(x);
      ys.push_back(yv);
    }
    ComputeDataRange(ys, kClustered, y);
    AxisScale x = GetXScale(g);
    ComputeDataRange(xs, kClustered, x);
    const QDFontInfo info = (SetLabelFont(measure), measure.GetFontInfo());
    plot.bottom = QDClamp16(plot.bottom - info.ascent - info.descent - 6);
    ComputeScale(std::max(10, plot.Height()), 20, y);
    plot.left = QDClamp16(plot.left + ValueLabelWidth(measure, y) + 8);
    ComputeScale(std::max(10, plot.Width()), 40, x);
    PutXScale(x, g);
  } else {
    const bool turned = g.CategoryCount() > 10;
    ComputeDataRange(SeriesValues(g, y.scaleMode == kScaleLog), StackingOf(g), y);
    plot.bottom = QDClamp16(plot.bottom - CategoryLabelHeight(measure, g, turned) - 2);
    ComputeScale(std::max(10, plot.Height()), 20, y);
    plot.left = QDClamp16(plot.left + ValueLabelWidth(measure, y) + 8);
    g.SetReal(kCategoryCrossing, y.axisMinimum);
  }
  if (plot.Width() < 10) plot.right = QDClamp16(plot.left + 10);
  if (plot.Height() < 10) plot.bottom = QDClamp16(plot.top + 10);
  PutAxisScale(y, g);
  SetPlotRect(g, plot);
  // The title strips, relative to the plot's top-left.
  const QDRect strips[2] = {{QDClamp16(room.bottom - titleHeight), plot.left, room.bottom, plot.right},
                            {plot.top, room.left, plot.bottom, QDClamp16(room.left + titleHeight)}};
  for (int which = 0; which < 2; ++which) {
    const size_t at = kTitleRecords[which] + 18;
    const bool shown = which == 0 ? categoryTitle : valueTitle;
    const QDRect& r = strips[which];
    g.SetI16(at, shown ? QDClamp16(r.top - plot.top) : 0);
    g.SetI16(at + 2, shown ? QDClamp16(r.left - plot.left) : 0);
    g.SetI16(at + 4, shown ? QDClamp16(r.bottom - plot.top) : 0);
    g.SetI16(at + 6, shown ? QDClamp16(r.right - plot.left) : 0);
  }
  g.rec[kLayoutDirty] = 0;
}

}  // namespace

namespace {

void DrawAxisTitles(QDPort& port, const GraphRecord& g, const QDRect& plot) {
  SetLabelFont(port);
  const QDFontInfo info = port.GetFontInfo();
  for (int which = 0; which < 2; ++which) {
    if (!TitleShown(g, which)) continue;
    const size_t at = kTitleRecords[which] + 18;
    const QDRect r{QDClamp16(plot.top + g.I16(at)), QDClamp16(plot.left + g.I16(at + 2)),
                   QDClamp16(plot.top + g.I16(at + 4)), QDClamp16(plot.left + g.I16(at + 6))};
    const std::string text = TitleText(g, which);
    const int16_t width = port.TextWidth(text);
    if (which == 0) {
      port.MoveTo(QDClamp16((r.left + r.right - width) / 2), QDClamp16(r.top + info.ascent));
    } else {
      port.TextTurns(1);
      port.MoveTo(QDClamp16(r.left + info.ascent), QDClamp16((r.top + r.bottom + width) / 2));
    }
    port.DrawString(text);
    port.TextTurns(0);
  }
}

// Grid lines across the plot at the value axis's major steps and between the categories, with
// the grids' own line styles.
void DrawGridLines(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  auto apply = [&](size_t style) {
    port.PenNormal();
    port.RGBForeColor(ColorFromPacked(GetAt<uint32_t>(g.rec.data(), style + 2)));
    const int w = std::clamp((std::abs(int(GetAt<int16_t>(g.rec.data(), style + 14))) + 256) >> 10, 1, 8);
    port.PenSize(int16_t(w), int16_t(w));
  };
  constexpr size_t kCategoryMajor = 478, kValueMajor = 514;
  if (g.rec[kValueMajor] && g.rec[kValueMajor + 2] != 0) {
    apply(kValueMajor + 2);
    for (double t : MajorTicks(y, 200)) {
      const int32_t v = ValueToV(y, plot, t);
      if (v <= plot.top || v >= plot.bottom) continue;
      port.MoveTo(plot.left, QDClamp16(v));
      port.LineTo(QDClamp16(plot.right - 1), QDClamp16(v));
    }
  }
  const int32_t C = g.CategoryCount();
  if (g.rec[kCategoryMajor] && g.rec[kCategoryMajor + 2] != 0 && C > 1 && C <= 2000 && !IsXYType(g.Type())) {
    apply(kCategoryMajor + 2);
    for (int32_t c = 1; c < C; ++c) {
      const int16_t h = QDClamp16(plot.left + int64_t(plot.Width()) * c / C);
      port.MoveTo(h, plot.top);
      port.LineTo(h, QDClamp16(plot.bottom - 1));
    }
  }
  port.PenNormal();
}

}  // namespace

std::vector<QDRect> ColumnRectsOf(const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  if (g.rec.size() < g.BaseSize() + 10) return {};
  const uint8_t* o = g.rec.data() + g.BaseSize();
  ColumnLayout L;
  L.plot = plot;
  L.categories = g.CategoryCount();
  L.series = g.SeriesCount();
  L.overlapPercent = GetAt<int16_t>(o, 6);
  L.gapPercent = GetAt<int16_t>(o, 8);
  L.stacking = o[5];
  return ComputeColumnRects(L, y, g.Real(kCategoryCrossing), SeriesValues(g, y.scaleMode == kScaleLog));
}

std::vector<std::vector<PlacedPoint>> LinePointsOf(const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  const auto values = SeriesValues(g, y.scaleMode == kScaleLog);
  const int32_t C = g.CategoryCount();
  std::vector<std::vector<PlacedPoint>> placed(C > 0 ? values.size() : 0);
  if (C <= 0) return placed;
  const double slot = double(plot.Width()) / C;
  for (size_t s = 0; s < values.size(); ++s)
    for (int32_t c = 0; c < C && size_t(c) < values[s].size(); ++c) {
      if (!std::isfinite(values[s][size_t(c)])) continue;
      placed[s].push_back(
          {c, QDPoint{QDClamp16(std::clamp<int32_t>(ValueToV(y, plot, values[s][size_t(c)]), plot.top, plot.bottom)),
                      QDClamp16(plot.left + int32_t(slot * c + slot / 2))}});
    }
  return placed;
}

std::vector<std::vector<PlacedPoint>> XYPointsOf(const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  const AxisScale x = GetXScale(g);
  const auto curves = Curves(g);
  std::vector<std::vector<PlacedPoint>> placed(curves.size());
  for (size_t r = 0; r < curves.size(); ++r) {
    const auto& [xs, ys] = curves[r];
    for (size_t k = 0; k < std::min(xs.size(), ys.size()); ++k) {
      if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) continue;
      placed[r].push_back({int32_t(k), QDPoint{QDClamp16(ValueToV(y, plot, ys[k])), QDClamp16(ValueToH(x, plot, xs[k]))}});
    }
  }
  return placed;
}

PieShape PieShapeOf(const GraphRecord& g, const QDRect& plot) {
  PieShape pie;
  pie.slices = ComputePieSlices(SeriesValues(g, false));
  pie.first = g.rec.size() >= kPieFirstAngle + 2 ? g.I16(kPieFirstAngle) : 0;
  pie.square = QDInsetRect(plot, 2, 2);
  pie.centreH = (pie.square.left + pie.square.right) / 2;
  pie.centreV = (pie.square.top + pie.square.bottom) / 2;
  pie.radius = pie.square.Width() / 2;
  return pie;
}

namespace {

// A picture chart's column: the series picture at its own size, placed by the alignment codes
// and repeated up the column when it is to fill it (the port draws pictures at their own size,
// so stretching repeats them), clipped to the column. False when the series has no picture.
bool DrawColumnPicture(QDPort& port, const GraphRecord& g, size_t series, const QDRect& column) {
  if (g.Type() != kPictureChart || series >= g.seriesPictures.size() || !g.seriesPictures[series].present) return false;
  QDPicture picture;
  const Bytes& bytes = g.seriesPictures[series].bytes;
  if (!picture.Parse(bytes.data(), bytes.size()) || picture.frame.IsEmpty()) return false;
  const uint8_t* o = g.rec.data() + g.BaseSize();
  const int32_t w = picture.frame.Width(), h = picture.frame.Height();
  const int32_t left = o[10] == 0 ? column.left : o[10] == 2 ? column.right - w : (column.left + column.right - w) / 2;
  const QDRect saved = port.GetClip();
  port.ClipRect(column);
  const bool fill = o[13] != 0;
  const int32_t rows = fill ? std::min<int32_t>((column.Height() + h - 1) / h, 500) : 1;
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t top = o[11] == 0 && !fill ? column.top : column.bottom - h * (r + 1);
    port.DrawPicture(picture, QDClamp16(left), QDClamp16(top));
  }
  saved.IsEmpty() ? port.NoClip() : port.ClipRect(saved);
  return true;
}

void DrawColumns(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  const auto rects = ColumnRectsOf(g, plot, y);
  const size_t series = size_t(std::max(g.SeriesCount(), 1));
  port.PenNormal();
  for (size_t i = 0; i < rects.size(); ++i) {
    const size_t s = i % series;
    if (rects[i].IsEmpty() && rects[i].top == rects[i].bottom) continue;
    if (DrawColumnPicture(port, g, s, rects[i])) {
      port.PenNormal();
      port.RGBForeColor(kColorBlack);
      port.FrameRect(rects[i]);
      continue;
    }
    port.RGBForeColor(SeriesColor(g, s));
    port.PaintRect(rects[i]);
    port.RGBForeColor(kColorBlack);
    port.FrameRect(rects[i]);
  }
}

void DrawLines(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y, bool area) {
  const auto placed = LinePointsOf(g, plot, y);
  port.PenNormal();
  for (size_t s = 0; s < placed.size(); ++s) {
    std::vector<QDPoint> points;
    for (const PlacedPoint& p : placed[s]) points.push_back(p.at);
    if (points.empty()) continue;
    port.RGBForeColor(SeriesColor(g, s));
    if (area && points.size() > 1) {
      std::vector<QDPoint> poly = points;
      poly.push_back(QDPoint{plot.bottom, points.back().h});
      poly.push_back(QDPoint{plot.bottom, points.front().h});
      poly.push_back(points.front());
      port.PaintPoly(poly);
      continue;
    }
    port.PenSize(2, 2);
    port.MoveTo(points[0].h, points[0].v);
    for (size_t k = 1; k < points.size(); ++k) port.LineTo(points[k].h, points[k].v);
    port.PenNormal();
    for (const QDPoint& p : points)
      port.PaintRect(QDRect{QDClamp16(p.v - 2), QDClamp16(p.h - 2), QDClamp16(p.v + 3), QDClamp16(p.h + 3)});
  }
}

void DrawPie(QDPort& port, const GraphRecord& g, const QDRect& plot) {
  const PieShape pie = PieShapeOf(g, plot);
  const auto& slices = pie.slices;
  const int16_t first = pie.first;
  const QDRect& square = pie.square;
  const int32_t ch = pie.centreH, cv = pie.centreV, radius = pie.radius;
  port.PenNormal();
  for (size_t i = 0; i < slices.size(); ++i) {
    if (slices[i].arc == 0) continue;
    port.RGBForeColor(SeriesColor(g, i));
    port.PaintArc(square, int16_t(first + slices[i].start), slices[i].arc);
    port.RGBForeColor(kColorBlack);
    port.FrameArc(square, int16_t(first + slices[i].start), slices[i].arc);
  }
  port.RGBForeColor(kColorBlack);
  for (size_t i = 0; i < slices.size(); ++i) {
    if (slices.size() < 2) break;
    const QDPoint p = PiePoint(ch, cv, radius, first + slices[i].start);
    port.MoveTo(QDClamp16(ch), QDClamp16(cv));
    port.LineTo(p.h, p.v);
  }
}

void DrawXY(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  const AxisScale x = GetXScale(g);
  const auto curves = Curves(g);
  const uint8_t pointStyle = g.rec[kXYPointStyle], connect = g.rec[kXYConnect];
  const bool regression = g.rec[kXYRegression] != 0;
  const QDRect savedClip = port.GetClip();
  port.ClipRect(QDInsetRect(plot, 1, 1));
  const auto placed = XYPointsOf(g, plot, y);
  for (size_t r = 0; r < curves.size(); ++r) {
    const auto& [xs, ys] = curves[r];
    std::vector<QDPoint> points;
    for (const PlacedPoint& p : placed[r]) points.push_back(p.at);
    port.PenNormal();
    port.RGBForeColor(SeriesColor(g, r));
    if (connect && points.size() > 1) {
      port.MoveTo(points[0].h, points[0].v);
      for (size_t k = 1; k < points.size(); ++k) port.LineTo(points[k].h, points[k].v);
    }
    for (const QDPoint& p : points) {
      const QDRect m{QDClamp16(p.v - 3), QDClamp16(p.h - 3), QDClamp16(p.v + 4), QDClamp16(p.h + 4)};
      port.RGBForeColor(SeriesColor(g, r));
      if (pointStyle == 2) port.PaintRect(m);
      else if (pointStyle == 3) {
        port.MoveTo(m.left, m.top);
        port.LineTo(QDClamp16(m.right - 1), QDClamp16(m.bottom - 1));
        port.MoveTo(m.left, QDClamp16(m.bottom - 1));
        port.LineTo(QDClamp16(m.right - 1), m.top);
      } else if (pointStyle == 1) {
        port.PaintOval(m);
        port.RGBForeColor(kColorBlack);
        port.FrameOval(m);
      }
    }
    if (regression) {
      const Regression line = LinearRegression(xs, ys);
      if (!line.valid) continue;
      double x0 = x.axisMinimum, x1 = x.axisMaximum, y0 = y.axisMinimum, y1 = y.axisMaximum;
      if (line.vertical) {
        x0 = x1 = line.meanX;
      } else {
        y0 = line.slope * x0 + line.intercept;
        y1 = line.slope * x1 + line.intercept;
      }
      port.RGBForeColor(SeriesColor(g, r));
      port.MoveTo(QDClamp16(ValueToH(x, plot, x0)), QDClamp16(ValueToV(y, plot, y0)));
      port.LineTo(QDClamp16(ValueToH(x, plot, x1)), QDClamp16(ValueToV(y, plot, y1)));
    }
  }
  if (savedClip.IsEmpty()) port.NoClip();
  else port.ClipRect(savedClip);
}

}  // namespace

void DrawGraph(QDPort& port, GraphRecord& g, int16_t h, int16_t v) {
  if (g.rec[kLayoutDirty]) LayoutGraph(g);
  const QDRect frame0 = FrameOf(g);
  const int32_t dh = h - frame0.left, dv = v - frame0.top;
  auto moved = [&](QDRect r) {
    r.top = QDClamp16(r.top + dv);
    r.bottom = QDClamp16(r.bottom + dv);
    r.left = QDClamp16(r.left + dh);
    r.right = QDClamp16(r.right + dh);
    return r;
  };
  const QDRect plot = moved(PlotRectOf(g));
  const AxisScale y = GetAxisScale(g);
  if (g.Type() == kPolarChart || !g.IsFlat()) {
    if (g.Type() == kPolarChart) DrawPolar(port, g, plot);
    else Draw3D(port, g, plot);
    DrawLegend(port, g, plot);
    port.PenNormal();
    port.RGBForeColor(kColorBlack);
    return;
  }
  if (g.Type() != kPieChart) {
    DrawGridLines(port, g, plot, y);
    port.PenNormal();
    port.RGBForeColor(kColorBlack);
    port.FrameRect(QDRect{plot.top, QDClamp16(plot.left - 1), QDClamp16(plot.bottom + 1), plot.right});
    DrawValueAxis(port, y, plot);
    DrawAxisTitles(port, g, plot);
  }
  switch (g.Type()) {
    case kColumnChart:
    case kPictureChart:
      DrawColumns(port, g, plot, y);
      DrawCategoryLabels(port, g, plot, g.CategoryCount() > 10);
      break;
    case kLineChart:
    case kLineChart2:
    case kAreaChart:
      DrawLines(port, g, plot, y, g.Type() == kAreaChart);
      DrawCategoryLabels(port, g, plot, g.CategoryCount() > 10);
      break;
    case kPieChart: DrawPie(port, g, plot); break;
    case kXYChart:
    case kXYFromCategories:
      DrawXAxis(port, GetXScale(g), plot);
      DrawXY(port, g, plot, y);
      break;
    default: break;
  }
  DrawLegend(port, g, plot);
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
}

}  // namespace qzchart
