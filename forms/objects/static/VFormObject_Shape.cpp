#include "forms/objects/static/VFormObject_Shape.h"

#include <algorithm>
#include <cmath>

#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "platform/pictor/StGraphicContextGuards.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPattern.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRect;

namespace {

constexpr GReal kCornerRadius = 10;

bool HasPen(const VShapeRecord& r) { return r.drawing.GetEffectiveLineMode() > 0; }
bool HasFill(const VShapeRecord& r) { return r.drawing.GetEffectiveFillMode() > 0; }

sLONG PenWidth(const VShapeRecord& r) { return r.drawing.hairline ? 1 : std::max<sLONG>(r.drawing.lineWidth, 1); }

// The pen of the record on the context: its colour, width and, in mode 3, its dashes.
void ApplyPen(nexa::VGraphicContext* context, const VShapeRecord& r) {
  const VQzColor& line = r.drawing.lineColor;
  context->SetLineColor(GCVI_Handler::ResolveColor(line.GetPaletteIndex() == -1 ? VQzColor() : line));
  const sLONG width = PenWidth(r);
  context->SetLineWidth(width);
  nexa::VLineDashPattern dashes;
  if (r.drawing.lineMode == 3) {
    const std::vector<GReal> lengths = VFormObject_Shape::GetLegacyDashPattern(r.drawing.dashIndex);
    for (size_t i = 0; i + 1 < lengths.size(); i += 2) dashes.AddDash(lengths[i] * width, lengths[i + 1] * width);
  }
  context->SetLineDashPattern(0, dashes);
}

void ApplyFill(nexa::VGraphicContext* context, const VShapeRecord& r) {
  const VQzColor& back = r.drawing.fillColor;
  context->SetFillColor(GCVI_Handler::ResolveColor(back.GetPaletteIndex() == -2 ? VQzColor(255, 255, 255) : back));
}

// Columns from the left, rows from the top: each separator a share of what is left, so that
// the last cells take what the division leaves over.
void DrawMatrixSeparators(nexa::VGraphicContext* context, const VRect& bounds, sLONG rows, sLONG columns,
                          sLONG width) {
  GReal left = bounds.GetLeft();
  for (sLONG g = 1; g < columns; ++g) {
    left += std::floor((bounds.GetRight() - left) / GReal(columns - g + 1));
    context->QDDrawLine(left, bounds.GetTop(), left, bounds.GetBottom() - width);
  }
  GReal top = bounds.GetTop();
  for (sLONG h = 1; h < rows; ++h) {
    top += std::floor((bounds.GetBottom() - top) / GReal(rows - h + 1));
    context->QDDrawLine(bounds.GetLeft(), top, bounds.GetRight() - width, top);
  }
}

// The drawing state of a shape's themed border (styles above 2): its pen and fill colours, no
// fill when it has none, so that the painter draws only what the shape shows.
VIObj ThemedShapeState(const VShapeRecord& r, sLONG drawKind, const VRect& bounds) {
  VIObj obj;
  obj.SetKind(drawKind, true);
  obj.SetBounds(bounds);
  obj.objectType = 255;
  obj.borderStyle = r.borderStyle;
  obj.foreColor = r.drawing.lineColor;
  obj.backColor = HasFill(r) ? r.drawing.fillColor : VQzColor(nexa::sWORD(-16));
  obj.lineWidth = PenWidth(r);
  obj.shapeOption = r.IsRisingLine();
  return obj;
}

}  // namespace

VFormObject_Shape::VFormObject_Shape(VFormContext* context, VObjectRecord* record, sLONG page)
    : VFormObject(context, record, page) {}

VShapeRecord* VFormObject_Shape::GetShapeRecord() const { return dynamic_cast<VShapeRecord*>(GetRecord()); }

