#include "forms/objects/static/VFormObject_GroupBox.h"

#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

void VFormObject_GroupBox::Draw(nexa::VGraphicContext* context, sLONG) {
  VStaticTextRecord* r = GetTextRecord();
  if (!context || !r || IsHidden()) return;
  RefreshTitle();
  VIObj obj;
  FillTextState(obj);
  const VRect bounds = obj.GetBounds();
  if (obj.GetPainter()->DrawsKind(kDrawGroupBox)) {
    obj.SetKind(kDrawGroupBox, true);
    obj.objectType = 21;
    obj.title = fTitle;
    obj.textAlign = r->font.justification;
    obj.foreColor = r->drawing.lineColor;
    obj.Draw(context);
    return;
  }
  // The frame below the title's middle, the title over it.
  context->SaveContext();
  VRect frame = bounds;
  frame.SetTop(bounds.GetTop() + 7);
  context->SetLineColor(nexa::VColor(136, 136, 136));
  context->QDFrameRect(frame);
  VRect box = bounds;
  box.SetHeight(14);
  box.SetLeft(bounds.GetLeft() + 8);
  ApplyTextColor(context);
  GCVI_Handler::GetBasePainter()->DrawText(context, obj, fTitle, box, HorizontalAlign(r->font.justification));
  context->RestoreContext();
}

VFormObject* VFormObject_GroupBox::Duplicate(VDuplicateFromObjectParam& parameters) {
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_GroupBox(GetFormContext(), record, GetPage());
  record->object = copy;
  copy->CopyTitleFrom(*this);
  copy->CopyStateFrom(*this);
  copy->ApplyJSONProperties(0);
  return copy;
}
