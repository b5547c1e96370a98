#pragma once
// Thermometers, rulers and dials: a number between a minimum and a maximum shown as a graphic,
// set by a click or a drag along it and, on a ruler, stepped by the arrow keys. The format gives
// the scale: "minimum;maximum;;step" (the other values are the painters'). A ruler whose seventh
// value is not 0 is a stepper: two arrows that step the value while they are held.
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/render/VI_ThermoRulerInfoBlock.h"

class VFormObject_ThermoRuler : public VFormObject_Control {
 public:
  using VFormObject_Control::VFormObject_Control;

  struct Scale {
    double minimum = 0, maximum = 100, step = 1;
  };
  Scale GetScale() const;
  double GetMinimum() const { return GetScale().minimum; }
  double GetMaximum() const { return GetScale().maximum; }

  nexa::sLONG GetObjectType() const override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void TrackMouse(const VFormPoint& where) override;
  void MouseUp(const VFormMouseEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  bool IsStepper() const;

 protected:
  void FillDrawingState(VIObj& obj) const override;
  void* GetInfoBlock() override;

 private:
  VI_ThermoRulerInfoBlock fBlock;  // rebuilt for each drawing and press
  double fValueAtPress = 0;
  bool Write(double value);
  bool fTracking = false;
};
