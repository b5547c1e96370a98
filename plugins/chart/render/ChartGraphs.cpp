#include "plugins/chart/render/ChartGraphs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/document/ChartTexts.h"
#include "plugins/chart/render/Chart3D.h"
#include "plugins/chart/render/ChartGeometry.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartLabels.h"

namespace qzchart {

using namespace vuzorere;
using namespace graph;

namespace {

constexpr int16_t kLabelFont = kFontApplication, kLabelSize = 9;
constexpr size_t kPieFirstAngle = 656;
constexpr size_t kXYScaleMode = 644, kXYAuto = 648, kXYDataMin = 652, kXYDataMax = 662, kXYAxisMin = 672,
                 kXYAxisMax = 682, kXYMinorUnit = 692, kXYMinorStep = 694, kXYMajorUnit = 704, kXYMajorStep = 706,
                 kXYPixels = 716, kXYConnect = 751,
                 kXYRegression = 752;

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

std::string FormatTick(double v, double step) { return FormatAxisNumber(v, step); }

bool LegendShown(const GraphRecord& g) { return g.rec[kLegend] != 0; }

// Legend names: the categories for a pie, else the series names.
std::vector<std::string> LegendNames(const GraphRecord& g) {
  std::vector<std::string> names;
  const DataArray& source = g.Type() == kPieChart ? g.categories : g.seriesNames;
  const int32_t count = g.Type() == kPieChart ? g.categories.count
                        : IsXYType(g.Type()) && g.rec[kXYFromCategoriesAt] == 0 ? g.SeriesCount() / 2
                                                                             : g.SeriesCount();
  if (g.Type() == kPolarChart || (IsXYType(g.Type()) && g.rec[kXYFromCategoriesAt] == 0)) {
    // One entry per pair of series: the two names joined by a hyphen, or the one there is.
    for (int32_t i = 0; i + 1 < g.SeriesCount() && i + 1 < g.seriesNames.count; i += 2) {
      const std::string a = g.seriesNames.Text(i), b = g.seriesNames.Text(i + 1);
      names.push_back(a.empty() ? b : b.empty() ? a : a + "-" + b);
    }
    return names;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t at = IsXYType(g.Type()) && g.rec[kXYFromCategoriesAt] == 0 ? 2 * i + 1 : i;
    names.push_back(source.Text(at));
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

void ApplyTextStyle(QDPort& port, const uint8_t* t) {
  SetLabelFont(port);
  if (!t) return;
  if (GetAt<int16_t>(t, 0) > 0) port.TextFont(GetAt<int16_t>(t, 0));
  if (GetAt<int16_t>(t, 2) > 3) port.TextSize(std::min<int16_t>(GetAt<int16_t>(t, 2), 96));
  port.TextFace(t[4]);
  port.RGBForeColor(ColorFromPacked(GetAt<uint32_t>(t, 6)));
}

namespace {

LabelNumberFormatter gLabelFormatter = nullptr;

// A number through a label's format, UTF-8; empty when there is no format or it cannot apply.
std::string FormattedNumber(double value, const std::string& format) {
  std::string out;
  if (format.empty() || !gLabelFormatter || !std::isfinite(value) || !gLabelFormatter(value, format, out)) return {};
  return TextOfMacRoman(out);
}

// The number format (Mac Roman) a flat graph keeps in a text block: 0 the data labels', 1 the
// category labels', 2 the value labels'.
std::string LabelFormatOf(const GraphRecord& g, size_t block) {
  if (!g.IsFlat() || block >= g.partBlocks.size()) return {};
  return MacRomanOfText(BlockText(g.partBlocks[block]));
}

}  // namespace

void SetLabelNumberFormatter(LabelNumberFormatter formatter) { gLabelFormatter = formatter; }

namespace {

// The legend record's fields beyond the placement.
constexpr size_t kLegendColumn = kLegend + 1, kLegendReversed = kLegend + 2, kLegendKeyAfter = kLegend + 3,
                 kLegendFrame = kLegend + 14, kLegendFill = kLegend + 30, kLegendText = kLegend + 44,
                 kLegendMarginH = kLegend + 54, kLegendMarginV = kLegend + 56;

void ApplyLegendTextStyle(QDPort& port, const GraphRecord& g) { ApplyTextStyle(port, g.rec.data() + kLegendText); }

int16_t LegendMargin(const GraphRecord& g, size_t at) { return std::clamp<int16_t>(g.I16(at), 0, 100); }

// A picture chart's picture of a series, when it has one that can be drawn.
bool SeriesPicture(const GraphRecord& g, size_t series, QDPicture& out) {
  if (g.Type() != kPictureChart || series >= g.seriesPictures.size() || !g.seriesPictures[series].present) return false;
  const Bytes& bytes = g.seriesPictures[series].bytes;
  return out.Parse(bytes.data(), bytes.size()) && !out.frame.IsEmpty();
}

}  // namespace

// The legend's size: entries of a key box (the font's ascent square) and a name, one under the
// other (key + 6 apart) or side by side (14 apart), each key + name + 8 wide, within the margins.
LegendSize MeasureLegend(QDPort& port, const GraphRecord& g) {
  if (!LegendShown(g)) return {};
  ApplyLegendTextStyle(port, g);
  const int32_t key = port.GetFontInfo().ascent;
  const std::vector<std::string> names = LegendNames(g);
  const bool column = g.rec[kLegendColumn] != 0;
  int32_t width = 0, height = names.empty() ? 0 : column ? 0 : key;
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    const int32_t entry = key + port.TextWidth(names[i]) + 8;
    if (column) {
      width = std::max(width, entry);
      height += key + (last ? 0 : 6);
    } else {
      width += entry + (last ? 0 : 14);
    }
  }
  return LegendSize{QDClamp16(width + 2 * LegendMargin(g, kLegendMarginH)),
                    QDClamp16(height + 2 * LegendMargin(g, kLegendMarginV)), int16_t(key)};
}

LegendSize MeasureLegendIn(QDPort& port, const GraphRecord& g, const QDRect& frame) {
  LegendSize size = MeasureLegend(port, g);
  if (!size.width || frame.IsEmpty()) return size;
  // Beside the plot the legend takes at most half the graph's width, above or below it half its
  // height: the plot keeps the rest, whatever the number of entries.
  const bool acrossTop = g.rec[kLegend + 4] == 2;
  size.width = QDClamp16(std::min<int32_t>(size.width, acrossTop ? std::max(frame.Width() - 8, 8)
                                                                  : std::max(frame.Width() / 2, 40)));
  size.height = QDClamp16(std::min<int32_t>(size.height, acrossTop ? std::max(frame.Height() / 2, 20)
                                                                    : std::max(frame.Height() - 8, 8)));
  return size;
}

int32_t LegendHalfLine(const GraphRecord& g) {
  const uint8_t* line = g.rec.data() + kLegendFrame;
  if (line[0] == 0) return 1;
  const int32_t w = LinePixels(line);
  return w > 2 ? ((w - 1) >> 1) + 1 : 1;
}

std::array<int32_t, 4> LegendOutsets(const GraphRecord& g, const LegendSize& size) {
  std::array<int32_t, 4> out{};
  if (!size.width) return out;
  const uint8_t side = g.rec[kLegend + 4], align = g.rec[kLegend + 5];
  if (side == 1) out[1] = size.width + kLegendGapH;
  if (side == 3) out[3] = size.width + kLegendGapH;
  if (side == 2) out[align == 5 ? 2 : 0] = size.height + kLegendGapV;
  return out;
}

QDRect PlaceLegend(const GraphRecord& g, const LegendSize& size, const QDRect& around, int16_t extraGap,
                   QDPoint plotOrigin) {
  if (!size.width) return QDRect{};
  const uint8_t side = g.rec[kLegend + 4], align = g.rec[kLegend + 5];
  const int32_t w = size.width, h = size.height, gapH = kLegendGapH + extraGap, gapV = kLegendGapV + extraGap;
  int32_t left = around.right + gapH, top = around.top + (around.Height() - h) / 2;
  switch (side) {
    case 0:
      left = plotOrigin.h + g.I16(kLegend + 8);
      top = plotOrigin.v + g.I16(kLegend + 6);
      break;
    case 1: left = around.left - gapH - w; break;
    case 2:
      left = around.left + (around.Width() - w) / 2;
      top = align == 5 ? around.bottom + gapV : around.top - gapV - h;
      break;
    default: break;
  }
  if (side == 1 || side == 3) {
    if (align == 2) top = around.top;
    else if (align == 4) top = around.bottom - h;
  }
  return QDRect{QDClamp16(top), QDClamp16(left), QDClamp16(top + h), QDClamp16(left + w)};
}

// The legend in its rectangle (kept relative to the plot): its fill and frame, then per entry,
// first to last or reversed, the key box (the series' colour, or a picture chart's picture)
// framed thin and the name on the key's baseline, 8 pixels beyond it or before a key that
// follows the name. Entries past the rectangle are cut off.
QDRect LegendRectOf(const GraphRecord& g, const QDRect& plot) {
  if (!LegendShown(g)) return {};
  return QDRect{QDClamp16(plot.top + g.I16(kLegend + 6)), QDClamp16(plot.left + g.I16(kLegend + 8)),
                QDClamp16(plot.top + g.I16(kLegend + 10)), QDClamp16(plot.left + g.I16(kLegend + 12))};
}

void DrawLegend(QDPort& port, const GraphRecord& g, const QDRect& plot, const QDRect* within) {
  const QDRect box = LegendRectOf(g, plot);
  if (box.IsEmpty()) return;
  const std::vector<std::string> names = LegendNames(g);
  const QDRect outerClip = port.GetClip();
  // Its entries keep within its box; the box itself is cut only when it reaches past the graph.
  const bool inside = within && box.top >= within->top && box.left >= within->left && box.bottom <= within->bottom &&
                      box.right <= within->right;
  if (within && !inside) {
    const auto cut = [](const QDRect& a, const QDRect& b) {
      return QDRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                    std::min(a.right, b.right)};
    };
    const QDRect limit = outerClip.IsEmpty() ? *within : cut(outerClip, *within);
    if (limit.IsEmpty()) return;
    port.ClipRect(limit);
  }
  port.PenNormal();
  const uint8_t* fill = g.rec.data() + kLegendFill;
  if (fill[0] != 0) {
    port.RGBForeColor(ColorFromPacked(GetAt<uint32_t>(fill, 2)));
    port.PaintRect(box);
  }
  const uint8_t* frame = g.rec.data() + kLegendFrame;
  if (frame[0] != 0) {
    port.RGBForeColor(ColorFromPacked(GetAt<uint32_t>(frame, 2)));
    port.FrameRect(box);
  }
  const QDRect saved = port.GetClip();
  port.ClipRect(saved.IsEmpty() ? box
                                : QDRect{std::max(saved.top, box.top), std::max(saved.left, box.left),
                                         std::min(saved.bottom, box.bottom), std::min(saved.right, box.right)});
  ApplyLegendTextStyle(port, g);
  const QDColor textColour = ColorFromPacked(GetAt<uint32_t>(g.rec.data(), kLegendText + 6));
  const int32_t key = port.GetFontInfo().ascent, hm = LegendMargin(g, kLegendMarginH);
  const bool column = g.rec[kLegendColumn] != 0, keyAfter = g.rec[kLegendKeyAfter] != 0;
  int32_t top = box.top + LegendMargin(g, kLegendMarginV), left = box.left + hm;
  for (size_t k = 0; k < names.size() && top < box.bottom && left < box.right; ++k) {
    const size_t i = g.rec[kLegendReversed] ? names.size() - 1 - k : k;
    const int32_t T = port.TextWidth(names[i]), entry = key + T + 8;
    const int32_t keyLeft = !keyAfter ? left : column ? box.right - hm - key : left + T + 8;
    const QDRect keyBox{QDClamp16(top), QDClamp16(keyLeft), QDClamp16(top + key), QDClamp16(keyLeft + key)};
    QDPicture picture;
    port.PenNormal();
    if (g.Type() == kPictureChart) {
      if (SeriesPicture(g, i, picture)) port.DrawPicture(picture, keyBox);
    } else {
      port.RGBForeColor(SeriesColor(g, i));
      port.PaintRect(keyBox);
    }
    port.RGBForeColor(kColorBlack);
    port.FrameRect(keyBox);
    port.RGBForeColor(textColour);
    port.MoveTo(QDClamp16(keyAfter ? keyLeft - 8 - T : keyLeft + key + 8), QDClamp16(top + key));
    port.DrawString(names[i]);
    if (column) top += key + 6;
    else left += entry + 14;
  }
  outerClip.IsEmpty() ? port.NoClip() : port.ClipRect(outerClip);
  port.RGBForeColor(kColorBlack);
}

namespace {

// A horizontal chart is the vertical one turned a quarter: its geometry is computed in a
// virtual plot whose width runs along the categories (the real plot's height, from the bottom
// up) and whose height runs along the values (the real width, from the left), then mapped back.
// Reversed axes mirror the virtual plot (categories right to left, values top down).
struct Turn {
  QDRect plot;
  bool horizontal = false, reverseCategories = false, reverseValues = false;
  QDRect Virtual() const {
    if (!horizontal) return plot;
    return QDRect{plot.top, plot.left, QDClamp16(plot.top + plot.Width()), QDClamp16(plot.left + plot.Height())};
  }
  QDPoint Point(int32_t h, int32_t v) const {
    const QDRect V = Virtual();
    if (reverseCategories) h = V.left + V.right - h;
    if (reverseValues) v = V.top + V.bottom - v;
    if (!horizontal) return QDPoint{QDClamp16(v), QDClamp16(h)};
    return QDPoint{QDClamp16(plot.bottom - (h - V.left)), QDClamp16(plot.left + (V.bottom - v))};
  }
  QDRect Rect(const QDRect& r) const {
    const QDPoint a = Point(r.left, r.top), b = Point(r.right, r.bottom);
    return QDRect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
  }
};

constexpr size_t kCategoryInterval = 126, kAutoCategoryInterval = 128,
                 kCategoryAxisLine = 402, kCategoryReversed = 428, kCategoryCrossingSet = 429, kValueAxis = 430,
                 kValueReversed = 458, kCategoryLabelRecord = 532, kValueLabelRecord = 558, kValueAxisCrossing = 398;

Turn TurnOf(const GraphRecord& g, const QDRect& plot) {
  const bool axes = !IsXYType(g.Type());
  return Turn{plot, IsHorizontalGraph(g), axes && g.rec[kCategoryReversed] != 0, axes && g.rec[kValueReversed] != 0};
}

// How an axis's labels look: their record's text style and number format (Mac Roman; empty for
// the labels' own form).
struct LabelLook {
  const uint8_t* style = nullptr;
  std::string format;
};
constexpr size_t kCategoryFormatBlock = 1, kValueFormatBlock = 2, kDataLabelFormatBlock = 0;
LabelLook LookOf(const GraphRecord& g, size_t labelRecord, size_t formatBlock) {
  return LabelLook{g.rec.data() + labelRecord + 2, LabelFormatOf(g, formatBlock)};
}

std::string TickText(const AxisScale& s, double t, const LabelLook& look) {
  if (s.scaleMode == kScaleDate) return DateTickText(t);
  const double value = s.scaleMode == kScaleLog ? PowerOfTen(10, int(t)) : t;
  if (!look.format.empty())
    if (std::string text = FormattedNumber(value, look.format); !text.empty()) return text;
  return s.scaleMode == kScaleLog ? FormatAxisNumber(value, 1) : FormatAxisNumber(t, s.majorStep);
}

// The widest value label of the scale; 0 when the scale has no ticks to label.
int16_t ValueLabelWidth(QDPort& port, const AxisScale& s, const LabelLook& look) {
  ApplyTextStyle(port, look.style);
  int16_t widest = 0;
  for (double t : MajorTicks(s, 200)) widest = std::max(widest, port.TextWidth(TickText(s, t, look)));
  return widest;
}

// The least distance of two value labels one above the other: 20 pixels, more for a tall font.
int32_t ValueLabelSpacing(QDPort& port, const LabelLook& look) {
  ApplyTextStyle(port, look.style);
  const QDFontInfo info = port.GetFontInfo();
  return std::max<int32_t>(20, info.ascent + info.descent + 4);
}

std::vector<std::string> LabelLines(const std::string& text, bool stacked);

// Orientations 1 (stacked: one character under the other), 2 and 3 (a quarter turn, reading up
// and reading down) stand a label upright.
bool IsUpright(uint8_t orientation) { return orientation >= 1 && orientation <= 3; }

struct LabelSize {
  int32_t w = 0, h = 0;
};
// An upright label's width and height.
LabelSize UprightSize(QDPort& port, const std::string& text, uint8_t orientation) {
  const QDFontInfo info = port.GetFontInfo();
  const int32_t L = info.ascent + info.descent;
  if (orientation != 1) return {L, port.TextWidth(text)};
  LabelSize size;
  for (const std::string& c : LabelLines(text, true)) {
    size.w = std::max<int32_t>(size.w, port.TextWidth(c));
    size.h += L;
  }
  return size;
}

// The largest width and height of the value labels standing upright.
LabelSize UprightValueLabels(QDPort& port, const AxisScale& s, uint8_t orientation, const LabelLook& look) {
  ApplyTextStyle(port, look.style);
  LabelSize largest;
  for (double t : MajorTicks(s, 200)) {
    const LabelSize size = UprightSize(port, TickText(s, t, look), orientation);
    largest.w = std::max(largest.w, size.w);
    largest.h = std::max(largest.h, size.h);
  }
  return largest;
}

// Unites a rectangle that is not empty into a union (an empty union takes it as it is).
void Unite(QDRect* u, const QDRect& r) {
  if (!u || r.IsEmpty()) return;
  *u = u->IsEmpty() ? r
                    : QDRect{std::min(u->top, r.top), std::min(u->left, r.left), std::max(u->bottom, r.bottom),
                             std::max(u->right, r.right)};
}

// A label's text at the pen, uniting the rectangle it covers: along its baseline, or turned a
// quarter reading up (turns 1) or down (3).
void DrawLabelString(QDPort& port, const std::string& text, uint8_t turns, QDRect* unite) {
  if (unite && !text.empty()) {
    const QDFontInfo info = port.GetFontInfo();
    const QDPoint p = port.GetPen();
    const int32_t w = port.TextWidth(text);
    const int32_t r[4] = {turns == 1 ? p.v - w : turns == 3 ? p.v : p.v - info.ascent,
                          turns == 1 ? p.h - info.ascent : turns == 3 ? p.h - info.descent : p.h,
                          turns == 1 ? p.v : turns == 3 ? p.v + w : p.v + info.descent,
                          turns == 1 ? p.h + info.descent : turns == 3 ? p.h + info.ascent : p.h + w};
    Unite(unite, QDRect{QDClamp16(r[0]), QDClamp16(r[1]), QDClamp16(r[2]), QDClamp16(r[3])});
  }
  port.DrawString(text);
}

// An upright label in its box: the characters centred one under the other, or the turned text
// along the box.
void DrawUpright(QDPort& port, const std::string& text, uint8_t orientation, const QDRect& box, QDRect* unite = nullptr) {
  if (!text.empty()) Unite(unite, box);
  const QDFontInfo info = port.GetFontInfo();
  if (orientation == 1) {
    int32_t baseline = box.top + info.ascent;
    for (const std::string& c : LabelLines(text, true)) {
      port.MoveTo(QDClamp16((box.left + box.right - port.TextWidth(c)) / 2), QDClamp16(baseline));
      port.DrawString(c);
      baseline += info.ascent + info.descent;
    }
    return;
  }
  port.TextTurns(orientation == 2 ? 1 : 3);
  if (orientation == 2) port.MoveTo(QDClamp16(box.left + info.ascent), box.bottom);
  else port.MoveTo(QDClamp16(box.left + info.descent), box.top);
  port.DrawString(text);
  port.TextTurns(0);
}

// A box of a size centred on a point across (h or v), against an edge along the other way.
QDRect BoxBeside(const LabelSize& size, int32_t centre, int32_t edge, bool before, bool centreIsV) {
  const int32_t from = before ? edge - (centreIsV ? size.w : size.h) : edge;
  if (centreIsV)
    return QDRect{QDClamp16(centre - size.h / 2), QDClamp16(from), QDClamp16(centre - size.h / 2 + size.h), QDClamp16(from + size.w)};
  return QDRect{QDClamp16(from), QDClamp16(centre - size.w / 2), QDClamp16(from + size.h), QDClamp16(centre - size.w / 2 + size.w)};
}

// Whether two line styles draw alike (kind, pattern and colour, width).
bool SameLineStyle(const uint8_t* a, const uint8_t* b) {
  if (!a || !b) return false;
  if (a[0] == 0 || b[0] == 0) return a[0] == b[0];
  return std::memcmp(a, b, kPenSize) == 0;
}

// A line style's colour and pattern on a normal pen.
void ApplyLineLook(QDPort& port, const uint8_t* line) {
  port.PenNormal();
  port.RGBForeColor(ColorFromPacked(GetAt<uint32_t>(line, 2)));
  if (line[0] == 2) port.PenPat(StylePattern(line));
}

// A line drawn with a pen of wh x wv centred on it (the pen hangs right of and below its place).
void CentredLine(QDPort& port, QDPoint a, QDPoint b, int wh, int wv) {
  port.PenSize(int16_t(wh), int16_t(wv));
  const int oh = (1 - wh) >> 1, ov = (1 - wv) >> 1;
  port.MoveTo(QDClamp16(a.h + oh), QDClamp16(a.v + ov));
  port.LineTo(QDClamp16(b.h + oh), QDClamp16(b.v + ov));
}

// An axis line or a tick, w pixels thick across its length: vertical at h = at or horizontal at
// v = at, from one end to the other.
void AxisSegment(QDPort& port, bool vertical, int32_t at, int32_t from, int32_t to, int w) {
  const int16_t a = QDClamp16(at), lo = QDClamp16(std::min(from, to)), hi = QDClamp16(std::max(from, to));
  if (vertical) CentredLine(port, QDPoint{lo, a}, QDPoint{hi, a}, w, 1);
  else CentredLine(port, QDPoint{a, lo}, QDPoint{a, hi}, 1, w);
}

// The span of a tick across an axis line at pos drawn w pixels wide: kind 1 from the line
// towards increasing coordinates (towards = 1) or decreasing ones (-1), 2 the other way, 3
// across; each reaches 3 pixels past the line.
std::pair<int32_t, int32_t> TickSpan(uint8_t kind, int32_t pos, int w, int towards) {
  const int32_t o = (1 - w) >> 1;
  if (kind == 3) return {pos + o - 3, pos + o + w + 2};
  const int direction = kind == 1 ? towards : -towards;
  return direction > 0 ? std::pair<int32_t, int32_t>{pos + o, pos + o + w + 3}
                       : std::pair<int32_t, int32_t>{pos + o - 4, pos + o + w - 1};
}

// The frame's lines stand on the plot's top and bottom rows and just left of its left and right
// columns: an axis on an edge is drawn on the frame's line there.
int32_t OnFrameEdge(const QDRect& plot, int32_t at, bool vertical) {
  if (vertical) return at <= plot.left ? plot.left - 1 : at >= plot.right - 1 ? plot.right - 1 : at;
  return at >= plot.bottom ? plot.bottom : at <= plot.top ? plot.top : at;
}

// The value axis's line, ticks (minor and major, of the kinds its record holds) and labels: at the left
// of a vertical chart's plot or under a horizontal one's (and under an XY chart's for its x
// values); the labels' position 2 puts them on the other side, 0 hides them. An axis crossing the
// categories inside the plot (`offset` pixels from its first edge) is a line of its own there,
// with its ticks; the labels stay beside the plot. Line and ticks are the axis line's width.
// With labels given, the rectangles of the labels are united into it.
void DrawValueAxis(QDPort& port, const AxisScale& s, const Turn& turn, const uint8_t* axisRecord,
                   uint8_t labelPosition, const LabelLook& look, int32_t offset = 0, uint8_t orientation = 0,
                   const uint8_t* frameLine = nullptr, QDRect* labels = nullptr) {
  port.PenNormal();
  const QDRect V = turn.Virtual(), plot = turn.plot;
  const int32_t axisPos = offset > 0 ? V.left + offset : V.left - 1;
  // A vertical chart's value axis is a vertical line at h, a horizontal one's a horizontal line
  // at v.
  const bool verticalLine = !turn.horizontal;
  const QDPoint lineAt = turn.Point(axisPos, V.top);
  const int32_t linePos = offset > 0 ? (verticalLine ? lineAt.h : lineAt.v)
                                     : OnFrameEdge(plot, verticalLine ? lineAt.h : lineAt.v, verticalLine);
  const int lineWidth = axisRecord && axisRecord[2] != 0 ? LinePixels(axisRecord + 2) : 1;
  // On the plot's edge the frame draws the axis line, unless the axis has a line of its own.
  const bool ownLine = offset > 0 || (frameLine && !SameLineStyle(axisRecord + 2, frameLine));
  if (ownLine && axisRecord && axisRecord[2] != 0) {
    ApplyLineLook(port, axisRecord + 2);
    const QDPoint a = turn.Point(axisPos, V.top), b = turn.Point(axisPos, V.bottom - 1);
    AxisSegment(port, verticalLine, linePos, verticalLine ? a.v : a.h, verticalLine ? b.v : b.h, lineWidth);
    port.PenNormal();
  }
  if (axisRecord && axisRecord[2] != 0) ApplyLineLook(port, axisRecord + 2);
  auto tick = [&](double t, uint8_t kind) {
    const int32_t v = ValueToV(s, V, t);
    if (v < V.top || v > V.bottom || kind == 0 || kind > 3) return;
    const QDPoint p = turn.Point(axisPos, v);
    const auto [from, to] = TickSpan(kind, linePos, lineWidth, verticalLine ? 1 : -1);
    AxisSegment(port, !verticalLine, verticalLine ? p.v : p.h, from, to, lineWidth);
  };
  // An axis whose line is hidden shows no ticks either.
  const bool hidden = axisRecord && axisRecord[2] == 0;
  const uint8_t minorKind = axisRecord && !hidden ? axisRecord[0] : 0, majorKind = hidden ? 0 : axisRecord ? axisRecord[1] : 2;
  if (minorKind && s.scaleMode != kScaleLog)
    for (double t : MinorTicks(s, 1000)) tick(t, minorKind);
  const std::vector<double> majors = MajorTicks(s, 200);
  for (double t : majors) tick(t, majorKind);
  ApplyTextStyle(port, look.style);
  port.PenNormal();
  const QDFontInfo info = port.GetFontInfo();
  // Staggered labels along a horizontal axis: the first, third... one line further from the plot.
  const bool staggered = turn.horizontal && orientation == 4;
  const int32_t lineHeight = info.ascent + info.descent;
  size_t index = 0;
  for (double t : majors) {
    if (labelPosition == 0) break;
    const bool lower = staggered && index++ % 2 == 0;
    const std::string text = TickText(s, t, look);
    const QDPoint at = turn.Point(V.left - 1, ValueToV(s, V, t));
    const int16_t w = port.TextWidth(text);
    if (IsUpright(orientation)) {
      const LabelSize size = UprightSize(port, text, orientation);
      const bool before = labelPosition != 2;
      const QDRect box = turn.horizontal ? BoxBeside(size, at.h, before ? plot.bottom + 5 : plot.top - 5, !before, false)
                                         : BoxBeside(size, at.v, before ? plot.left - 6 : plot.right + 6, before, true);
      DrawUpright(port, text, orientation, box, labels);
      continue;
    }
    if (turn.horizontal) {
      const int32_t shift = staggered && (labelPosition == 2) != lower ? lineHeight : 0;
      const int32_t base = labelPosition == 2 ? plot.top - 5 - info.descent - shift : plot.bottom + 5 + info.ascent + shift;
      port.MoveTo(QDClamp16(at.h - w / 2), QDClamp16(base));
    } else {
      const int32_t left = labelPosition == 2 ? plot.right + 6 : plot.left - 6 - w;
      port.MoveTo(QDClamp16(left), QDClamp16(at.v + info.ascent / 2 - 1));
    }
    DrawLabelString(port, text, 0, labels);
  }
  SetLabelFont(port);
}

bool CategoriesOnTicks(const GraphRecord& g) { return g.Type() == kAreaChart; }

// Orientations 1 (stacked), 2 and 3 (a quarter turn) draw a vertical chart's labels turned.
bool CategoryLabelsTurned(const GraphRecord& g, bool horizontal) {
  const uint8_t orientation = g.rec[kCategoryLabelRecord + 1];
  return !horizontal && (orientation == 2 || orientation == 3);
}

// Orientation 1 stacks a vertical chart's category labels: one character under the other.
bool CategoryLabelsStacked(const GraphRecord& g, bool horizontal) {
  return !horizontal && g.rec[kCategoryLabelRecord + 1] == 1;
}
std::vector<std::string> LabelLines(const std::string& text, bool stacked);

// A category's label: its text, or a number through the category labels' number format.
std::string CategoryLabel(const GraphRecord& g, int32_t c) {
  const DataArray& a = g.categories;
  if (a.kind == kTypeReal || a.kind == kTypeInteger || a.kind == kTypeLongint)
    if (std::string text = FormattedNumber(a.Number(c), LabelFormatOf(g, kCategoryFormatBlock)); !text.empty())
      return text;
  return a.Text(c);
}

void ApplyCategoryStyle(QDPort& port, const GraphRecord& g) { ApplyTextStyle(port, g.rec.data() + kCategoryLabelRecord + 2); }

// Measuring every label of a very long axis costs more than it tells: past a few thousand a
// sample stands for them.
int16_t WidestCategoryLabel(QDPort& port, const GraphRecord& g) {
  ApplyCategoryStyle(port, g);
  const int32_t n = g.CategoryCount(), stride = std::max<int32_t>(1, n / 4000);
  int16_t widest = 0;
  for (int32_t c = 0; c < n; c += stride) widest = std::max(widest, port.TextWidth(CategoryLabel(g, c)));
  return widest;
}

// Orientation 5 wraps a vertical chart's category labels to their slot, at spaces; a word wider
// than the slot keeps a line of its own.
bool CategoryLabelsWrapped(const GraphRecord& g, bool horizontal) {
  return !horizontal && g.rec[kCategoryLabelRecord + 1] == 5;
}

std::vector<std::string> WrapCategoryLabel(QDPort& port, const std::string& text, int32_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const std::string joined = line.empty() ? word : line + " " + word;
    if (!line.empty() && port.TextWidth(joined) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
    start = end + 1;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// The widest word of the labels (what a wrapped label cannot go below).
int16_t WidestCategoryWord(QDPort& port, const GraphRecord& g) {
  ApplyCategoryStyle(port, g);
  const int32_t n = g.CategoryCount(), stride = std::max<int32_t>(1, n / 4000);
  int16_t widest = 0;
  for (int32_t c = 0; c < n; c += stride) {
    const std::string text = CategoryLabel(g, c);
    for (size_t start = 0; start <= text.size();) {
      size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      widest = std::max(widest, port.TextWidth(text.substr(start, end - start)));
      start = end + 1;
    }
  }
  return widest;
}

// Every n-th label is shown: the stored interval, or with the automatic flag the one that keeps
// the labels apart along an axis of that length (kept in the record within its 8 bits).
int32_t CategoryIntervalOf(QDPort& port, GraphRecord* store, const GraphRecord& g, bool horizontal,
                           int32_t axisLength) {
  const int32_t n = g.CategoryCount();
  if (n <= 0) return 1;
  if (!g.rec[kAutoCategoryInterval]) return std::clamp<int32_t>(g.rec[kCategoryInterval], 1, n);
  ApplyCategoryStyle(port, g);
  const QDFontInfo info = port.GetFontInfo();
  const uint8_t orientation = g.rec[kCategoryLabelRecord + 1];
  if (horizontal && IsUpright(orientation)) {
    // Along a horizontal chart's category axis an upright label takes its height.
    const int32_t n2 = g.CategoryCount(), stride = std::max<int32_t>(1, n2 / 4000);
    int32_t tallest = 0;
    for (int32_t c = 0; c < n2; c += stride) tallest = std::max(tallest, UprightSize(port, CategoryLabel(g, c), orientation).h);
    const int32_t interval = AutoCategoryInterval(n, axisLength, tallest + 2);
    if (store) store->rec[kCategoryInterval] = uint8_t(std::min(interval, 255));
    return interval;
  }
  const int32_t extent = horizontal || CategoryLabelsTurned(g, horizontal) ? info.ascent + info.descent + 2
                         : CategoryLabelsStacked(g, horizontal)          ? port.TextWidth("M") + 6
                         : CategoryLabelsWrapped(g, horizontal)          ? WidestCategoryWord(port, g) + 6
                                                                           : WidestCategoryLabel(port, g) + 6;
  const int32_t interval = AutoCategoryInterval(n, axisLength, extent);
  if (store) store->rec[kCategoryInterval] = uint8_t(std::min(interval, 255));
  return interval;
}

// The room the category labels take beside the plot: their height under a vertical chart, their
// width at the left of a horizontal one.
int16_t CategoryLabelRoom(QDPort& port, const GraphRecord& g, bool horizontal, int32_t frameWidth) {
  if (g.rec[kCategoryLabelRecord] == 0 || g.CategoryCount() <= 0) return 0;
  ApplyCategoryStyle(port, g);
  const QDFontInfo info = port.GetFontInfo();
  if (horizontal && IsUpright(g.rec[kCategoryLabelRecord + 1])) {
    const int32_t n = g.CategoryCount(), stride = std::max<int32_t>(1, n / 4000);
    int32_t widest = 0;
    for (int32_t c = 0; c < n; c += stride)
      widest = std::max(widest, UprightSize(port, CategoryLabel(g, c), g.rec[kCategoryLabelRecord + 1]).w);
    return int16_t(std::min<int32_t>(widest + 8, std::max(frameWidth / 3, 20)));
  }
  if (horizontal) return int16_t(std::min<int32_t>(WidestCategoryLabel(port, g) + 8, std::max(frameWidth / 3, 20)));
  if (CategoryLabelsWrapped(g, horizontal)) {
    // As many lines as the longest label takes in a slot of the frame's width shared out.
    const int32_t slot = std::max<int32_t>(10, (frameWidth - 60) / g.CategoryCount()) - 6;
    size_t lines = 1;
    const int32_t n = g.CategoryCount(), stride = std::max<int32_t>(1, n / 4000);
    for (int32_t c = 0; c < n; c += stride) lines = std::max(lines, WrapCategoryLabel(port, CategoryLabel(g, c), slot).size());
    return int16_t(std::min<int32_t>((info.ascent + info.descent) * int32_t(std::min<size_t>(lines, 8)) + 4, 120));
  }
  if (CategoryLabelsStacked(g, horizontal)) {
    size_t longest = 1;
    const int32_t n = g.CategoryCount(), stride = std::max<int32_t>(1, n / 4000);
    for (int32_t c = 0; c < n; c += stride) longest = std::max(longest, LabelLines(CategoryLabel(g, c), true).size());
    return int16_t(std::min<int32_t>((info.ascent + info.descent) * int32_t(std::min<size_t>(longest, 40)) + 4, 120));
  }
  if (!CategoryLabelsTurned(g, horizontal))
    return int16_t((info.ascent + info.descent) * (g.rec[kCategoryLabelRecord + 1] == 4 ? 2 : 1) + 4);
  return int16_t(std::min(WidestCategoryLabel(port, g) + 6, 120));
}

// A category's place along the axis from its start: the slot centre, or the boundary when the
// points stand on the ticks (n - 1 slots).
double CategoryPlace(int32_t c, int32_t n, double axisLength, bool onTicks) {
  if (onTicks && n > 1) return axisLength * c / (n - 1);
  return axisLength * (2 * c + 1) / (2.0 * std::max(n, 1));
}

// The category labels in their slots (or on the boundaries), under a vertical chart's plot or
// at a horizontal one's left; position 2 puts them on the other side, orientation 4 staggers
// them over two lines.
void DrawCategoryLabels(QDPort& port, const GraphRecord& g, const Turn& turn, QDRect* labels = nullptr) {
  const int32_t n = g.CategoryCount();
  const uint8_t position = g.rec[kCategoryLabelRecord];
  if (n <= 0 || position == 0) return;
  const bool horizontal = turn.horizontal;
  const QDRect V = turn.Virtual(), plot = turn.plot;
  const int32_t axisLength = V.Width();
  const int32_t interval = CategoryIntervalOf(port, nullptr, g, horizontal, axisLength);
  const bool turned = CategoryLabelsTurned(g, horizontal), onTicks = CategoriesOnTicks(g);
  const bool staggered = !horizontal && !turned && g.rec[kCategoryLabelRecord + 1] == 4, above = position == 2;
  ApplyCategoryStyle(port, g);
  const QDFontInfo info = port.GetFontInfo();
  const int32_t L = info.ascent + info.descent;
  for (int32_t k = 1; k <= n; ++k) {
    if (!CategoryLabelDrawn(k, n, interval)) continue;
    const std::string text = CategoryLabel(g, k - 1);
    const int32_t place = int32_t(std::floor(CategoryPlace(k - 1, n, axisLength, onTicks)));
    const QDPoint at = turn.Point(V.left + place, V.bottom);
    const int16_t w = port.TextWidth(text);
    if (horizontal && IsUpright(g.rec[kCategoryLabelRecord + 1])) {
      const uint8_t orientation = g.rec[kCategoryLabelRecord + 1];
      DrawUpright(port, text, orientation,
                  BoxBeside(UprightSize(port, text, orientation), at.v, above ? plot.right + 6 : plot.left - 6, !above, true),
                  labels);
      continue;
    } else if (horizontal) {
      port.MoveTo(QDClamp16(above ? plot.right + 6 : plot.left - 6 - w), QDClamp16(at.v + info.ascent / 2 - 1));
    } else if (turned) {
      port.TextTurns(1);
      port.MoveTo(QDClamp16(at.h + info.ascent / 2 - 1), QDClamp16(above ? plot.top - 4 : plot.bottom + 4 + w));
    } else if (CategoryLabelsStacked(g, horizontal)) {
      // Characters one under the other, each centred on the slot; above the plot the last ends
      // on the line where a horizontal label would stand.
      const auto characters = LabelLines(text, true);
      const int32_t count = int32_t(characters.size());
      for (int32_t i = 0; i < count; ++i) {
        const int32_t baseline = above ? plot.top - 4 - info.descent - (count - 1 - i) * L : plot.bottom + 4 + info.ascent + i * L;
        port.MoveTo(QDClamp16(at.h - port.TextWidth(characters[size_t(i)]) / 2), QDClamp16(baseline));
        DrawLabelString(port, characters[size_t(i)], 0, labels);
      }
      continue;
    } else if (CategoryLabelsWrapped(g, horizontal)) {
      const int32_t slot = std::max<int32_t>(axisLength / std::max(onTicks ? n - 1 : n, 1) - 6, 10);
      const auto lines = WrapCategoryLabel(port, text, slot);
      for (size_t i = 0; i < lines.size() && i < 8; ++i) {
        const int32_t row = int32_t(i) * L;
        port.MoveTo(QDClamp16(at.h - port.TextWidth(lines[i]) / 2),
                    QDClamp16(above ? plot.top - 4 - info.descent - int32_t(lines.size() - 1 - i) * L
                                    : plot.bottom + 4 + info.ascent + row));
        DrawLabelString(port, lines[i], 0, labels);
      }
      continue;
    } else {
      const int32_t lower = staggered && (k % 2) == 1 ? L : 0;
      port.MoveTo(QDClamp16(at.h - w / 2), QDClamp16(above ? plot.top - 4 - info.descent - lower
                                                             : plot.bottom + 4 + info.ascent + lower));
    }
    DrawLabelString(port, text, turned ? 1 : 0, labels);
    port.TextTurns(0);
  }
  SetLabelFont(port);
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
  const bool fromCategories = g.rec[kXYFromCategoriesAt] != 0;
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

Bytes DefaultSeriesPicture(size_t index) {
  // Painted only: the picture is usually stretched, and a scaled frame would thicken.
  QDPort port;
  port.OpenPicture(QDRect{0, 0, 24, 16});
  const QDColor colour = ColorFromPacked(DefaultSeriesColor(index));
  port.RGBForeColor(colour);
  const QDRect body{0, 1, 24, 15};
  switch (index % 6) {
    case 0: port.PaintRoundRect(body, 8, 8); break;
    case 1: port.PaintOval(body); break;
    case 2: port.PaintPoly({{0, 8}, {12, 15}, {24, 8}, {12, 1}, {0, 8}}); break;
    case 3: port.PaintRect(body); break;
    case 4: port.PaintPoly({{0, 8}, {24, 15}, {24, 1}, {0, 8}}); break;
    default: port.PaintRoundRect(QDRect{0, 3, 24, 13}, 10, 4); break;
  }
  // A lighter stripe down the middle.
  port.RGBForeColor(QDColor{uint16_t(colour.red / 2 + 0x7FFF), uint16_t(colour.green / 2 + 0x7FFF),
                            uint16_t(colour.blue / 2 + 0x7FFF)});
  port.PaintRect(QDRect{6, 7, 18, 9});
  const auto picture = port.ClosePicture();
  return picture ? picture->Serialize() : Bytes{};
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

namespace {

// Fills, lines and legend entries for each series (a pie's slices, its categories): those there
// are kept, new ones take the defaults of their place, those beyond are dropped.
void FitSeriesStyles(GraphRecord& g) {
  const size_t styled =
      std::min<size_t>(g.Type() == kPieChart ? size_t(std::max(g.categories.count, 0)) : g.series.size(), 32767);
  for (size_t i = g.fills.size(); i < styled; ++i) g.fills.push_back(FillOf(DefaultSeriesColor(i)));
  for (size_t i = g.pens.size(); i < styled; ++i) g.pens.push_back(PenOf(0));
  for (size_t i = g.legendItems.size(); i < styled; ++i) {
    LegendItem item;
    item.fill = g.fills[i];
    g.legendItems.push_back(item);
  }
  g.fills.resize(styled);
  g.pens.resize(styled);
  g.legendItems.resize(styled);
}

}  // namespace

void InitTypeOptions(GraphRecord& g, bool xFromCategories) {
  uint8_t* o = g.rec.data() + g.BaseSize();
  switch (g.Type()) {
    case kColumnChart: SetAt<int16_t>(o, 8, 25); break;
    case kPictureChart:
      // Pictures centred at the bottom of their columns, at their own width, stretched up.
      SetAt<int16_t>(o, 8, 25);
      o[10] = 1;
      o[11] = 2;
      o[12] = 0;
      o[13] = 1;
      for (size_t i = g.seriesPictures.size(); i < g.series.size(); ++i)
        g.seriesPictures.push_back(Block::Of(DefaultSeriesPicture(i)));
      break;
    case kLineChart:
    case kLineChart2: o[6] = 1; break;
    case kXYChart:
      g.rec[kXYFromCategoriesAt] = xFromCategories;
      g.rec[kXYAuto] = g.rec[kXYAuto + 1] = g.rec[kXYAuto + 2] = g.rec[kXYAuto + 3] = 1;
      {
        // Dates on either axis step and read as dates: x from the categories or each pair's first
        // column, y from the series or each pair's second.
        const DataArray* xs = xFromCategories ? &g.categories : g.series.empty() ? nullptr : &g.series[0].values;
        const DataArray* ys = xFromCategories ? (g.series.empty() ? nullptr : &g.series[0].values)
                                             : g.series.size() < 2 ? nullptr : &g.series[1].values;
        g.rec[kXYScaleMode] = xs && xs->kind == kTypeDate ? kScaleDate : kScaleLinear;
        g.rec[kScaleMode] = ys && ys->kind == kTypeDate ? kScaleDate : kScaleLinear;
      }
      g.rec[kXYPointStyleAt] = 1;
      break;
    default: break;
  }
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
  // Category labels keep apart by themselves: the interval is automatic from the start.
  r[128] = 1;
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
    // Many categories turn their labels a quarter; an area's points stand on the boundaries.
    if (!series.empty() && series[0].count > 10) r[533] = 3;
    r[335] = stored == kAreaChart;
    g->partBlocks.resize(7);
  } else {
    SetAt<int32_t>(r, 334, 25 << 16);
    SetAt<int32_t>(r, 338, 10 << 16);
    // Walls framed and filled light grey, the major grid lines of every axis, every label.
    for (size_t wall = 0; wall < 3; ++wall) {
      std::memcpy(r + 712 + 30 * wall, PenOf(0).data(), kPenSize);
      std::memcpy(r + 712 + 30 * wall + 16, FillOf(0xE0E0E000).data(), kFillSize);
    }
    for (size_t major : {450, 486, 522}) {
      r[major] = 1;
      std::memcpy(r + major + 2, PenOf(0).data(), kPenSize);
    }
    std::memcpy(r + 468 + 2, PenOf(0).data(), kPenSize);
    for (size_t axis = 0; axis < 3; ++axis) {
      r[540 + 26 * axis] = 1;
      SetAt<int16_t>(r, 540 + 26 * axis + 2, 1);
      SetAt<int16_t>(r, 540 + 26 * axis + 4, 9);
      SetAt<int16_t>(r, 618 + 30 * axis + 2, 1);
      SetAt<int16_t>(r, 618 + 30 * axis + 4, 9);
    }
    r[129] = 1;
    g->partBlocks.resize(9);
  }
  g->categories = std::move(categories);
  g->seriesNames = std::move(seriesNames);
  for (DataArray& values : series) {
    SeriesEntry e;
    e.values = std::move(values);
    g->series.push_back(std::move(e));
  }
  if (Is3DType(stored)) CreateTypeData3D(*g);
  else FitSeriesStyles(*g);
  InitTypeOptions(*g, type == kXYFromCategories);
  LayoutGraph(*g);
  return g;
}

void ReplaceGraphData(GraphRecord& g, DataArray categories, DataArray seriesNames, std::vector<DataArray> series) {
  g.categories = std::move(categories);
  g.seriesNames = std::move(seriesNames);
  g.series.resize(series.size());
  for (size_t i = 0; i < series.size(); ++i) g.series[i].values = std::move(series[i]);
  if (const Type3D* t = Type3DOf(g.Type())) ResizeSeriesStyles3D(g, t->stylesPerSeries);
  else FitSeriesStyles(g);
  // Data labels and pictures are kept per series as far as there are series.
  if (g.labelFills.size() > g.series.size()) g.labelFills.resize(g.series.size());
  if (g.labelTexts.size() > g.series.size()) g.labelTexts.resize(g.series.size());
  if (g.Type() == kPictureChart)
    for (size_t i = g.seriesPictures.size(); i < g.series.size(); ++i)
      g.seriesPictures.push_back(Block::Of(DefaultSeriesPicture(i)));
  if (g.seriesPictures.size() > g.series.size()) g.seriesPictures.resize(g.series.size());
  // Laid out when next drawn or changed.
  g.rec[graph::kLayoutDirty] = 1;
}

std::vector<int16_t> GetTypeOptions(const GraphRecord& g) {
  if (Is3DType(g.Type())) {
    // The language sees the values after the layout's count.
    std::vector<int16_t> v = GetTypeOptions3D(g);
    if (!v.empty()) v.erase(v.begin());
    return v;
  }
  const uint8_t* o = g.rec.data() + g.BaseSize();
  if (g.rec.size() < g.BaseSize() + TypeOptionsSize(g.Type())) return {};
  switch (g.Type()) {
    case kColumnChart: return {o[4], o[5], GetAt<int16_t>(o, 6), GetAt<int16_t>(o, 8)};
    case kPictureChart:
      return {o[4], o[5], GetAt<int16_t>(o, 6), GetAt<int16_t>(o, 8), o[10], o[11], o[12], o[13]};
    case kAreaChart: return {o[0], o[1]};
    case kLineChart:
    case kLineChart2: return {o[4], o[5], o[6]};
    case kPieChart: return {g.I16(kPieFirstAngle)};
    case kPolarChart: return {GetAt<int16_t>(o, 0)};
    case kXYChart: return {g.rec[kXYPointStyleAt], g.rec[kXYConnect], g.rec[kXYRegression]};
    default: return {};
  }
}

bool SetTypeOptions(GraphRecord& g, const std::vector<int16_t>& v, int* refused) {
  int refusals = 0;
  if (refused) *refused = 0;
  if (Is3DType(g.Type())) {
    std::vector<int16_t> counted{int16_t(v.size())};
    counted.insert(counted.end(), v.begin(), v.end());
    if (!SetTypeOptions3D(g, counted)) return false;
    LayoutGraph(g);
    return true;
  }
  if (g.rec.size() < g.BaseSize() + TypeOptionsSize(g.Type()) || TypeOptionsSize(g.Type()) == 0) return false;
  uint8_t* o = g.rec.data() + g.BaseSize();
  auto at = [&](size_t i, int16_t fallback) { return i < v.size() ? v[i] : fallback; };
  // A value of 0 or more that is not taken is refused; a negative one leaves its option.
  auto take = [&](size_t i, bool taken) {
    if (!taken && at(i, -1) >= 0) ++refusals;
    return taken;
  };
  switch (g.Type()) {
    case kColumnChart:
    case kPictureChart: {
      const bool dates = g.rec[kScaleMode] == kScaleDate;
      if (at(0, -1) >= 0) o[4] = at(0, 0) != 0;
      const int16_t stacking = at(1, -1);
      if (take(1, stacking == 0 || ((stacking == 1 || stacking == 2) && !dates))) o[5] = uint8_t(stacking);
      if (take(2, at(2, -1) >= 0 && at(2, -1) <= 100)) SetAt<int16_t>(o, 6, at(2, 0));
      if (take(3, at(3, -1) >= 0 && at(3, -1) <= 100)) SetAt<int16_t>(o, 8, at(3, 0));
      if (g.Type() == kPictureChart)
        for (size_t i = 0; i < 4; ++i)
          if (take(4 + i, at(4 + i, -1) >= 0 && at(4 + i, -1) <= 2)) o[10 + i] = uint8_t(at(4 + i, 0));
      break;
    }
    case kAreaChart:
      if (at(0, -1) >= 0) o[0] = at(0, 0) != 0;
      if (take(1, at(1, -1) >= 0 && at(1, -1) <= 2)) o[1] = uint8_t(at(1, 0));
      break;
    case kLineChart:
    case kLineChart2:
      // After the point list's reference: horizontal, stacked, markers (drawn or not).
      if (at(0, -1) >= 0) o[4] = at(0, 0) != 0;
      if (take(1, at(1, -1) == 0 || at(1, -1) == 1)) o[5] = uint8_t(at(1, 0));
      if (take(2, at(2, -1) == 0 || at(2, -1) == 1)) o[6] = uint8_t(at(2, 0));
      break;
    case kPieChart:
      if (take(0, at(0, -1) >= 0 && at(0, -1) <= 359)) g.SetI16(kPieFirstAngle, at(0, 0));
      break;
    case kPolarChart:
      // Kept, copied and saved; nothing in the drawing depends on it.
      if (!v.empty()) SetAt<int16_t>(o, 0, v[0]);
      break;
    case kXYChart: {
      int16_t point = at(0, g.rec[kXYPointStyleAt]), connect = at(1, g.rec[kXYConnect]);
      take(0, point <= 3);
      take(1, connect <= 2);
      take(2, at(2, -1) <= 1);
      if (point < 0 || point > 3) point = 1;
      if (connect < 0 || connect > 2) connect = 0;
      if (point == 0 && connect == 0) point = 1;
      g.rec[kXYPointStyleAt] = uint8_t(point);
      g.rec[kXYConnect] = uint8_t(connect);
      g.rec[kXYRegression] = at(2, g.rec[kXYRegression]) == 1;
      break;
    }
    default: return false;
  }
  if (refused) *refused = refusals;
  g.rec[kLayoutDirty] = 1;
  LayoutGraph(g);
  return true;
}

namespace {

// The depth effect of a flat chart: its offsets and how many layers take them (columns and
// lines one, areas one per series unless stacked); none for the types without depth.
struct DepthLayers {
  int16_t dh = 0, dv = 0;
  int32_t layers = 0;
};
DepthLayers DepthLayersOf(const GraphRecord& g) {
  DepthLayers d;
  if (!g.IsFlat() || g.rec.size() < g.BaseSize() + TypeOptionsSize(g.Type())) return d;
  d.dh = g.I16(kDepthH);
  d.dv = g.I16(kDepthV);
  if (d.dh == 0 && d.dv == 0) return DepthLayers{};
  const uint8_t* o = g.rec.data() + g.BaseSize();
  switch (g.Type()) {
    case kColumnChart:
    case kLineChart: d.layers = 1; break;
    case kAreaChart: d.layers = o[1] != kClustered ? 1 : std::max(g.SeriesCount(), 1); break;
    default: return DepthLayers{};
  }
  return d;
}
bool HasColumnDepth(const GraphRecord& g) { return g.Type() == kColumnChart && DepthLayersOf(g).layers > 0; }

double AutomaticCrossing(const AxisScale& y) {
  return y.scaleMode == kScaleLinear && y.axisMinimum <= 0 && y.axisMaximum >= 0 ? 0.0 : y.axisMinimum;
}

int StackingOf(const GraphRecord& g) {
  const uint8_t* o = g.rec.data() + g.BaseSize();
  switch (g.Type()) {
    case kColumnChart:
    case kPictureChart: return o[5];
    case kAreaChart: return o[1];
    case kLineChart:
    case kLineChart2: return o[5] ? kStacked : kClustered;
    default: return kClustered;
  }
}

}  // namespace

bool IsHorizontalGraph(const GraphRecord& g) {
  if (!g.IsFlat() || g.rec.size() < g.BaseSize() + TypeOptionsSize(g.Type())) return false;
  const uint8_t* o = g.rec.data() + g.BaseSize();
  switch (g.Type()) {
    case kColumnChart:
    case kPictureChart: return o[4] != 0;
    case kAreaChart: return o[0] != 0;
    case kLineChart:
    case kLineChart2: return o[4] != 0;
    default: return false;
  }
}

namespace {
// Titles: the category axis's under the plot, the value axis's turned at its left, each in the
// strip the layout kept (its rectangle relative to the plot's top-left, at the record's +18).
constexpr size_t kTitleRecords[2] = {584, 614};

std::string TitleText(const GraphRecord& g, int which) {
  const size_t index = 4 + 2 * size_t(which);
  return index < g.partBlocks.size() ? BlockText(g.partBlocks[index]) : std::string();
}

bool TitleShown(const GraphRecord& g, int which) {
  return g.rec[kTitleRecords[which]] != 0 && !TitleText(g, which).empty();
}

void ApplyTitleStyle(QDPort& port, const GraphRecord& g, int which) {
  ApplyTextStyle(port, g.rec.data() + kTitleRecords[which] + 2);
}

// The size of a title's text as its orientation stands it: 0 along its line, 1 one character
// under the other, 2 and 3 a quarter turn.
LabelSize TitleTextSize(QDPort& port, const GraphRecord& g, int which) {
  ApplyTitleStyle(port, g, which);
  const std::string text = TitleText(g, which);
  const uint8_t orientation = g.rec[kTitleRecords[which] + 1];
  if (IsUpright(orientation)) return UprightSize(port, text, orientation);
  const QDFontInfo info = port.GetFontInfo();
  return {port.TextWidth(text), info.ascent + info.descent};
}

// The depth of the strip a shown title takes beside the plot: its text's height for the title
// of the horizontal axis, its width for the other, 4 pixels more, at most a third of the room.
int32_t TitleStrip(QDPort& port, const GraphRecord& g, int which, bool across, const QDRect& room) {
  if (!TitleShown(g, which)) return 0;
  const LabelSize size = TitleTextSize(port, g, which);
  return across ? std::min<int32_t>(size.h, room.Height() / 3) + 4 : std::min<int32_t>(size.w, room.Width() / 3) + 4;
}

void LayoutPlot(GraphRecord& g, QDRect plot);
void StoreAxisLabelRects(GraphRecord& g);
std::array<int32_t, 4> DataLabelOverflow(const GraphRecord& g, const QDRect& frame);
}  // namespace

void LayoutGraph(GraphRecord& g) {
  if (Is3DType(g.Type())) {
    // A graph never laid out takes its plot from the frame; later the plot keeps its size in a
    // direction whose frame size did not change.
    // Every series on its own: the 3D types do not pile.
    AxisScale s = GetAxisScale(g);
    ComputeDataRange(SeriesValues(g, s.scaleMode == kScaleLog), kClustered, s);
    PutAxisScale(s, g);
    if (GetView3D(g).scale == 0) {
      Layout3DInFrame(g);
    } else {
      RelayoutAtPlotSize(g);
      FitPlotToFrame3D(g);
    }
    g.rec[kLayoutDirty] = 0;
    return;
  }
  QDPort measure;
  const QDRect frame = FrameOf(g);
  QDRect room = QDInsetRect(frame, 10, 10);
  // The legend stands 4 pixels inside the frame: beside the plot's room, beyond the frame's
  // 10-pixel margin.
  const LegendSize legendSize = MeasureLegendIn(measure, g, frame);
  const std::array<int32_t, 4> outsets = LegendOutsets(g, legendSize);
  room = QDRect{QDClamp16(room.top + outsets[0]), QDClamp16(room.left + outsets[1]), QDClamp16(room.bottom - outsets[2]),
                QDClamp16(room.right - outsets[3])};
  const QDRect oldPlot = PlotRectOf(g);
  const QDRect legend = PlaceLegend(g, legendSize, room, 10 - 4, QDPoint{oldPlot.top, oldPlot.left});
  LayoutPlot(g, room);
  // Data labels beyond the frame move the plot in by what they pass.
  for (int pass = 0; pass < 3; ++pass) {
    const std::array<int32_t, 4> over = DataLabelOverflow(g, frame);
    if (over == std::array<int32_t, 4>{}) break;
    room = QDRect{QDClamp16(room.top + over[0]), QDClamp16(room.left + over[1]), QDClamp16(room.bottom - over[2]),
                  QDClamp16(room.right - over[3])};
    if (room.Width() < 40 || room.Height() < 40) break;
    LayoutPlot(g, room);
  }
  StoreAxisLabelRects(g);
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
  if (g.Type() == kPieChart) {
    const int32_t side = std::max(10, std::min(plot.Width(), plot.Height()));
    plot = QDRect{QDClamp16(plot.top + (plot.Height() - side) / 2), QDClamp16(plot.left + (plot.Width() - side) / 2), 0, 0};
    plot.bottom = QDClamp16(plot.top + side);
    plot.right = QDClamp16(plot.left + side);
    SetPlotRect(g, plot);
    g.rec[kLayoutDirty] = 0;
    return;
  }
  // The axis titles take a strip each at the room's edge: the horizontal axis's under the plot
  // (above it on the title's second side), the other's at its left (right).
  const QDRect room = plot;
  const int acrossTitle = IsHorizontalGraph(g) ? 1 : 0;
  int32_t strip[2];
  bool secondSide[2];
  for (int which = 0; which < 2; ++which) {
    strip[which] = TitleStrip(measure, g, which, which == acrossTitle, room);
    secondSide[which] = g.rec[kTitleRecords[which]] == 2;
  }
  if (secondSide[acrossTitle]) plot.top = QDClamp16(plot.top + strip[acrossTitle]);
  else plot.bottom = QDClamp16(plot.bottom - strip[acrossTitle]);
  if (secondSide[1 - acrossTitle]) plot.right = QDClamp16(plot.right - strip[1 - acrossTitle]);
  else plot.left = QDClamp16(plot.left + strip[1 - acrossTitle]);
  AxisScale y = GetAxisScale(g);
  const LabelLook valueLook = LookOf(g, kValueLabelRecord, kValueFormatBlock);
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
    // A numeric axis of an XY chart always spans 0 (x 5..9 gives 0..9), so that its first and
    // last points stand inside the plot; a date axis starts at its first date.
    for (AxisScale* s : {&x, &y})
      if (s->scaleMode != kScaleDate) {
        s->dataMinimum = std::min(s->dataMinimum, 0.0);
        s->dataMaximum = std::max(s->dataMaximum, 0.0);
      }
    const QDFontInfo info = (ApplyCategoryStyle(measure, g), measure.GetFontInfo());
    plot.bottom = QDClamp16(plot.bottom - info.ascent - info.descent - 6);
    ComputeScale(std::max(10, plot.Height()), ValueLabelSpacing(measure, valueLook), y);
    plot.left = QDClamp16(plot.left + ValueLabelWidth(measure, y, valueLook) + 8);
    // The x labels keep apart by their widths (dates and long numbers are wide).
    const LabelLook xLook = LookOf(g, kCategoryLabelRecord, kCategoryFormatBlock);
    ComputeScale(std::max(10, plot.Width()), 0, x, [&](const AxisScale& s) {
      if (MajorTicks(s, 200).empty()) return true;
      return s.pixelsPerUnit * MajorStepLength(s) < std::max(40, ValueLabelWidth(measure, s, xLook) + 8);
    });
    PutXScale(x, g);
  } else {
    const bool horizontal = IsHorizontalGraph(g);
    // Drawn with depth, the front faces (of every layer) move by the offsets: the plot leaves
    // them room.
    const DepthLayers depth = DepthLayersOf(g);
    if (depth.layers) {
      const int32_t dh = depth.dh * depth.layers, dv = depth.dv * depth.layers;
      if (dh > 0) plot.right = QDClamp16(plot.right - dh);
      else plot.left = QDClamp16(plot.left - dh);
      if (dv > 0) plot.bottom = QDClamp16(plot.bottom - dv);
      else plot.top = QDClamp16(plot.top - dv);
    }
    ComputeDataRange(SeriesValues(g, y.scaleMode == kScaleLog), StackingOf(g), y);
    const int16_t categoryRoom = CategoryLabelRoom(measure, g, horizontal, room.Width());
    const bool categoriesFirstSide = g.rec[kCategoryLabelRecord] != 2;
    const uint8_t valueLabels = g.rec[kValueLabelRecord];
    if (horizontal) {
      const QDFontInfo info = (ApplyTextStyle(measure, valueLook.style), measure.GetFontInfo());
      if (categoriesFirstSide) plot.left = QDClamp16(plot.left + categoryRoom + 2);
      else plot.right = QDClamp16(plot.right - categoryRoom - 2);
      const uint8_t valueOrientation = g.rec[kValueLabelRecord + 1];
      const bool staggered = valueOrientation == 4, upright = IsUpright(valueOrientation);
      // Upright labels under the plot take their height; the steps leave room for their width.
      auto along = [&](const AxisScale& s) {
        return upright ? UprightValueLabels(measure, s, valueOrientation, valueLook).w
                       : int32_t(ValueLabelWidth(measure, s, valueLook));
      };
      int32_t valueRoom = valueLabels ? (info.ascent + info.descent) * (staggered ? 2 : 1) + 6 : 0;
      if (valueLabels && upright) {
        ComputeScale(std::max(10, plot.Width()), 20, y);
        valueRoom = std::min<int32_t>(UprightValueLabels(measure, y, valueOrientation, valueLook).h, room.Height() / 3) + 6;
      }
      if (valueLabels == 2) plot.top = QDClamp16(plot.top + valueRoom);
      else plot.bottom = QDClamp16(plot.bottom - valueRoom);
      plot.right = QDClamp16(plot.right - 8);  // half of the last value label
      plot.left = QDClamp16(plot.left + 8);
      ComputeScale(std::max(10, plot.Width()), 0, y, [&](const AxisScale& s) {
        if (MajorTicks(s, 200).empty()) return true;
        return s.pixelsPerUnit * MajorStepLength(s) < (valueLabels ? along(s) + 8 : 16);
      });
    } else {
      if (categoriesFirstSide) plot.bottom = QDClamp16(plot.bottom - categoryRoom - 2);
      else plot.top = QDClamp16(plot.top + categoryRoom + 2);
      ComputeScale(std::max(10, plot.Height()), valueLabels ? ValueLabelSpacing(measure, valueLook) : 20, y);
      const uint8_t valueOrientation = g.rec[kValueLabelRecord + 1];
      int32_t valueWidth = valueLabels ? ValueLabelWidth(measure, y, valueLook) : 0;
      if (valueLabels && IsUpright(valueOrientation)) {
        // Upright labels take their height along the axis: the steps leave them that room.
        const LabelSize first = UprightValueLabels(measure, y, valueOrientation, valueLook);
        ComputeScale(std::max(10, plot.Height()), std::max(20, first.h + 4), y);
        valueWidth = UprightValueLabels(measure, y, valueOrientation, valueLook).w;
      }
      const int32_t valueRoom = valueLabels ? std::min<int32_t>(valueWidth, room.Width() / 3) + 8 : 6;
      if (valueLabels == 2) {
        plot.right = QDClamp16(plot.right - valueRoom);
        plot.left = QDClamp16(plot.left + 6);
      } else {
        plot.left = QDClamp16(plot.left + valueRoom);
      }
    }
    // The category axis crosses where it was set to, else at 0 when the axis spans it.
    if (!g.rec[kCategoryCrossingSet]) g.SetReal(kCategoryCrossing, AutomaticCrossing(y));
    CategoryIntervalOf(measure, &g, g, horizontal, horizontal ? plot.Height() : plot.Width());
  }
  if (plot.Width() < 10) plot.right = QDClamp16(plot.left + 10);
  if (plot.Height() < 10) plot.bottom = QDClamp16(plot.top + 10);
  PutAxisScale(y, g);
  SetPlotRect(g, plot);
  // The title strips, relative to the plot's top-left.
  for (int which = 0; which < 2; ++which) {
    const size_t at = kTitleRecords[which] + 18;
    const bool shown = strip[which] > 0;
    const int32_t t = strip[which];
    const QDRect r = which == acrossTitle
                         ? QDRect{QDClamp16(secondSide[which] ? room.top : room.bottom - t), plot.left,
                                  QDClamp16(secondSide[which] ? room.top + t : room.bottom), plot.right}
                         : QDRect{plot.top, QDClamp16(secondSide[which] ? room.right - t : room.left), plot.bottom,
                                  QDClamp16(secondSide[which] ? room.right : room.left + t)};
    g.SetI16(at, shown ? QDClamp16(r.top - plot.top) : 0);
    g.SetI16(at + 2, shown ? QDClamp16(r.left - plot.left) : 0);
    g.SetI16(at + 4, shown ? QDClamp16(r.bottom - plot.top) : 0);
    g.SetI16(at + 6, shown ? QDClamp16(r.right - plot.left) : 0);
  }
  g.rec[kLayoutDirty] = 0;
}

}  // namespace

// Where the value grid lines of a level stand (values, or exponents on a logarithmic scale):
// level 1 at the major steps, level 0 at the minor ones. A logarithmic scale has a line at
// 1, 2, ... 9 times each power of ten (level 0) or at the powers alone (level 1); the first of a
// decade past the axis ends that decade.
std::vector<double> ValueGridPositions(const AxisScale& y, int level) {
  std::vector<double> at;
  const double span = y.axisMaximum - y.axisMinimum;
  if (!std::isfinite(span) || span < 0) return at;
  if (y.scaleMode == kScaleLog) {
    if (span > 400) return at;
    for (double x = y.axisMinimum; x <= y.axisMaximum + 1e-9; x += 1)
      for (int k = 1; k <= (level ? 1 : 9); ++k) {
        const double e = x + std::log10(double(k));
        if (e > y.axisMaximum + 1e-9) break;
        at.push_back(e);
      }
    return at;
  }
  return level ? MajorTicks(y, 200) : MinorTicks(y, 1000);
}

// Where the value axis crosses the categories, in pixels from the plot's first category edge: 0
// for the first category (and for 0, which older graphs hold), else the boundary before the
// category the record names, the slot being the plot's length over the category count in
// 16.16 fixed point; clamped to the plot.
int32_t ValueAxisOffset(const GraphRecord& g, const QDRect& V) {
  const int32_t crossing = g.I16(kValueAxisCrossing), C = g.CategoryCount();
  if (crossing <= 1 || C <= 0 || IsXYType(g.Type())) return 0;
  const int64_t slot = (int64_t(V.Width()) << 16) / C;
  const int64_t offset = (slot * (crossing - 1) + 0x8000) >> 16;
  return int32_t(std::clamp<int64_t>(offset, 0, V.Width()));
}

QDRect TitleRectOf(const GraphRecord& g, int which, const QDRect& plot) {
  if (!TitleShown(g, which)) return {};
  const size_t at = kTitleRecords[which] + 18;
  return QDRect{QDClamp16(plot.top + g.I16(at)), QDClamp16(plot.left + g.I16(at + 2)), QDClamp16(plot.top + g.I16(at + 4)),
                QDClamp16(plot.left + g.I16(at + 6))};
}

namespace {

constexpr size_t kCategoryGrid[2] = {460, 478}, kValueGrid[2] = {496, 514};

}  // namespace

// The category grid's major lines part the categories and its minor lines also the series inside
// each (none when the values stand on the category boundaries); the value grid's run at the
// scale's steps.
std::vector<GridLineEnds> GridLinesOf(const GraphRecord& g, const QDRect& plot, const AxisScale& y, bool value, int level) {
  std::vector<GridLineEnds> lines;
  if (level < 0 || level > 1 || g.rec[(value ? kValueGrid : kCategoryGrid)[level]] == 0) return lines;
  const Turn turn = TurnOf(g, plot);
  const QDRect V = turn.Virtual();
  auto add = [&](int32_t h0, int32_t v0, int32_t h1, int32_t v1) { lines.push_back({turn.Point(h0, v0), turn.Point(h1, v1)}); };
  if (value) {
    for (double t : ValueGridPositions(y, level)) {
      const int32_t v = ValueToV(y, V, t);
      if (v > V.top && v < V.bottom) add(V.left, v, V.right - 1, v);
    }
    return lines;
  }
  if (IsXYType(g.Type())) return lines;
  const int32_t C = g.CategoryCount(), S = std::max(g.SeriesCount(), 1);
  const bool onTicks = CategoriesOnTicks(g);
  const int32_t slots = onTicks ? C - 1 : C;
  const int64_t n = level ? slots : onTicks ? 0 : int64_t(slots) * S;
  if (n <= 1 || n > 4000) return lines;
  for (int64_t c = 1; c < n; ++c) {
    const int32_t h = V.left + int32_t(int64_t(V.Width()) * c / n);
    add(h, V.top, h, V.bottom - 1);
  }
  return lines;
}

namespace {

// Each shown title in its strip, centred on it, in its text style and orientation.
void DrawAxisTitles(QDPort& port, const GraphRecord& g, const QDRect& plot) {
  for (int which = 0; which < 2; ++which) {
    if (!TitleShown(g, which)) continue;
    const QDRect r = TitleRectOf(g, which, plot);
    const std::string text = TitleText(g, which);
    const uint8_t orientation = g.rec[kTitleRecords[which] + 1];
    const LabelSize size = TitleTextSize(port, g, which);
    const int32_t left = (r.left + r.right - size.w) / 2, top = (r.top + r.bottom - size.h) / 2;
    if (IsUpright(orientation)) {
      DrawUpright(port, text, orientation,
                  QDRect{QDClamp16(top), QDClamp16(left), QDClamp16(top + size.h), QDClamp16(left + size.w)});
    } else {
      port.MoveTo(QDClamp16(left), QDClamp16(top + port.GetFontInfo().ascent));
      port.DrawString(text);
    }
  }
  SetLabelFont(port);
}

// Grid lines across the plot with the grids' own line styles (a line style of kind 0 draws
// none), minor before major, categories before values.
void DrawGridLines(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  for (const bool value : {false, true}) {
    for (int level = 0; level < 2; ++level) {
      const size_t style = (value ? kValueGrid : kCategoryGrid)[level] + 2;
      if (g.rec[style] == 0) continue;
      const std::vector<GridLineEnds> lines = GridLinesOf(g, plot, y, value, level);
      if (lines.empty()) continue;
      // Each line its width across, centred on its place.
      ApplyLineLook(port, g.rec.data() + style);
      const int w = LinePixels(g.rec.data() + style);
      for (const GridLineEnds& l : lines) CentredLine(port, l.a, l.b, l.a.h == l.b.h ? w : 1, l.a.h == l.b.h ? 1 : w);
    }
  }
  port.PenNormal();
}

// The plot's background: its fill (when its kind is not 0) over the plot grown a pixel at the
// bottom and right and, with depth, over the walls that join its right and bottom edges to
// their copies moved by the whole depth offset.
void DrawPlotBackground(QDPort& port, const GraphRecord& g, const QDRect& plot) {
  const uint8_t* fill = g.rec.data() + kPlotFill;
  if (fill[0] == 0) return;
  port.PenNormal();
  port.RGBForeColor(ColorFromPacked(GetAt<uint32_t>(fill, 2)));
  const QDRect r{plot.top, plot.left, QDClamp16(plot.bottom + 1), QDClamp16(plot.right + 1)};
  port.PaintRect(r);
  const DepthLayers d = DepthLayersOf(g);
  const int32_t dh = d.dh * d.layers, dv = d.dv * d.layers;
  if (d.layers == 0) return;
  auto wall = [&](QDPoint a, QDPoint b) {
    port.PaintPoly({a, QDPoint{QDClamp16(a.v + dv), QDClamp16(a.h + dh)}, QDPoint{QDClamp16(b.v + dv), QDClamp16(b.h + dh)}, b, a});
  };
  wall(QDPoint{r.top, r.right}, QDPoint{r.bottom, r.right});
  wall(QDPoint{r.bottom, r.left}, QDPoint{r.bottom, r.right});
}

// The plot's frame in its line style (none when its kind is 0) and, with depth, the outlines of
// the faces of its top edge (its bottom edge when the depth moves down) and of its left edge
// (its right edge when the depth moves right).
void DrawPlotFrame(QDPort& port, const GraphRecord& g, const QDRect& plot) {
  const uint8_t* line = g.rec.data() + kPlotFrameLine;
  if (line[0] == 0) return;
  ApplyLineLook(port, line);
  const QDRect r{plot.top, QDClamp16(plot.left - 1), QDClamp16(plot.bottom + 1), plot.right};
  // A wide frame is centred on the lines a thin one draws.
  const int w = LinePixels(line), o = (1 - w) >> 1;
  port.PenSize(int16_t(w), int16_t(w));
  port.FrameRect(QDRect{QDClamp16(r.top + o), QDClamp16(r.left + o), QDClamp16(r.bottom - 1 + o + w), QDClamp16(r.right - 1 + o + w)});
  port.PenNormal();
  const DepthLayers d = DepthLayersOf(g);
  if (d.layers) {
    const int32_t dh = d.dh * d.layers, dv = d.dv * d.layers;
    auto face = [&](QDPoint a, QDPoint b) {
      port.FramePoly({a, QDPoint{QDClamp16(a.v + dv), QDClamp16(a.h + dh)},
                      QDPoint{QDClamp16(b.v + dv), QDClamp16(b.h + dh)}, b, a});
    };
    const int16_t top = r.top, bottom = QDClamp16(r.bottom - 1), left = r.left, right = QDClamp16(r.right - 1);
    const int16_t edgeV = dv < 1 ? top : bottom, edgeH = dh <= 0 ? left : right;
    face(QDPoint{edgeV, left}, QDPoint{edgeV, right});
    face(QDPoint{top, edgeH}, QDPoint{bottom, edgeH});
  }
  port.RGBForeColor(kColorBlack);
}

// A value's distance from the axis minimum in pixels, 0 below it, at most 32767.
int32_t ValueLength(const AxisScale& y, double v) {
  const double d = (v - y.axisMinimum) * y.pixelsPerUnit;
  return d > 0 && std::isfinite(d) ? int32_t(std::min(d, 32767.0)) : 0;
}

// The category axis's position along the values: the crossing value's place, on the plot edge
// when the crossing lies outside the axis (a virtual v: plot bottom less the length).
int32_t CategoryAxisPosition(const GraphRecord& g, const AxisScale& y, const QDRect& V) {
  return std::clamp<int32_t>(V.bottom - ValueLength(y, g.Real(kCategoryCrossing)), V.top, V.bottom);
}

// The category axis's line where it crosses the values, its width across, and its ticks at the
// category boundaries (of the kind its record holds).
void DrawCategoryAxisLine(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  const uint8_t* line = g.rec.data() + kCategoryAxisLine;
  if (line[0] == 0) return;
  const Turn turn = TurnOf(g, plot);
  const QDRect V = turn.Virtual();
  const int32_t v = CategoryAxisPosition(g, y, V);
  const bool verticalLine = turn.horizontal;
  const QDPoint a = turn.Point(V.left, v), b = turn.Point(V.right - 1, v);
  const int32_t linePos = OnFrameEdge(plot, verticalLine ? a.h : a.v, verticalLine);
  const int w = LinePixels(line);
  ApplyLineLook(port, line);
  // On the frame's edge the frame draws it, unless the axis has a line of its own.
  if (!((v <= V.top || v >= V.bottom) && SameLineStyle(line, g.rec.data() + kPlotFrameLine)))
    AxisSegment(port, verticalLine, linePos, verticalLine ? a.v : a.h, verticalLine ? b.v : b.h, w);
  const uint8_t kind = g.rec[kCategoryAxisLine - 1];
  const int32_t C = g.CategoryCount(), slots = CategoriesOnTicks(g) ? C - 1 : C;
  if (kind >= 1 && kind <= 3 && slots > 0 && slots <= 4000) {
    const auto [from, to] = TickSpan(kind, linePos, w, verticalLine ? 1 : -1);
    // Slots narrower than 4 pixels would smear their ticks into a bar: every so many then.
    const int32_t every = std::max<int32_t>(1, (4 * slots + V.Width() - 1) / std::max<int32_t>(V.Width(), 1));
    for (int32_t k = 0; k <= slots; k += (k + every > slots && k < slots) ? slots - k : every) {
      const QDPoint p = turn.Point(V.left + int32_t(int64_t(V.Width()) * k / slots), v);
      AxisSegment(port, !verticalLine, verticalLine ? p.v : p.h, from, to, w);
    }
  }
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
}

}  // namespace

std::vector<AxisLine> AxisLinesOf(const GraphRecord& g, const QDRect& plot) {
  std::vector<AxisLine> lines;
  if (!g.IsFlat() || g.Type() == kPieChart || g.Type() == kPolarChart) return lines;
  const bool xy = IsXYType(g.Type());
  const Turn turn = xy ? Turn{plot} : TurnOf(g, plot);
  const QDRect V = turn.Virtual();
  // Where they are drawn: on the frame's line at an edge.
  auto onEdge = [&](AxisLine l, bool vertical) {
    if (vertical) l.a.h = l.b.h = QDClamp16(OnFrameEdge(plot, l.a.h, true));
    else l.a.v = l.b.v = QDClamp16(OnFrameEdge(plot, l.a.v, false));
    return l;
  };
  if (g.rec[kCategoryAxisLine] != 0) {
    const int32_t v = xy ? V.bottom : CategoryAxisPosition(g, GetAxisScale(g), V);
    lines.push_back(onEdge({0, turn.Point(V.left, v), turn.Point(V.right - 1, v)}, turn.horizontal));
  }
  if (g.rec[kValueAxis + 2] != 0) {
    const int32_t offset = ValueAxisOffset(g, V), at = offset > 0 ? V.left + offset : V.left - 1;
    const AxisLine l{1, turn.Point(at, V.top), turn.Point(at, V.bottom - 1)};
    lines.push_back(offset > 0 ? l : onEdge(l, !turn.horizontal));
  }
  return lines;
}

namespace {

// Values of the series as the line and area types stack them: positive values pile on the
// category's positive sum and negative ones on its negative sum; proportional piles are shares
// of the category's magnitudes in percent.
std::vector<std::vector<double>> PiledValues(const GraphRecord& g, const AxisScale& y) {
  return StackSeries(SeriesValues(g, y.scaleMode == kScaleLog), StackingOf(g));
}

}  // namespace

std::vector<QDRect> ColumnRectsOf(const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  if (g.rec.size() < g.BaseSize() + 10) return {};
  const uint8_t* o = g.rec.data() + g.BaseSize();
  const Turn turn = TurnOf(g, plot);
  ColumnLayout L;
  L.plot = turn.Virtual();
  L.categories = g.CategoryCount();
  L.series = g.SeriesCount();
  L.overlapPercent = GetAt<int16_t>(o, 6);
  L.gapPercent = GetAt<int16_t>(o, 8);
  L.stacking = o[5];
  std::vector<QDRect> rects = ComputeColumnRects(L, y, g.Real(kCategoryCrossing), SeriesValues(g, y.scaleMode == kScaleLog));
  for (QDRect& r : rects) r = turn.Rect(r);
  return rects;
}

std::vector<std::vector<PlacedPoint>> LinePointsOf(const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  const auto values = PiledValues(g, y);
  const int32_t C = g.CategoryCount();
  std::vector<std::vector<PlacedPoint>> placed(C > 0 ? values.size() : 0);
  if (C <= 0) return placed;
  const Turn turn = TurnOf(g, plot);
  const QDRect V = turn.Virtual();
  const bool onTicks = CategoriesOnTicks(g);
  // Every point is placed: a value that is no number (missing, or not positive on a logarithmic
  // axis) lies at the value axis's start, as one at or below its minimum does.
  for (size_t s = 0; s < values.size(); ++s)
    for (int32_t c = 0; c < C && size_t(c) < values[s].size(); ++c) {
      const int32_t h = V.left + int32_t(std::floor(CategoryPlace(c, C, V.Width(), onTicks)));
      const int32_t v = std::clamp<int32_t>(V.bottom - ValueLength(y, values[s][size_t(c)]), V.top, V.bottom);
      placed[s].push_back({c, turn.Point(h, v)});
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

namespace {
constexpr size_t kDataLabelPosition = 378, kDataLabelContent = 379, kDataLabelOrientation = 380;

// The explosion of slice i as a share of the radius (the slice table's 16.16 value).
double SliceExplosion(const GraphRecord& g, size_t i, size_t count) {
  if (g.slices.size() < 2 || size_t(GetAt<int16_t>(g.slices.data(), 0)) != count || g.slices.size() < 2 + 8 * (i + 1))
    return 0;
  const double e = GetAt<int32_t>(g.slices.data(), 2 + 8 * i) / 65536.0;
  return std::isfinite(e) && e > 0 ? std::min(e, 10.0) : 0;
}
}  // namespace

PieShape PieShapeOf(const GraphRecord& g, const QDRect& plot) {
  PieShape pie;
  pie.slices = ComputePieSlices(SeriesValues(g, false));
  pie.first = g.rec.size() >= kPieFirstAngle + 2 ? g.I16(kPieFirstAngle) : 0;
  pie.square = QDInsetRect(plot, 2, 2);
  pie.centreH = (pie.square.left + pie.square.right) / 2;
  pie.centreV = (pie.square.top + pie.square.bottom) / 2;
  // Exploded slices and labels outside the pie stay within the plot: the pie shrinks for them.
  double widest = 0;
  for (size_t i = 0; i < pie.slices.size(); ++i) {
    pie.slices[i].explosion = FixFromDouble(SliceExplosion(g, i, pie.slices.size()));
    widest = std::max(widest, pie.slices[i].explosion / 65536.0);
  }
  double radius = pie.square.Width() / 2.0 / (1 + widest);
  if (g.rec[kDataLabelPosition] == 1) radius *= 0.75;
  pie.radius = std::max<int32_t>(int32_t(radius), 1);
  pie.square = QDRect{QDClamp16(pie.centreV - pie.radius), QDClamp16(pie.centreH - pie.radius),
                      QDClamp16(pie.centreV + pie.radius), QDClamp16(pie.centreH + pie.radius)};
  for (const PieSlice& slice : pie.slices) {
    const double e = slice.explosion / 65536.0 * pie.radius;
    pie.centres.push_back(e > 0 ? PiePoint(pie.centreH, pie.centreV, e, pie.first + slice.start + slice.arc / 2.0)
                                : QDPoint{QDClamp16(pie.centreV), QDClamp16(pie.centreH)});
  }
  return pie;
}

namespace {

// A picture chart's column: copies of the series' picture placed and sized by the fits and
// alignments of the options, clipped to the column within the current clip.
void DrawColumnPicture(QDPort& port, const GraphRecord& g, size_t series, const QDRect& column) {
  QDPicture picture;
  if (!SeriesPicture(g, series, picture)) return;
  const uint8_t* o = g.rec.data() + g.BaseSize();
  const PictureFit fit{o[10], o[11], o[12], o[13]};
  const QDRect saved = port.GetClip();
  const QDRect clip = saved.IsEmpty() ? column
                                      : QDRect{std::max(saved.top, column.top), std::max(saved.left, column.left),
                                               std::min(saved.bottom, column.bottom), std::min(saved.right, column.right)};
  if (!clip.IsEmpty()) {
    port.ClipRect(clip);
    for (const QDRect& tile : PictureTiles(column, picture.frame.Width(), picture.frame.Height(), fit, 100))
      port.DrawPicture(picture, tile);
  }
  saved.IsEmpty() ? port.NoClip() : port.ClipRect(saved);
}

QDRect Moved(const QDRect& r, int32_t dh, int32_t dv) {
  return QDRect{QDClamp16(r.top + dv), QDClamp16(r.left + dh), QDClamp16(r.bottom + dv), QDClamp16(r.right + dh)};
}

// A rectangle painted in a colour and framed in black, as columns and markers are.
// The series' line style on the pen (pattern, colour, width); false, and the normal black pen,
// for a line of kind 0.
bool ApplySeriesLine(QDPort& port, const GraphRecord& g, size_t s) {
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
  const uint8_t* line = s < g.pens.size() ? g.pens[s].data() : nullptr;
  if (!line) return true;
  if (line[0] == 0) return false;
  const int w = LinePixels(line);
  ApplyLineLook(port, line);
  port.PenSize(int16_t(w), int16_t(w));
  return true;
}

// Whether a series' line is still the one every series is made with: a line chart's or an XY
// chart's curve then keeps the look it always had (its fill's colour).
bool SeriesLineUnstyled(const GraphRecord& g, size_t s) {
  return s >= g.pens.size() || g.pens[s] == PenOf(0);
}

// A column's front: its series' fill (a solid colour or a pattern in it) and its series' line
// around it (pattern, colour, width; kind 0 none). A column too thin to show a fill inside a
// frame (thousands of categories) shows the fill alone.
void DrawFlatColumn(QDPort& port, const GraphRecord& g, size_t s, const QDRect& r, int32_t thickness) {
  const uint8_t* fill = s < g.fills.size() ? g.fills[s].data() : nullptr;
  const bool filled = !fill || fill[0] != 0;
  port.PenNormal();
  if (filled) {
    port.RGBForeColor(SeriesColor(g, s));
    if (fill && fill[0] == 2) port.FillRect(r, StylePattern(fill));
    else port.PaintRect(r);
  }
  if ((!filled || thickness > 2) && ApplySeriesLine(port, g, s)) port.FrameRect(r);
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
}

void PaintFramed(QDPort& port, const QDRect& r, const QDColor& colour) {
  port.RGBForeColor(colour);
  port.PaintRect(r);
  port.RGBForeColor(kColorBlack);
  port.FrameRect(r);
}

// The 8 x 8 square whose centre a line or XY point is (its marker and its labels' anchor).
QDRect SquareAround(const QDPoint& p) {
  return QDRect{QDClamp16(p.v - 4), QDClamp16(p.h - 4), QDClamp16(p.v + 4), QDClamp16(p.h + 4)};
}

QDColor Darker(const QDColor& c, int percent) {
  return QDColor{uint16_t(c.red * percent / 100), uint16_t(c.green * percent / 100), uint16_t(c.blue * percent / 100)};
}

// A face joining the segment (a, b) of a column's back rectangle to its copy moved by (dh, dv).
void DrawDepthFace(QDPort& port, QDPoint a, QDPoint b, int16_t dh, int16_t dv, const QDColor& fill) {
  const std::vector<QDPoint> face{a, b, QDPoint{QDClamp16(b.v + dv), QDClamp16(b.h + dh)},
                                  QDPoint{QDClamp16(a.v + dv), QDClamp16(a.h + dh)}, a};
  port.RGBForeColor(fill);
  port.PaintPoly(face);
  port.RGBForeColor(kColorBlack);
  port.FramePoly(face);
}

// Of a category's columns (rects first .. first + count), the one whose face on an edge shows
// in a pile: the smallest top for the top face, the largest bottom for the bottom one, the
// smallest left for the left face, the largest right for the right one (the first on ties);
// empty columns show none.
enum class ColumnEdge { kTop, kBottom, kLeft, kRight };
size_t DepthFaceColumn(const std::vector<QDRect>& rects, size_t first, size_t count, ColumnEdge edge) {
  size_t best = rects.size();
  auto key = [&](const QDRect& r) {
    switch (edge) {
      case ColumnEdge::kTop: return -int32_t(r.top);
      case ColumnEdge::kBottom: return int32_t(r.bottom);
      case ColumnEdge::kLeft: return -int32_t(r.left);
      default: return int32_t(r.right);
    }
  };
  for (size_t i = first; i < first + count && i < rects.size(); ++i) {
    if (rects[i].IsEmpty()) continue;
    if (best == rects.size() || key(rects[i]) > key(rects[best])) best = i;
  }
  return best;
}

void DrawColumns(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  const auto rects = ColumnRectsOf(g, plot, y);
  const size_t series = size_t(std::max(g.SeriesCount(), 1));
  const int16_t dh = HasColumnDepth(g) ? g.I16(kDepthH) : 0, dv = HasColumnDepth(g) ? g.I16(kDepthV) : 0;
  port.PenNormal();
  // With depth, nearer columns are drawn last: from the side the faces turn away from.
  const bool horizontal = IsHorizontalGraph(g), reversed = g.rec[kCategoryReversed] != 0;
  const bool ascending = (!dh && !dv) || (horizontal ? (reversed ? dv <= 0 : dv > 0) : (reversed ? dh > 0 : dh <= 0));
  // In a pile only its outermost column shows the face along the values (the end face of a
  // column, the side face of a bar); the other face shows on every column.
  const bool piled = StackingOf(g) != kClustered && series > 1;
  const ColumnEdge pileEdge = horizontal ? (dh > 0 ? ColumnEdge::kLeft : ColumnEdge::kRight)
                                         : (dv > 0 ? ColumnEdge::kTop : ColumnEdge::kBottom);
  for (size_t k = 0; k < rects.size(); ++k) {
    const size_t i = ascending ? k : rects.size() - 1 - k;
    const size_t s = i % series;
    const QDRect& back = rects[i];
    if (back.IsEmpty() && back.top == back.bottom) continue;
    QDRect r = back;
    if (dh || dv) {
      // The end face (top when the front moves down) and the side face (left when it moves right).
      const bool outermost = !piled || DepthFaceColumn(rects, i - s, series, pileEdge) == i;
      const bool endFace = horizontal || outermost, sideFace = !horizontal || outermost;
      const QDColor colour = SeriesColor(g, s);
      const QDPoint tl{back.top, back.left}, tr{back.top, back.right}, bl{back.bottom, back.left},
          br{back.bottom, back.right};
      if (endFace) DrawDepthFace(port, dv > 0 ? tl : bl, dv > 0 ? tr : br, dh, dv, Darker(colour, 80));
      if (sideFace) DrawDepthFace(port, dh > 0 ? tl : tr, dh > 0 ? bl : br, dh, dv, Darker(colour, 60));
      r = Moved(back, dh, dv);
    }
    // A picture chart's columns are never filled: a series without picture shows its frame.
    if (g.Type() == kPictureChart) {
      DrawColumnPicture(port, g, s, r);
      if (ApplySeriesLine(port, g, s)) port.FrameRect(r);
      port.PenNormal();
      port.RGBForeColor(kColorBlack);
      continue;
    }
    DrawFlatColumn(port, g, s, r, horizontal ? r.Height() : r.Width());
  }
}

// Line charts: the lines of type 4 and the markers (8 x 8 squares around the points) that its
// option asks for; the point chart (type 5) shows markers alone. With depth a line is a ribbon:
// each segment joined to its copy moved by the offsets, and no markers.
void DrawLineSeries(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  const auto placed = LinePointsOf(g, plot, y);
  const uint8_t* o = g.rec.data() + g.BaseSize();
  const DepthLayers depth = DepthLayersOf(g);
  const bool lines = g.Type() == kLineChart, markers = (g.Type() == kLineChart2 || o[6] != 0) && !depth.layers;
  port.PenNormal();
  for (size_t k = 0; k < placed.size(); ++k) {
    const size_t s = depth.layers ? placed.size() - 1 - k : k;
    if (placed[s].empty()) continue;
    if (lines && depth.layers) {
      for (size_t i = 1; i < placed[s].size(); ++i)
        DrawDepthFace(port, placed[s][i - 1].at, placed[s][i].at, depth.dh, depth.dv, SeriesColor(g, s));
      continue;
    }
    port.RGBForeColor(SeriesColor(g, s));
    // A line never styled draws in its fill's colour two pixels wide; a styled one as its style.
    const bool drawn = SeriesLineUnstyled(g, s) ? (port.PenSize(2, 2), true) : ApplySeriesLine(port, g, s);
    if (lines && drawn) {
      port.MoveTo(placed[s][0].at.h, placed[s][0].at.v);
      for (size_t i = 1; i < placed[s].size(); ++i) port.LineTo(placed[s][i].at.h, placed[s][i].at.v);
    }
    port.PenNormal();
    if (!markers) continue;
    for (const PlacedPoint& p : placed[s]) PaintFramed(port, SquareAround(p.at), SeriesColor(g, s));
  }
}

}  // namespace

bool PointNearSegment(int32_t h, int32_t v, QDPoint a, QDPoint b, int32_t margin) {
  if (h < std::min(a.h, b.h) - margin || h > std::max(a.h, b.h) + margin) return false;
  if (v < std::min(a.v, b.v) - margin || v > std::max(a.v, b.v) + margin) return false;
  // Within the margin of the line along either axis: a steep segment is judged across, a flat
  // one up and down, so that every pixel the pen covers is near it.
  auto within = [margin](int32_t at, int32_t from, int32_t to, int32_t d, int32_t dFrom, int32_t dTo) {
    if (from == to) return std::abs(d - dFrom) < margin || std::abs(d - dTo) < margin || (d - dFrom) * (d - dTo) <= 0;
    const float line = float(dFrom) + float(at - from) * float(dTo - dFrom) / float(to - from);
    return std::abs(float(d) - std::trunc(line)) < float(margin);
  };
  const bool hInside = h >= std::min(a.h, b.h) && h <= std::max(a.h, b.h);
  const bool vInside = v >= std::min(a.v, b.v) && v <= std::max(a.v, b.v);
  return (hInside && within(h, a.h, b.h, v, a.v, b.v)) || (vInside && within(v, a.v, b.v, h, a.h, b.h));
}

namespace {

// The margin a line's hit test allows: three pixels, or half the pen and one more for
// a line drawn wider, so that a click on any pixel of a thick line finds it. The shift moves the
// segment to the middle of the stroke the pen draws below and right of it.
struct LineReach {
  int32_t margin = 3, shift = 0;
  bool drawn = true;
};
LineReach SeriesLineReach(const GraphRecord& g, size_t s) {
  LineReach r;
  int w = 2;  // a line never styled draws two pixels wide
  if (!SeriesLineUnstyled(g, s) && s < g.pens.size()) {
    if (g.pens[s][0] == 0) r.drawn = false;
    w = LinePixels(g.pens[s].data());
  }
  r.shift = (w - 1) / 2;
  r.margin = std::max(3, w / 2 + 1);
  return r;
}

// Whether the point lies on a ribbon's face (a, b and their copies moved by (dh, dv)): inside the
// parallelogram, or near one of its edges.
bool PointOnDepthFace(int32_t h, int32_t v, QDPoint a, QDPoint b, int16_t dh, int16_t dv) {
  const QDPoint c{QDClamp16(b.v + dv), QDClamp16(b.h + dh)}, d{QDClamp16(a.v + dv), QDClamp16(a.h + dh)};
  const QDPoint corners[4] = {a, b, c, d};
  int positive = 0, negative = 0;
  for (int i = 0; i < 4; ++i) {
    const QDPoint& p = corners[i];
    const QDPoint& q = corners[(i + 1) % 4];
    if (PointNearSegment(h, v, p, q, 2)) return true;
    const int64_t cross = int64_t(q.h - p.h) * (v - p.v) - int64_t(q.v - p.v) * (h - p.h);
    if (cross > 0) ++positive;
    if (cross < 0) ++negative;
  }
  return positive == 0 || negative == 0;
}

}  // namespace

int32_t LineSeriesAtPoint(const GraphRecord& g, const QDRect& plot, const AxisScale& y, int32_t h, int32_t v) {
  if (g.Type() != kLineChart) return 0;
  const auto placed = LinePointsOf(g, plot, y);
  const DepthLayers depth = DepthLayersOf(g);
  // The series drawn last lies on top: it is found first.
  for (size_t s = placed.size(); s-- > 0;) {
    const LineReach reach = SeriesLineReach(g, s);
    if (!reach.drawn && !depth.layers) continue;
    for (size_t i = 1; i < placed[s].size(); ++i) {
      const QDPoint a = placed[s][i - 1].at, b = placed[s][i].at;
      const bool hit =
          depth.layers ? PointOnDepthFace(h, v, a, b, depth.dh, depth.dv)
                       : PointNearSegment(h, v, QDPoint{QDClamp16(a.v + reach.shift), QDClamp16(a.h + reach.shift)},
                                          QDPoint{QDClamp16(b.v + reach.shift), QDClamp16(b.h + reach.shift)}, reach.margin);
      if (hit) return int32_t(s) + 1;
    }
  }
  return 0;
}

namespace {

// Area charts: each series a polygon from the category axis through its points (on the category
// boundaries) and back. Overlapping series are drawn first to last, stacked ones last to first
// so that the smaller piles lie on top. With depth each overlapping series lies a layer further
// back (stacked ones share one), joined to the front by a band along its line.
void DrawAreas(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  const auto placed = LinePointsOf(g, plot, y);
  const Turn turn = TurnOf(g, plot);
  const QDRect V = turn.Virtual();
  const int32_t base = CategoryAxisPosition(g, y, V);
  const bool stacked = StackingOf(g) != kClustered;
  const DepthLayers depth = DepthLayersOf(g);
  port.PenNormal();
  for (size_t k = 0; k < placed.size(); ++k) {
    const size_t s = stacked || depth.layers ? placed.size() - 1 - k : k;
    if (placed[s].size() < 2) continue;
    const int32_t layer = !depth.layers ? 0 : stacked ? 1 : int32_t(s) + 1;
    const int32_t dh = depth.dh * layer, dv = depth.dv * layer;
    auto moved = [&](QDPoint p) { return QDPoint{QDClamp16(p.v + dv), QDClamp16(p.h + dh)}; };
    std::vector<QDPoint> poly;
    poly.push_back(moved(turn.Point(V.left, base)));
    for (const PlacedPoint& p : placed[s]) poly.push_back(moved(p.at));
    poly.push_back(moved(turn.Point(V.right, base)));
    if (depth.layers)
      for (size_t i = 2; i + 1 < poly.size(); ++i)
        DrawDepthFace(port, poly[i - 1], poly[i], int16_t(-depth.dh), int16_t(-depth.dv), Darker(SeriesColor(g, s), 75));
    poly.push_back(poly.front());
    port.RGBForeColor(SeriesColor(g, s));
    port.PaintPoly(poly);
    if (ApplySeriesLine(port, g, s)) port.FramePoly(poly);
    port.PenNormal();
    port.RGBForeColor(kColorBlack);
    if (!depth.layers) continue;
    // The end face at the first or the last category, and the bottom face along the baseline,
    // on the sides the depth shows.
    bool atFirst = turn.horizontal ? depth.dv < 0 : depth.dh > 0;
    bool bottom = turn.horizontal ? depth.dh > 0 : depth.dv < 0;
    if (turn.reverseCategories) atFirst = !atFirst;
    if (turn.reverseValues) bottom = !bottom;
    const size_t end = poly.size() - 2;  // the baseline's end; its start is poly[0]
    const QDColor shade = Darker(SeriesColor(g, s), 60);
    const int16_t backH = int16_t(-depth.dh), backV = int16_t(-depth.dv);
    if (atFirst) DrawDepthFace(port, poly[1], poly[0], backH, backV, shade);
    else DrawDepthFace(port, poly[end - 1], poly[end], backH, backV, shade);
    if (bottom) DrawDepthFace(port, poly[end], poly[0], backH, backV, shade);
  }
}

void DrawPie(QDPort& port, const GraphRecord& g, const QDRect& plot) {
  const PieShape pie = PieShapeOf(g, plot);
  const auto& slices = pie.slices;
  const int16_t first = pie.first;
  const int32_t radius = pie.radius;
  port.PenNormal();
  for (size_t i = 0; i < slices.size(); ++i) {
    if (slices[i].arc == 0) continue;
    const QDPoint c = pie.centres[i];
    const QDRect square{QDClamp16(c.v - radius), QDClamp16(c.h - radius), QDClamp16(c.v + radius),
                        QDClamp16(c.h + radius)};
    port.RGBForeColor(SeriesColor(g, i));
    port.PaintArc(square, int16_t(first + slices[i].start), slices[i].arc);
    if (ApplySeriesLine(port, g, i)) port.FrameArc(square, int16_t(first + slices[i].start), slices[i].arc);
    port.PenNormal();
  }
  // The straight edges from the centre: one at each slice's start, and both edges of a slice
  // pulled out of the pie, from its own centre.
  port.RGBForeColor(kColorBlack);
  for (size_t i = 0; i < slices.size(); ++i) {
    if (slices.size() < 2) break;
    const QDPoint c = pie.centres[i];
    const bool exploded = slices[i].explosion > 0;
    if (exploded && slices[i].arc == 0) continue;
    ApplySeriesLine(port, g, i);
    for (int edge : {int(slices[i].start), slices[i].start + slices[i].arc}) {
      const QDPoint p = PiePoint(c.h, c.v, radius, first + edge);
      port.MoveTo(c.h, c.v);
      port.LineTo(p.h, p.v);
      if (!exploded) break;
    }
  }
}

// --- data labels -------------------------------------------------------------------------

// A data label's number: through the data labels' number format, else up to ten significant
// digits, no trailing zeros.
std::string DataLabelNumber(const GraphRecord& g, double v) {
  if (!std::isfinite(v)) return {};
  if (std::string text = FormattedNumber(v, LabelFormatOf(g, kDataLabelFormatBlock)); !text.empty()) return text;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

void ApplyLabelTextStyle(QDPort& port, const GraphRecord& g, size_t series) {
  ApplyTextStyle(port, series < g.labelTexts.size() ? g.labelTexts[series].data() : nullptr);
}

// Splits a label at its line breaks, or into its characters for the stacked orientation.
std::vector<std::string> LabelLines(const std::string& text, bool stacked) {
  std::vector<std::string> lines;
  if (stacked) {
    for (size_t i = 0; i < text.size();) {
      size_t n = 1;
      while (i + n < text.size() && (uint8_t(text[i + n]) & 0xC0) == 0x80) ++n;
      if (text[i] != '\r') lines.push_back(text.substr(i, n));
      i += n;
    }
    return lines;
  }
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\r') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  return lines;
}

// The lines of a label broken again at its spaces where one is wider than the room; a word wider
// than the room keeps a line of its own.
std::vector<std::string> WrapLines(QDPort& port, const std::vector<std::string>& lines, int32_t room) {
  std::vector<std::string> wrapped;
  for (const std::string& line : lines) {
    if (port.TextWidth(line) <= room) {
      wrapped.push_back(line);
      continue;
    }
    for (std::string& part : WrapCategoryLabel(port, line, room)) wrapped.push_back(std::move(part));
  }
  return wrapped;
}

// Draws a data label's text at its anchor by the label settings: orientation 0 lines (centred),
// wrapped at the anchor's width and 994 pixels more (so in practice only very long labels
// wrap), 1 a column of characters, 2 and 3 a quarter turn either way; answers the label's
// rectangle.
QDRect DrawDataLabel(QDPort& port, const GraphRecord& g, size_t series, const std::string& text,
                     const QDRect& anchor, bool negative, bool horizontal, int32_t axisPosition, int position) {
  if (text.empty()) return QDRect{};
  ApplyLabelTextStyle(port, g, series);
  const QDFontInfo info = port.GetFontInfo();
  const int32_t L = info.ascent + info.descent;
  const uint8_t orientation = g.rec[kDataLabelOrientation];
  std::vector<std::string> lines = LabelLines(text, orientation == 1);
  if (orientation == 0) lines = WrapLines(port, lines, std::max(anchor.Width(), 0) + 994);
  int32_t widest = 0;
  for (const std::string& line : lines) widest = std::max<int32_t>(widest, port.TextWidth(line));
  const bool turned = orientation == 2 || orientation == 3;
  const std::string flat = turned ? [&] {
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
    return joined;
  }() : std::string();
  const int32_t w = turned ? L : widest, h = turned ? port.TextWidth(flat) + 2 : L * int32_t(lines.size());
  const QDRect r = PlaceDataLabel(anchor, w, h, position, negative, horizontal, axisPosition);
  if (series < g.labelFills.size() && g.labelFills[series][0] != 0) {
    const QDColor saved = port.ForeColor();
    port.RGBForeColor(ColorFromPacked(GetAt<uint32_t>(g.labelFills[series].data(), 2)));
    port.PaintRect(r);
    port.RGBForeColor(saved);
  }
  if (turned) {
    port.TextTurns(orientation == 2 ? 1 : 3);
    if (orientation == 2) port.MoveTo(QDClamp16(r.left + info.ascent), QDClamp16(r.bottom - 1));
    else port.MoveTo(QDClamp16(r.left + info.descent), QDClamp16(r.top + 1));
    port.DrawString(flat);
    port.TextTurns(0);
  } else {
    for (size_t i = 0; i < lines.size(); ++i) {
      port.MoveTo(QDClamp16(r.left + (w - port.TextWidth(lines[i])) / 2), QDClamp16(r.top + L * int32_t(i) + info.ascent));
      port.DrawString(lines[i]);
    }
  }
  SetLabelFont(port);
  return r;
}

double CategoryMagnitude(const std::vector<std::vector<double>>& values, size_t c) {
  double sum = 0;
  for (const auto& series : values)
    if (c < series.size() && std::isfinite(series[c])) sum += std::fabs(series[c]);
  return sum;
}

// An XY point's label around the point: its coordinates as "(x ; y)" (content 0) or its
// category (2); any other content shows none.
// Where each drawn data label went: its series (from 0; a pie's slice) and rectangle; false stops.
using LabelSink = std::function<bool(size_t series, const QDRect& rect)>;

void DrawXYLabels(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y, const LabelSink& sink) {
  const int position = g.rec[kDataLabelPosition], content = g.rec[kDataLabelContent];
  if (content != 0 && content != 2) return;
  const auto curves = Curves(g);
  const auto placed = XYPointsOf(g, plot, y);
  const bool xLog = g.rec[kXYScaleMode] == kScaleLog, yLog = y.scaleMode == kScaleLog;
  size_t count = 0;
  for (size_t r = 0; r < placed.size() && r < curves.size(); ++r)
    for (const PlacedPoint& p : placed[r]) {
      if (++count > 20000) return;
      std::string text;
      if (content == 2) {
        text = CategoryLabel(g, p.index);
      } else {
        double x = curves[r].first[size_t(p.index)], v = curves[r].second[size_t(p.index)];
        if (xLog) x = std::pow(10.0, x);
        if (yLog) v = std::pow(10.0, v);
        text = "(" + DataLabelNumber(g, x) + " ; " + DataLabelNumber(g, v) + ")";
      }
      const QDRect box = DrawDataLabel(port, g, r, text, SquareAround(p.at), false, false, 0, position);
      if (sink && !box.IsEmpty() && !sink(r, box)) return;
    }
  port.RGBForeColor(kColorBlack);
}

// The data labels of columns and line points: one per category and series, beside the value
// end of its column or around its point.
void DrawDataLabels(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y,
                    const LabelSink& sink = nullptr) {
  const int position = g.rec[kDataLabelPosition], content = g.rec[kDataLabelContent];
  if (position == 0) return;
  const auto values = SeriesValues(g, y.scaleMode == kScaleLog);
  const bool horizontal = IsHorizontalGraph(g);
  const Turn turn = TurnOf(g, plot);
  const QDRect V = turn.Virtual();
  const QDPoint axis = turn.Point(V.left, CategoryAxisPosition(g, y, V));
  const int32_t axisPosition = horizontal ? axis.h : axis.v;
  const int32_t C = g.CategoryCount(), S = g.SeriesCount();
  if (C <= 0 || S <= 0 || int64_t(C) * S > 20000) return;  // a label per value stops being legible long before
  std::vector<QDRect> anchors(size_t(C) * size_t(S));
  std::vector<bool> present(anchors.size(), false);
  if (IsXYType(g.Type())) {
    DrawXYLabels(port, g, plot, y, sink);
    return;
  }
  if (g.Type() == kColumnChart || g.Type() == kPictureChart) {
    const auto rects = ColumnRectsOf(g, plot, y);
    const int16_t dh = HasColumnDepth(g) ? g.I16(kDepthH) : 0, dv = HasColumnDepth(g) ? g.I16(kDepthV) : 0;
    for (size_t i = 0; i < rects.size() && i < anchors.size(); ++i) {
      anchors[i] = Moved(rects[i], dh, dv);
      present[i] = true;
    }
  } else {
    const auto placed = LinePointsOf(g, plot, y);
    for (size_t s = 0; s < placed.size(); ++s)
      for (const PlacedPoint& p : placed[s]) {
        const size_t i = size_t(p.index) * size_t(S) + s;
        if (i >= anchors.size()) continue;
        anchors[i] = SquareAround(p.at);
        present[i] = true;
      }
  }
  for (int32_t c = 0; c < C; ++c) {
    const double magnitude = CategoryMagnitude(values, size_t(c));
    for (int32_t s = 0; s < S; ++s) {
      const size_t i = size_t(c) * size_t(S) + size_t(s);
      if (!present[i] || size_t(c) >= values[size_t(s)].size()) continue;
      const double v = values[size_t(s)][size_t(c)];
      if (!std::isfinite(v)) continue;
      const double shown = y.scaleMode == kScaleLog ? PowerOfTen(10, 0) * std::pow(10.0, v) : v;
      const std::string text = DataLabelText(content, g.rec[kDataLabelOrientation], DataLabelNumber(g, shown),
                                             CategoryLabel(g, c), v, magnitude);
      const QDRect box = DrawDataLabel(port, g, size_t(s), text, anchors[i], v < 0, horizontal, axisPosition, position);
      if (sink && !box.IsEmpty() && !sink(size_t(s), box)) return;
    }
  }
  port.RGBForeColor(kColorBlack);
}

// A pie's labels: centred on the middle of their slice at 1.2 radii (position 1, outside),
// 0.75 (4, inside) or on the rim (7).
void DrawPieLabels(QDPort& port, const GraphRecord& g, const QDRect& plot, const LabelSink& sink = nullptr) {
  const int position = g.rec[kDataLabelPosition], content = g.rec[kDataLabelContent];
  if (position == 0) return;
  const PieShape pie = PieShapeOf(g, plot);
  const auto values = SeriesValues(g, false);
  double total = 0;
  for (size_t c = 0; c < pie.slices.size(); ++c) total += CategoryMagnitude(values, c);
  const double factor = position == 1 ? 1.2 : position == 4 ? 0.75 : 1.0;
  for (size_t i = 0; i < pie.slices.size(); ++i) {
    if (pie.slices[i].arc == 0) continue;
    const double magnitude = CategoryMagnitude(values, i);
    const QDPoint at = PiePoint(pie.centres[i].h, pie.centres[i].v, pie.radius * factor,
                                pie.first + pie.slices[i].start + pie.slices[i].arc / 2.0);
    const std::string text = DataLabelText(content, g.rec[kDataLabelOrientation], DataLabelNumber(g, magnitude),
                                           CategoryLabel(g, int32_t(i)), magnitude, total);
    const QDRect anchor{QDClamp16(at.v - 1000), QDClamp16(at.h - 1000), QDClamp16(at.v + 1000), QDClamp16(at.h + 1000)};
    const QDRect box = DrawDataLabel(port, g, i, text, anchor, false, false, 0, 4);
    if (sink && !box.IsEmpty() && !sink(i, box)) return;
  }
  port.RGBForeColor(kColorBlack);
}

// The ends of a curve's regression line across the plot; false when its points give none.
bool RegressionEnds(const std::vector<double>& xs, const std::vector<double>& ys, const AxisScale& x,
                    const AxisScale& y, const QDRect& plot, QDPoint& a, QDPoint& b) {
  const Regression line = LinearRegression(xs, ys);
  if (!line.valid) return false;
  double x0 = x.axisMinimum, x1 = x.axisMaximum, y0 = y.axisMinimum, y1 = y.axisMaximum;
  if (line.vertical) {
    x0 = x1 = line.meanX;
  } else {
    y0 = line.slope * x0 + line.intercept;
    y1 = line.slope * x1 + line.intercept;
  }
  a = QDPoint{QDClamp16(ValueToV(y, plot, y0)), QDClamp16(ValueToH(x, plot, x0))};
  b = QDPoint{QDClamp16(ValueToV(y, plot, y1)), QDClamp16(ValueToH(x, plot, x1))};
  return true;
}

void DrawXY(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y) {
  const AxisScale x = GetXScale(g);
  const auto curves = Curves(g);
  const uint8_t pointStyle = g.rec[kXYPointStyleAt], connect = g.rec[kXYConnect];
  const bool regression = g.rec[kXYRegression] != 0;
  const QDRect savedClip = port.GetClip();
  // Clipped to the plot itself: a point on the plot's edge (at an axis's end) shows over the
  // frame, as much of its marker as lies inside.
  port.ClipRect(plot);
  const auto placed = XYPointsOf(g, plot, y);
  for (size_t r = 0; r < curves.size(); ++r) {
    const auto& [xs, ys] = curves[r];
    std::vector<QDPoint> points;
    for (const PlacedPoint& p : placed[r]) points.push_back(p.at);
    port.PenNormal();
    port.RGBForeColor(SeriesColor(g, r));
    // A curve whose line was never styled joins its points in its fill's colour.
    const bool joined = SeriesLineUnstyled(g, r) || ApplySeriesLine(port, g, r);
    if (joined && (connect == 1 || connect == 2) && points.size() > 1) {
      port.MoveTo(points[0].h, points[0].v);
      for (size_t k = 1; k < points.size(); ++k) port.LineTo(points[k].h, points[k].v);
      // Style 2 ends each joining line in an arrow head at the point it reaches.
      XYArrowHead head;
      for (size_t k = 1; connect == 2 && k < points.size(); ++k)
        if (ArrowHeadAt(points[k - 1], points[k], head)) port.PaintPoly({head.tip, head.wing1, head.wing2, head.tip});
    }
    port.PenNormal();
    for (const QDPoint& p : points) {
      const QDRect m{QDClamp16(p.v - 3), QDClamp16(p.h - 3), QDClamp16(p.v + 4), QDClamp16(p.h + 4)};
      port.RGBForeColor(SeriesColor(g, r));
      if (pointStyle == 2) {
        // A square: the series' fill, framed by its line when that is not the plain one.
        port.PaintRect(m);
        if (!SeriesLineUnstyled(g, r) && ApplySeriesLine(port, g, r)) port.FrameRect(m);
        port.PenNormal();
      } else if (pointStyle == 3) {
        port.MoveTo(m.left, m.top);
        port.LineTo(QDClamp16(m.right - 1), QDClamp16(m.bottom - 1));
        port.MoveTo(m.left, QDClamp16(m.bottom - 1));
        port.LineTo(QDClamp16(m.right - 1), m.top);
      } else if (pointStyle == 1) {
        port.PaintOval(m);
        if (ApplySeriesLine(port, g, r)) port.FrameOval(m);
        port.PenNormal();
      }
    }
    QDPoint a, b;
    if (regression && RegressionEnds(xs, ys, x, y, plot, a, b)) {
      port.RGBForeColor(SeriesColor(g, r));
      port.MoveTo(a.h, a.v);
      port.LineTo(b.h, b.v);
    }
  }
  if (savedClip.IsEmpty()) port.NoClip();
  else port.ClipRect(savedClip);
}

}  // namespace

int32_t XYCurveAtPoint(const GraphRecord& g, const QDRect& plot, const AxisScale& y, int32_t h, int32_t v) {
  if (!IsXYType(g.Type())) return 0;
  const AxisScale x = GetXScale(g);
  const auto curves = Curves(g);
  const auto placed = XYPointsOf(g, plot, y);
  const uint8_t connect = g.rec[kXYConnect];
  const bool regression = g.rec[kXYRegression] != 0;
  for (size_t r = std::min(curves.size(), placed.size()); r-- > 0;) {
    const LineReach reach = SeriesLineReach(g, r);
    auto nearLine = [&](QDPoint a, QDPoint b, const LineReach& with) {
      return PointNearSegment(h, v, QDPoint{QDClamp16(a.v + with.shift), QDClamp16(a.h + with.shift)},
                              QDPoint{QDClamp16(b.v + with.shift), QDClamp16(b.h + with.shift)}, with.margin);
    };
    if ((connect == 1 || connect == 2) && reach.drawn)
      for (size_t k = 1; k < placed[r].size(); ++k)
        if (nearLine(placed[r][k - 1].at, placed[r][k].at, reach)) return int32_t(r) + 1;
    // The regression line is drawn with a plain one-pixel pen.
    QDPoint a, b;
    if (regression && RegressionEnds(curves[r].first, curves[r].second, x, y, plot, a, b) && nearLine(a, b, LineReach{}))
      return int32_t(r) + 1;
  }
  return 0;
}

namespace {

// The value axis of a flat graph with its line, ticks and labels (uniting the labels' rectangles
// into labels when given), and an XY chart's x axis with its labels.
void DrawGraphValueAxis(QDPort& port, const GraphRecord& g, const QDRect& plot, const AxisScale& y, QDRect* labels) {
  DrawValueAxis(port, y, TurnOf(g, plot), g.rec.data() + kValueAxis, g.rec[kValueLabelRecord],
                LookOf(g, kValueLabelRecord, kValueFormatBlock), ValueAxisOffset(g, TurnOf(g, plot).Virtual()),
                g.rec[kValueLabelRecord + 1], g.rec.data() + kPlotFrameLine, labels);
}

void DrawXAxis(QDPort& port, const GraphRecord& g, const QDRect& plot, QDRect* labels) {
  // The x values are the XY chart's categories: their labels look as the category labels do.
  DrawValueAxis(port, GetXScale(g), Turn{plot, true}, nullptr, 1, LookOf(g, kCategoryLabelRecord, kCategoryFormatBlock), 0,
                0, nullptr, labels);
}

// The rectangles the axis labels take, relative to the plot's top-left as the titles' are.
void StoreAxisLabelRects(GraphRecord& g) {
  QDRect rects[2];
  const bool axes = g.IsFlat() && g.Type() != kPieChart && g.Type() != kPolarChart;
  if (axes) {
    QDPort scratch;
    const QDRect plot = PlotRectOf(g);
    const AxisScale y = GetAxisScale(g);
    if (IsXYType(g.Type())) DrawXAxis(scratch, g, plot, &rects[0]);
    else DrawCategoryLabels(scratch, g, TurnOf(g, plot), &rects[0]);
    DrawGraphValueAxis(scratch, g, plot, y, &rects[1]);
  }
  const QDRect plot = PlotRectOf(g);
  for (int which = 0; which < 2; ++which) {
    const size_t at = (which ? kValueLabelRecord : kCategoryLabelRecord) + 18;
    const QDRect& r = rects[which];
    const bool shown = !r.IsEmpty();
    g.SetI16(at, shown ? QDClamp16(r.top - plot.top) : 0);
    g.SetI16(at + 2, shown ? QDClamp16(r.left - plot.left) : 0);
    g.SetI16(at + 4, shown ? QDClamp16(r.bottom - plot.top) : 0);
    g.SetI16(at + 6, shown ? QDClamp16(r.right - plot.left) : 0);
  }
}

// How far (top, left, bottom, right) the data labels pass the frame (less 2 pixels); all 0 when
// they keep within it.
std::array<int32_t, 4> DataLabelOverflow(const GraphRecord& g, const QDRect& frame) {
  const QDRect plot = PlotRectOf(g), inner = QDInsetRect(frame, 2, 2);
  int32_t over[4] = {0, 0, 0, 0};
  auto pass = [&](int side, int32_t by) { over[side] = std::max(over[side], by); };
  for (const DataLabelBox& box : DataLabelRectsOf(g, plot)) {
    const QDRect& r = box.rect;
    pass(0, inner.top - r.top);
    pass(1, inner.left - r.left);
    pass(2, r.bottom - inner.bottom);
    pass(3, r.right - inner.right);
  }
  std::array<int32_t, 4> by{};
  for (size_t i = 0; i < 4; ++i) by[i] = over[i] > 0 ? std::min(over[i] + 1, 1000) : 0;
  return by;
}

}  // namespace

void DrawGraph(QDPort& port, GraphRecord& g, int16_t h, int16_t v) {
  if (g.rec[kLayoutDirty]) LayoutGraph(g);
  if (Is3DType(g.Type())) {
    DrawChart3D(port, g, h, v);
    return;
  }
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
  // The graph's rectangle in the port: the legend keeps within it.
  const QDRect frame = moved(frame0);
  if (g.Type() == kPolarChart) {
    DrawPolar(port, g, plot);
    DrawLegend(port, g, plot, &frame);
    port.PenNormal();
    port.RGBForeColor(kColorBlack);
    return;
  }
  if (g.Type() != kPieChart) {
    DrawPlotBackground(port, g, plot);
    DrawGridLines(port, g, plot, y);
    DrawPlotFrame(port, g, plot);
    port.PenNormal();
    port.RGBForeColor(kColorBlack);
    DrawGraphValueAxis(port, g, plot, y, nullptr);
    DrawAxisTitles(port, g, plot);
  }
  switch (g.Type()) {
    case kColumnChart:
    case kPictureChart:
      DrawColumns(port, g, plot, y);
      DrawCategoryAxisLine(port, g, plot, y);
      DrawCategoryLabels(port, g, TurnOf(g, plot));
      DrawDataLabels(port, g, plot, y);
      break;
    case kLineChart:
    case kLineChart2:
      DrawCategoryAxisLine(port, g, plot, y);
      DrawLineSeries(port, g, plot, y);
      DrawCategoryLabels(port, g, TurnOf(g, plot));
      DrawDataLabels(port, g, plot, y);
      break;
    case kAreaChart:
      DrawAreas(port, g, plot, y);
      DrawCategoryAxisLine(port, g, plot, y);
      DrawCategoryLabels(port, g, TurnOf(g, plot));
      break;
    case kPieChart:
      DrawPie(port, g, plot);
      DrawPieLabels(port, g, plot);
      break;
    case kXYChart:
    case kXYFromCategories:
      DrawXAxis(port, g, plot, nullptr);
      DrawXY(port, g, plot, y);
      DrawDataLabels(port, g, plot, y);
      break;
    default: break;
  }
  DrawLegend(port, g, plot, &frame);
  port.PenNormal();
  port.RGBForeColor(kColorBlack);
}

std::vector<DataLabelBox> DataLabelRectsOf(const GraphRecord& g, const QDRect& plot) {
  std::vector<DataLabelBox> boxes;
  if (!g.IsFlat() || g.rec[kDataLabelPosition] == 0) return boxes;
  QDPort scratch;
  const LabelSink keep = [&](size_t series, const QDRect& r) {
    boxes.push_back({series, r});
    return true;
  };
  switch (g.Type()) {
    case kColumnChart:
    case kPictureChart:
    case kLineChart:
    case kLineChart2:
    case kXYChart:
    case kXYFromCategories: DrawDataLabels(scratch, g, plot, GetAxisScale(g), keep); break;
    case kPieChart: DrawPieLabels(scratch, g, plot, keep); break;
    default: break;
  }
  return boxes;
}

QDRect AxisLabelRectOf(const GraphRecord& g, int which, const QDRect& plot) {
  if (!g.IsFlat() || which < 0 || which > 1) return {};
  const size_t at = (which ? kValueLabelRecord : kCategoryLabelRecord) + 18;
  const QDRect r{g.I16(at), g.I16(at + 2), g.I16(at + 4), g.I16(at + 6)};
  if (r.IsEmpty() || g.rec[at - 18] == 0) return {};
  return QDRect{QDClamp16(plot.top + r.top), QDClamp16(plot.left + r.left), QDClamp16(plot.top + r.bottom),
                QDClamp16(plot.left + r.right)};
}

int LinePixels(const uint8_t* line) {
  const int w = GetAt<int16_t>(line, 14);
  return w < 0 ? 1 : std::clamp((w + 256) >> 10, 1, 64);
}

QDPattern StylePattern(const uint8_t* attributes) {
  if (attributes[0] == 1) return GetAt<int16_t>(attributes, 6) != 0 ? kPatternBlack : kPatternWhite;
  QDPattern p;
  std::memcpy(p.rows, attributes + 6, 8);
  return p;
}


}  // namespace qzchart
