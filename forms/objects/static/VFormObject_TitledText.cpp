#include "forms/objects/static/VFormObject_TitledText.h"

#include "forms/objects/static/DynamicTitles.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::VString;

VFormObject_TitledText::VFormObject_TitledText(VFormContext* context, VObjectRecord* record, sLONG page)
    : VFormObject(context, record, page) {
  // Until the form is loaded the text shows as stored.
  if (VStaticTextRecord* r = GetTextRecord()) SplitDynamicTitle(r->text, fTitle, fReference);
}

VStaticTextRecord* VFormObject_TitledText::GetTextRecord() const {
  return dynamic_cast<VStaticTextRecord*>(GetRecord());
}

void VFormObject_TitledText::SetTitle(const VString& text, sLONG) {
  if (!fReference && text.EqualToStringRaw(fTitle)) return;
  SplitDynamicTitle(text, fTitle, fReference);
  RefreshTitle();
  MarkForRedraw(false);
}

void VFormObject_TitledText::Loaded(sLONG) {
  VStaticTextRecord* r = GetTextRecord();
  if (!r) return;
  // The constructor's split is undone so that the stored text is localized before it splits.
  if (fReference && fReference->EqualToStringRaw(r->text)) fReference.reset();
  ResolveStoredText(*this, r->text, fTitle, fReference);
  RefreshTitle();
}

bool VFormObject_TitledText::RefreshTitle() { return UpdateDynamicText(*this, fTitle, fReference); }

void VFormObject_TitledText::FillTextState(VIObj& obj) const {
  nexa::VRect bounds;
  GetWindowBounds(bounds);
  obj.SetBounds(bounds);
  if (VStaticTextRecord* r = GetTextRecord()) {
    obj.fontName = r->font.fontName;
    obj.fontSize = r->font.size;
    obj.fontStyle = r->font.style;
  }
}

void VFormObject_TitledText::ApplyTextColor(nexa::VGraphicContext* context) const {
  VStaticTextRecord* r = GetTextRecord();
  const VQzColor fore = r ? r->drawing.lineColor : VQzColor();
  context->SetTextColor(GCVI_Handler::ResolveColor(fore.GetPaletteIndex() == -1 ? VQzColor() : fore));
}

sLONG VFormObject_TitledText::HorizontalAlign(sLONG code) {
  return code == 9 ? nexa::AL_RIGHT : code == 11 ? nexa::AL_CENTER : nexa::AL_LEFT;
}

bool VFormObject_TitledText::Update(bool force) {
  if (!RefreshTitle() && !force) return false;
  Invalidate(force, false);
  return true;
}

sLONG VFormObject_TitledText::GetTextAlignment() const {
  VStaticTextRecord* r = GetTextRecord();
  return r ? r->font.justification : 0;
}

void VFormObject_TitledText::SetTextAlignment(sLONG code) {
  VStaticTextRecord* r = GetTextRecord();
  if (!r || r->font.justification == code) return;
  MarkForRedraw(false);
  r->font.justification = nexa::sWORD(code);
}

void VFormObject_TitledText::GetColors(VQzColor& outFore, VQzColor& outBack) const {
  if (VStaticTextRecord* r = GetTextRecord()) {
    outFore = r->drawing.lineColor;
    outBack = r->drawing.fillColor;
  }
}

VLayoutObjectFontSpec* VFormObject_TitledText::GetFontSpec() const {
  VStaticTextRecord* r = GetTextRecord();
  return r ? &r->font : nullptr;
}

bool VFormObject_TitledText::DrawForPrint(nexa::VGraphicContext* context) {
  Draw(context, 0);
  return true;
}
