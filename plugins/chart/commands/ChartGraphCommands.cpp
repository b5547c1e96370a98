// The graph attribute and graph data commands: axis labels, titles, grid lines, ticks, date and
// second scales, the legend, depth and view angles, value labels, the inner rectangle, tips,
// element styles, series names, pie slice offsets, the data mode and rebuilding.
#include <cmath>

#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/dialogs/ChartDialogs.h"
#include "plugins/chart/dialogs/ChartGraphCreation.h"
#include "plugins/chart/model/TabbedTables.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartProcedures.h"
#include "plugins/chart/render/ChartProtocol.h"
#include "plugins/chart/render/ChartTips.h"

namespace qzchart {

namespace {

using namespace graph;

// Record offsets of the flat and the three-dimensional layouts.
constexpr size_t kFlatAxis = 400, kFlatGrid = 460, kFlatLabel = 532, kFlatTitle = 584, kDeepAxis = 342,
                 kDeepGrid = 432, kDeepLabel = 540, kDeepTitle = 618, kValueAxisCrossing = 398,
                 kLegendSecond = 227, kLegendOrder = 228, kLegendKey = 229, kLegendSide = 230,
                 kLegendAlign = 231, kLegendRect = 232,
                 kViewH = 334, kViewV = 338;
// The second value scale of an XY graph (its type options).
constexpr size_t kXYScaleMode = 644, kXYMajorUnit = 704;

struct GraphRef {
  ChartObject* object = nullptr;
  GraphRecord* g = nullptr;
};

int16_t Resolve(ChartArea& area, Params& p, GraphRef& out) {
  ChartObject* o = nullptr;
  if (int16_t e = ResolveObject(area, kGraph, p.L(2), o)) return e;
  if (!o->graph) return kWrongKind;
  out = {o, o->graph.get()};
  return kOk;
}

// The common end of every change of a graph's attributes.
void GraphChanged(ChartArea& area, GraphRef& r) {
  Modified(area);
  SetAt<uint16_t>(r.object->rec.data(), 2, uint16_t(GetAt<uint16_t>(r.object->rec.data(), 2) | 4));
  LayoutGraph(*r.g);
}

bool Is3D(const GraphRecord& g) { return !g.IsFlat(); }

// Record index of an axis code (0 category, 1 series, 2 value), or -1 (a flat graph has no
// series axis).
int AxisRecord(const GraphRecord& g, int code) {
  if (code == 0) return 0;
  if (code == 2) return 1;
  if (code == 1 && Is3D(g)) return 2;
  return -1;
}

size_t LabelAt(const GraphRecord& g, int record) {
  return (g.IsFlat() ? kFlatLabel : kDeepLabel) + 26 * size_t(record);
}
size_t TitleAt(const GraphRecord& g, int record) {
  return (g.IsFlat() ? kFlatTitle : kDeepTitle) + 30 * size_t(record);
}
size_t GridAt(const GraphRecord& g, int record) {
  return (g.IsFlat() ? kFlatGrid : kDeepGrid) + 36 * size_t(record);
}
size_t AxisAt(const GraphRecord& g, int record) {
  return (g.IsFlat() ? kFlatAxis : kDeepAxis) + 30 * size_t(record);
}
// Text blocks: the label formats, then per title its format and its text.
Block& PartBlock(GraphRecord& g, size_t index) {
  if (g.partBlocks.size() <= index) g.partBlocks.resize(index + 1);
  return g.partBlocks[index];
}
Block& LabelFormat(GraphRecord& g, int record) { return PartBlock(g, (g.IsFlat() ? 1 : 0) + size_t(record)); }
Block& TitleText(GraphRecord& g, int record) {
  return PartBlock(g, (g.IsFlat() ? 4 : 4) + 2 * size_t(record));
}

bool IsHorizontal(const GraphRecord& g) {
  const size_t base = g.BaseSize();
  if (g.rec.size() < base + TypeOptionsSize(g.Type())) return false;
  switch (g.Type()) {
    case kColumnChart:
    case kPictureChart: return g.rec[base + 4] != 0;
    case kAreaChart: return g.rec[base] != 0;
    case kLineChart:
    case kLineChart2: return g.rec[base + 4] != 0;
    default: return false;
  }
}

// The language's label position codes for stored sides 1 and 2.
std::pair<int, int> LabelSideCodes(const GraphRecord& g, int record) {
  if (Is3D(g)) {
    if (record == 0) return {3, 1};
    if (record == 2) return {4, 2};
    return {2, 4};
  }
  const bool swapped = record == 0 ? IsHorizontal(g) : !IsHorizontal(g);
  return swapped ? std::pair{2, 4} : std::pair{3, 1};
}

// The default label format text (the plug-in's first format).
const char* kDefaultFormat = "";

int16_t GetAxisLabels(ChartArea& area, Params& p) {
  p.SetS(6, kDefaultFormat);
  auto fail = [&](int16_t e) {
    p.SetI(4, kUnchanged);
    p.SetI(5, kUnchanged);
    p.SetI(7, -1);
    return e;
  };
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return fail(e);
  const int record = AxisRecord(*r.g, p.I(3));
  if (record < 0) return fail(kBadAxis);
  const uint8_t* l = r.g->rec.data() + LabelAt(*r.g, record);
  const auto [side1, side2] = LabelSideCodes(*r.g, record);
  p.SetI(4, int16_t(l[0] == 1 ? side1 : l[0] == 2 ? side2 : 0));
  p.SetI(5, l[1]);
  p.SetS(6, BlockText(LabelFormat(*r.g, record)));
  const bool hasFrequency = record == 0 || record == 2;
  const uint8_t interval = r.g->rec[record == 2 ? 127 : 126], automatic = r.g->rec[record == 2 ? 129 : 128];
  p.SetI(7, !hasFrequency || automatic ? int16_t(-1) : int16_t(std::max<uint8_t>(interval, 1)));
  return kOk;
}

int16_t SetAxisLabels(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  const int record = AxisRecord(*r.g, p.I(3));
  if (record < 0) return kBadAxis;
  uint8_t* l = r.g->rec.data() + LabelAt(*r.g, record);
  const auto [side1, side2] = LabelSideCodes(*r.g, record);
  const int16_t position = p.I(4), orientation = p.I(5);
  if (position == 0) l[0] = 0;
  else if (position == side1) l[0] = 1;
  else if (position == side2 && !Is3D(*r.g)) l[0] = 2;
  if (orientation >= 0 && orientation <= 5) l[1] = uint8_t(orientation);
  if (p.Has(6)) LabelFormat(*r.g, record) = TextBlock(p.S(6));
  if (record == 0 || record == 2) {
    int16_t frequency = p.I(7);
    const size_t at = record == 2 ? 127 : 126;
    if (frequency == -1) {
      r.g->rec[at + 2] = 1;
    } else {
      if (frequency <= 0) frequency = 1;
      r.g->rec[at + 2] = 0;
      r.g->rec[at] = uint8_t(std::min<int16_t>(frequency, 255));
    }
  }
  GraphChanged(area, r);
  return kOk;
}

int16_t SetGridLines(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  const int record = AxisRecord(*r.g, p.I(3));
  if (record < 0) return kBadAxis;
  const int16_t grid = p.I(4);
  if (grid != 0 && grid != 1) return kBadGrid;
  // Grid 0 is the major record (+18), 1 the minor (+0).
  r.g->rec[GridAt(*r.g, record) + (grid == 0 ? 18 : 0)] = p.I(5) != 0;
  Modified(area);
  SetAt<uint16_t>(r.object->rec.data(), 2, uint16_t(GetAt<uint16_t>(r.object->rec.data(), 2) | 4));
  return kOk;
}

int16_t AxisTicks(ChartArea& area, Params& p, bool set) {
  auto fail = [&](int16_t e) {
    if (!set) {
      p.SetI(4, kUnchanged);
      p.SetI(5, kUnchanged);
      p.SetR(6, kUnchanged);
      p.SetI(7, kUnchanged);
    }
    return e;
  };
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return fail(e);
  if (Is3D(*r.g)) return fail(kWrongAxis);
  const int16_t axis = p.I(3);
  if (axis != 0 && axis != 2) return fail(kBadAxis);
  uint8_t* a = r.g->rec.data() + AxisAt(*r.g, axis == 0 ? 0 : 1);
  if (!set) {
    p.SetI(4, a[0]);
    p.SetI(5, a[1]);
    p.SetR(6, axis == 0 ? r.g->Real(kCategoryCrossing) : double(r.g->I16(kValueAxisCrossing)));
    p.SetI(7, a[28]);
    return kOk;
  }
  if (p.I(4) >= 0 && p.I(4) <= 3) a[0] = uint8_t(p.I(4));
  if (p.I(5) >= 0 && p.I(5) <= 3) a[1] = uint8_t(p.I(5));
  const double crossing = p.R(6);
  if (crossing != kUnchanged && std::isfinite(crossing)) {
    // A crossing set by hand stays where it was put (the axis record's last byte marks it).
    if (axis == 0) {
      r.g->SetReal(kCategoryCrossing, crossing);
      a[29] = 5;
    }
    else r.g->SetI16(kValueAxisCrossing, int16_t(std::clamp(std::trunc(crossing), -32768.0, 32767.0)));
  }
  if (p.I(7) >= 0) a[28] = uint8_t(p.I(7) & 0xFF);
  GraphChanged(area, r);
  return kOk;
}
int16_t GetAxisTicks(ChartArea& area, Params& p) { return AxisTicks(area, p, false); }
int16_t SetAxisTicks(ChartArea& area, Params& p) { return AxisTicks(area, p, true); }

// --- elements ------------------------------------------------------------------------------

// Line (with a width) and fill styles of an element: pattern numbers from the pen or the fill
// palette, colours byte-swapped.
int16_t SetElementPaint(ChartArea& area, Params& p, bool pen) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  const int16_t pattern = p.I(5);
  const int32_t colour = p.L(6);
  const double width = pen ? p.R(7) : -1;
  const bool takePattern = pattern >= 1 && pattern <= 36, takeColour = colour >= 0, takeWidth = width >= 0 && width <= 16;
  if (!takePattern && !takeColour && !takeWidth) return kNothingToChange;
  const int kind = pen ? 0 : 1;
  std::vector<uint8_t> style;
  if (!GetElementStyle(area.document.get(), kind, p.I(3), p.L(4), style, *r.g)) return kOk;  // the type changed nothing
  const uint8_t* palette = area.document->rec.data() + (pen ? doc::kPenPatterns : doc::kFillPatterns);
  if (takePattern) PatternFromNumber(pattern, palette, style.data());
  if (takeColour) SetAt<uint32_t>(style.data(), 2, SwapColour(uint32_t(colour)));
  if (takeWidth) SetAt<int16_t>(style.data(), 14, int16_t(std::trunc(width * 1024)));
  const uint16_t flags = uint16_t((takePattern ? kStylePattern : 0) | (takeColour ? kStyleColour : 0) | (takeWidth ? kStyleWidth : 0));
  SetElementStyle(area.document.get(), kind, p.I(3), p.L(4), flags, style, *r.g);
  GraphChanged(area, r);
  return kOk;
}

int16_t GetElementPaint(ChartArea& area, Params& p, bool pen) {
  GraphRef r;
  std::vector<uint8_t> s;
  int16_t e = Resolve(area, p, r);
  if (e || !GetElementStyle(area.document.get(), pen ? 0 : 1, p.I(3), p.L(4), s, *r.g)) {
    p.SetI(5, kUnchanged);
    p.SetL(6, kUnchanged);
    if (pen) p.SetR(7, kUnchanged);
    return e;
  }
  const uint8_t* palette = area.document->rec.data() + (pen ? doc::kPenPatterns : doc::kFillPatterns);
  p.SetI(5, int16_t(PatternNumberOf(s.data(), palette)));
  p.SetL(6, int32_t(SwapColour(GetAt<uint32_t>(s.data(), 2))));
  if (pen) p.SetR(7, GetAt<int16_t>(s.data(), 14) / 1024.0);
  return kOk;
}
int16_t SetElementLine(ChartArea& area, Params& p) { return SetElementPaint(area, p, true); }
int16_t GetElementLine(ChartArea& area, Params& p) { return GetElementPaint(area, p, true); }
int16_t SetElementFill(ChartArea& area, Params& p) { return SetElementPaint(area, p, false); }
int16_t GetElementFill(ChartArea& area, Params& p) { return GetElementPaint(area, p, false); }

// Text styles: font i16, size i16, face u8, a byte, colour u32.
int16_t SetElementText(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  const int16_t font = p.I(5), size = p.I(6), face = p.I(7);
  const int32_t colour = p.L(8);
  const bool takeFont = font > 0, takeSize = size > 3, takeFace = face >= 0 && face <= 31, takeColour = colour >= 0;
  if (!takeFont && !takeSize && !takeFace && !takeColour) return kNothingToChange;
  std::vector<uint8_t> style(10, 0);
  SetAt<int16_t>(style.data(), 0, font);
  SetAt<int16_t>(style.data(), 2, size);
  style[4] = uint8_t(face);
  SetAt<uint32_t>(style.data(), 6, SwapColour(uint32_t(colour)));
  const uint16_t flags = uint16_t((takeFont ? kTextFont : 0) | (takeSize ? kTextSize : 0) | (takeFace ? kTextFace : 0) |
                                  (takeColour ? kTextColour : 0));
  if (!SetElementStyle(area.document.get(), 2, p.I(3), p.L(4), flags, style, *r.g)) return kOk;
  GraphChanged(area, r);
  return kOk;
}

int16_t GetElementText(ChartArea& area, Params& p) {
  GraphRef r;
  std::vector<uint8_t> s;
  int16_t e = Resolve(area, p, r);
  if (e || !GetElementStyle(area.document.get(), 2, p.I(3), p.L(4), s, *r.g)) {
    for (int i : {5, 6, 7}) p.SetI(i, kUnchanged);
    p.SetL(8, kUnchanged);
    return e;
  }
  p.SetI(5, GetAt<int16_t>(s.data(), 0));
  p.SetI(6, GetAt<int16_t>(s.data(), 2));
  p.SetI(7, s[4]);
  p.SetL(8, int32_t(SwapColour(GetAt<uint32_t>(s.data(), 6) & 0xFFFFFF00)));
  return kOk;
}

// --- legend ----------------------------------------------------------------------------------

constexpr std::pair<uint8_t, uint8_t> kLegendPlaces[] = {{0, 0}, {1, 2}, {1, 4}, {3, 2}, {3, 4},
                                                         {1, 3}, {3, 3}, {2, 1}, {2, 5}};

int16_t GetLegend(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) {
    for (int i = 3; i <= 9; ++i) p.SetI(i, kUnchanged);
    return e;
  }
  const uint8_t* l = r.g->rec.data();
  p.SetI(3, l[kLegend]);
  p.SetI(4, l[kLegendSecond]);
  p.SetI(5, l[kLegendOrder]);
  p.SetI(6, l[kLegendKey]);
  int16_t position = kUnchanged;
  for (size_t i = 0; i < std::size(kLegendPlaces); ++i)
    if (kLegendPlaces[i] == std::pair{l[kLegendSide], l[kLegendAlign]}) position = int16_t(i);
  p.SetI(7, position);
  // Offsets of the legend's top-left from the frame's, the rectangle being kept from the plot's.
  const int16_t plotTop = r.g->I16(kPlotRect), plotLeft = r.g->I16(kPlotRect + 2);
  const int16_t frameTop = r.g->I16(kFrame), frameLeft = r.g->I16(kFrame + 2);
  p.SetI(8, int16_t(plotLeft + r.g->I16(kLegendRect + 2) - frameLeft));
  p.SetI(9, int16_t(plotTop + r.g->I16(kLegendRect) - frameTop));
  return kOk;
}

