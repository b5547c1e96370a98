#pragma once
// Bevel buttons: a face showing a title and a picture, pushed (kind 18), toggled (19) or one of
// a radio group (20), with an optional pop-up menu part at its right end. The format holds up
// to 13 parameters separated by ";": title; picture reference; background picture reference;
// arrangement of title and picture (1 picture left, 2 right, 3 above, 4 centred with the title
// below it, 5 below; other values read 4); title shown; picture shown; style (1: its best size
// is its size, 2020: it takes no click); three layout numbers; pop-up menu mode (0 none); a flag;
// a number from 1 to 4. A new format keeps the parameters it leaves empty.
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/render/VI_BevelInfoBlock.h"
#include "platform/pictor/VPicture.h"

class VFormObject_BevelButton : public VFormObject_Control {
 public:
  static constexpr nexa::GReal kPopupPartWidth = 16;

  VFormObject_BevelButton(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);

  // The parameter string, split (13 parts, missing ones empty).
  const nexa::VString& GetParameters() const { return fParameters; }
  nexa::VString GetParameter(nexa::sLONG position) const;  // from 1
  nexa::sLONG GetArrangement() const;
  nexa::sLONG GetStyle() const;
  bool HasPopupPart() const;
  const nexa::VPicture& GetPicture() const { return fPicture; }
  nexa::sLONG GetForcedState() const { return fForcedState; }
  // The global position of the pop-up menu under the button; false without a pop-up part.
  bool GetPopupMenuPosition(nexa::sLONG* outX, nexa::sLONG* outY) const;
  // 1 the body, 2 the pop-up part, 0 outside.
  nexa::sLONG FindPart(const VFormPoint& point) const;

  nexa::sLONG GetObjectType() const override;
  void GetTitle(nexa::VString& outText) const override;
  void SetTitle(const nexa::VString& text, nexa::sLONG mode) override;
  void GetFormat(nexa::VString& outText, nexa::sLONG) const override { outText = fParameters; }
  void SetFormat(const nexa::VString& text, nexa::sLONG mode) override;
  void Loaded(nexa::sLONG mode) override;
  void Attach(nexa::sLONG mode) override;
  bool Update(bool force) override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  bool DrawForPrint(nexa::VGraphicContext* context) override;
  bool GetBestSize(nexa::VGraphicContext* context, nexa::GReal* outWidth, nexa::GReal* outHeight,
                   nexa::sLONG mode) override;
  bool HitTest(const VFormPoint& point, nexa::sLONG mode) const override;
  void MouseDown(const VFormMouseEvent& event) override;
  void TrackMouse(const VFormPoint& point) override;
  void MouseUp(const VFormMouseEvent& event) override;
  void TrackingDone(const VFormPoint& point) override;
  // The tracker watches for a hold only when the object takes the long press.
  nexa::uLONG GetControlOptions() const override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;

 protected:
  // The bevel block the painters and trackers read: the parameters, the picture, the pop-up part.
  void FillDrawingState(VIObj& obj) const override;
  void* GetInfoBlock() override;

 private:
  // The pictures read again from their references; true when one changed.
  bool RefreshPictures();
  // Stores the parameter string as the record's format (at most 255 characters).
  void StoreParameters(const nexa::VString& parameters);
  void RaiseWithForcedState(nexa::sLONG event, nexa::sLONG state);

  nexa::VString fParameters;
  nexa::VString fPictureReference;
  nexa::VPicture fPicture;
  nexa::sLONG fForcedState = -1;
  nexa::sLONG fPressedPart = 0;
  bool fInside = false;
  mutable VI_BevelInfoBlock fBlock;
};
