#pragma once
// The painter interface and the base painter: colours, the drawing sequence with its dispatch by
// draw kind, control text, hit testing, and the look of the controls that is the same
// everywhere (flat grey buttons, white boxes, black frames). The printer painter and the
// screen looks replace its drawing operations.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/pictor/PictorTypes.h"

namespace nexa {
class VColor;
class VRect;
class VRegion;
class VString;
class VGraphicContext;
}  // namespace nexa
class VIObj;
class VQzColor;
class VI_BevelInfoBlock;
class VI_ThermoRulerInfoBlock;

// Text flags of DrawText and MeasureText.
enum : nexa::uLONG {
  kTextSingleLine = 0x1,
  kTextEndEllipsis = 0x2,
  kTextWordEllipsis = 0x4,
  kTextPathEllipsis = 0x8,
  kTextComputedCentring = 0x10,  // one line, no word break, centred by measure
  kTextCurrentColor = 0x100,
  kTextWidenItalic = 0x400,
};

namespace nexa {
class VFont;
}

// The buttons, bars and steppers a look draws its own way, declared at once in its class.
#define QZ_LOOK_CONTROL_OVERRIDES                                            \
  void DrawPushButton(nexa::VGraphicContext* context, VIObj& obj) override;  \
  void DrawCheckRadio(nexa::VGraphicContext* context, VIObj& obj) override;  \
  void DrawScrollBar(nexa::VGraphicContext* context, VIObj& obj) override;   \
  void DrawStepper(nexa::VGraphicContext* context, VIObj& obj) override;     \
  void DrawThermometer(nexa::VGraphicContext* context, VIObj& obj) override; \
  void DrawRuler(nexa::VGraphicContext* context, VIObj& obj) override

// The tabs, menus and boxes a look draws its own way, declared at once in its class.
#define QZ_LOOK_CONTAINER_OVERRIDES                                         \
  void LayoutTabs(nexa::VGraphicContext* context, VIObj& obj) override;     \
  void DrawTabControl(nexa::VGraphicContext* context, VIObj& obj) override; \
  void DrawComboBox(nexa::VGraphicContext* context, VIObj& obj) override;   \
  void DrawPopup(nexa::VGraphicContext* context, VIObj& obj) override;      \
  void DrawGroupBox(nexa::VGraphicContext* context, VIObj& obj) override;   \
  void DrawFrame(nexa::VGraphicContext* context, VIObj& obj) override

class GCVI_Handler : public nexa::VObject {
 public:
  explicit GCVI_Handler(nexa::sLONG look = 3) : fLook(look) {}

  // The painter of the screen: the one the painter manager installed, else a base painter.
  static GCVI_Handler* GetScreenPainter();
  static void SetScreenPainter(GCVI_Handler* painter);
  static GCVI_Handler* GetBasePainter();
  nexa::sLONG GetLook() const { return fLook; }

  virtual void Init() {}
  // Once the internal dialog database is open: the pictures a look loads from its resources.
  virtual void LoadResources() {}
  virtual void Deinit() {}
  // The Windows looks answer whether visual styles are on now; the others never are.
  virtual bool IsThemed() const { return false; }
  // Whether the painter has a look of its own for the draw kind; form objects compose the kinds
  // it has none for out of simpler ones (the Windows looks draw every kind).
  virtual bool DrawsKind(nexa::sLONG) const { return false; }
  // The natural size of a control; false for the kinds without a rule.
  virtual bool GetIdealSize(nexa::VGraphicContext*, VIObj&, nexa::GReal&, nexa::GReal&, nexa::sLONG) { return false; }
  // The border style to draw, -1 for none.
  virtual nexa::sLONG GetBorderStyle(const VIObj& obj) const;
  // The text area of a pop-up or combo box.
  virtual void GetPopupTextRect(const VIObj& obj, nexa::VRect& out) const;
  // The kinds whose drawing shows the parent's background through.
  virtual bool NeedsParentBackground(const VIObj&) const { return false; }