int16_t SetLegend(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  uint8_t* l = r.g->rec.data();
  const size_t flags[] = {kLegend, kLegendSecond, kLegendOrder, kLegendKey};
  for (int i = 0; i < 4; ++i)
    if (p.I(3 + i) >= 0) l[flags[i]] = p.I(3 + i) > 0;
  const int16_t position = p.I(7);
  if (position >= 1 && position <= 8) {
    l[kLegendSide] = kLegendPlaces[position].first;
    l[kLegendAlign] = kLegendPlaces[position].second;
  } else if (position == 0) {
    l[kLegendSide] = l[kLegendAlign] = 0;
    const int16_t width = int16_t(r.g->I16(kLegendRect + 6) - r.g->I16(kLegendRect + 2));
    const int16_t height = int16_t(r.g->I16(kLegendRect + 4) - r.g->I16(kLegendRect));
    const int32_t left = r.g->I16(kFrame + 2) + p.I(8) - r.g->I16(kPlotRect + 2);
    const int32_t top = r.g->I16(kFrame) + p.I(9) - r.g->I16(kPlotRect);
    r.g->SetI16(kLegendRect, int16_t(std::clamp(top, -30000, 30000)));
    r.g->SetI16(kLegendRect + 2, int16_t(std::clamp(left, -30000, 30000)));
    r.g->SetI16(kLegendRect + 4, int16_t(std::clamp(top + height, -30000, 30000)));
    r.g->SetI16(kLegendRect + 6, int16_t(std::clamp(left + width, -30000, 30000)));
  }
  GraphChanged(area, r);
  return kOk;
}

