#include "forms/objects/static/VFromObject_StaticPicture.h"

#include "forms/VFormContext.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/static/PictureReferences.h"
#include "forms/records/VFormRecords.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureDrawSettings.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VRect;
using nexa::VString;

VFromObject_StaticPicture::VFromObject_StaticPicture(VFormContext* context, VObjectRecord* record, sLONG page)
    : VFormObject(context, record, page),
      fAnimator(nexa::VRefPtr<nexa::VPictureData_Animator>::Adopt(new nexa::VPictureData_Animator())) {}

VStaticPictureRecord* VFromObject_StaticPicture::GetPictureRecord() const {
  return dynamic_cast<VStaticPictureRecord*>(GetRecord());
}

sWORD VFromObject_StaticPicture::DisplayModeToMosaic(sLONG mode) {
  switch (mode) {
    case 1: return nexa::PM_CENTER;
    case 2: return nexa::PM_TILE;
    case 3: return nexa::PM_TOPLEFT;
    default: return nexa::PM_SCALE_TO_FIT;
  }
}

void VFromObject_StaticPicture::GetFormat(VString& outText, sLONG) const { outText = fReference; }

void VFromObject_StaticPicture::SetFormat(const VString& text, sLONG) {
  if (!IsPictureReference(text)) return;
  fReference = text;
  fReferenceChanged = true;
  RefreshPicture();
  MarkForRedraw(false);
}

bool VFromObject_StaticPicture::RefreshPicture() {
  nexa::VPicture picture;
  VStaticPictureRecord* r = GetPictureRecord();
  if (!fReference.IsEmpty()) {
    LoadPictureReference(GetFormContext(), fReference, picture);
  } else if (r && r->picture && !r->picture->empty()) {
    picture.FromMacHandle(r->picture->data(), r->picture->size());
  }
  const bool changed = fReferenceChanged || !picture.IsSamePictData(&fPicture);
  fReferenceChanged = false;
  if (!changed) return false;
  fPicture = picture;
  nexa::VRefPtr<nexa::VPictureData> data = nexa::VRefPtr<nexa::VPictureData>::Adopt(fPicture.RetainPictDataForDisplay());
  fAnimator->SetPictureData(data.Get());
  return true;
}

void VFromObject_StaticPicture::Loaded(sLONG) {
  VStaticPictureRecord* r = GetPictureRecord();
  fReference.Clear();
  if (r && r->kind == kRecordLibraryPicture) fReference = r->referenceText;
  fReferenceChanged = true;
}

void VFromObject_StaticPicture::Attach(sLONG) {
  RefreshPicture();
  fAttached = true;
}

void VFromObject_StaticPicture::Detach(sLONG) { fAnimator->SetCurrentFrame(0); }

bool VFromObject_StaticPicture::Update(bool force) {
  VStaticPictureRecord* r = GetPictureRecord();
  // A picture in a variable changes with it; a hidden one waits until it shows.
  const bool changed = r && !(r->flags & 0x02) && RefreshPicture();
  if (!force && !changed) return false;
  Invalidate(false, false);
  return true;
}

void VFromObject_StaticPicture::DrawPicture(nexa::VGraphicContext* context, bool printing) {
  VStaticPictureRecord* r = GetPictureRecord();
  if (!context || !r || fPicture.IsEmpty()) return;
  VRect bounds;
  GetWindowBounds(bounds);
  nexa::VPictureDrawSettings settings(&fPicture);
  settings.SetDevicePrinter(printing);
  if (r->transparent) settings.SetTransparentColor(nexa::VColor(255, 255, 255, 255));
  settings.SetScaleMode(DisplayModeToMosaic(r->displayFormat));
  context->SaveClip();
  context->ClipRect(bounds);
  if (printing) {
    nexa::VRefPtr<nexa::VPictureData> data =
        nexa::VRefPtr<nexa::VPictureData>::Adopt(fPicture.RetainPictDataForPrinting());
    if (data) context->DrawPictureData(data.Get(), bounds, &settings);
  } else {
    fAnimator->Draw(context, bounds, &settings);
  }
  context->RestoreClip();
}

void VFromObject_StaticPicture::Draw(nexa::VGraphicContext* context, sLONG) {
  if (IsHidden()) return;
  if (!fAttached) Attach(0);
  DrawPicture(context, false);
}

bool VFromObject_StaticPicture::DrawForPrint(nexa::VGraphicContext* context) {
  RefreshPicture();
  DrawPicture(context, true);
  return true;
}

VFormObject* VFromObject_StaticPicture::Duplicate(VDuplicateFromObjectParam& parameters) {
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFromObject_StaticPicture(GetFormContext(), record, GetPage());
  record->object = copy;
  copy->CopyStateFrom(*this);
  copy->fReference = fReference;
  copy->fPicture = fPicture;
  copy->fReferenceChanged = true;
  return copy;
}
