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
class VString;
class VGraphicContext;
}  // namespace nexa
class VIObj;
class VQzColor;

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

class GCVI_Handler : public nexa::VObject {
 public:
  explicit GCVI_Handler(nexa::sLONG look = 3) : fLook(look) {}

  // The painter of the screen: the one the painter manager installed, else a base painter.
  static GCVI_Handler* GetScreenPainter();
  static void SetScreenPainter(GCVI_Handler* painter);
  static GCVI_Handler* GetBasePainter();
  nexa::sLONG GetLook() const { return fLook; }

  virtual void Init() {}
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
  static bool IsCheckOrRadio(const VIObj& obj);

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
  virtual void DrawThermometer(nexa::VGraphicContext*, VIObj&) {}
  virtual void DrawRuler(nexa::VGraphicContext*, VIObj&) {}
  virtual void DrawGroupBox(nexa::VGraphicContext*, VIObj&) {}
  virtual void DrawPopup(nexa::VGraphicContext*, VIObj&) {}
  virtual void DrawComboBox(nexa::VGraphicContext*, VIObj&) {}
  // Lays the tabs out into the state's tab block, then draws them.
  virtual void DrawTabControl(nexa::VGraphicContext*, VIObj&) {}
  virtual void LayoutTabs(nexa::VGraphicContext*, VIObj&) {}
  virtual void DrawHighlightButton(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawRadioPicture(nexa::VGraphicContext* context, VIObj& obj);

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
  // Text centred vertically in the rectangle, in the context's text colour.
  void DrawText(nexa::VGraphicContext* context, const VIObj& obj, const nexa::VString& text, const nexa::VRect& rect,
                nexa::sLONG horizontalAlign);
  // The state's font on the context, when it has one.
  void ApplyFont(nexa::VGraphicContext* context, const VIObj& obj) const;

  // Button grid cells, numbered from 1 row by row; the division recomputed for what is left.
  static bool GetGridCellRect(const nexa::VRect& rect, nexa::sLONG cell, nexa::sLONG columns, nexa::sLONG rows,
                              nexa::VRect& out);
  static nexa::sLONG GetGridCellAt(const nexa::VRect& rect, nexa::sLONG columns, nexa::sLONG rows,
                                   nexa::sLONG initialCell, nexa::GReal x, nexa::GReal y);
  // A downward triangle of horizontal lines, n long and two shorter each line below.
  static void DrawArrowTriangle(nexa::VGraphicContext* context, const nexa::VRect& rect, nexa::sLONG n);

 private:
  nexa::sLONG fLook;
};
