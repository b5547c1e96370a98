#pragma once
// Picture buttons (kind 27) and picture menus (kind 17): one cell of a picture cut into a grid,
// the value choosing the cell. A click steps a button to its next cell (an animated button
// steps on its own and a click only raises the event); a picture menu pops its cells up and
// the one chosen becomes the value. Format: see ParsePictureButtonFormat.
#include "forms/objects/controls/PictureCells.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "platform/pictor/VPicture.h"

class VFormObject_PictureMenuButtonBase : public VFormObject_Control {
 public:
  VFormObject_PictureMenuButtonBase(VFormContext* context, VObjectRecord* record, nexa::sLONG page,
                                    VDataSource* source);
  ~VFormObject_PictureMenuButtonBase() override;

  const VPictureButtonInfoBlock& GetInfoBlock() const { return fBlock; }
  const nexa::VString& GetPictureReference() const { return fReference; }
  // Parses the format into the block; the picture is read again at the next drawing.
  virtual void LoadFormat() = 0;
  // The picture read again from its reference; true when it changed.
  bool RefreshPicture(bool force);
  // The cell drawn now (from 1), and whether it is drawn grey.
  nexa::sLONG GetDrawnCell(bool* outGrey) const;

  void SetFormat(const nexa::VString& text, nexa::sLONG mode) override;
  void Loaded(nexa::sLONG mode) override;
  void Attach(nexa::sLONG mode) override;
  void Detach(nexa::sLONG mode) override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  bool DrawForPrint(nexa::VGraphicContext* context) override;
  bool Update(bool force) override;

 protected:
  void LoadFormat(bool menuLayout);
  void CopyBlockFrom(const VFormObject_PictureMenuButtonBase& other);
  virtual bool IsButton() const = 0;
  VPictureButtonInfoBlock fBlock;
  nexa::sLONG fTrackedValue = -1;  // the value shown while a click is held; -1 none
  bool fPicturePending = true;

 private:
  nexa::VString fReference;
  nexa::VPicture fPicture;
  nexa::VPicture* fGreyPicture = nullptr;  // owned; made on first use
};

class VFormObject_PictureButton : public VFormObject_PictureMenuButtonBase {
 public:
  using VFormObject_PictureMenuButtonBase::VFormObject_PictureMenuButtonBase;

  void LoadFormat() override { VFormObject_PictureMenuButtonBase::LoadFormat(false); }
  nexa::sLONG GetObjectType() const override { return 19; }
  void SetFormat(const nexa::VString& text, nexa::sLONG mode) override;
  void Attach(nexa::sLONG mode) override;
  void SetButtonStyle(nexa::sLONG style) override;
  // Animation: the next cell once more than the frame interval went by.
  void Idle() override;
  void MouseDown(const VFormMouseEvent& event) override;
  void TrackMouse(const VFormPoint& point) override;
  void MouseUp(const VFormMouseEvent& event) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;

 protected:
  bool IsButton() const override { return true; }

 private:
  nexa::sLONG fPressValue = 0;
  bool fInside = false;
  nexa::uLONG fLastStep = 0;
};

class VFormObject_PictureMenu : public VFormObject_PictureMenuButtonBase {
 public:
  using VFormObject_PictureMenuButtonBase::VFormObject_PictureMenuButtonBase;

  void LoadFormat() override { VFormObject_PictureMenuButtonBase::LoadFormat(true); }
  nexa::sLONG GetObjectType() const override { return 14; }
  void SetButtonStyle(nexa::sLONG style) override;
  // Pops the cells up (one item per cell, titled by its number); the cell chosen becomes the
  // value and the click follows. False when nothing was chosen.
  bool PopUpCells(nexa::sLONG code);
  // What the pop-up does once a cell (from 1) was chosen.
  void ChooseCell(nexa::sLONG cell, nexa::sLONG code);
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent&) override {}
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;

 protected:
  bool IsButton() const override { return false; }
};
