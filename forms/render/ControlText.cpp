#include "forms/render/ControlText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/fundus/VString.h"

#include "forms/render/GCVI_Handler.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::uLONG;
using nexa::VColor;
using nexa::VGraphicContext;
using nexa::VPoint;
using nexa::VRect;
using nexa::VString;

TextDeviceRect ToTextDeviceRect(const VRect& rect, bool scaled, GReal scaleX, GReal scaleY) {
  if (!scaled) scaleX = scaleY = 1;
  TextDeviceRect r;
  r.left = sLONG(std::ceil(rect.GetX() * scaleX));
  r.top = sLONG(std::ceil(rect.GetY() * scaleY));
  r.right = r.left + sLONG(std::ceil(rect.GetWidth() * scaleX));
  r.bottom = r.top + sLONG(std::ceil(rect.GetHeight() * scaleY));
  return r;
}

sLONG CentredTextTop(sLONG top, sLONG bottom, sLONG textHeight) { return top + (bottom - top) / 2 - textHeight / 2 - 1; }

void StTextRotate::RotatedRect(sLONG angle, const VRect& rect, VRect& outRect, VPoint& outCentre) {
  const GReal x = rect.GetX(), y = rect.GetY(), w = rect.GetWidth(), h = rect.GetHeight();
  // Turned about the corner the text starts from, the turned rectangle covers the given one: a
  // quarter turn clockwise starts at the top right, one anticlockwise at the bottom left.
  if (angle == 270) {
    outRect = VRect(x, y + h, h, w);
    outCentre = VPoint(x, y + h);
  } else if (angle == 90) {
    outRect = VRect(x + w, y, h, w);
    outCentre = VPoint(x + w, y);
  } else {
    outRect = rect;
    outCentre = VPoint(x + w / 2, y + h / 2);
  }
}

StTextRotate::StTextRotate(VGraphicContext* context, sLONG angle, const VRect& rect)
    : fContext(context), fRect(rect), fAngle(context ? angle : 0) {
  if (fAngle == 0) return;
  fContext->SaveClip();
  fContext->GetTransform(fSavedTransform);
  fContext->ClipRect(rect, false, true);
  VPoint centre;
  RotatedRect(fAngle, rect, fRect, centre);
  GReal sx, sy;
  if (fContext->GetPrinterScale(sx, sy)) centre = VPoint(centre.GetX() * sx, centre.GetY() * sy);
  nexa::VAffineTransform turn;
  turn.RotateAt(GReal(fAngle), centre.GetX(), centre.GetY());
  fContext->ConcatTransform(turn);
}

StTextRotate::~StTextRotate() {
  if (fAngle == 0) return;
  fContext->SetTransform(fSavedTransform);
  fContext->RestoreClip();
}

namespace {

// The lines of a text: CR, LF and CR LF end a line.
std::vector<VString> SplitLines(const VString& text) {
  std::vector<VString> lines;
  const sLONG n = text.GetLength();
  sLONG start = 1;
  for (sLONG i = 1; i <= n; ++i) {
    const auto c = text.GetUniChar(i);
    if (c != 13 && c != 10) continue;
    lines.push_back(text.GetSubString(start, i - start));
    if (c == 13 && i < n && text.GetUniChar(i + 1) == 10) ++i;
    start = i + 1;
  }
  lines.push_back(start <= n ? text.GetSubString(start, n - start + 1) : VString());
  return lines;
}

GReal LineHeight(VGraphicContext* context) {
  VRect box;
  context->GetTextBounds(VString("Ag"), box);
  return std::ceil(box.GetHeight());
}

}  // namespace

void MeasureTextInContext(VGraphicContext* context, const VString& text, GReal& outWidth, GReal& outHeight, uLONG flags) {
  outWidth = outHeight = 0;
  if (!context || text.IsEmpty()) return;
  const std::vector<VString> lines = (flags & kTextComputedCentring) ? std::vector<VString>{text} : SplitLines(text);
  GReal widest = 0;
  for (const VString& line : lines) widest = std::max(widest, std::ceil(context->GetTextWidth(line)));
  outWidth = widest;
  outHeight = LineHeight(context) * GReal(lines.size());
  GReal sx, sy;
  if (context->GetPrinterScale(sx, sy) && sx > 0 && sy > 0) {
    outWidth /= sx;
    outHeight /= sy;
  }
}

void DrawControlText(VGraphicContext* context, const VString& text, const VRect& given, sLONG horizontalAlign,
                     sLONG verticalAlign, uLONG flags, sLONG angle, const VColor* color, bool wordBreak) {
  if (!context || text.IsEmpty() || given.IsEmpty()) return;
  StTextRotate rotation(context, angle, given);
  GReal sx = 1, sy = 1;
  const bool scaled = context->GetPrinterScale(sx, sy);
  const TextDeviceRect d = ToTextDeviceRect(rotation.GetRect(), scaled, sx, sy);
  // The box is laid out in the context's units: device units back through the scale.
  const GReal ux = scaled && sx > 0 ? sx : 1, uy = scaled && sy > 0 ? sy : 1;
  GReal top = d.top / uy, bottom = d.bottom / uy;
  const bool oneLine = (flags & (kTextComputedCentring | kTextSingleLine)) != 0;
  // Lines break between words, as GDI's boxes break them: a longer word runs past the edge.
  uLONG mode = oneLine || !wordBreak ? nexa::TLM_DONT_WRAP : nexa::TLM_WORDS_ONLY;
  if (flags & (kTextEndEllipsis | kTextWordEllipsis)) mode |= nexa::TLM_TRUNCATE_END;
  if (flags & kTextPathEllipsis) mode |= nexa::TLM_TRUNCATE_MIDDLE;
  nexa::AlignStyle vAlign = verticalAlign == 2 ? nexa::AL_BOTTOM : nexa::AL_TOP;
  if (verticalAlign == 1) {
    if (flags & kTextComputedCentring) {
      const sLONG h = sLONG(LineHeight(context) * uy);
      const sLONG t = CentredTextTop(d.top, d.bottom, h);
      top = t / uy;
      bottom = (t + h) / uy;
    } else {
      vAlign = nexa::AL_CENTER;
    }
  }
  const nexa::AlignStyle hAlign = horizontalAlign == 1 ? nexa::AL_CENTER : horizontalAlign == 2 ? nexa::AL_RIGHT : nexa::AL_LEFT;
  VColor saved;
  context->GetTextColor(saved);
  if (color) context->SetTextColor(*color);
  // The box may stand above the rectangle by the centring pixel: the text is not clipped there.
  const VRect box(d.left / ux, top, (d.right - d.left) / ux, std::max<GReal>(bottom - top, 1));
  context->DrawTextBox(text, hAlign, vAlign, box, mode);
  if (color) context->SetTextColor(saved);
}

void DrawTextInContext(VGraphicContext* context, const VString& text, const VRect& rect, sLONG horizontalAlign,
                       sLONG verticalAlign, uLONG flags, sLONG angle, const VColor* color) {
  DrawControlText(context, text, rect, horizontalAlign, verticalAlign, flags, angle, color, false);
}
