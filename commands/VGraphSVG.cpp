#include "commands/VGraphSVG.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ArrayCells.h"
#include "language/values/ArrayElementText.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"
#include "runtime/VQzLegacyGlobals.h"
#include "xml/XSLTCommands.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::VString;

namespace {

constexpr double kMsPerHour = 3600000.0;
constexpr double kMsPerDay = 86400000.0;
constexpr sLONG kPieKind = 7;
constexpr sLONG kMonitorPieKind = 2007;
constexpr size_t kMaxSeries = 8;
constexpr size_t kMaxGridLines = 10000;  // a degenerate step never loops for long

bool IsPie(sLONG kind) { return kind == kPieKind || kind == kMonitorPieKind; }
bool IsTimed(uint8_t kind) { return kind == kGraphDateTime || kind == kGraphDuration; }

// --- calendar on milliseconds from 1970 (UTC: the language's dates are midnight UTC) ----------

sLONG8 DaysFromCivil(sLONG8 y, unsigned m, unsigned d) {
  y -= m <= 2;
  const sLONG8 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + sLONG8(doe) - 719468;
}

void CivilFromDays(sLONG8 z, sLONG8& y, unsigned& m, unsigned& d) {
  z += 719468;
  const sLONG8 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = sLONG8(yoe) + era * 400 + (m <= 2);
}

unsigned DaysInMonth(sLONG8 y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

double MsFromCivil(sLONG8 y, unsigned m, unsigned d) { return double(DaysFromCivil(y, m, d)) * kMsPerDay; }

// The same day of month and time of day, months later (the day cut to the month's last).
double AddMonths(double ms, sLONG months) {
  const double day = std::floor(ms / kMsPerDay);
  const double timeOfDay = ms - day * kMsPerDay;
  sLONG8 y;
  unsigned m, d;
  CivilFromDays(sLONG8(day), y, m, d);
  sLONG8 index = y * 12 + (m - 1) + months;
  y = index >= 0 ? index / 12 : (index - 11) / 12;
  m = unsigned(index - y * 12) + 1;
  d = std::min(d, DaysInMonth(y, m));
  return MsFromCivil(y, m, d) + timeOfDay;
}

double DateToMs(const DateRecord& date) {
  if (IsEmptyDate(date)) return 0;
  return MsFromCivil(date.year, unsigned(std::clamp<int>(date.month, 1, 12)), unsigned(std::max<int>(date.day, 1)));
}

// --- reading values -----------------------------------------------------------------------------

uint8_t KindOfArray(uint8_t arrayType) {
  switch (arrayType) {
    case VT_ARRAY_DATE: return kGraphDateTime;
    case VT_ARRAY_TIME: return kGraphDuration;
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
    case VT_ARRAY_UNITEXT: return kGraphText;
    case VT_ARRAY_REAL:
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_LONG8:
    case VT_ARRAY_BOOLEAN: return kGraphNumber;
    default: return kGraphOther;  // pictures, pointers, BLOBs, objects: nothing to draw
  }
}

std::string ElementText(const ValueCell* array, sLONG index) {
  VString text;
  FormatArrayElement(array, index, text, 0, VString(), nullptr);
  return text.ToUTF8();
}

// Element `index` read as the axis's kind; an element of another kind gives that kind's zero.
GraphValue ReadElement(const ValueCell* array, sLONG index, uint8_t kind) {
  GraphValue value;
  value.kind = kind;
  const uint8_t own = KindOfArray(array->type);
  if (kind == kGraphText) {
    value.text = ElementText(array, index);
    if (value.text.empty()) value.text = " ";
    return value;
  }
  if (own != kind) return value;
  switch (array->type) {
    case VT_ARRAY_DATE: {
      DateRecord date {};
      GetDateElement(array, index, &date);
      value.number = DateToMs(date);
      break;
    }
    case VT_ARRAY_TIME: value.number = double(GetLongElement(array, index)) * 1000; break;
    case VT_ARRAY_REAL: value.number = GetRealElement(array, index); break;
    case VT_ARRAY_BOOLEAN: value.number = GetBooleanElement(array, index) ? 1 : 0; break;
    case VT_ARRAY_LONG8: {
      ValueCell cell {};
      GetArrayElementCell(array, index, -1, &cell, nullptr);
      value.number = double(cell.u.long8);
      break;
    }
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT: value.number = GetLongElement(array, index); break;
    default: break;
  }
  if (!std::isfinite(value.number)) value.number = 0;
  return value;
}

// A bound of the settings command: a date, a time of day or a number, as its partner allows.
GraphValue ReadBound(const CommandCall& call, sLONG n, uint8_t pairKind) {
  GraphValue value;
  value.kind = pairKind;
  if (pairKind == kGraphDateTime) {
    DateRecord date {};
    GetDateParameter(call, n, date);
    value.number = DateToMs(date);
  } else if (pairKind == kGraphDuration) {
    value.number = double(GetTimeParameter(call, n)) * 1000;
  } else if (IsNumericValueType(GetParameterType(call, n))) {
    value.number = GetRealParameter(call, n);
  }
  return value;
}

uint8_t PairKind(const CommandCall& call, sLONG n) {
  const uint8_t a = GetParameterType(call, n), b = GetParameterType(call, n + 1);
  if (a == VT_DATE && b == VT_DATE) return kGraphDateTime;
  if (a == VT_TIME && b == VT_TIME) return kGraphDuration;
  return kGraphNumber;
}

// --- the document's text ------------------------------------------------------------------------

std::string Escaped(const std::string& text) {
  VString escaped(text.c_str());
  return escaped.TranscodeToXML().ToUTF8();
}

std::string NumberText(double value) {
  if (!std::isfinite(value)) value = 0;
  if (value == 0) return "0";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

// Dates as ISO 8601 in UTC, durations as hours:minutes:seconds, numbers in the C locale.
std::string ValueText(uint8_t kind, double number, const std::string& text) {
  char buffer[64];
  switch (kind) {
    case kGraphText: return Escaped(text);
    case kGraphDateTime: {
      const double day = std::floor(number / kMsPerDay);
      const sLONG8 seconds = sLONG8((number - day * kMsPerDay) / 1000);
      sLONG8 y;
      unsigned m, d;
      CivilFromDays(sLONG8(day), y, m, d);
      std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", (long long)y, m, d,
                    (long long)(seconds / 3600), (long long)(seconds / 60 % 60), (long long)(seconds % 60));
      return buffer;
    }
    case kGraphDuration: {
      const sLONG8 seconds = sLONG8(number / 1000);
      const sLONG8 magnitude = seconds < 0 ? -seconds : seconds;
      std::snprintf(buffer, sizeof buffer, "%s%02lld:%02lld:%02lld", seconds < 0 ? "-" : "", (long long)(magnitude / 3600),
                    (long long)(magnitude / 60 % 60), (long long)(magnitude % 60));
      return buffer;
    }
    default: return NumberText(number);
  }
}

void Element(std::string& xml, const char* name, const std::string& content) {
  xml += '<';
  xml += name;
  xml += '>';
  xml += content;
  xml += "</";
  xml += name;
  xml += '>';
}

void Pair(std::string& xml, double s, const std::string& v) {
  Element(xml, "s", NumberText(s));
  Element(xml, "v", v);
}

bool BoundUsable(bool has, const GraphValue& bound, uint8_t axisKind) { return has && bound.kind == axisKind; }

// Sets the axis's bounds from the settings: automatic unless both are there, in order and of
// the axis's kind (a bound of another kind alone turns automatic).
void InitAxisBounds(GraphAxis& axis, bool hasMin, const GraphValue& min, bool hasMax, const GraphValue& max, bool yAxis) {
  const bool pairGiven = hasMin && hasMax && min.number < max.number;
  axis.autoMin = !(pairGiven && BoundUsable(hasMin, min, axis.kind));
  axis.autoMax = !(pairGiven && BoundUsable(hasMax, max, axis.kind));
  if (!axis.autoMin) axis.min = min.number;
  if (!axis.autoMax) axis.max = max.number;
  double autoMin, autoMax;
  switch (axis.kind) {
    case kGraphDateTime:
      autoMin = MsFromCivil(3000, 1, 1);
      autoMax = MsFromCivil(0, 1, 1);
      break;
    case kGraphDuration:
      autoMin = double(INT64_MAX);
      autoMax = double(INT64_MIN);
      break;
    default:
      autoMin = yAxis ? 0 : DBL_MAX;
      autoMax = -DBL_MAX;
  }
  if (axis.autoMin) axis.min = autoMin;
  if (axis.autoMax) axis.max = autoMax;
}

void Widen(GraphAxis& axis, double value) {
  if (axis.autoMin && value < axis.min) axis.min = value;
  if (axis.autoMax && value > axis.max) axis.max = value;
}

}  // namespace

// --- axes ---------------------------------------------------------------------------------------

void ComputeAxisRange(GraphAxis& axis, bool yAxis, sLONG graphKind) {
  // Bounds that no value widened meet at the minimum.
  if (axis.kind != kGraphText && !(axis.max >= axis.min)) axis.max = axis.min;
  const double k = std::max<sLONG>(axis.gridCount - 1, 1);
  switch (axis.kind) {
    case kGraphNumber: {
      if (graphKind == 2) {
        axis.step = 10;
        break;
      }
      if (!std::isfinite(axis.min)) axis.min = 0;
      if (!std::isfinite(axis.max)) axis.max = axis.min;
      double l = (axis.max - axis.min) / std::max<sLONG>(axis.gridCount, 1);
      int n = 0, p = 0;
      while (l != 0 && l < 1) l *= 10, ++n;
      while (l > 10) l /= 10, ++p;
      double m = std::ceil(l);
      if (m > 5)
        m = m + 10 - std::fmod(m, 10);
      else if (m > 1)
        m = m + 5 - std::fmod(m, 5);
      axis.step = m * std::pow(10.0, p) / std::pow(10.0, n);
      if (axis.step != 0) {
        axis.min = std::floor(axis.min / axis.step) * axis.step;
        axis.max = std::ceil(axis.max / axis.step) * axis.step;
      }
      break;
    }
    case kGraphDateTime: {
      auto hours = [&] { return std::floor((axis.max - axis.min) / kMsPerHour); };
      double h = hours();
      if (yAxis) {
        axis.min -= h >= 8760 ? 182 * kMsPerDay : h < 744 ? 12 * kMsPerHour : 15 * kMsPerDay;
        h = hours();
      }
      double d = h < 2 ? 1 : std::floor((h + 23) / 24);
      if (!yAxis) {
        const double q = d / k;
        axis.step = std::floor(q) * kMsPerDay + std::ceil((q - std::floor(q)) * 24) * kMsPerHour;
        if (axis.step <= 0) axis.step = kMsPerHour;
        double point = axis.min;
        while (point <= axis.max) point += axis.step;
        axis.max = point;
        break;
      }
      const double t = std::ceil(d / k);
      const double wholeDays = std::floor((axis.max - axis.min) / k / kMsPerDay);
      if (t >= 365) {
        const sLONG v = std::max<sLONG>(1, sLONG((wholeDays + 182) / 365));
        double point = axis.min;
        for (sLONG i = 1; point <= axis.max; ++i) point = AddMonths(axis.min, i * v * 12);
        axis.max = point;
        axis.step = v * 365 * kMsPerDay;
      } else if (t >= 31) {
        const double day = std::floor(axis.min / kMsPerDay);
        sLONG8 y;
        unsigned mo, dd;
        CivilFromDays(sLONG8(day), y, mo, dd);
        if (dd > 28) axis.min = MsFromCivil(y, mo, 28) + (axis.min - day * kMsPerDay);
        const sLONG w = std::max<sLONG>(1, sLONG((wholeDays + 15) / 31));
        double point = axis.min;
        for (sLONG i = 1; point <= axis.max; ++i) point = AddMonths(axis.min, i * w);
        axis.max = point;
        axis.step = w * 31 * kMsPerDay;
      } else {
        if (std::fmod(d, t) != 0) d += t;
        axis.step = t * kMsPerDay;
        axis.max = axis.min + d * kMsPerDay;
      }
      break;
    }
    case kGraphDuration: {
      double h = std::floor((axis.max - axis.min) / kMsPerHour);
      if (yAxis) {
        axis.min -= h >= 1 ? kMsPerHour : 60000;
        h = std::floor((axis.max - axis.min) / kMsPerHour);
      }
      h = std::max(h, 1.0);
      const double s = std::ceil(h / k);
      if (std::fmod(h, s) != 0) h += s;
      axis.step = s * kMsPerHour;
      axis.max = axis.min + h * kMsPerHour;
      break;
    }
    default: return;
  }
  axis.range = axis.max - axis.min;
}

double ScaleAxisValue(const GraphAxis& axis, bool yAxis, double value) {
  if (IsTimed(axis.kind)) {
    const sLONG8 range = sLONG8(axis.range);
    if (range == 0) return 0;
    // Millisecond counts of centuries times 4096 still fit in 64 bits.
    const sLONG8 s = (sLONG8(value) - sLONG8(axis.min)) * 4096 / range;
    return double(std::clamp<sLONG8>(s, 0, 4096));
  }
  if (yAxis) return std::isfinite(value) ? value : 0;
  if (!std::isfinite(value)) value = axis.min;
  return axis.range == 0 ? 0 : (value - axis.min) * 4096 / axis.range;
}

std::vector<double> AddAxisGridValues(const GraphAxis& axis) {
  std::vector<double> lines;
  if (axis.kind == kGraphText) return lines;
  const sLONG stepDays = sLONG(axis.step / kMsPerDay);
  if (axis.kind == kGraphDateTime && stepDays > 30) {
    const sLONG years = stepDays / 365;
    const sLONG months = years > 0 ? years * 12 : stepDays / 31;
    for (sLONG i = 0; lines.size() < kMaxGridLines; ++i) {
      const double point = AddMonths(axis.min, i * std::max<sLONG>(months, 1));
      if (point > axis.max) break;
      lines.push_back(point);
    }
    return lines;
  }
  if (axis.step <= 0) return {axis.min};
  for (double v = axis.min; v <= axis.max && lines.size() < kMaxGridLines;) {
    lines.push_back(axis.kind == kGraphNumber && std::fabs(v) < 0.00001 ? 0 : v);
    double next = v + axis.step;
    if (next > axis.max && v < axis.max) next = axis.max;
    v = next;
  }
  return lines;
}

// --- the graph ------------------------------------------------------------------------------------

VGraphSVG::VGraphSVG() = default;

VGraphSVG::~VGraphSVG() = default;

std::string VGraphSVG::GetGraphStylesheetName(sLONG kind, bool xProportional) {
  if (kind == kMonitorPieKind) return "MoniPieGraph.xsl";
  if (kind < 1 || kind > 8) return {};
  std::string name = "graph" + std::to_string(kind);
  return name + (xProportional && kind >= 4 && kind <= 6 ? "_xprop.xsl" : ".xsl");
}

VGraphSVG* VGraphSVG::GetProcessGraphSVG(const CommandCall& call) {
  VDBLanguageContext* context = GetCallLanguageContext(call);
  if (!context) return nullptr;
  if (auto* graph = static_cast<VGraphSVG*>(context->GetGraphState())) return graph;
  auto made = nexa::VRefPtr<VGraphSVG>::Adopt(new VGraphSVG());
  context->SetGraphState(made.Get());
  return made.Get();
}

void VGraphSVG::Clear() {
  fType = 0;
  fHasData = false;
  fXValues.clear();
  fSeries.clear();
  fHasLegend = false;
  fLegend.clear();
  fXType = fYType = kGraphNumber;
  fHasXMin = fHasXMax = fHasYMin = fHasYMax = false;
  fXProp = fXGrid = fYGrid = false;
  fXGridSize = fYGridSize = 0;
}

bool VGraphSVG::IsXProportional() const { return fXProp && (IsTimed(fXType) || fXType == kGraphNumber); }

void VGraphSVG::LoadGraphData(const Input& input, bool settingsMode) {
  if (settingsMode) {
    fHasXMin = input.hasXMin, fXMin = input.xMin;
    fHasXMax = input.hasXMax, fXMax = input.xMax;
    fHasYMin = input.hasYMin, fYMin = input.yMin;
    fHasYMax = input.hasYMax, fYMax = input.yMax;
    fXProp = input.xProp, fXGrid = input.xGrid, fYGrid = input.yGrid;
    fXGridSize = 10, fYGridSize = 20;
  } else {
    fType = input.type;
    fHasData = true;
    fXValues = input.xValues;
    fSeries = input.series;
    fXType = input.xType, fYType = input.yType;
  }
  if (input.hasLegend) {
    fHasLegend = true;
    fLegend = input.legend;
  }
}

bool VGraphSVG::SetGraphFromCommand(const CommandCall& call) {
  Input input;
  input.type = GetWordParameter(call, 2);
  const bool pie = IsPie(input.type);
  const size_t series = pie ? 1 : std::min<size_t>(size_t(std::max<sLONG>(call.parameterCount - 3, 0)), kMaxSeries);
  if (call.parameterCount < 4 || GetPendingLanguageErrorCode() != 0) return false;
  std::vector<ValueCell> arrays(series + 1);
  for (auto& cell : arrays) cell.type = VT_UNDEFINED;
  auto release = [&] {
    for (auto& cell : arrays) ClearValueCell(&cell);
  };
  bool usable = true;
  for (size_t i = 0; i <= series && usable; ++i) {
    CopyParameterValue(call, sLONG(3 + i), &arrays[i]);
    usable = IsArrayValueType(arrays[i].type) && arrays[i].type != VT_ARRAY_2D;
  }
  const sLONG count = usable ? GetArrayValueCount(&arrays[0]) : 0;
  for (size_t i = 1; i <= series && usable; ++i) usable = GetArrayValueCount(&arrays[i]) == count;
  if (!usable) {
    release();
    return false;
  }
  input.xType = KindOfArray(arrays[0].type);
  input.yType = KindOfArray(arrays[1].type);
  for (sLONG e = 1; e <= count; ++e) input.xValues.push_back(ReadElement(&arrays[0], e, input.xType));
  for (size_t i = 1; i <= series; ++i) {
    std::vector<GraphValue> values;
    for (sLONG e = 1; e <= count; ++e) {
      GraphValue value = ReadElement(&arrays[i], e, input.yType);
      // A pie's slices are sizes.
      if (pie) value.number = std::fabs(value.number);
      values.push_back(value);
    }
    input.series.push_back(std::move(values));
  }
  if (pie) {
    std::vector<std::string> texts;
    bool any = false;
    for (sLONG e = 1; e <= count; ++e) {
      std::string text = ElementText(&arrays[0], e);
      any = any || !text.empty();
      texts.push_back(text.empty() ? " " : text);
    }
    if (any) input.hasLegend = true, input.legend = std::move(texts);
  }
  release();
  Clear();
  LoadGraphData(input, false);
  return true;
}

bool VGraphSVG::SetGraphSettingsFromCommand(const CommandCall& call) {
  Input input;
  const uint8_t xKind = PairKind(call, 2), yKind = PairKind(call, 4);
  input.hasXMin = input.hasXMax = input.hasYMin = input.hasYMax = true;
  input.xMin = ReadBound(call, 2, xKind);
  input.xMax = ReadBound(call, 3, xKind);
  input.yMin = ReadBound(call, 4, yKind);
  input.yMax = ReadBound(call, 5, yKind);
  input.xProp = GetBooleanParameter(call, 6);
  input.xGrid = GetBooleanParameter(call, 7);
  input.yGrid = GetBooleanParameter(call, 8);
  if (GetPendingLanguageErrorCode() != 0) return false;
  if (!IsPie(fType) && call.parameterCount != 8) {
    std::vector<std::string> texts;
    bool any = false;
    for (sLONG n = 9; n <= call.parameterCount; ++n) {
      VString text;
      GetTextParameter(call, n, text);
      texts.push_back(text.ToUTF8());
      any = any || !texts.back().empty();
    }
    if (any) {
      while (texts.size() < fSeries.size()) texts.emplace_back();
      for (auto& text : texts)
        if (text.empty()) text = " ";
      input.hasLegend = true;
      input.legend = std::move(texts);
    }
  }
  LoadGraphData(input, true);
  return true;
}

bool VGraphSVG::BuildGraphDocument(std::string& xml) const {
  xml.clear();
  if (fType < 1 || fType > kMonitorPieKind || !fHasData || fXValues.empty() || fSeries.empty()) return false;
  if (!IsPie(fType) && fHasLegend && fLegend.size() != fSeries.size()) return false;
  if (fYType != kGraphDateTime && fYType != kGraphDuration && fYType != kGraphNumber) return false;
  // Sums and percentages need numbers; other values make the plain graph's document.
  sLONG kind = fType;
  if ((kind == 2 || kind == 3) && fYType != kGraphNumber) kind = 1;
  const bool xProp = IsXProportional();
  const std::string href = GetGraphStylesheetName(kind, xProp);
  if (href.empty() || GetGraphStylesheetName(fType, xProp).empty()) return false;

  GraphAxis x, y;
  x.kind = fXType, y.kind = fYType;
  x.gridCount = fXGridSize > 1 ? sLONG(fXGridSize) : 10;
  y.gridCount = fYGridSize > 1 ? sLONG(fYGridSize) : 20;
  InitAxisBounds(x, fHasXMin, fXMin, fHasXMax, fXMax, false);
  InitAxisBounds(y, fHasYMin, fYMin, fHasYMax, fYMax, true);

  const size_t count = fXValues.size();
  std::vector<double> negative(count, 0), positive(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const double xv = fXValues[i].number;
    const bool outside = xProp && ((!x.autoMin && xv < x.min) || (!x.autoMax && xv > x.max));
    if (xProp) Widen(x, xv);
    if (outside && kind != 2) continue;
    for (const auto& series : fSeries) {
      const double v = std::isfinite(series[i].number) ? series[i].number : 0;
      if (kind == 2 || kind == 3)
        (v < 0 ? negative[i] : positive[i]) += v;
      else if (!outside)
        Widen(y, v);
    }
  }
  if (kind == 2) {
    if (y.autoMin) y.min = -100;
    if (y.autoMax) y.max = 100;
  } else if (kind == 3) {
    for (size_t i = 0; i < count; ++i) Widen(y, negative[i]), Widen(y, positive[i]);
  }
  const bool xBoundsGiven = !x.autoMin || !x.autoMax;
  if (xProp) ComputeAxisRange(x, false, kind);
  ComputeAxisRange(y, true, kind);

  std::vector<bool> kept(count, true);
  if (xProp && xBoundsGiven)
    for (size_t i = 0; i < count; ++i) kept[i] = fXValues[i].number >= x.min && fXValues[i].number <= x.max;

  xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><graph href=\"" + Escaped(href) + "\"><settings>";
  Element(xml, "x_grid", fXGrid ? "true" : "false");
  Element(xml, "y_grid", fYGrid ? "true" : "false");
  Element(xml, "x_type", std::to_string(x.kind));
  Element(xml, "y_type", std::to_string(y.kind));
  if (y.kind == kGraphNumber) {
    Element(xml, "y_min", NumberText(y.min));
    Element(xml, "y_max", NumberText(y.max));
  }
  xml += "</settings><legend>";
  for (const auto& text : fLegend) Element(xml, "v", Escaped(text));
  xml += "</legend><x_values>";
  for (size_t i = 0; i < count; ++i) {
    if (!kept[i]) continue;
    if (xProp) Element(xml, "s", NumberText(ScaleAxisValue(x, false, fXValues[i].number)));
    Element(xml, "v", ValueText(x.kind, fXValues[i].number, fXValues[i].text));
  }
  xml += "</x_values><x_grid_values>";
  if (xProp)
    for (double v : AddAxisGridValues(x)) Pair(xml, ScaleAxisValue(x, false, v), ValueText(x.kind, v, {}));
  xml += "</x_grid_values><y_grid_values>";
  for (double v : AddAxisGridValues(y)) Pair(xml, ScaleAxisValue(y, true, v), ValueText(y.kind, v, {}));
  xml += "</y_grid_values>";
  for (const auto& series : fSeries) {
    xml += "<y_values>";
    for (size_t i = 0; i < count; ++i) {
      if (!kept[i]) continue;
      double v = std::isfinite(series[i].number) ? series[i].number : 0;
      if (kind == 2) {
        const double total = positive[i] - negative[i];
        v = total == 0 ? 100 : v * 100 / total;
      }
      if (kind < 4 || kind > 6) v = std::clamp(v, y.min, std::max(y.min, y.max));
      Pair(xml, ScaleAxisValue(y, true, v), ValueText(y.kind, v, {}));
    }
    xml += "</y_values>";
  }
  xml += "</graph>";
  return true;
}

bool VGraphSVG::RenderGraphPicture(bool settingsCommand, const std::filesystem::path& xslFolder, nexa::VPicture& out,
                                   std::string* error, bool* missingFolder) {
  if (missingFolder) *missingFolder = false;
  std::string document;
  if (!BuildGraphDocument(document)) return false;
  if (settingsCommand && IsPie(fType)) return false;
  std::error_code ec;
  if (xslFolder.empty() || !std::filesystem::is_directory(xslFolder, ec)) {
    if (missingFolder) *missingFolder = true;
    return false;
  }
  const std::filesystem::path sheet = xslFolder / GetGraphStylesheetName(fType, IsXProportional());
  if (!fTransformer) fTransformer = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
  fTransformer->ClearError();
  if (fType == 8) {
    std::string url = "file://" + std::filesystem::absolute(xslFolder).lexically_normal().string();
    if (url.back() != '/') url += '/';
    fTransformer->SetParameter("graph_base_url", "'" + url + "'");
  }
  std::string svg;
  if (fTransformer->Transform(document, sheet, svg) != 0 || svg.empty()) {
    if (error) *error = fTransformer->GetErrorMessage();
    return false;
  }
  nexa::VPicture picture;
  picture.FromData(svg.data(), svg.size());
  if (picture.IsEmpty()) return false;
  out = picture;
  return true;
}
