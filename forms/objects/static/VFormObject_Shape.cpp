#include "forms/objects/static/VFormObject_Shape.h"

#include <algorithm>

#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::VRect;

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

void VFormObject_Shape::GetColors(VQzColor& outFore, VQzColor& outBack) const {
  if (VShapeRecord* r = GetShapeRecord()) {
    outFore = r->drawing.lineColor;
    outBack = r->drawing.fillColor;
  }
}

void VFormObject_Shape::Draw(nexa::VGraphicContext* context, sLONG) {
  VShapeRecord* r = GetShapeRecord();
  if (!context || !r || IsHidden()) return;
  VRect bounds;
  GetWindowBounds(bounds);
  bool pen = r->drawing.GetEffectiveLineMode() != 0;
  bool fill = r->drawing.GetEffectiveFillMode() != 0;
  nexa::sLONG width = r->drawing.hairline ? 1 : std::max<nexa::sLONG>(r->drawing.lineWidth, 0);
  context->SaveContext();
  // The automatic pen is black and the automatic fill white.
  const VQzColor& line = r->drawing.lineColor;
  const VQzColor& back = r->drawing.fillColor;
  context->SetLineColor(GCVI_Handler::ResolveColor(line.GetPaletteIndex() == -1 ? VQzColor() : line));
  context->SetFillColor(GCVI_Handler::ResolveColor(back.GetPaletteIndex() == -2 ? VQzColor(255, 255, 255) : back));
  context->SetLineWidth(width > 0 ? width : 1);
  switch (r->kind) {
    case kRecordLine: {
      // A rising line goes from the bottom-left corner to the top-right one.
      nexa::GReal y1 = r->lineDirection ? bounds.GetBottom() : bounds.GetTop();
      nexa::GReal y2 = r->lineDirection ? bounds.GetTop() : bounds.GetBottom();
      if (pen && width > 0) context->QDDrawLine(bounds.GetLeft(), y1, bounds.GetRight(), y2);
      break;
    }
    case kRecordOval:
      if (fill) context->FillOval(bounds);
      if (pen && width > 0) context->QDFrameOval(bounds);
      break;
    case kRecordRoundRect:
      if (fill) context->FillRoundRect(bounds, 8, 8);
      if (pen && width > 0) context->QDFrameRoundRect(bounds, 8, 8);
      break;
    default: {
      if (fill) context->FillRect(bounds);
      if (pen && width > 0) context->QDFrameRect(bounds);
      // A matrix divides its rectangle into rows and columns.
      sLONG rows = r->kind == kRecordMatrix ? r->rowCount : 0, columns = r->kind == kRecordMatrix ? r->columnCount : 0;
      for (sLONG i = 1; i < rows; ++i) {
        nexa::GReal y = bounds.GetTop() + bounds.GetHeight() * i / rows;
        context->QDDrawLine(bounds.GetLeft(), y, bounds.GetRight(), y);
      }
      for (sLONG i = 1; i < columns; ++i) {
        nexa::GReal x = bounds.GetLeft() + bounds.GetWidth() * i / columns;
        context->QDDrawLine(x, bounds.GetTop(), x, bounds.GetBottom());
      }
    }
  }
  context->RestoreContext();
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