sLONG VFormObject_Shape::GetObjectType() const {
  switch (GetRecord() ? GetRecord()->kind : 0) {
    case kRecordRect: return 31;
    case kRecordRoundRect: return 33;
    case kRecordOval: return 34;
    case kRecordLine: return 32;
    case kRecordMatrix: return 35;
    default: return 0;
  }
}

std::vector<GReal> VFormObject_Shape::GetLegacyDashPattern(sLONG index) { return GetLegacyDashLengths(index); }

void VFormObject_Shape::GetColors(VQzColor& outFore, VQzColor& outBack) const {
  if (VShapeRecord* r = GetShapeRecord()) {
    outFore = r->drawing.lineColor;
    outBack = r->drawing.fillColor;
  }
}

bool VFormObject_Shape::IsTransparent() const {
  VShapeRecord* r = GetShapeRecord();
  return r && !HasFill(*r);
}

void VFormObject_Shape::GetDisplayBounds(VRect& outRect, sLONG) const {
  GetWindowBounds(outRect, -1);
  VShapeRecord* r = GetShapeRecord();
  if (r && r->kind == kRecordLine) {
    // A line along one edge covers its pen's thickness, not its empty rectangle.
    const GReal w = r->drawing.lineWidth < 2 ? 1 : r->drawing.lineWidth;
    if (std::fabs(outRect.GetHeight()) <= 1) {
      if (r->IsRisingLine())
        outRect.Offset(0, outRect.GetHeight() - w);
      else
        outRect.SetHeight(w);
    } else if (std::fabs(outRect.GetWidth()) <= 1) {
      if (r->IsRisingLine())
        outRect.Offset(outRect.GetWidth() - w, 0);
      else
        outRect.SetWidth(w);
    }
  }
  ApplyBorderOutset(outRect);
}

void VFormObject_Shape::SetBorderStyle(sLONG style) {
  VShapeRecord* r = GetShapeRecord();
  if (!r || style > 6 || style < 0 || style == GetBorderStyle()) return;
  Invalidate(false, false);
  r->borderStyle = nexa::sWORD(style);
  switch (style) {
    case 0: r->drawing.lineMode = 0; break;
    case 2:
      r->drawing.dashIndex = 7;
      r->drawing.lineMode = 3;
      break;
    case 3:
    case 4:
    case 5:
      r->drawing.lineMode = 1;
      r->drawing.SetLineWidth(1);
      r->drawing.lineColor = VQzColor(0, 0, 0);
      break;
    default: r->drawing.lineMode = 1; break;
  }
  Invalidate(false, false);
}

void VFormObject_Shape::DrawShapeLine(nexa::VGraphicContext* context, const VRect& rect, sLONG width, bool rising) {
  nexa::StSaveContext_NoRetain saved(context);
  GReal x1 = rect.GetLeft(), y1 = rect.GetTop(), x2 = rect.GetRight(), y2 = rect.GetBottom();
  const GReal dx = std::fabs(x1 - x2), dy = std::fabs(y1 - y2);
  if (dx != 0 && dy != 0) {
    if (dx > dy && width == dy)
      y2 = y1;
    else if (dx <= dy && width == dx)
      x2 = x1;
  }
  nexa::StSetAntiAliasing_NoRetain smoothing(context, x1 != x2 && y1 != y2);
  if (rising)
    context->QDDrawLine(x1, y2, x2, y1);
  else
    context->QDDrawLine(x1, y1, x2, y2);
}

