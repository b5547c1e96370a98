#pragma once
// The parameters of thermometers, rulers, dials and steppers, from their parameter string
// "minimum;maximum;graduation step;step;flags;format;mode", with what the painters and the value
// trackers compute from them: the label band, the indicator, the graduations, the value under a
// point and the keyboard and stepper steps.
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
}
class IVIControl;
class VIObj;

// Bit of the parameters' flags: a thermometer drawn animated (its mode).
constexpr nexa::sLONG kGaugeModeBit = 0x80;

class VI_ThermoRulerInfoBlock {
 public:
  VI_ThermoRulerInfoBlock() = default;
  // For a control of control kind 12 (thermometer), 13 (ruler) or 14 (dial).
  VI_ThermoRulerInfoBlock(IVIControl* control, nexa::sLONG controlKind);
  // For a bare drawing state: its draw kind, bounds and title as the parameter string.
  explicit VI_ThermoRulerInfoBlock(const VIObj& obj);

  void ParseParameters(const nexa::VString& text);
  // Bounds the rectangle, cuts the label band off it and computes the indicator and graduations.
  void Layout(nexa::VGraphicContext* context, const nexa::VRect& rect);
  void SetThumbSize(nexa::sWORD width, nexa::sWORD height);
  // Half the thumb along the axis.
  nexa::sLONG ComputeIndicator();
  void ComputeGraduations();
  // The control's value (when asked and there is a control) else the stored one, within the
  // range; a date is not clamped.
  double GetValue(bool fromControl) const;
  bool StepUp(bool bounded);
  bool StepDown(bool bounded);
  // The value under a point, rounded to the step and kept in the range; true when it changed.
  bool SetValueFromPoint(nexa::GReal x, nexa::GReal y);
  // A compass bearing of the point seen from the rectangle's centre: 0 up, 90 right.
  static double AngleFromPoint(const nexa::VRect& rect, nexa::GReal x, nexa::GReal y);
  static nexa::VPoint MapPoint(const nexa::VPoint& point, const nexa::VRect& from, const nexa::VRect& to);

  bool IsLive() const { return flags >= 32; }
  bool IsHidden() const { return flags == 63; }
  bool IsAnimated() const { return (flags & 0x80) && kind == 11; }
  bool IsDate() const;

  IVIControl* control = nullptr;  // not owned
  nexa::sWORD kind = 11;          // 11 thermometer, 12 ruler, 13 dial, 24 stepper
  nexa::sWORD bandRule = 2;       // 1 the base label band, 2 the ruler's
  nexa::VRect bounds;
  double currentValue = 0;
  double minimum = 0, maximum = 0, graduationStep = 0, step = 0;
  double pixelsPerGraduation = 0;
  nexa::sWORD flags = 0;
  nexa::sLONG mode = 0;
  nexa::VString format;
  bool graduationsShown = false, labelsShown = false, scaleAtStart = false, vertical = false, animated = false;
  nexa::sLONG animationCounter = 0;
  nexa::sWORD indicatorPosition = 0;
  bool graduationsValid = false;
  double graduationCount = 0, graduationSpacing = 0;
  nexa::sWORD thumbWidth = 0, thumbHeight = 0, minimumThickness = 0;
  nexa::VRect thumbRect;

 private:
  void ReserveLabels(nexa::VGraphicContext* context);
  void Finish();
};
