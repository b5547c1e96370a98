#include "forms/objects/controls/VFormObject_ThermoRuler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "forms/saisierec.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_Tracker.h"
#include "language/values/ValueCell.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

VFormObject_ThermoRuler::Scale VFormObject_ThermoRuler::GetScale() const {
  VString format;
  GetFormat(format, 0);
  const std::string text = format.ToUTF8();
  Scale scale;
  double* fields[] = {&scale.minimum, &scale.maximum, nullptr, &scale.step};
  size_t at = 0;
  for (double* field : fields) {
    if (at > text.size()) break;
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(at, end - at);
    if (field && !part.empty()) *field = std::strtod(part.c_str(), nullptr);
    at = end + 1;
  }
  if (scale.maximum < scale.minimum) std::swap(scale.minimum, scale.maximum);
  if (!(scale.step > 0)) scale.step = 1;
  return scale;
}

bool VFormObject_ThermoRuler::IsStepper() const {
  if (GetControlKind() != 13) return false;
  VString format;
  GetFormat(format, 0);
  VI_ThermoRulerInfoBlock block;
  block.ParseParameters(format);
  return block.mode != 0;
}

void VFormObject_ThermoRuler::FillDrawingState(VIObj& obj) const {
  VFormObject_Control::FillDrawingState(obj);
  if (IsStepper()) obj.drawKind = kDrawStepper;
}

void* VFormObject_ThermoRuler::GetInfoBlock() {
  fBlock = VI_ThermoRulerInfoBlock(this, GetControlKind());
  // A format without a scale reads 0 to 100, and values follow the mouse in whole steps.
  const Scale scale = GetScale();
  if (fBlock.minimum == 0 && fBlock.maximum == 0) {
    fBlock.minimum = scale.minimum;
    fBlock.maximum = scale.maximum;
  }
  if (!(fBlock.step > 0) && fBlock.kind != 24) fBlock.step = scale.step;
  return &fBlock;
}

sLONG VFormObject_ThermoRuler::GetObjectType() const {
  switch (GetControlKind()) {
    case 12: return 27;
    case 13: return 29;
    case 14: return 28;
    default: return 0;
  }
}

bool VFormObject_ThermoRuler::Write(double value) {
  const Scale scale = GetScale();
  value = std::clamp(value, scale.minimum, scale.maximum);
  if (value == GetValueAsReal()) return false;
  const uint8_t type = GetValueType();
  if (type == VT_LONGINT || type == VT_TIME || type == VT_INTEGER)
    SetLongValue(sLONG(std::lround(value)));
  else
    SetRealValue(value);
  Invalidate(false, false);
  return true;
}

void VFormObject_ThermoRuler::Draw(nexa::VGraphicContext* context, sLONG) {
  if (!context || IsHidden()) return;
  VIObj obj;
  FillDrawingState(obj);
  obj.Draw(context);
  DrawFocus(context);
}

void VFormObject_ThermoRuler::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, 0)) return;
  saisierec* controller = GetInputController();
  if (!controller || IsReadOnly() || !CanEnterValue()) return;
  // The painter's tracker moves the value with the mouse (a stepper steps at once and repeats
  // while its arrow is held); the release makes it a click when the value moved.
  fValueAtPress = GetValueAsReal();
  fTracking = true;
  if (!StartTracker(event)) fTracking = false;
}

void VFormObject_ThermoRuler::TrackMouse(const VFormPoint& where) { VFormObject_Control::TrackMouse(where); }

void VFormObject_ThermoRuler::MouseUp(const VFormMouseEvent& event) {
  if (!fTracking) return;
  fTracking = false;
  if (GetTracker()) EndTracker(event);
  StopTracking();
  Invalidate(false, false);
  if (GetValueAsReal() != fValueAtPress) RaiseClick(event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick);
}

bool VFormObject_ThermoRuler::KeyDown(const VFormKeyEvent& event) {
  const bool up = event.keyCode == 38 || event.keyCode == 39, down = event.keyCode == 37 || event.keyCode == 40;
  if (GetControlKind() != 13 || (!up && !down)) return VFormObject_Control::KeyDown(event);
  const Scale scale = GetScale();
  const double value = std::clamp(GetValueAsReal(), scale.minimum, scale.maximum);
  // At the end it moves to, the key changes nothing and raises nothing.
  if (Write(value + (up ? scale.step : -scale.step))) RaiseClick(kFormEventDataChange);
  return true;
}
