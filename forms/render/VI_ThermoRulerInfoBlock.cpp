#include "forms/render/VI_ThermoRulerInfoBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/render/ControlText.h"
#include "forms/render/IVIControl.h"
#include "forms/render/VIObj.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VPoint;
using nexa::VRect;
using nexa::VString;

namespace {

// Fields split at ";", empty ones kept, cut or padded to count.
std::vector<std::string> Fields(const VString& text, size_t count) {
  std::vector<std::string> fields;
  const std::string s = text.ToUTF8();
  size_t at = 0;
  while (true) {
    const size_t end = s.find(';', at);
    fields.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  fields.resize(count);
  return fields;
}

double Real(const std::string& field) { return std::strtod(field.c_str(), nullptr); }
sLONG Long(const std::string& field) { return sLONG(std::strtol(field.c_str(), nullptr, 10)); }

}  // namespace

VI_ThermoRulerInfoBlock::VI_ThermoRulerInfoBlock(IVIControl* c, sLONG controlKind) : control(c) {
  kind = controlKind == 13 ? 12 : controlKind == 14 ? 13 : 11;
  if (control) {
    bounds = control->GetControlRect();
    ParseParameters(control->GetControlParameters());
    currentValue = control->GetControlValue();
  }
  Finish();
}

VI_ThermoRulerInfoBlock::VI_ThermoRulerInfoBlock(const VIObj& obj) : control(obj.control) {
  kind = sWORD(obj.drawKind);
  bandRule = kind == 13 ? 1 : 2;
  bounds = obj.GetBounds();
  ParseParameters(obj.title);
  currentValue = obj.designMode ? minimum + (maximum - minimum) / 2 : obj.realValue;
  Finish();
}

void VI_ThermoRulerInfoBlock::Finish() {
  if (kind == 12 && mode != 0) kind = 24;
  vertical = kind == 24 || bounds.GetWidth() < bounds.GetHeight();
}

void VI_ThermoRulerInfoBlock::ParseParameters(const VString& text) {
  const std::vector<std::string> f = Fields(text, 7);
  minimum = Real(f[0]);
  maximum = Real(f[1]);
  graduationStep = Real(f[2]);
  step = Real(f[3]);
  flags = sWORD(Long(f[4]));
  format = VString(f[5].c_str());
  mode = Long(f[6]);
  labelsShown = flags & 0x2;
  graduationsShown = flags & 0x10;
  scaleAtStart = flags & 0x1;
  animated = (flags & kGaugeModeBit) && kind == 11;
}

bool VI_ThermoRulerInfoBlock::IsDate() const { return control && control->GetControlValueType() == 4; }

double VI_ThermoRulerInfoBlock::GetValue(bool fromControl) const {
  if (fromControl && control) {
    const double v = control->GetControlValue();
    if (IsDate()) return v;
    return std::clamp(v, std::min(minimum, maximum), std::max(minimum, maximum));
  }
  return std::clamp(currentValue, std::min(minimum, maximum), std::max(minimum, maximum));
}

void VI_ThermoRulerInfoBlock::Layout(nexa::VGraphicContext* context, const VRect& rect) {
  bounds = rect;
  if (kind == 24) return;
  ReserveLabels(context);
  ComputeIndicator();
  ComputeGraduations();
}

void VI_ThermoRulerInfoBlock::ReserveLabels(nexa::VGraphicContext* context) {
  if (!labelsShown && !graduationsShown) return;
  GReal w = 0, h = 0;
  if (!format.IsEmpty()) MeasureTextInContext(context, VString("99999"), w, h, 0x10);
  if (bandRule == 1) {
    if (!vertical) {
      if (scaleAtStart)
        bounds.SetTop(bounds.GetTop() + h + 5);
      else
        bounds.SetBottom(bounds.GetBottom() - (h + 5));
      bounds.Inset(w / 2 + 5, 0);
    } else {
      if (scaleAtStart)
        bounds.SetLeft(bounds.GetLeft() + w + 5);
      else
        bounds.SetRight(bounds.GetRight() - (w + 5));
      bounds.Inset(0, h / 2);
    }
    return;
  }
  GReal band = 0;
  if (vertical) {
    if (labelsShown) band += w + 5;
  } else if (labelsShown) {
    GReal tw = 0, th = 0;
    MeasureTextInContext(context, VString("0"), tw, th, 0x10);
    band += th + 5;
  }
  if (graduationsShown) band += 5;
  const GReal m = minimumThickness, thickness = vertical ? bounds.GetWidth() : bounds.GetHeight();
  if (m != 0 && thickness < band + m) {
    if (thickness < m) return;
    if (vertical) {
      if (scaleAtStart) bounds.SetLeft(bounds.GetRight() - m); else bounds.SetRight(bounds.GetLeft() + m);
    } else {
      if (scaleAtStart) bounds.SetTop(bounds.GetBottom() - m); else bounds.SetBottom(bounds.GetTop() + m);
    }
    return;
  }
  if (vertical) {
    if (scaleAtStart) bounds.SetLeft(bounds.GetLeft() + band); else bounds.SetRight(bounds.GetRight() - band);
  } else {
    if (scaleAtStart) bounds.SetTop(bounds.GetTop() + band); else bounds.SetBottom(bounds.GetBottom() - band);
  }
}

void VI_ThermoRulerInfoBlock::SetThumbSize(sWORD width, sWORD height) {
  thumbWidth = width;
  thumbHeight = height;
  ComputeIndicator();
  ComputeGraduations();
}

sLONG VI_ThermoRulerInfoBlock::ComputeIndicator() {
  const sWORD across = sWORD(bounds.GetWidth() - thumbWidth), down = sWORD(bounds.GetHeight() - thumbHeight);
  vertical = across < down;
  const sLONG length = vertical ? down : across;
  sLONG position = 0;
  // An empty range or a bar no longer than its thumb puts the indicator at the start.
  if (maximum != minimum && length > 0) {
    const double v = GetValue(true);
    position = std::min<sLONG>(sWORD((v - minimum) * length / (maximum - minimum)), length);
  }
  const sLONG t = vertical ? thumbHeight : thumbWidth;
  indicatorPosition = sWORD(position + t / 2);
  return t / 2;
}

void VI_ThermoRulerInfoBlock::ComputeGraduations() {
  pixelsPerGraduation = 0;
  graduationsValid = false;
  if (!labelsShown && !graduationsShown) return;
  const GReal length = vertical ? bounds.GetHeight() - thumbHeight : bounds.GetWidth() - thumbWidth;
  if (std::fabs(graduationStep) <= 1e-6) return;
  // No track or no range: nothing to divide.
  if (length <= 0 || maximum == minimum) return;
  const double unitsPerPixel = (maximum - minimum) / length;
  graduationCount = (maximum - minimum) / graduationStep;
  pixelsPerGraduation = graduationStep / unitsPerPixel;
  graduationsValid = graduationCount >= 1 && pixelsPerGraduation >= 5 && graduationCount <= 30000 &&
                     pixelsPerGraduation <= 30000;
  if (graduationsValid) graduationSpacing = (vertical ? bounds.GetHeight() : bounds.GetWidth()) / graduationCount;
}

bool VI_ThermoRulerInfoBlock::SetValueFromPoint(GReal x, GReal y) {
  const double previous = currentValue;
  double value;
  if (kind == 13) {
    VRect dial = bounds;
    dial.SetHeight(bounds.GetHeight() * 2);
    const double a = AngleFromPoint(dial, x, y);
    double c = std::fmod(a + 90, 360);
    if (c > 180) c = c < 271 ? 180 : 0;
    value = minimum + (maximum - minimum) * c / 180;
  } else {
    // Along the axis, less the thumb: its height on a vertical bar, its width on a horizontal one.
    const GReal thumb = vertical ? thumbHeight : thumbWidth;
    const GReal track = (vertical ? bounds.GetHeight() : bounds.GetWidth()) - thumb;
    if (track <= 0) return false;
    sLONG k = vertical ? sLONG(bounds.GetBottom() - thumb / 2 - y) : sLONG(x - (bounds.GetLeft() + thumb / 2));
    if (k < 0) k = 0;
    value = minimum + k * ((maximum - minimum) / track);
  }
  if (step > 0) value = std::nearbyint(value / step) * step;
  value = std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
  currentValue = value;
  return value != previous;
}

double VI_ThermoRulerInfoBlock::AngleFromPoint(const VRect& rect, GReal x, GReal y) {
  const VPoint centre = rect.GetCenter();
  if (std::fabs(y - centre.GetY()) < 0.25) return x > centre.GetX() ? 90 : 270;
  if (std::fabs(x - centre.GetX()) < 0.25) return y > centre.GetY() ? 180 : 0;
  y = rect.GetTop() + rect.GetBottom() - y;
  const VPoint p = MapPoint(VPoint(x, y), rect, VRect(-500, -500, 1000, 1000));
  const sLONG c = sLONG(std::atan2(p.GetY(), p.GetX()) * 180 / M_PI + 0.5);
  const sLONG angle = 90 - c;
  return angle < 0 ? 359 - (((c - 91) % 360) + 360) % 360 : angle;
}

VPoint VI_ThermoRulerInfoBlock::MapPoint(const VPoint& point, const VRect& from, const VRect& to) {
  auto map = [](GReal v, GReal fromStart, GReal fromSize, GReal toStart, GReal toSize) -> GReal {
    if (fromSize == 0) return toSize != 0 ? 0 : toStart;
    const GReal product = toSize * (v - fromStart);
    return toStart + (product + std::copysign(fromSize / 2, product)) / fromSize;
  };
  return VPoint(map(point.GetX(), from.GetLeft(), from.GetWidth(), to.GetLeft(), to.GetWidth()),
                map(point.GetY(), from.GetTop(), from.GetHeight(), to.GetTop(), to.GetHeight()));
}

bool VI_ThermoRulerInfoBlock::StepUp(bool bounded) {
  double v = control ? control->GetControlValue() : currentValue;
  if (!IsDate()) v = std::clamp(v, std::min(minimum, maximum), std::max(minimum, maximum));
  if (bounded) {
    if (v >= maximum) return false;
    currentValue = std::min(v + step, maximum);
  } else {
    currentValue = v + step;
  }
  return true;
}

bool VI_ThermoRulerInfoBlock::StepDown(bool bounded) {
  double v = control ? control->GetControlValue() : currentValue;
  if (!IsDate()) v = std::clamp(v, std::min(minimum, maximum), std::max(minimum, maximum));
  if (bounded) {
    if (v <= minimum) return false;
    currentValue = std::max(v - step, minimum);
  } else {
    currentValue = v - step;
  }
  return true;
}