  // Colours, then the drawing of the draw kind; the context's state is restored afterwards.
  void DrawControl(nexa::VGraphicContext* context, VIObj& obj);
  void DrawControlContent(nexa::VGraphicContext* context, VIObj& obj);
  // Foreground and background of the state: automatic colours by draw kind, palette colours
  // resolved.
  virtual void GetColors(const VIObj& obj, nexa::VColor& outFore, nexa::VColor& outBack) const;
  // A standard colour by its (negative) palette number; false when this painter has none.
  virtual bool GetSystemColor(nexa::sLONG index, nexa::VColor& out) const;
  // Direct colours as they are; palette colours through GetSystemColor, the three selection
  // blends, black for the rest.
  void ResolveColor(const VQzColor& color, nexa::VColor& out) const;
  // With the screen painter.
  static nexa::VColor ResolveColor(const VQzColor& color);
  // The highlight and the face colour mixed: weight / 255 of the highlight.
  static void BlendSelectionColor(nexa::VColor& out, nexa::sLONG weight);
  // The dash and gap lengths of a line style; false (empty) for a style without one.
  static bool BuildDashPattern(nexa::sLONG style, std::vector<double>& out);
  // Push buttons, radio buttons, check boxes and boolean fields (and in the themed look rulers
  // and steppers): the kinds whose state caches the answer.
  virtual bool IsCheckOrRadio(const VIObj& obj) const;

