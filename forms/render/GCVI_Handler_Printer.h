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
  void GetPopupTextRect(const VIObj& obj, nexa::VRect& out) const override;
  // The frames of the styles paper shows (dotted, raised, sunken, double); any other style sets
  // drawStatus 1 and draws nothing.
  void DrawRectangle(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawRoundRectangle(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawOval(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawLine(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawSplitter(nexa::VGraphicContext* context, VIObj& obj) override;
  void Draw3DFrame(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawBevelFrame(nexa::VGraphicContext* context, VIObj& obj, const nexa::VRect& frame, nexa::uLONG trackState,
                      bool enabled, nexa::sLONG style, nexa::sLONG popupKind) override;
  void DrawGroupBox(nexa::VGraphicContext* context, VIObj& obj) override;
  // Pop-ups and combo boxes print alike: a white box, the arrow box at its right, the title.
  void DrawPopup(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawComboBox(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawThermometer(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawRuler(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawButtonGrid(nexa::VGraphicContext* context, VIObj& obj) override;
  // Printed tabs are always on top.
  void LayoutTabs(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawTabControl(nexa::VGraphicContext* context, VIObj& obj) override;
  // A black-framed box with a small filled arrow: 0 up, 1 down, 2 right, 3 left.
  virtual void DrawArrowButton(nexa::VGraphicContext* context, const nexa::VRect& rect, nexa::sLONG direction,
                               bool flag);

  const nexa::VColor& GetShadowGrey() const { return fShadowGrey; }
  const nexa::VColor& GetFaceGrey() const { return fFaceGrey; }

 private:
  void DrawGauge(nexa::VGraphicContext* context, VIObj& obj, bool thermometer);
  void DrawPopupBox(nexa::VGraphicContext* context, VIObj& obj);

  nexa::VColor fShadowGrey, fFaceGrey, fHighlight;
};
