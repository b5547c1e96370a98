#pragma once
// The painter of the Windows look with visual styles: the theme classes of platform/winlook
// draw the parts of each control in its state. Every operation first asks whether the
// application is themed right now and otherwise draws the classic look, so that switching
// visual styles off while forms are shown takes effect on the next drawing.
#include "forms/render/GCVI_Handler_WindowsClassic.h"
#include "platform/winlook/XWinUxTheme.h"

class GCVI_Handler_WindowsTheme : public GCVI_Handler_WindowsClassic {
 public:
  GCVI_Handler_WindowsTheme();

  bool IsThemed() const override;
  bool GetIdealSize(nexa::VGraphicContext* context, VIObj& obj, nexa::GReal& outWidth, nexa::GReal& outHeight,
                    nexa::sLONG maxWidth) override;
  bool NeedsParentBackground(const VIObj& obj) const override;
  bool IsCheckOrRadio(const VIObj& obj) const override;
  void GetPopupTextRect(const VIObj& obj, nexa::VRect& out) const override;
  nexa::sLONG GetBorderStyle(const VIObj& obj) const override;
  nexa::sLONG HitTestPart(const VIObj& obj, nexa::GReal x, nexa::GReal y, nexa::VRect* outRect) const override;

  QZ_LOOK_CONTROL_OVERRIDES;
  QZ_LOOK_CONTAINER_OVERRIDES;
  void GetBevelContentRect(nexa::VRect& out, const VIObj& obj, VI_BevelInfoBlock& block) override;
  void DrawBevelFrame(nexa::VGraphicContext* context, VIObj& obj, const nexa::VRect& frame, nexa::uLONG trackState,
                      bool enabled, nexa::sLONG style, nexa::sLONG popupKind) override;
  bool SetBevelTextColor(nexa::VGraphicContext* context, VIObj& obj, nexa::uLONG trackState, bool enabled,
                         nexa::sLONG style, nexa::sLONG popupKind) override;
  bool GetLabelRect(nexa::VGraphicContext* context, const VIObj& obj, nexa::VRect& out) override;
  void GetContentRect(nexa::VGraphicContext* context, VIObj& obj, nexa::VRect& out) override;
  void StepIndeterminate(VI_ThermoRulerInfoBlock& block, nexa::sLONG& outDelay) override;

  // The theme state of a check box (part 3) or radio button (part 2) for the drawing state.
  static nexa::sLONG GetCheckRadioState(const VIObj& obj);
  // The tab items' content margins: the theme's, or 4, 4, 3, 1 when it reports none.
  nexa::XWinMargins GetTabMargins() const;
  // A part's size with the corrections of the system versions whose themes report it wrong.
  bool GetPartSize(nexa::sLONG part, nexa::sLONG state, const nexa::XWinRect* rect, nexa::sLONG sizeKind,
                   nexa::sLONG& outWidth, nexa::sLONG& outHeight) const;
  // The same for a class opened for the question alone.
  bool GetClassPartSize(nexa::sLONG nameID, nexa::sLONG part, nexa::sLONG state, nexa::sLONG sizeKind,
                        nexa::sLONG& outWidth, nexa::sLONG& outHeight) const;
  // The colour of a property of a part: the class's, else the push button's text colour, else
  // the system's button text colour.
  nexa::VColor GetThemeColor(nexa::sLONG nameID, nexa::sLONG part, nexa::sLONG state, nexa::sLONG property) const;

 private:
  // The content margins of a part, measured on a 256-pixel square.
  void GetThemeMargins(nexa::sLONG nameID, nexa::sLONG part, nexa::sLONG state, nexa::sLONG& left, nexa::sLONG& top,
                       nexa::sLONG& right, nexa::sLONG& bottom) const;

  // The toolbar state of a bevel (styles 3, 12, 1969, 1974 and the help button).
  static nexa::sLONG ToolbarState(const VIObj& obj, nexa::uLONG trackState, bool enabled, nexa::sLONG style,
                                  nexa::sLONG popupKind);
  // The moving overlay of a busy horizontal bar (Windows 7); false when its class does not open.
  bool DrawProgressOverlay(nexa::VGraphicContext* context, VIObj& obj, VI_ThermoRulerInfoBlock& block,
                           const nexa::XWinRect& content);
  // The help button's question mark, drawn as the system's icon would be, centred in the area.
  static void DrawHelpIcon(nexa::VGraphicContext* context, const nexa::XWinRect& area);

  mutable nexa::XWinUxTheme fTheme;
};
