#pragma once
// The painter of print output: black, white and three fixed greys, no hover or pressed looks
// that depend on the screen, standard colours replaced by fixed greys.
#include "forms/render/GCVI_Handler.h"
#include "platform/pictor/VColor.h"

class GCVI_Handler_Printer : public GCVI_Handler {
 public:
  explicit GCVI_Handler_Printer(nexa::sLONG look = 7) : GCVI_Handler(look) {}

  void Init() override;
  void GetColors(const VIObj& obj, nexa::VColor& outFore, nexa::VColor& outBack) const override;
  bool GetSystemColor(nexa::sLONG index, nexa::VColor& out) const override;
  // The system style (6) prints plain for fields and objects without a kind, not at all for the
  // others; -1 for none.
  nexa::sLONG GetBorderStyle(const VIObj& obj) const override;
  // The natural size of push buttons, check boxes, radio buttons and steppers; false for the
  // kinds without a rule.
  bool GetIdealSize(nexa::VGraphicContext* context, VIObj& obj, nexa::GReal& outWidth, nexa::GReal& outHeight,
                    nexa::sLONG maxWidth) override;

  void DrawBackground(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawPushButton(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawCheckRadio(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawStepper(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawFrame(nexa::VGraphicContext* context, VIObj& obj) override;

 private:
  nexa::VColor fShadowGrey, fFaceGrey, fHighlight;
};
