#pragma once
// A picture of the form (record kind 10, its bytes kept in the record) or one named by a
// picture reference (kind 21), drawn in its display mode: 1 centred, 2 repeated, 3 from the
// top-left corner, anything else stretched to the rectangle; white transparent when asked.
#include "forms/objects/VFormObject.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData_Animator.h"

class VStaticPictureRecord;

class VFromObject_StaticPicture : public VFormObject {
 public:
  VFromObject_StaticPicture(VFormContext* context, VObjectRecord* record, nexa::sLONG page);

  VStaticPictureRecord* GetPictureRecord() const;
  const nexa::VPicture& GetPicture() const { return fPicture; }
  // The scale mode (PictureMosaic) of a display mode.
  static nexa::sWORD DisplayModeToMosaic(nexa::sLONG mode);

  nexa::sLONG GetObjectType() const override { return 2; }
  // The reference text (kind 21); empty for a picture kept in the record.
  void GetFormat(nexa::VString& outText, nexa::sLONG mode) const override;
  // A picture reference replaces the picture shown; any other text changes nothing.
  void SetFormat(const nexa::VString& text, nexa::sLONG mode) override;
  VLayoutObjectFontSpec* GetFontSpec() const override { return nullptr; }
  void Loaded(nexa::sLONG mode) override;
  void Attach(nexa::sLONG mode) override;
  void Detach(nexa::sLONG mode) override;
  bool Update(bool force) override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  bool DrawForPrint(nexa::VGraphicContext* context) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;

 private:
  // The picture the record names, read again; true when it changed.
  bool RefreshPicture();
  void DrawPicture(nexa::VGraphicContext* context, bool printing);

  nexa::VString fReference;  // kind 21, or one given by SetFormat
  nexa::VPicture fPicture;
  nexa::VRefPtr<nexa::VPictureData_Animator> fAnimator;
  bool fReferenceChanged = false;
  bool fAttached = false;
};
