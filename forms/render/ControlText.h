#pragma once
// Control text: drawing and measuring a label in a rectangle with the painters' text flags
// (GCVI_Handler.h), on the context's font at 72 dpi, scaled to the printer's units when the
// context prints at a scale, and rotated by a quarter turn for vertical labels.
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VColor;
class VGraphicContext;
class VString;
}  // namespace nexa

// A text rectangle in whole device units: each edge rounded up, the printer's factors applied
// first when the context prints at a scale.
struct TextDeviceRect {
  nexa::sLONG left = 0, top = 0, right = 0, bottom = 0;
};
TextDeviceRect ToTextDeviceRect(const nexa::VRect& rect, bool scaled, nexa::GReal scaleX, nexa::GReal scaleY);
// The top of a one-line text of height textHeight centred by measure between top and bottom:
// one pixel above the exact middle, as the legacy control text lies.
nexa::sLONG CentredTextTop(nexa::sLONG top, nexa::sLONG bottom, nexa::sLONG textHeight);

// Rotates the drawing of one text about its rectangle for the life of the object: 90 degrees
// puts the rectangle's width along the vertical from its right edge, 270 from its bottom.
class StTextRotate {
 public:
  StTextRotate(nexa::VGraphicContext* context, nexa::sLONG angle, const nexa::VRect& rect);
  ~StTextRotate();
  StTextRotate(const StTextRotate&) = delete;
  StTextRotate& operator=(const StTextRotate&) = delete;
  // The rectangle to draw into, in the rotated coordinates.
  const nexa::VRect& GetRect() const { return fRect; }
  // What the rotation makes of a rectangle, and the centre it turns about.
  static void RotatedRect(nexa::sLONG angle, const nexa::VRect& rect, nexa::VRect& outRect, nexa::VPoint& outCentre);

 private:
  nexa::VGraphicContext* fContext;
  nexa::VAffineTransform fSavedTransform;
  nexa::VRect fRect;
  nexa::sLONG fAngle;
};

// With word breaks unless the flags ask for one line (painter text), or without (bare contexts).
void DrawControlText(nexa::VGraphicContext* context, const nexa::VString& text, const nexa::VRect& rect,
                     nexa::sLONG horizontalAlign, nexa::sLONG verticalAlign, nexa::uLONG flags, nexa::sLONG angle,
                     const nexa::VColor* color, bool wordBreak);
void DrawTextInContext(nexa::VGraphicContext* context, const nexa::VString& text, const nexa::VRect& rect,
                       nexa::sLONG horizontalAlign, nexa::sLONG verticalAlign, nexa::uLONG flags, nexa::sLONG angle,
                       const nexa::VColor* color);
// The extent of the text (its widest line, all its lines) in the context's units; 0 by 0 for
// an empty text.
void MeasureTextInContext(nexa::VGraphicContext* context, const nexa::VString& text, nexa::GReal& outWidth,
                          nexa::GReal& outHeight, nexa::uLONG flags);