// --- scales --------------------------------------------------------------------------------

// Dates as the graph's day numbers (the ordering numbers the data columns give dates).
QzDate DateOfDay(double day) {
  QzDate d{};
  if (!std::isfinite(day) || day < 0 || day > 32767.0 * 372) return d;
  const int64_t n = int64_t(std::floor(day));
  d.year = int16_t(n / 372);
  d.month = int16_t((n % 372) / 31 + 1);
  d.day = int16_t(n % 31 + 1);
  return d;
}

bool DayOfDate(const QzDate& d, double& day) {
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.year < 0) return false;
  day = double(d.year) * 372 + (d.month - 1) * 31 + (d.day - 1);
  return true;
}

AxisScale ScaleOf(const GraphRecord& g, bool second) { return second ? GetXScale(g) : GetAxisScale(g); }
void PutScale(const AxisScale& s, GraphRecord& g, bool second) {
  if (second) PutXScale(s, g);
  else PutAxisScale(s, g);
}
bool HasSecondScale(const GraphRecord& g) { return IsXYType(g.Type()) && g.rec.size() >= kXYMajorUnit + 2; }

// Parameters 3 to 6 of the scale commands: whether the minimum, the maximum and the major and
// minor steps are automatic; a negative one given leaves its part as it is.
void GiveAutomaticParts(Params& p, const AxisScale& s) {
  p.SetI(3, s.autoMinimum);
  p.SetI(4, s.autoMaximum);
  p.SetI(5, s.autoMajorStep);
  p.SetI(6, s.autoMinorStep);
}