  virtual void DrawBackground(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawLine(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawRectangle(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawOval(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawRoundRectangle(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawPushButton(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawCheckRadio(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawFrame(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawButtonGrid(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawSplitter(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawStepper(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawScrollBar(nexa::VGraphicContext*, VIObj&) {}
  // The flat look's gauges: a white box, filled to the value or marked at it.
  virtual void DrawThermometer(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawRuler(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawGroupBox(nexa::VGraphicContext*, VIObj&) {}
  virtual void DrawPopup(nexa::VGraphicContext*, VIObj&) {}
  virtual void DrawComboBox(nexa::VGraphicContext*, VIObj&) {}
  // Lays the tabs out into the state's tab block, then draws them.
  virtual void DrawTabControl(nexa::VGraphicContext* context, VIObj& obj);
  virtual void LayoutTabs(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawHighlightButton(nexa::VGraphicContext* context, VIObj& obj);
  // A boolean field: its two labels as two radio buttons side by side (the true one first), or
  // its one label as a check box.
  virtual void DrawBooleanField(nexa::VGraphicContext* context, VIObj& obj);
  // The dotted ring 3 pixels outside the bounds, when the state asks for a focus ring.
  virtual void DrawFocusRing(nexa::VGraphicContext* context, VIObj& obj);
  // Half the height: where a control's text stands.
  virtual nexa::sLONG GetBaselineOffset(const VIObj& obj) const;
  // False when a bevel's title must be drawn greyed by the look.
  virtual bool CanDrawText(const VIObj&) const { return true; }
  // A stepper's ideal size, the same in every look that gives one: 17 by 23; true.
  static bool GetStepperIdealSize(nexa::GReal& outWidth, nexa::GReal& outHeight);
  // The two radio buttons side by side, 25 more than their widths (capped at the maximum when
  // above 0); the check box of a single label.
  bool GetBooleanFieldIdealSize(nexa::VGraphicContext* context, VIObj& obj, nexa::GReal& outWidth,
                                nexa::GReal& outHeight, nexa::sLONG maxWidth);
  virtual void DrawRadioPicture(nexa::VGraphicContext* context, VIObj& obj);
  // The upper half of an ellipse standing on the bounds' bottom edge, filled from the value's
  // angle round to the maximum's: the same in every look.
  virtual void DrawDial(nexa::VGraphicContext* context, VIObj& obj);
  // Bevel buttons: this look draws a grey face with the picture and title arranged on it; the
  // Windows looks run the frame, content, arrow and title colour operations below.
  virtual void DrawBevelButton(nexa::VGraphicContext* context, VIObj& obj);
  // The room left for title and icon; fills the block's object and arrow rectangles.
  virtual void GetBevelContentRect(nexa::VRect& out, const VIObj& obj, VI_BevelInfoBlock& block);
  // Style 7 only: a face coloured by state, a frame and, with a pop-up, its arrow part.
  virtual void DrawBevelFrame(nexa::VGraphicContext* context, VIObj& obj, const nexa::VRect& frame,
                              nexa::uLONG trackState, bool enabled, nexa::sLONG style, nexa::sLONG popupKind);
  virtual void DrawBevelArrow(nexa::VGraphicContext*, VIObj&, const nexa::VRect&, nexa::uLONG, bool, nexa::sLONG) {}
  // True when the look set the title colour of the style itself.
  virtual bool SetBevelTextColor(nexa::VGraphicContext*, VIObj&, nexa::uLONG, bool, nexa::sLONG, nexa::sLONG) {
    return false;
  }
  // A raised or sunken edge round the bounds; nothing in this look.
  virtual void Draw3DFrame(nexa::VGraphicContext*, VIObj&) {}
  // The rectangle a control covers once drawn (labels and graduations included): the bounds here.
  virtual void GetContentRect(nexa::VGraphicContext* context, VIObj& obj, nexa::VRect& out);
  // The area of a control's title; false (and the bounds) for the looks and kinds without one.
  virtual bool GetLabelRect(nexa::VGraphicContext* context, const VIObj& obj, nexa::VRect& out);
  // Moves an indeterminate thermometer on: 1 for the chasing arrows, else 5; the next step in ms.
  virtual void StepIndeterminate(VI_ThermoRulerInfoBlock& block, nexa::sLONG& outDelay);
  // One frame of the chasing arrows of a busy thermometer, centred in the rectangle: eight marks
  // round a ring, the darkest moved on by one each frame; size 16 or 32 (the marks' weight).
  virtual void DrawAnimationFrame(nexa::VGraphicContext* context, const nexa::VRect& rect, nexa::sLONG size,
                                  nexa::sLONG frame);
  static constexpr nexa::sLONG kChasingArrowFrames = 8;
  // The standard control font (retained; the caller releases it), at scale times its size when
  // the scale is not 0.
  virtual nexa::VFont* GetControlFont(nexa::sLONG drawKind, nexa::sLONG controlKind, nexa::GReal scale,
                                      const nexa::VRect& bounds);
  // The control font of the state's kinds and bounds.
  nexa::VFont* GetControlFontScaled(const VIObj& obj, nexa::GReal scale);
  // A click in a tab control: scrolls by the arrows or picks the tab under the point; the tab
  // chosen (from 0) is left in hitFlag, -1 for none.
  virtual void TrackTabClick(nexa::VGraphicContext* context, VIObj& obj, nexa::GReal x, nexa::GReal y);

  // The grey overlay of a disabled bevel and the title colour of palette -15 (unless the look
  // sets its own).
  void SetBevelTextColors(nexa::VGraphicContext* context, VIObj& obj, nexa::uLONG trackState, bool enabled,
                          nexa::sLONG style, nexa::sLONG popupKind);
  // The bevel sequence of the Windows looks: frame, background, icon, title, arrow, overlay.
  void DrawBevelParts(nexa::VGraphicContext* context, VIObj& obj, VI_BevelInfoBlock& block);
  // Ticks and labels of a thermometer or ruler along the block's gauge rectangle; tickOffset
  // moves the ticks off the strip's edge (-1: none).
  void DrawGraduations(nexa::VGraphicContext* context, const VIObj& obj, const VI_ThermoRulerInfoBlock& block,
                       nexa::sLONG tickOffset, bool noLabels, bool centreLabels);
  // The bounds grown by the labels and graduations of a gauge, at least minThickness across.
  void GetRulerLabelRect(nexa::VGraphicContext* context, VIObj& obj, nexa::VRect& out, nexa::GReal minThickness);
  // A line between two corners: 0x1 rising, 0x2 and 0x4 swap the x and y ends.
  static void DrawLineInRect(nexa::VGraphicContext* context, const nexa::VRect& rect, nexa::uLONG flags);
  // A line of border style 1 (plain) or 2 (dotted) across the bounds, as wide as the object's
  // line (at least 1); the pattern and width stay set for the caller to restore.
  static void DrawPlainOrDottedLine(nexa::VGraphicContext* context, const VIObj& obj);
  // A small filled triangle at the centre: 0 up, 1 down, 2 right, 3 left.
  static void DrawSmallArrow(nexa::VGraphicContext* context, const nexa::VRect& rect, nexa::sLONG direction);
  // The oval of the bounds framed in two colours: the half above the diagonal from the top left
  // to the bottom right in the first, the half below in the second (raised and sunken ovals).
  static void FrameOvalHalves(nexa::VGraphicContext* context, const VIObj& obj, const nexa::VColor& upper,
                              const nexa::VColor& lower);
  // The double oval: 2 pixels of the first colour at the bounds and 1 inside them, 1 pixel of the
  // second colour 3 inside.
  static void FrameDoubleOval(nexa::VGraphicContext* context, const nexa::VRect& bounds, const nexa::VColor& outer,
                              const nexa::VColor& inner);
  // The context's dashes for a line style of BuildDashPattern.
  static void SetDashPattern(nexa::VGraphicContext* context, nexa::sLONG style);
  // A splitter drawn as a line along its longer side.
  static void FlattenSplitterBounds(VIObj& obj);
  // The average of the text and fill colours (the text's alpha): the look of a thin line.
  static void AverageLineColor(nexa::VColor& out, const nexa::VColor& text, const nexa::VColor& fill);

  // The part of the control under a point: 0 none, 1 the control, 3 and 4 the halves of a
  // stepper; outRect (may be null) the part's rectangle.
  virtual nexa::sLONG HitTestPart(const VIObj& obj, nexa::GReal x, nexa::GReal y, nexa::VRect* outRect) const;

  // Text in the rectangle, in the context's font; the flags above, alignments 1 centre, 2 right
  // or bottom; the angle 0, 90 or 270; colour null: the context's text colour.
  virtual void DrawText(nexa::VGraphicContext* context, const VIObj& obj, const nexa::VString& text,
                        const nexa::VRect& rect, nexa::sLONG horizontalAlign, nexa::sLONG verticalAlign,
                        nexa::uLONG flags, nexa::sLONG angle, const nexa::VColor* color);
  virtual void MeasureText(nexa::VGraphicContext* context, const VIObj& obj, const nexa::VString& text,
                           nexa::GReal& outWidth, nexa::GReal& outHeight, nexa::uLONG flags);
  // Text centred vertically in the rectangle, in the context's text colour; without wrap, on one
  // line cut at the rectangle's edge.
  void DrawText(nexa::VGraphicContext* context, const VIObj& obj, const nexa::VString& text, const nexa::VRect& rect,
                nexa::sLONG horizontalAlign, bool wrap = true);
  // The state's font on the context, when it has one.
  void ApplyFont(nexa::VGraphicContext* context, const VIObj& obj) const;
  // The state's named font in the face, or without a name the standard control font at the
  // state's size (one reference, or null).
  static nexa::VFont* RetainObjectFont(const VIObj& obj, nexa::uLONG face);

  // Button grid cells, numbered from 1 row by row; the division recomputed for what is left.
  static bool GetGridCellRect(const nexa::VRect& rect, nexa::sLONG cell, nexa::sLONG columns, nexa::sLONG rows,
                              nexa::VRect& out);
  static nexa::sLONG GetGridCellAt(const nexa::VRect& rect, nexa::sLONG columns, nexa::sLONG rows,
                                   nexa::sLONG initialCell, nexa::GReal x, nexa::GReal y);
  // A downward triangle of horizontal lines, n long and two shorter each line below.
  // With grip: the diagonal hatch of a size grip instead.
  static void DrawArrowTriangle(nexa::VGraphicContext* context, const nexa::VRect& rect, nexa::sLONG n,
                                bool grip = false);
  // A cell's 1-pixel 3D edge: light at the left and top, dark at the right and bottom (swapped
  // when pressed).
  static void DrawGridCellBevel(nexa::VGraphicContext* context, const nexa::VRect& rect, nexa::sLONG cell,
                                nexa::sLONG columns, nexa::sLONG rows, bool pressed);
  // A pop-up or combo box whose format is "!" exists only in design mode, where it shows as a
  // dark veil in a dotted frame; true (drawn or not) for such a control, which draws no more.
  static bool IsBangPopup(nexa::VGraphicContext* context, const VIObj& obj);
  // The design view's sample scroll bar in the rectangle.
  void DrawScrollBarPreview(nexa::VGraphicContext* context, const nexa::VRect& rect);
  // A standard colour from the painter (the screen's when null); out unchanged when it has none.
  static void GetSystemColorFor(nexa::VColor& out, nexa::sLONG index, const GCVI_Handler* painter);
  // HitTestPart for a legacy point (vertical in the low 16 bits, horizontal in the high ones),
  // the part's rectangle (may be null) as top, left, bottom, right.
  nexa::sLONG HitTestPartLegacy(const VIObj& obj, nexa::uLONG packedPoint, nexa::sWORD* outRect) const;
  // Makes the current tab of a scrolling strip visible.
  void ScrollTabIntoView(nexa::VGraphicContext* context, VIObj& obj);
  // The clip of a tab strip: the strip and the current tab, or with scroll arrows a strip whose
  // edge under the arrows is torn; within the context's clip.
  nexa::VRegion* NewTabClipRegion(nexa::VGraphicContext* context, const VIObj& obj) const;
  // The flat look's bevel pop-up part, at the right end.
  static constexpr nexa::GReal kBevelPopupPartWidth = 16;

 protected:
  // The height of a line of the context's font in whole pixels, with its leading or without.
  static nexa::sLONG FontHeight(nexa::VGraphicContext* context, bool withLeading);

 private:
  double DrawGaugeBox(nexa::VGraphicContext* context, VIObj& obj);

  nexa::sLONG fLook;
};
