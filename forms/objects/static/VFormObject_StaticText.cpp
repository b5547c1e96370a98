#include "forms/objects/static/VFormObject_StaticText.h"

#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

VFormObject_StaticText::VFormObject_StaticText(VFormContext* context, VObjectRecord* record, sLONG page)
    : VFormObject(context, record, page) {
  if (VStaticTextRecord* r = GetTextRecord()) fTitle = r->text;
}

VStaticTextRecord* VFormObject_StaticText::GetTextRecord() const {
  return dynamic_cast<VStaticTextRecord*>(GetRecord());
}

sLONG VFormObject_StaticText::GetObjectType() const {
  return GetRecord() && GetRecord()->kind == kRecordGroupBox ? 21 : 5;
}

void VFormObject_StaticText::GetTitle(VString& outText) const { outText = fTitle; }

void VFormObject_StaticText::SetTitle(const VString& text, sLONG) {
  if (text.EqualToStringRaw(fTitle)) return;
  fTitle = text;
  MarkForRedraw(false);
}

void VFormObject_StaticText::GetColors(VQzColor& outFore, VQzColor& outBack) const {
  if (VStaticTextRecord* r = GetTextRecord()) {
    outFore = r->drawing.lineColor;
    outBack = r->drawing.fillColor;
  }
}

sLONG VFormObject_StaticText::GetTextAlignment() const {
  VStaticTextRecord* r = GetTextRecord();
  return r ? r->font.justification : 0;
}

void VFormObject_StaticText::SetTextAlignment(sLONG code) {
  VStaticTextRecord* r = GetTextRecord();
  if (!r || r->font.justification == code) return;
  r->font.justification = nexa::sWORD(code);
  MarkForRedraw(false);
}

VLayoutObjectFontSpec* VFormObject_StaticText::GetFontSpec() const {
  VStaticTextRecord* r = GetTextRecord();
  return r ? &r->font : nullptr;
}

void VFormObject_StaticText::Draw(nexa::VGraphicContext* context, sLONG) {
  VStaticTextRecord* r = GetTextRecord();
  if (!context || !r || IsHidden()) return;
  VRect bounds;
  GetWindowBounds(bounds);
  VIObj obj;
  obj.SetBounds(bounds);
  obj.fontName = r->font.fontName;
  obj.fontSize = r->font.size;
  obj.fontStyle = r->font.style;
  if (r->kind == kRecordGroupBox && obj.GetPainter()->DrawsKind(kDrawGroupBox)) {
    obj.SetKind(kDrawGroupBox, true);
    obj.objectType = 21;
    obj.title = fTitle;
    obj.textAlign = r->font.justification;
    obj.foreColor = r->drawing.lineColor;
    obj.Draw(context);
    return;
  }
  context->SaveContext();
  if (r->drawing.GetEffectiveFillMode() != 0 && r->kind != kRecordGroupBox) {
    context->SetFillColor(GCVI_Handler::ResolveColor(r->drawing.fillColor));
    context->FillRect(bounds);
  }
  VRect box = bounds;
  if (r->kind == kRecordGroupBox) {
    // The frame below the title's middle, the title over it.
    VRect frame = bounds;
    frame.SetTop(bounds.GetTop() + 7);
    context->SetLineColor(nexa::VColor(136, 136, 136));
    context->QDFrameRect(frame);
    box.SetHeight(14);
    box.SetLeft(bounds.GetLeft() + 8);
  }
  VQzColor fore = r->drawing.lineColor;
  context->SetTextColor(GCVI_Handler::ResolveColor(fore.GetPaletteIndex() == -1 ? VQzColor() : fore));
  sLONG align = r->font.justification;
  GCVI_Handler::GetBasePainter()->DrawText(context, obj, fTitle, box,
                                           align == 9 ? nexa::AL_RIGHT : align == 11 ? nexa::AL_CENTER : nexa::AL_LEFT);
  context->RestoreContext();
}

VFormObject* VFormObject_StaticText::Duplicate(VDuplicateFromObjectParam& parameters) {
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_StaticText(GetFormContext(), record, GetPage());
  record->object = copy;
  copy->CopyStateFrom(*this);
  copy->ApplyJSONProperties(0);
  return copy;
}