void TakeAutomaticParts(Params& p, AxisScale& s) {
  if (p.I(3) >= 0) s.autoMinimum = p.I(3) > 0;
  if (p.I(4) >= 0) s.autoMaximum = p.I(4) > 0;
  if (p.I(5) >= 0) s.autoMajorStep = p.I(5) > 0;
  if (p.I(6) >= 0) s.autoMinorStep = p.I(6) > 0;
}

// The linear scales: the value scale (40, 41) and an XY graph's second scale (112, 113), whose
// scale kind is tested before the type.
int16_t LinearScale(ChartArea& area, Params& p, bool set, bool second) {
  auto fail = [&](int16_t e) {
    if (!set) {
      for (int i = 3; i <= 6; ++i) p.SetI(i, kUnchanged);
      for (int i = 7; i <= 10; ++i) p.SetR(i, kUnchanged);
    }
    return e;
  };
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return fail(e);
  if (second) {
    if (HasSecondScale(*r.g) && r.g->rec[kXYScaleMode] != kScaleLinear) return fail(kWrongAxis);
    if (r.g->Type() != kXYChart || !HasSecondScale(*r.g)) return fail(kBadGraphType);
  } else if (r.g->rec[kScaleMode] != kScaleLinear) {
    return fail(kWrongAxis);
  }
  AxisScale s = ScaleOf(*r.g, second);
  if (!set) {
    GiveAutomaticParts(p, s);
    p.SetR(7, s.axisMinimum);
    p.SetR(8, s.axisMaximum);
    p.SetR(9, s.majorStep);
    p.SetR(10, s.minorStep);
    return kOk;
  }
  const double major = p.R(9), minor = p.R(10);
  if ((major <= 0 || minor <= 0) && major != kUnchanged && minor != kUnchanged) return kNotPositive;
  TakeAutomaticParts(p, s);
  auto given = [](double v) { return v != kUnchanged && std::isfinite(v); };
  if (!s.autoMinimum && given(p.R(7))) s.axisMinimum = p.R(7);
  if (!s.autoMaximum && given(p.R(8))) s.axisMaximum = p.R(8);
  // A step of 0 or less is never stored: the axis would have no end of ticks.
  if (!s.autoMajorStep && given(major) && major > 0) s.majorStep = major;
  if (!s.autoMinorStep && given(minor) && minor > 0) s.minorStep = minor;
  PutScale(s, *r.g, second);
  GraphChanged(area, r);
  return kOk;
}
int16_t GetScale(ChartArea& area, Params& p) { return LinearScale(area, p, false, false); }
int16_t SetScale(ChartArea& area, Params& p) { return LinearScale(area, p, true, false); }
int16_t GetSecondScale(ChartArea& area, Params& p) { return LinearScale(area, p, false, true); }
int16_t SetSecondScale(ChartArea& area, Params& p) { return LinearScale(area, p, true, true); }

