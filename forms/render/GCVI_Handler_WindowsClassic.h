#pragma once
// The painter of the Windows look without visual styles: frames, arrows and boxes from the
// system's drawing services (platform/winlook), text and lines through the control's graphic
// context, in the system colours and metrics.
#include <memory>

#include "forms/render/GCVI_Handler.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class XWinNativeDC;
struct XWinRect;
}  // namespace nexa
class VI_ScrollBarInfoBlock;
class VI_TabInfoBlock;
class VI_ThermoRulerInfoBlock;

// Where the parts of a scroll bar stand: both Windows looks draw and hit-test by it.
struct ScrollBarGeometry {
  bool canScroll = false, horizontal = false;
  nexa::sLONG minimum = 0, maximum = 0, page = 0, value = 0, span = 0;
  nexa::sLONG troughStart = 0, troughLength = 0, thumbLength = 0, freeLength = 0;
  nexa::sLONG thumbOffset = 0;  // from the trough's start: the value's place in the span
  nexa::VRect firstArrow, secondArrow, trough;
};

class GCVI_Handler_WindowsClassic : public GCVI_Handler {
 public:
  explicit GCVI_Handler_WindowsClassic(nexa::sLONG look = 3) : GCVI_Handler(look) {}

  void Init() override;
  bool DrawsKind(nexa::sLONG drawKind) const override;
  void GetColors(const VIObj& obj, nexa::VColor& outFore, nexa::VColor& outBack) const override;
  bool GetSystemColor(nexa::sLONG index, nexa::VColor& out) const override;
  bool GetIdealSize(nexa::VGraphicContext* context, VIObj& obj, nexa::GReal& outWidth, nexa::GReal& outHeight,
                    nexa::sLONG maxWidth) override;
  bool NeedsParentBackground(const VIObj& obj) const override;
  void GetPopupTextRect(const VIObj& obj, nexa::VRect& out) const override;
  nexa::sLONG GetBorderStyle(const VIObj& obj) const override;
  nexa::sLONG HitTestPart(const VIObj& obj, nexa::GReal x, nexa::GReal y, nexa::VRect* outRect) const override;

  void DrawBackground(nexa::VGraphicContext* context, VIObj& obj) override;
  void Draw3DFrame(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawBevelButton(nexa::VGraphicContext* context, VIObj& obj) override;
  void GetBevelContentRect(nexa::VRect& out, const VIObj& obj, VI_BevelInfoBlock& block) override;
  void DrawBevelFrame(nexa::VGraphicContext* context, VIObj& obj, const nexa::VRect& frame, nexa::uLONG trackState,
                      bool enabled, nexa::sLONG style, nexa::sLONG popupKind) override;
  void DrawBevelArrow(nexa::VGraphicContext* context, VIObj& obj, const nexa::VRect& arrow, nexa::uLONG trackState,
                      bool enabled, nexa::sLONG style) override;
  bool SetBevelTextColor(nexa::VGraphicContext* context, VIObj& obj, nexa::uLONG trackState, bool enabled,
                         nexa::sLONG style, nexa::sLONG popupKind) override;
  QZ_LOOK_CONTROL_OVERRIDES;
  void DrawButtonGrid(nexa::VGraphicContext* context, VIObj& obj) override;
  QZ_LOOK_CONTAINER_OVERRIDES;
  void DrawRectangle(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawRoundRectangle(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawOval(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawLine(nexa::VGraphicContext* context, VIObj& obj) override;
  void DrawSplitter(nexa::VGraphicContext* context, VIObj& obj) override;

  // The size of a bevel's pop-up arrow by the height of its content: 9, 7, 5 or 3.
  static nexa::sLONG BevelArrowSize(nexa::sLONG height);

  // The scroll bar of a drawing state: its own block, else one made from the state.
  static ScrollBarGeometry GetScrollBarGeometry(const VIObj& obj);
  // The edges of a button grid's columns (or rows) from start to end: the remainder of each
  // division goes to the later ones.
  static std::vector<nexa::sLONG> GridEdges(nexa::sLONG start, nexa::sLONG end, nexa::sLONG count);

 protected:
  // A group box's title measured on one line and cut to what the frame leaves it (12 points
  // less than the box): the text flags, 274 once cut.
  nexa::uLONG MeasureGroupTitle(nexa::VGraphicContext* context, const VIObj& obj, nexa::GReal boxWidth, nexa::GReal& w,
                                nexa::GReal& h);
  // The gauge block of the state's control, else one made from the state (owned by the caller).
  static VI_ThermoRulerInfoBlock* ThermoBlock(VIObj& obj, std::unique_ptr<VI_ThermoRulerInfoBlock>& owned);
  // The classic drawing of the operations the themed painter falls back to.
  void DrawClassicText(nexa::VGraphicContext* context, const VIObj& obj, const nexa::VString& text,
                       const nexa::VRect& rect, nexa::sLONG horizontalAlign, nexa::sLONG verticalAlign,
                       nexa::uLONG flags, bool embossed);
  // A check box or radio button title measured as it wraps within the width (0: unlimited),
  // normalised outward to whole pixels.
  void MeasureTitleBox(nexa::VGraphicContext* context, const VIObj& obj, nexa::sLONG maxWidth, nexa::GReal& outWidth,
                       nexa::GReal& outHeight);
  // Check box and radio title: measured in the title area, centred when it fits.
  nexa::VRect LayoutCheckTitle(nexa::VGraphicContext* context, const VIObj& obj, const nexa::VRect& area);
  // A tab's picture at the text area's left, centred on the strip (greyed when disabled); the
  // text area left beside it.
  nexa::VRect DrawTabPicture(nexa::VGraphicContext* context, const VIObj& obj, nexa::sLONG index,
                             const nexa::VRect& textArea);
  // A tab shown alone with its menu: the arrow at its end, black (grey when disabled); the text
  // area left before it.
  nexa::VRect DrawTabMenuArrow(nexa::VGraphicContext* context, const VIObj& obj, const nexa::VRect& textArea);
  // The broken lines where the scroll arrows cut the last visible tab.
  void DrawTabCut(nexa::VGraphicContext* context, const VI_TabInfoBlock& block);
  // The tab layout shared by both looks: depth of unselected tabs, strip depth, margins.
  void PlaceTabs(nexa::VGraphicContext* context, VIObj& obj, nexa::sLONG side, nexa::sLONG unselectedDepth,
                 nexa::sLONG stripDepth, nexa::sLONG extraLength);

  nexa::VColor fShadow, fFace, fHighlight, fDarkShadow;
};