void VFormObject_Shape::Draw(nexa::VGraphicContext* context, sLONG) {
  VShapeRecord* r = GetShapeRecord();
  if (!context || !r || IsHidden()) return;
  VRect bounds;
  GetWindowBounds(bounds);
  const bool pen = HasPen(*r), fill = HasFill(*r);
  nexa::StSaveContext_NoRetain saved(context);
  const bool themed = r->borderStyle > 2;
  if (r->kind == kRecordMatrix && (themed || IsDropHighlighted())) {
    DrawThemedMatrix(context, bounds);
    return;
  }
  if (themed) {
    // The painter draws the border; a line is then complete, a rectangle keeps its body for
    // inside the border, the curved shapes only when the painter left them to the object.
    const sLONG kind = r->kind == kRecordLine ? kDrawLine
                       : r->kind == kRecordOval ? kDrawOval
                       : r->kind == kRecordRoundRect ? kDrawRoundRectangle
                                                     : kDrawRectangle;
    VIObj obj = ThemedShapeState(*r, kind, bounds);
    obj.Draw(context);
    if (kind != kDrawRectangle && obj.drawStatus != 1) return;
    bounds = obj.GetBounds();
  }
  ApplyFill(context, *r);
  ApplyPen(context, *r);
  switch (r->kind) {
    case kRecordLine:
      if (pen) DrawShapeLine(context, bounds, PenWidth(*r), r->IsRisingLine());
      break;
    case kRecordOval:
      if (fill) context->FillOval(bounds);
      if (pen) context->QDFrameOval(bounds);
      break;
    case kRecordRoundRect: {
      nexa::StSetAntiAliasing_NoRetain smoothing(context, true);
      if (fill) context->FillRoundRect(bounds, kCornerRadius, kCornerRadius);
      if (pen) context->QDFrameRoundRect(bounds, kCornerRadius, kCornerRadius);
      break;
    }
    case kRecordMatrix: {
      nexa::StSetAntiAliasing_NoRetain crisp(context, false);
      if (fill) context->FillRect(bounds);
      // A matrix draws its frame and separators in its pen's colour whatever the pen's mode.
      context->QDFrameRect(bounds);
      DrawMatrixSeparators(context, bounds, r->rowCount, r->columnCount, PenWidth(*r));
      break;
    }
    default:
      if (fill) context->FillRect(bounds);
      if (pen) context->QDFrameRect(bounds);
  }
}

void VFormObject_Shape::DrawThemedMatrix(nexa::VGraphicContext* context, const VRect& bounds) const {
  VShapeRecord* r = GetShapeRecord();
  nexa::StSetAntiAliasing_NoRetain crisp(context, false);
  ApplyFill(context, *r);
  if (HasFill(*r)) context->FillRect(bounds);
  VIObj frame = ThemedShapeState(*r, kDrawFrame, bounds);
  if (IsDropHighlighted()) frame.state |= kVIDropHighlight;
  frame.Draw(context);
  // The same state, now a line, draws each separator as a zero-width or zero-height rectangle.
  frame.SetKind(kDrawLine, true);
  frame.state &= ~nexa::uLONG(kVIDropHighlight);
  const VRect inner = frame.GetBounds();
  const sLONG width = PenWidth(*r);
  const bool plain = r->borderStyle < 3;
  ApplyPen(context, *r);
  GReal left = inner.GetLeft();
  for (sLONG g = 1; g < r->columnCount; ++g) {
    left += std::floor((inner.GetRight() - left) / GReal(r->columnCount - g + 1));
    if (plain) {
      context->QDDrawLine(left, inner.GetTop(), left, inner.GetBottom() - width);
      continue;
    }
    frame.SetBounds(VRect(left, inner.GetTop() + width, 0, inner.GetHeight() - 2 * width));
    frame.Draw(context);
  }
  GReal top = inner.GetTop();
  for (sLONG h = 1; h < r->rowCount; ++h) {
    top += std::floor((inner.GetBottom() - top) / GReal(r->rowCount - h + 1));
    if (plain) {
      context->QDDrawLine(inner.GetLeft(), top, inner.GetRight() - width, top);
      continue;
    }
    frame.SetBounds(VRect(inner.GetLeft(), top, inner.GetWidth(), 0));
    frame.Draw(context);
  }
}

VFormObject* VFormObject_Shape::Duplicate(VDuplicateFromObjectParam& parameters) {
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_Shape(GetFormContext(), record, GetPage());
  record->object = copy;
  copy->CopyStateFrom(*this);
  copy->ApplyJSONProperties(0);
  return copy;
}