int16_t DateScale(ChartArea& area, Params& p, bool set, bool second) {
  auto fail = [&](int16_t e) {
    if (!set) {
      for (int i : {3, 4, 5, 6, 9, 10, 11, 12}) p.SetI(i, kUnchanged);
    }
    return e;
  };
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return fail(e);
  if (second && !HasSecondScale(*r.g)) return fail(kWrongAxis);
  if (r.g->rec[second ? kXYScaleMode : kScaleMode] != kScaleDate) return fail(kWrongAxis);
  if (second && set && r.g->Type() != kXYChart) return fail(kBadGraphType);
  AxisScale s = ScaleOf(*r.g, second);
  if (!set) {
    GiveAutomaticParts(p, s);
    if (QzDate* d = p.D(7)) *d = DateOfDay(s.axisMinimum);
    if (QzDate* d = p.D(8)) *d = DateOfDay(s.axisMaximum);
    p.SetI(9, int16_t(s.majorUnit));
    p.SetI(10, int16_t(std::clamp(s.majorStep, -32768.0, 32767.0)));
    p.SetI(11, int16_t(s.minorUnit));
    p.SetI(12, int16_t(std::clamp(s.minorStep, -32768.0, 32767.0)));
    return kOk;
  }
  TakeAutomaticParts(p, s);
  double day = 0;
  if (!s.autoMinimum && p.D(7) && DayOfDate(*p.D(7), day)) s.axisMinimum = day;
  if (!s.autoMaximum && p.D(8) && DayOfDate(*p.D(8), day)) s.axisMaximum = day;
  // Units are days 2, weeks 3, months 4, years 5; an interval of 0 or less is never stored.
  auto unit = [](int16_t u) { return u >= 2 && u <= 5; };
  if (!s.autoMajorStep) {
    if (unit(p.I(9))) s.majorUnit = p.I(9);
    if (p.I(10) != kUnchanged && p.I(10) > 0) s.majorStep = p.I(10);
  }
  if (!s.autoMinorStep) {
    if (unit(p.I(11))) s.minorUnit = p.I(11);
    if (p.I(12) != kUnchanged && p.I(12) > 0) s.minorStep = p.I(12);
  }
  PutScale(s, *r.g, second);
  GraphChanged(area, r);
  return kOk;
}
int16_t GetDateScale(ChartArea& area, Params& p) { return DateScale(area, p, false, false); }
int16_t SetDateScale(ChartArea& area, Params& p) { return DateScale(area, p, true, false); }
int16_t GetSecondDateScale(ChartArea& area, Params& p) { return DateScale(area, p, false, true); }
int16_t SetSecondDateScale(ChartArea& area, Params& p) { return DateScale(area, p, true, true); }

// --- titles, depth, view, value labels, inner rectangle, tips ------------------------------

// Title position codes: the swapped state is the horizontal-bars state, negated for every axis
// but the category axis.
int16_t AxisTitle(ChartArea& area, Params& p, bool set) {
  if (!set) p.SetS(6, kDefaultFormat);
  auto fail = [&](int16_t e) {
    if (!set) {
      p.SetI(4, kUnchanged);
      p.SetI(5, kUnchanged);
    }
    return e;
  };
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return fail(e);
  const int record = AxisRecord(*r.g, p.I(3));
  if (record < 0) return fail(kBadAxis);
  uint8_t* t = r.g->rec.data() + TitleAt(*r.g, record);
  const bool swapped = record == 0 ? IsHorizontal(*r.g) : !IsHorizontal(*r.g);
  const int side1 = swapped ? 2 : 3, side2 = swapped ? 4 : 1;
  if (!set) {
    p.SetI(4, int16_t(t[0] == 1 ? side1 : t[0] == 2 ? side2 : 0));
    p.SetI(5, t[1]);
    p.SetS(6, BlockText(TitleText(*r.g, record)));
    return kOk;
  }
  const int16_t position = p.I(4), orientation = p.I(5);
  if (position == 0) t[0] = 0;
  else if (position == side1) t[0] = 1;
  else if (position == side2) t[0] = 2;
  if (orientation >= 0 && orientation <= 3) t[1] = uint8_t(orientation);
  if (p.Has(6)) TitleText(*r.g, record) = TextBlock(p.S(6));
  GraphChanged(area, r);
  return kOk;
}
int16_t GetAxisTitle(ChartArea& area, Params& p) { return AxisTitle(area, p, false); }
int16_t SetAxisTitle(ChartArea& area, Params& p) { return AxisTitle(area, p, true); }

// Flat columns, areas and lines (type 4) draw with depth; picture and point charts have none.
bool HasDepth(const GraphRecord& g) { return g.IsFlat() && ChartTypeAnswers(g.Type(), kGetDepth); }

int16_t GetDepth(ChartArea& area, Params& p) {
  GraphRef r;
  int16_t e = Resolve(area, p, r);
  int16_t dh = kUnchanged, dv = kUnchanged;
  if (!e && !HasDepth(*r.g)) e = kWrongAxis;
  if (!e) e = GetGraphDepth(area.document.get(), dh, dv, *r.g);
  p.SetI(3, dh);
  p.SetI(4, dv);
  return e;
}

int16_t SetDepth(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  if (!HasDepth(*r.g)) return kWrongAxis;
  SetGraphDepth(area.document.get(), p.I(3), p.I(4), *r.g);
  GraphChanged(area, r);
  return kOk;
}

int16_t GetViewAngles(ChartArea& area, Params& p) {
  GraphRef r;
  int16_t e = Resolve(area, p, r);
  if (!e && !Is3D(*r.g)) e = kWrongAxis;
  if (e) {
    p.SetR(3, kUnchanged);
    p.SetR(4, kUnchanged);
    return e;
  }
  p.SetR(3, GetAt<int32_t>(r.g->rec.data(), kViewH) / 65536.0);
  p.SetR(4, GetAt<int32_t>(r.g->rec.data(), kViewV) / 65536.0);
  return kOk;
}

int16_t SetViewAngles(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  if (!Is3D(*r.g)) return kWrongAxis;
  for (auto [index, at] : {std::pair{3, kViewH}, {4, kViewV}}) {
    // An angle that is not a number counts as 0.
    const double angle = std::isfinite(p.R(index)) ? p.R(index) : 0;
    if (angle >= 0 && angle <= 90) SetAt<int32_t>(r.g->rec.data(), at, int32_t(std::lround(angle * 65536)));
  }
  GraphChanged(area, r);
  return kOk;
}

// The data-label record lives in the flat layout: an XY chart of code 80 has none.
bool HasValueLabels(const GraphRecord& g) { return g.IsFlat() && ChartTypeAnswers(g.Type(), kGetDataLabelFormat); }

