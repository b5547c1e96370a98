#include "forms/objects/static/VFormObject_StaticText.h"

#include <algorithm>
#include <cmath>

#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

namespace {

bool HasLineBreak(const VString& text) {
  for (sLONG i = 0; i < text.GetLength(); ++i)
    if (text[i] == 13 || text[i] == 10) return true;
  return false;
}

}  // namespace

nexa::AlignStyle LabelVerticalAlign(nexa::VGraphicContext* context, const VIObj& obj, const VString& text,
                                    VRect& inOutBox) {
  // A label stands at the top of its box; one line in a box too short for it is centred, so that
  // its middle shows rather than its top (ideographic systems give it a little more height).
  if (text.IsEmpty() || HasLineBreak(text)) return nexa::AL_DEFAULT;
  nexa::GReal width = 0, height = 0;
  GCVI_Handler::GetBasePainter()->MeasureText(context, obj, text, width, height, 0);
  const nexa::GReal extra = nexa::VIntlMgr::IsSystemUIDialectIdeographic() ? 3 : 0;
  const bool oneLine = width <= inOutBox.GetWidth();
  if (!oneLine || inOutBox.GetHeight() + (extra != 0 ? extra - 1 : 0) >= height) return nexa::AL_DEFAULT;
  inOutBox.SetHeight(inOutBox.GetHeight() + extra);
  return nexa::AL_CENTER;
}

void VFormObject_StaticText::Draw(nexa::VGraphicContext* context, sLONG) {
  VStaticTextRecord* r = GetTextRecord();
  if (!context || !r || IsHidden()) return;
  // What is drawn is what the values are now, even between update passes.
  RefreshTitle();
  VIObj obj;
  FillTextState(obj);
  VRect bounds = obj.GetBounds();
  context->SaveContext();
  if (r->drawing.GetEffectiveFillMode() != 0) {
    context->SetFillColor(GCVI_Handler::ResolveColor(r->drawing.fillColor));
    context->FillRect(bounds);
  }
  ApplyTextColor(context);
  GCVI_Handler* painter = GCVI_Handler::GetBasePainter();
  const sLONG angle = GetRotation();
  if (angle == 0 || angle == 180) {
    painter->ApplyFont(context, obj);
    const nexa::AlignStyle vertical = LabelVerticalAlign(context, obj, fTitle, bounds);
    // Lines break between words, as GDI's boxes break them: a word longer than the box runs past it.
    context->DrawTextBox(fTitle, nexa::AlignStyle(HorizontalAlign(r->font.justification)), vertical, bounds,
                         nexa::TLM_WORDS_ONLY);
  } else {
    // A quarter turn: the text runs along the box's height.
    painter->ApplyFont(context, obj);
    const sLONG align = r->font.justification == 9 ? 2 : r->font.justification == 11 ? 1 : 0;
    painter->DrawText(context, obj, fTitle, bounds, align, 1, 0, angle, nullptr);
  }
  context->RestoreContext();
  DrawBorderFrame(context);
}

bool VFormObject_StaticText::GetBestSize(nexa::VGraphicContext* context, nexa::GReal* outWidth,
                                         nexa::GReal* outHeight, sLONG maxWidth) {
  VStaticTextRecord* r = GetTextRecord();
  if (!context || !r) return VFormObject::GetBestSize(context, outWidth, outHeight, maxWidth);
  RefreshTitle();
  VIObj obj;
  FillTextState(obj);
  nexa::GReal width = 0, height = 0;
  context->SaveContext();
  GCVI_Handler* painter = GCVI_Handler::GetBasePainter();
  painter->ApplyFont(context, obj);
  painter->MeasureText(context, obj, fTitle, width, height, 0);
  context->RestoreContext();
  // An empty text keeps the height of its box.
  if (fTitle.IsEmpty()) {
    VRect bounds;
    GetWindowBounds(bounds);
    height = bounds.GetHeight();
  }
  width = std::min<nexa::GReal>(std::ceil(width), 32000);
  height = std::ceil(height);
  const sLONG angle = GetRotation();
  if (angle == 90 || angle == 270) std::swap(width, height);
  if (outWidth) *outWidth = width;
  if (outHeight) *outHeight = height;
  return true;
}

VFormObject* VFormObject_StaticText::Duplicate(VDuplicateFromObjectParam& parameters) {
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_StaticText(GetFormContext(), record, GetPage());
  record->object = copy;
  copy->CopyTitleFrom(*this);
  copy->CopyStateFrom(*this);
  copy->ApplyJSONProperties(0);
  return copy;
}