int16_t GetValueLabels(ChartArea& area, Params& p) {
  p.SetS(6, kDefaultFormat);
  GraphRef r;
  int16_t e = Resolve(area, p, r);
  if (!e && !HasValueLabels(*r.g)) e = kWrongAxis;
  if (e) {
    for (int i : {3, 4, 5}) p.SetI(i, kUnchanged);
    return e;
  }
  DataLabelFormatBlock l;
  if ((e = GetGraphDataLabelFormat(area.document.get(), l, *r.g))) return e;
  // A pie knows three positions: 1 inside (stored 4), 2 outside (stored 1).
  const bool pie = r.g->Type() == kPieChart;
  p.SetI(3, pie ? int16_t(l.position == 4 ? 1 : l.position == 1 ? 2 : l.position == 0 ? 0 : kUnchanged) : l.position);
  p.SetI(4, int16_t(l.content + 1));
  p.SetI(5, l.orientation);
  p.SetS(6, l.format);
  return kOk;
}

int16_t SetValueLabels(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  if (!HasValueLabels(*r.g)) return kWrongAxis;
  DataLabelFormatBlock l;
  l.position = p.I(3);
  if (r.g->Type() == kPieChart) {
    static const int16_t kPiePositions[] = {0, 4, 1};
    l.position = p.I(3) >= 0 && p.I(3) <= 2 ? kPiePositions[p.I(3)] : -1;
  }
  l.content = p.I(4) >= 1 && p.I(4) <= 5 ? int16_t(p.I(4) - 1) : -1;
  l.orientation = p.I(5);
  l.hasFormat = p.Has(6);
  if (l.hasFormat) l.format = p.S(6);
  SetGraphDataLabelFormat(area.document.get(), l, *r.g);
  GraphChanged(area, r);
  return kOk;
}

int16_t GetInnerRect(ChartArea& area, Params& p) {
  for (int i = 3; i <= 6; ++i) p.SetI(i, 0);
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  p.SetI(3, r.g->I16(kPlotRect + 2));
  p.SetI(4, r.g->I16(kPlotRect));
  p.SetI(5, r.g->I16(kPlotRect + 6));
  p.SetI(6, r.g->I16(kPlotRect + 4));
  return kOk;
}

int16_t SetInnerRect(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  r.g->SetI16(kPlotRect + 2, p.I(3));
  r.g->SetI16(kPlotRect, p.I(4));
  r.g->SetI16(kPlotRect + 6, p.I(5));
  r.g->SetI16(kPlotRect + 4, p.I(6));
  Modified(area);
  return kOk;
}

// Tip options: content bits, help-line flag, mode, value form, two formats and a method name
// kept as length-prefixed texts in their slots.
std::string SlotText(const uint8_t* slot, size_t capacity) {
  const size_t n = std::min<size_t>(slot[0], capacity - 1);
  return std::string(reinterpret_cast<const char*>(slot + 1), n);
}
void SetSlotText(uint8_t* slot, size_t capacity, const std::string& text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::memset(slot, 0, capacity);
  slot[0] = uint8_t(n);
  std::memcpy(slot + 1, text.data(), n);
}

int16_t GetTips(ChartArea& area, Params& p) {
  p.SetS(7, kDefaultFormat);
  p.SetS(9, "");
  GraphRef r;
  int16_t e = Resolve(area, p, r);
  if (!e && !ChartTypeAnswers(r.g->Type(), kGetTipOptions)) e = kWrongAxis;
  if (e) {
    for (int i = 3; i <= 6; ++i) p.SetI(i, kUnchanged);
    return e;
  }
  const uint8_t* t = r.g->rec.data() + kTips;
  for (int i = 0; i < 4; ++i) p.SetI(3 + i, t[i]);
  p.SetS(7, TextOfMacRoman(SlotText(t + 10, 32)));
  p.SetS(8, TextOfMacRoman(SlotText(t + 48, 32)));
  p.SetS(9, TextOfMacRoman(SlotText(t + 80, 16)));
  return kOk;
}

int16_t SetTips(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  if (!ChartTypeAnswers(r.g->Type(), kGetTipOptions)) return kWrongAxis;
  uint8_t* t = r.g->rec.data() + kTips;
  const int16_t limits[4] = {7, 1, 2, 2};
  for (int i = 0; i < 4; ++i)
    if (p.I(3 + i) >= 0 && p.I(3 + i) <= limits[i]) t[i] = uint8_t(p.I(3 + i));
  if (p.Has(7)) SetSlotText(t + 10, 32, p.MacS(7));
  if (p.Has(8)) SetSlotText(t + 48, 32, p.MacS(8));
  if (p.Has(9)) SetSlotText(t + 80, 16, p.MacS(9).substr(0, 15));
  Modified(area);
  SetAt<uint16_t>(r.object->rec.data(), 2, uint16_t(GetAt<uint16_t>(r.object->rec.data(), 2) | 4));
  return kOk;
}

// --- graph data ----------------------------------------------------------------------------

int16_t GetSeriesName(ChartArea& area, Params& p) {
  p.ResultS("");
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  const int16_t n = p.I(3);
  if (n < 1 || n > r.g->seriesNames.count) return kOk;
  p.ResultS(r.g->seriesNames.Text(n - 1));
  return kOk;
}

int16_t SetSeriesName(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  const int16_t n = p.I(3);
  DataArray& names = r.g->seriesNames;
  if (n < 1 || n > names.count) return kOk;
  // The names become strings when they were another kind.
  std::vector<std::string> texts;
  for (int32_t i = 0; i < names.count; ++i) texts.push_back(names.Text(i));
  texts[size_t(n - 1)] = p.S(4);
  names = DataArray::Strings(texts);
  GraphChanged(area, r);
  return kOk;
}

int16_t SetSliceOffset(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  if (r.g->Type() != kPieChart) return kWrongAxis;
  SetPieSliceOffset(area.document.get(), p.I(3), p.I(4) / 100.0, *r.g);
  GraphChanged(area, r);
  return kOk;
}

// A picture chart's series picture: the element is a series (part 8, index code series x 100).
// Other chart types keep no pictures (55).
int16_t SeriesPictureIndex(const GraphRecord& g, int16_t part, int32_t indexCode, size_t& index) {
  if (g.Type() != kPictureChart) return kWrongAxis;
  if (part != 8 || indexCode < 100) return kBadMember;
  index = size_t(indexCode / 100 - 1);
  return index < size_t(g.SeriesCount()) ? int16_t(kOk) : int16_t(kBadMember);
}

int16_t GetElementPicture(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  size_t index = 0;
  if (int16_t e = SeriesPictureIndex(*r.g, p.I(3), p.L(4), index)) return e;
  if (index >= r.g->seriesPictures.size() || !r.g->seriesPictures[index].present) return kOk;
  return SetBlock(static_cast<QzBlock*>(p.Result()), r.g->seriesPictures[index].bytes) ? int16_t(kOk) : int16_t(-108);
}

int16_t SetElementPicture(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  const Bytes bytes = PictureParameterBytes(p.P(5));
  if (bytes.size() <= 16) return kBadPicture;
  size_t index = 0;
  if (int16_t e = SeriesPictureIndex(*r.g, p.I(3), p.L(4), index)) return e;
  // Only a picture the columns can show replaces the series' own.
  int16_t error = 0;
  Bytes kept = PlayablePictureBytes(bytes, error);
  if (error) return error;
  if (r.g->seriesPictures.size() < size_t(r.g->SeriesCount())) r.g->seriesPictures.resize(size_t(r.g->SeriesCount()));
  r.g->seriesPictures[index] = Block::Of(std::move(kept));
  GraphChanged(area, r);
  return kOk;
}

int16_t GetDataMode(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) {
    p.SetI(3, kUnchanged);
    p.SetL(4, kUnchanged);
    return e;
  }
  // The element selected in the graph, as the language names it.
  const auto [part, index] = SelectionInLanguage(*r.g);
  p.SetI(3, part);
  p.SetL(4, index);
  return kOk;
}

int16_t UpdateGraph(ChartArea& area, Params& p) {
  GraphRef r;
  if (int16_t e = Resolve(area, p, r)) return e;
  // Asking first takes an alert, which needs a window: without one the answer is no.
  if (p.I(3) != 0) return kCancelled;
  // A graph made from arrays has no source to read: it is only laid out again.
  if (int16_t e = RebuildGraphData(*r.g)) return e;
  GraphChanged(area, r);
  return kOk;
}

// A count the host answers in long1 (9 tables, 10 fields of a table).
int32_t HostCountOf(int16_t selector, int16_t table) {
  QzHostCallBlock block{};
  block.param1 = table;
  return CallHost(selector, block) == 0 ? block.long1 : 0;
}

// The host's visible tables and their listable fields, and the clipboard's table when it has
// one of 1 to 32766 lines and 2 to 32766 columns.
GraphCreationSource CreationSource() {
  GraphCreationSource source;
  const int32_t tables = HostCountOf(9, 0);
  for (int16_t t = 1; t <= tables && t < INT16_MAX; ++t) {
    QzHostCallBlock block{};
    block.param1 = t;
    if (CallHost(11, block) == 0 && !(block.long4 & 0x100))
      source.tables.emplace_back(t, std::string(reinterpret_cast<const char*>(block.name + 1), block.name[0]));
  }
  source.fields = [](int16_t table) {
    std::vector<GraphCreationSource::Field> fields;
    const int32_t count = HostCountOf(10, table);
    for (int16_t f = 1; f <= count && f < INT16_MAX; ++f) {
      QzHostCallBlock block{};
      block.param1 = table;
      block.param2 = f;
      if (CallHost(12, block) != 0 || (block.long4 & 0x100)) continue;
      fields.push_back({f, block.long1, std::string(reinterpret_cast<const char*>(block.name + 1), block.name[0])});
    }
    return fields;
  };
  Bytes text;
  if (HostClipboardGet(kClipText, text) == 0) {
    const std::string clip = MacRomanOfText(std::string(text.begin(), text.end()));
    const TableShape shape = CountTextTable(clip);
    if (shape.ok && shape.rows >= 1 && shape.rows <= 32766 && shape.columns >= 2 && shape.columns <= 32766)
      source.clipboard = clip;
  }
  return source;
}

// The graph of the creation dialog's choice, its data gathered from the table's current
// selection or read from the clipboard's table.
int16_t CreateChosenGraph(ChartArea& area, const GraphCreationSource& from, const GraphCreationChoice& c, Params& p) {
  DataArray categories, names;
  std::vector<DataArray> series;
  GraphSource source;
  if (c.fromClipboard) {
    if (int16_t e = ImportSeriesTable(from.clipboard, '.', categories, names, series)) return e;
  } else {
    source.table = c.table;
    source.groupCategories = c.groupCategories;
    source.groupSeries = c.groupSeries;
    source.fields[0] = c.xField;
    if (c.type >= 100) {
      source.matrix = true;
      source.fields = {c.xField, c.yField, c.zField};
    } else {
      for (size_t i = 0; i < c.series.size(); ++i) {
        source.valueFields.push_back(c.series[i] == -1 ? int16_t(0) : c.series[i]);
        source.formulas.push_back(c.series[i] == -1 ? TextBlock(TextOfMacRoman(c.formulas[i])) : Block{});
      }
    }
    if (int16_t e = GatherSource(source, categories, names, series)) return e;
  }
  if (int16_t e = AddNewGraph(area, c.type, 0, std::move(categories), std::move(names), std::move(series), p)) return e;
  GraphRecord* g = nullptr;
  if (!c.fromClipboard)
    if (const auto* result = static_cast<const int32_t*>(p.Result()); result && ResolveGraph(area, *result, g) == kOk)
      StoreSource(*g, source);
  return kOk;
}

int16_t GraphDialog(ChartArea& area, Params& p) {
  if (HostFreeStackSize(kNeededStack) < kNeededStack) {
    p.ResultL(kLowStack);
    return kOk;
  }
  const GraphCreationSource source = CreationSource();
  GraphCreationChoice choice;
  choice.table = p.I(2);
  int16_t code = kCancelled;
  if (RunGraphCreationDialog(source, choice)) {
    code = CreateChosenGraph(area, source, choice, p);
    if (code != kOk && p.I(2) != 0) ShowErrorAlert(code);
  }
  p.ResultL(code);
  return kOk;
}

}  // namespace

int16_t RunNewGraphItem(ChartArea& area) {
  const GraphCreationSource source = CreationSource();
  GraphCreationChoice choice;
  if (!RunGraphCreationDialog(source, choice)) return kCancelled;
  int32_t made = 0;
  void* result[] = {&made};
  Params p(result, 0);
  const int16_t code = CreateChosenGraph(area, source, choice, p);
  if (code != kOk) ShowErrorAlert(code);
  return code;
}

bool ChooseMergeTable(int16_t& table) {
  MergeHost host;
  host.count = [](int16_t t) { return HostCountOf(6, t); };
  host.query = [](int16_t t) { HostCountOf(14, t); };
  host.sort = [](int16_t t) { HostCountOf(13, t); };
  if (table <= 0) table = 1;
  return RunMergeSelectionDialog(CreationSource(), host, table);
}

const std::vector<Command>& GraphAttributeCommands() {
  static const std::vector<Command> commands = {
      {29, "ChartUpdateGraph(&L;&L;&I)", UpdateGraph},
      {30, "ChartGetAxisLabels(&L;&L;&I;&I;&I;&S;&I)", GetAxisLabels},
      {31, "ChartSetAxisLabels(&L;&L;&I;&I;&I;&S;&I)", SetAxisLabels},
      {32, "ChartSetGridLines(&L;&L;&I;&I;&I)", SetGridLines},
      {33, "ChartGetAxisTicks(&L;&L;&I;&I;&I;&R;&I)", GetAxisTicks},
      {34, "ChartSetAxisTicks(&L;&L;&I;&I;&I;&R;&I)", SetAxisTicks},
      {35, "ChartSetElementLine(&L;&L;&I;&L;&I;&L;&R)", SetElementLine},
      {36, "ChartSetElementFill(&L;&L;&I;&L;&I;&L)", SetElementFill},
      {37, "ChartSetElementText(&L;&L;&I;&L;&I;&I;&I;&L)", SetElementText},
      {38, "ChartGetLegend(&L;&L;&I;&I;&I;&I;&I;&I;&I)", GetLegend},
      {39, "ChartSetLegend(&L;&L;&I;&I;&I;&I;&I;&I;&I)", SetLegend},
      {40, "ChartGetScale(&L;&L;&I;&I;&I;&I;&R;&R;&R;&R)", GetScale},
      {41, "ChartSetScale(&L;&L;&I;&I;&I;&I;&R;&R;&R;&R)", SetScale},
      {42, "ChartGetDateScale(&L;&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)", GetDateScale},
      {43, "ChartSetDateScale(&L;&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)", SetDateScale},
      {44, "ChartGetAxisTitle(&L;&L;&I;&I;&I;&S)", GetAxisTitle},
      {45, "ChartSetAxisTitle(&L;&L;&I;&I;&I;&S)", SetAxisTitle},
      {46, "ChartGetDepth(&L;&L;&I;&I)", GetDepth},
      {47, "ChartSetDepth(&L;&L;&I;&I)", SetDepth},
      {48, "ChartGetViewAngles(&L;&L;&R;&R)", GetViewAngles},
      {49, "ChartSetViewAngles(&L;&L;&R;&R)", SetViewAngles},
      {50, "ChartGetDataMode(&L;&L;&I;&L)", GetDataMode},
      {89, "ChartGetElementLine(&L;&L;&I;&L;&I;&L;&R)", GetElementLine},
      {90, "ChartGetElementFill(&L;&L;&I;&L;&I;&L)", GetElementFill},
      {91, "ChartGetElementText(&L;&L;&I;&L;&I;&I;&I;&L)", GetElementText},
      {94, "ChartGetSeriesName(&L;&L;&I):T", GetSeriesName},
      {95, "ChartSetSeriesName(&L;&L;&I;&T)", SetSeriesName},
      {96, "ChartGetElementPicture(&L;&L;&I;&L):P", GetElementPicture},
      {97, "ChartSetElementPicture(&L;&L;&I;&L;&P)", SetElementPicture},
      {98, "ChartSetSliceOffset(&L;&L;&I;&I)", SetSliceOffset},
      {108, "ChartGetValueLabels(&L;&L;&I;&I;&I;&S)", GetValueLabels},
      {109, "ChartSetValueLabels(&L;&L;&I;&I;&I;&S)", SetValueLabels},
      {110, "ChartGetGraphInnerRect(&L;&L;&I;&I;&I;&I)", GetInnerRect},
      {111, "ChartSetGraphInnerRect(&L;&L;&I;&I;&I;&I)", SetInnerRect},
      {112, "ChartGetSecondScale(&L;&L;&I;&I;&I;&I;&R;&R;&R;&R)", GetSecondScale},
      {113, "ChartSetSecondScale(&L;&L;&I;&I;&I;&I;&R;&R;&R;&R)", SetSecondScale},
      {114, "ChartGetSecondDateScale(&L;&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)", GetSecondDateScale},
      {115, "ChartSetSecondDateScale(&L;&L;&I;&I;&I;&I;&D;&D;&I;&I;&I;&I)", SetSecondDateScale},
      {116, "ChartGetTips(&L;&L;&I;&I;&I;&I;&S;&S;&S)", GetTips},
      {117, "ChartSetTips(&L;&L;&I;&I;&I;&I;&S;&S;&S)", SetTips},
      {500, "ChartGraphDialog(&L;&I):L", GraphDialog},
  };
  return commands;
}

}  // namespace qzchart
